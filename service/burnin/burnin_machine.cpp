/*
 * Runs one action over all modules found by a bus scan, advancing by at most one step per tick.
 * startRun checks the conditions, starts the scan and sets phase 2; once the CAN state is 0, tick
 * calls evaluateScan, which chooses the next phase. flashStep or moduleStep then works through the
 * list by BurnIn_Index and ends in beginVerification, which scans again to compare the counts.
 * BurnIn_UI_Idle closes every run by setting the phase to 0. The two click methods handle the
 * selected module outside this sequence but share the log and BurnIn_Index.
 */
#include "service/burnin/burnin_machine.h"

#include "flasher/automaton/can_automaton.h"
#include "service/moduledata/module_access.h"
#include "shell/prompt/prompt.h"
#include "shell/texts/lng.h"

#include <QFileInfo>
#include <QRegularExpression>

namespace kiv::burnin {

using kiv::prompt::Question;
using kiv::prompt::Yes;
using kiv::prompt::YesNo;
using kiv::prompt::YesNoCancel;
using kiv::service::sinkBox;

namespace {
const QString kNl = QStringLiteral("\r\n");
QString n(int64_t v) { return QString::number(v); }
constexpr int kEraseBytes = 512;
constexpr int16_t kEraseArea = 3;

// Texts of the one-module actions: announcement, addressing failure, command failure, OK,
// completion.
struct ActionTexts {
    int announce1, announce2, addressError, commandError, ok, done;
};
// Takes the phase number, which equals the action number for 4 to 6; the default case serves
// EraseAll.
ActionTexts actionTexts(int16_t action)
{
    switch (action) {
    case StopAll: return {685, 686, 689, 688, 682, 690};
    case StartAll: return {691, 692, 695, 694, 687, 696};
    default: return {697, 698, 700, 699, 693, 701};
    }
}

// Written at 0x200, the 512 bytes cover 0x200 to 0x3FF. The first byte then reads 0xFF instead of
// the marker 0x79, so cdReadErrors_Click stops at its marker check afterwards.
std::vector<uint8_t> erasedArea() { return std::vector<uint8_t>(size_t(kEraseBytes), 0xFF); }
} // namespace

// The position in the list is the test number stored in an error record, so the order must not
// change. There are 8 + 6 + 4 = 18 names, numbers 0 to 17, matching the limit in errorRecordLine.
QStringList burnInTestNames()
{
    QStringList t;
    for (int i = 0; i < 8; ++i)
        t << QStringLiteral("I_OUT%1").arg(i);
    for (int i = 0; i < 6; ++i)
        t << QStringLiteral("U_AI%1").arg(i);
    // Index 9 is the second voltage entry, since eight current names come first: U_AI1 becomes
    // "U_AI1 (VREF)".
    t[9] += QStringLiteral(" (VREF)");
    t << QStringLiteral("PIN_RS232") << QStringLiteral("U_DI_ID") << QStringLiteral("U_DI_KL15")
      << QStringLiteral("U_AI_KL30");
    return t;
}

QStringList burnInKindNames()
{
    return {LNG_Get_Text(674), LNG_Get_Text(675), LNG_Get_Text(676), LNG_Get_Text(677)};
}

QString errorRecordLine(int i, uint8_t b0, uint8_t b1, int m, const QStringList& tests, const QStringList& kinds,
                        bool& valid)
{
    // The low five bits hold the test and the top three the kind: 0x45 gives test 5 and kind 2. An
    // erased 0xFF gives test 31 and is rejected by the first check below.
    const int t = b0 & 0x1F;
    const int e = (b0 & 0xE0) / 32;
    valid = false;
    if (t > 17)
        return LNG_Get_Text(644) + n(t) + LNG_Get_Text(645) + n(m) + LNG_Get_Text(646) + kNl;
    if (e > 3)
        return LNG_Get_Text(647) + n(e) + LNG_Get_Text(648) + n(m) + LNG_Get_Text(649) + kNl;
    valid = true;
    // The second byte counts steps of ten minutes: 13 means 130 minutes and is shown as 2h 10.
    const int minutes = b1 * 10;
    return LNG_Get_Text(650) + n(i) + LNG_Get_Text(651) + n(minutes / 60) + QStringLiteral("h ") + n(minutes % 60) +
           LNG_Get_Text(652) + tests.value(t) + QLatin1Char(' ') + kinds.value(e) + kNl;
}

QString partNumbersText(const QString& path)
{
    if (path.isEmpty())
        return {};
    // Digits around the match are not examined, so "91123456" yields 112345. A number that occurs
    // in both folder and file name is listed twice.
    static const QRegularExpression re(QStringLiteral("(11\\d{4})"), QRegularExpression::CaseInsensitiveOption);
    QStringList found;
    for (auto it = re.globalMatch(path); it.hasNext();)
        found << it.next().captured(1);
    if (found.isEmpty())
        return {};
    if (found.size() == 1)
        return QStringLiteral("Teilenummer: ") + found[0];
    return QStringLiteral("Teilenummern: ") + found.join(QStringLiteral(", "));
}

BurnInMachine::BurnInMachine()
{
    BurnIn_Test_Names = burnInTestNames();
    BurnIn_Kind_Names = burnInKindNames();
}

void BurnInMachine::Write_Log(const QString& text, uint32_t colour, bool bold)
{
    // Coloured lines are always bold; the bold argument matters only for black text.
    const LogLine line{text, colour, bold || colour != kBlack};
    log.push_back(line);
    if (logAppended)
        logAppended(line);
}

void BurnInMachine::clearLog()
{
    log.clear();
    if (logCleared)
        logCleared();
}

void BurnInMachine::BurnIn_UI_Idle()
{
    // Phase 0 makes tick do nothing, even if one of the callbacks below lets a tick through. Index
    // and action keep their last values.
    BurnIn_Phase = 0;
    if (uiBusy)
        uiBusy(false);
    if (progress)
        progress(0);
}

void BurnInMachine::BurnIn_UI_Busy()
{
    // The step methods rely on index 0 to mean that no module has been started yet.
    BurnIn_Index = 0;
    clearLog();
    if (progress)
        progress(0);
    if (uiBusy)
        uiBusy(true);
}

bool BurnInMachine::startRun(Action action)
{
    clearLog();
    // The question comes before the other checks, and declining leaves the log empty, without a
    // red line.
    if (action == EraseAll &&
        sinkBox(LNG_Get_Text(660), YesNo | Question, QStringLiteral("cdResetAll")) != Yes)
        return false;
    if (!bench().channelOpen()) {
        QString text;
        switch (action) {
        case ScanOnly: text = QStringLiteral("CAN nicht aktiv!"); break;
        case FlashAll: text = LNG_Get_Text(671); break;
        case StartAll: text = LNG_Get_Text(672); break;
        case StopAll: text = LNG_Get_Text(673); break;
        default: text = LNG_Get_Text(661); break;
        }
        Write_Log(text + kNl, kRed);
        return false;
    }
    if (action == FlashAll && !QFileInfo(s19File).isFile()) {
        Write_Log(LNG_Get_Text(670) + s19File + kNl, kRed);
        return false;
    }
    // Taken before the scan, so the flash time reported by flashStep also includes scanning and
    // the user's answer.
    if (action == ScanOnly || action == FlashAll)
        BurnIn_Start_Tick = bench().nowMs();
    m_cancelPending = false;
    bench().startScan();
    BurnIn_Phase = 2;
    BurnIn_Action = action;
    BurnIn_UI_Busy();
    return true;
}

void BurnInMachine::tick()
{
    if (m_inTick)
        return;
    // A scan or download started by an earlier step is still running; its results may be read only
    // once the state is back at 0.
    if (bench().canState() != 0)
        return;
    // Question boxes and module calls let window events run, so a timer tick or a cancel can
    // arrive in the middle of a step. The flag turns such a tick away and makes cancel wait.
    m_inTick = true;
    switch (BurnIn_Phase) {
    case 2: evaluateScan(); break;
    case 3: flashStep(); break;
    case 4:
    case 5:
    case 6: moduleStep(); break;
    default: break;
    }
    m_inTick = false;
    // Carried out after the step has returned, so a phase chosen by that step cannot overwrite the
    // idle state set by the cancel.
    if (m_cancelPending) {
        m_cancelPending = false;
        doCancel();
    }
}

void BurnInMachine::cancel()
{
    if (m_inTick) {
        m_cancelPending = true;
        return;
    }
    doCancel();
}

void BurnInMachine::doCancel()
{
    // Only a busy automaton has a job to drop; the system buttons, which flashStep disables during
    // a download, are released with it.
    if (bench().canState() != 0) {
        bench().abandonCanJob();
        bench().enableSystemButtons(true);
    }
    BurnIn_UI_Idle();
}

void BurnInMachine::beginVerification()
{
    BurnIn_Phase = 2;
    BurnIn_Action = Verify;
    BurnIn_Retry = 0;
    // The count of the scan that the run worked through must be read before the new scan starts,
    // as modulesFound reports the latest one.
    BurnIn_Expected_Count = bench().modulesFound();
    bench().startScan();
}

void BurnInMachine::evaluateScan()
{
    const int16_t count = bench().modulesFound();
    // This also applies while verifying: an empty scan ends the run at once, without using the
    // remaining retries.
    if (count < 1) {
        Write_Log(LNG_Get_Text(678) + kNl + QStringLiteral("Ist die Baudrate korrekt? Kabelsatz angeschlossen?") + kNl,
                  kRed);
        BurnIn_UI_Idle();
        return;
    }
    if (BurnIn_Action == Verify) {
        const QString counts = n(count) + QStringLiteral(" / ") + n(BurnIn_Expected_Count);
        // Phase 1 marks a finished verification and lasts only until BurnIn_UI_Idle below resets
        // it to 0.
        if (count == BurnIn_Expected_Count) {
            Write_Log(QStringLiteral("Vorgang erfolgreich abgeschlossen") + kNl, kGreen);
            BurnIn_Phase = 1;
        } else if (BurnIn_Retry >= 3) {
            // the run's final line, in the colour of the finished run; its text names the shortfall
            Write_Log(QStringLiteral("Es wurden nur noch ") + counts + QStringLiteral(" Module gefunden.") + kNl +
                          QStringLiteral("Versuchen Sie nochmal alle Module zu suchen und kontrollieren Sie die Anzahl") +
                          kNl,
                      kGreen);
            BurnIn_Phase = 1;
        } else {
            Write_Log(QStringLiteral("Nach Scan nur ") + counts + QStringLiteral(" Module gefunden. Wiederhole...") + kNl,
                      kBlack);
            // Phase and action stay as they are, so the next idle tick evaluates the repeated
            // scan. With 20 expected and 19 found each time, retries 0, 1 and 2 scan again and 3
            // gives up, which makes four verification scans.
            bench().startScan();
            ++BurnIn_Retry;
            return;
        }
    } else if (count % 10 != 0) {
        // Modules are expected in tens: 20 passes, while 17 lands here and needs the user's
        // consent for every action except a plain scan.
        Write_Log(QStringLiteral("Scannen OK, aber es wurden vermutlich nicht alle Module gefunden. Anzahl: ") + n(count) +
                      kNl,
                  kBlack, true);
        if (BurnIn_Action == ScanOnly) {
            BurnIn_Phase = 0;
        } else {
            const int answer = sinkBox(QStringLiteral("Es wurde(n) ") + n(count) +
                                           QStringLiteral(" Modul(e) gefunden, vermutlich sind es nicht alle (nicht durch ") +
                                           n(10) + QStringLiteral(" teilbar). Trotzdem fortfahren?"),
                                       YesNoCancel | Question, QStringLiteral("tiFlashAll"));
            // Actions 3 to 6 have the same numbers as the phases that execute them, so StopAll
            // becomes phase 4 and tick passes it to moduleStep. Both No and Cancel end the run.
            BurnIn_Phase = answer == Yes ? BurnIn_Action : int16_t(0);
        }
    } else {
        Write_Log(QStringLiteral("Scannen OK, ") + n(count) + QStringLiteral(" Module gefunden") + kNl, kGreen);
        // Flashing is confirmed here only for full tens, because the question in the branch above
        // already covered the other counts. ScanOnly is 0 and therefore ends the run through the
        // last line.
        if (BurnIn_Action == FlashAll)
            BurnIn_Phase = sinkBox(QStringLiteral("Wollen Sie wirklich die Module flashen?"), YesNoCancel | Question,
                                   QStringLiteral("tiFlashAll")) == Yes
                               ? int16_t(FlashAll)
                               : int16_t(0);
        else
            BurnIn_Phase = BurnIn_Action;
    }
    // Phases 4 to 6 need nothing more here and begin with the next tick. For flashing, the file is
    // checked before the first download, and that check may itself return to idle.
    if (BurnIn_Phase == 0 || BurnIn_Phase == 1)
        BurnIn_UI_Idle();
    else if (BurnIn_Phase == 3)
        fileCheck();
}

void BurnInMachine::fileCheck()
{
    // The whole path is searched, so a folder name containing "250k" counts too.
    const bool file250k = s19File.contains(QLatin1String("250k"), Qt::CaseInsensitive);
    const int16_t count = bench().modulesFound();
    for (int i = 0; i < count; ++i) {
        const bool needs250k = bench().designation(i).contains(QLatin1String("14"), Qt::CaseInsensitive) ||
                               bench().moduleName(i).contains(QLatin1String("PULO"), Qt::CaseInsensitive);
        // Every module must agree with the file, so one mismatch stops the run. With a 250k file,
        // a module matching neither pattern leads to the message naming 125k.
        if (needs250k == file250k)
            continue;
        Write_Log(QStringLiteral("Sie haben vermutlich die falsche s19-Datei gewählt! Diese sollte ") +
                      (needs250k ? QStringLiteral("250k") : QStringLiteral("125k")) + QStringLiteral(" haben.") + kNl,
                  kRed);
        BurnIn_UI_Idle();
        return;
    }
}

void BurnInMachine::flashStep()
{
    const int16_t count = bench().modulesFound();
    // The index is already one ahead, so this judges the download started by the previous step.
    // With three modules the fourth step checks the third result and only then finishes, which is
    // why this stands before the end test.
    if (BurnIn_Index > 0) {
        if (bench().downloadResult() == 1) {
            Write_Log(LNG_Get_Text(679) + kNl, kGreen);
        } else {
            Write_Log(QStringLiteral(" FAIL") + kNl, kRed);
            Write_Log(QStringLiteral("Fehler beim Flashen") + kNl, kRed);
            BurnIn_UI_Idle();
            return;
        }
    }
    if (BurnIn_Index >= count) {
        // Unsigned subtraction stays right when the millisecond counter wraps once. 125000 ms
        // become 125 s, shown as 2 and 5.
        const uint32_t s = (bench().nowMs() - BurnIn_Start_Tick) / 1000;
        Write_Log(kNl + LNG_Get_Text(683) + n(s / 60) + LNG_Get_Text(684) + n(s % 60) + QStringLiteral("s") + kNl, kGreen);
        beginVerification();
        return;
    }
    Write_Log(LNG_Get_Text(680) + n(BurnIn_Index + 1) + LNG_Get_Text(681), kBlack);
    // Shows the modules already done: at the third of three, 2 * 100 / 3 gives 66. The count
    // cannot be 0 here because the end test has returned.
    if (progress)
        progress(BurnIn_Index * 100 / count);
    bench().selectModule(BurnIn_Index);
    bench().clearSystemLog();
    // Zero only means that the download is now running in the automaton; its outcome is read by
    // the next step. The announcement line stays open until then.
    if (bench().startDownload(s19File) == 0) {
        bench().enableSystemButtons(false);
    } else {
        Write_Log(QStringLiteral(" FAIL") + kNl + kNl, kRed);
        BurnIn_UI_Idle();
        Write_Log(QStringLiteral("Fehler beim Flashen, prüfen Sie die s19-Datei") + kNl, kRed);
        return;
    }
    // Reached only after a successful start, so the next step always has a result to judge.
    ++BurnIn_Index;
}

void BurnInMachine::moduleStep()
{
    const int16_t count = bench().modulesFound();
    const ActionTexts t = actionTexts(BurnIn_Phase);
    if (BurnIn_Index >= count) {
        Write_Log(kNl + LNG_Get_Text(t.done) + kNl, kGreen);
        beginVerification();
        return;
    }
    const QString number = n(BurnIn_Index + 1);
    Write_Log(LNG_Get_Text(t.announce1) + number + LNG_Get_Text(t.announce2), kBlack);
    if (progress)
        progress(BurnIn_Index * 100 / count);
    bench().selectModule(BurnIn_Index);
    {
        // The hold spans addressing and the command that follows, and ends with this block before
        // the index moves on.
        kiv::automaton::QueueHold hold;
        auto& m = kiv::service::moduleAccess();
        QString err;
        // The commands below act on the module addressed here, so a failure skips them. Unlike
        // flashing, a failed module is only logged and the run continues with the next one.
        if (m.address(0, err) != 0) {
            Write_Log(kNl + LNG_Get_Text(t.addressError) + number + QStringLiteral(".") + kNl, kRed);
        } else {
            int16_t r = 0;
            if (BurnIn_Phase == StopAll)
                r = m.kivStop(1, err);
            else if (BurnIn_Phase == StartAll)
                r = m.kivStart(1, err);
            else
                r = m.writeBytes(kErrorMemoryAt, erasedArea(), kEraseArea, 0, err);
            if (r != 0)
                Write_Log(kNl + LNG_Get_Text(t.commandError) + number + QStringLiteral(".") + kNl, kRed);
            else
                Write_Log(LNG_Get_Text(t.ok) + kNl, kGreen);
        }
    }
    ++BurnIn_Index;
}

void BurnInMachine::cdReadErrors_Click()
{
    clearLog();
    const QString none =
        QStringLiteral("Es wurde noch kein Modul ausgewählt! Führen Sie einen Scan durch und wählen Sie das Modul.") + kNl;
    if (!bench().moduleSelected()) {
        Write_Log(none, kRed);
        return;
    }
    kiv::automaton::QueueHold hold;
    clearLog();
    // This is the zero-based list position and is logged as such, whereas the lines of a run count
    // from 1.
    const int module = bench().selectedIndex();
    BurnIn_Index = int16_t(module);
    const QString m = n(module);
    auto& access = kiv::service::moduleAccess();
    QString err;
    if (access.address(0, err) != 0) {
        Write_Log(LNG_Get_Text(659) + m + QStringLiteral(".") + kNl, kRed);
        return;
    }
    std::vector<uint8_t> head;
    if (access.readBytesTries(kErrorMemoryAt, head, 3, 3, 0, err) != 0) {
        Write_Log(LNG_Get_Text(658) + m + QStringLiteral(".") + kNl, kRed);
        return;
    }
    // Guarantees that the three indexes used below exist, whatever length the read left behind.
    head.resize(3);
    if (head[0] != kErrorMemoryMarker) {
        Write_Log(LNG_Get_Text(655) + n(head[0]) + LNG_Get_Text(656) + m + LNG_Get_Text(657) + kNl, kRed);
        return;
    }
    Write_Log(LNG_Get_Text(641) + m + QStringLiteral(":") + kNl, kBlack);
    Write_Log(LNG_Get_Text(642) + n(head[1]) + kNl, kBlack);
    Write_Log(LNG_Get_Text(643) + n(head[2]) + kNl, kBlack);
    // The third header byte is the number of records. They follow the header in pairs, so record 4
    // lies at 0x200 + 3 + 8 = 0x20B.
    for (int i = 0; i < head[2]; ++i) {
        std::vector<uint8_t> rec;
        if (access.readBytesTries(kErrorMemoryAt + 3 + 2 * i, rec, 2, 3, 0, err) != 0) {
            Write_Log(LNG_Get_Text(653) + n(i) + LNG_Get_Text(654) + m + QStringLiteral(".") + kNl, kRed);
            return;
        }
        rec.resize(2);
        bool valid = false;
        Write_Log(errorRecordLine(i, rec[0], rec[1], module, BurnIn_Test_Names, BurnIn_Kind_Names, valid), kRed);
        // A damaged record has already been logged with its fault; the ones after it are not read.
        if (!valid)
            return;
    }
}

void BurnInMachine::cdResetModule_Click()
{
    clearLog();
    if (!bench().moduleSelected()) {
        Write_Log(QStringLiteral("Es wurde noch kein Modul ausgewählt! Führen Sie einen Scan durch und wählen Sie das Modul.") +
                      kNl,
                  kRed);
        return;
    }
    if (sinkBox(LNG_Get_Text(662), YesNo | Question, QStringLiteral("cdResetModule")) != Yes)
        return;
    // Taken only after the question is answered, so the hold does not last while the user decides.
    // The selection is read afterwards as well.
    kiv::automaton::QueueHold hold;
    clearLog();
    const int module = bench().selectedIndex();
    BurnIn_Index = int16_t(module);
    const QString m = n(module);
    auto& access = kiv::service::moduleAccess();
    QString err;
    if (access.address(0, err) != 0) {
        Write_Log(LNG_Get_Text(667) + m + QStringLiteral(".") + kNl, kRed);
        return;
    }
    Write_Log(LNG_Get_Text(663) + m + LNG_Get_Text(664), kBlack);
    if (access.writeBytes(kErrorMemoryAt, erasedArea(), kEraseArea, 0, err) != 0)
        Write_Log(LNG_Get_Text(666) + m + QStringLiteral(".") + kNl, kRed);
    else
        Write_Log(LNG_Get_Text(665) + kNl, kBlack);
}

} // namespace kiv::burnin

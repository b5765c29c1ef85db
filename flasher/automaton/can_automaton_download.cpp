/*
 * Runs a firmware download to a module on the CAN bus as a step machine: downloadStep looks at
 * gCanStep on each call and either acts or keeps waiting. downloadReceive sends nothing to the
 * module; it turns frames into flags in the automaton's memory record, such as eraseDone and
 * ackGeneral, which the next step call picks up. The path is addressing, checks against the S0
 * header, module restart, erase, writing and release, with step 10 and the time limit as the
 * failing ends. The writing breaks this pattern: writeBlocks sends the whole file within one step
 * call, and there Flash_Send_Block and st7521Answer read the bus themselves.
 */
#include "flasher/automaton/can_automaton.h"

#include "can/can_access.h"
#include "can/can_baud_table.h"
#include "flasher/automaton/automaton_globals.h"
#include "flasher/automaton/automaton_port.h"
#include "flasher/download/download_globals.h"
#include "flasher/download/download_port.h"
#include "flasher/download/flash_start.h"
#include "flasher/download/flasher_window.h"
#include "flasher/protocol/eeprom_access.h"
#include "flasher/protocol/module_commands.h"
#include "flasher/protocol/module_wire.h"
#include "flasher/protocol/protocol_globals.h"
#include "flasher/protocol/tick.h"
#include "flasher/s19/s0_header.h"
#include "flasher/s19/s19_readers.h"
#include "flasher/selection/selection_globals.h"
#include "shell/prompt/prompt.h"
#include "shell/settings/settings_flasher.h"
#include "shell/texts/lng.h"
#include "shell/helpers/run_report.h"

#include <QCoreApplication>
#include <QTime>
#include <algorithm>
#include <cstdio>

using namespace kiv::wire;
using kiv::download::downloadPort;
using kiv::download::flasherWindowPort;

namespace {
// A bootloader answer shorter than its protocol form is a wrong answer: a flash frame's
// answer has at least two bytes, an erase or ST7521 answer at least its status byte.
constexpr int kFlashAnswerLen = 2;
constexpr int32_t kFlashErrShortAnswer = 4;   // flashErrKind of a short frame answer (code: its length)
constexpr uint8_t kShortAnswerStatus = 0xFF;  // status taken for an answer without status byte
} // namespace

namespace kiv::automaton {

namespace {

// Steps 2 and 6 go on after this time even without an acknowledgement, so a silent module does not
// hold them up.
constexpr uint32_t kStepWaitMs = 500;
// Longest wait without progress before downloadStep gives the download up. It is measured with
// tState, which is set back in step 1, when the erase is sent and when the erase has ended.
constexpr uint32_t kStateTimeoutMs = 20000;
const QString kTitle = QStringLiteral("CAN_Empfangsautomat");

// Values of one download that the memory record has no field for.
struct DownloadRun {
    // Clock values, not durations: writeBlocks subtracts them to get the erase and write times for
    // the log.
    uint32_t eraseStart = 0;
    uint32_t writeStart = 0;
    int baudChangeRestarts = 0;   // restarts answered 2F FF in this download
};
// There is one record for the whole process, so two downloads cannot run side by side. The restart
// counter in it survives from one download to the next unless step 0 clears it.
DownloadRun& run()
{
    static DownloadRun r;
    return r;
}

// These families answer an erase with progress frames and a final frame, and their flash answers
// carry error codes. The sector families below are the rest of 0 to 6; a new family number has to
// be put into one of the two lists.
bool isBlFamily(int f) { return f == 2 || f == 3 || f == 6; }
bool isSectorFamily(int f) { return f == 0 || f == 1 || f == 4 || f == 5; }
bool windowOpen() { return gFlasherVisible == 1; }
bool silent() { return automatonPort().silentMode(); }
bool cmdMode() { return automatonPort().flashCmdMode(); }
QString dashes() { return QString(65, QLatin1Char('-')); }
QString clockText() { return QTime::currentTime().toString(QStringLiteral("hh:mm:ss")); }
QString two(int v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); }

// The message is taken by value, so the shared gMsg templates stay unchanged whatever the send
// does with its argument.
void sendOnce(CAN_Message msg, int16_t channel)
{
    int16_t budget = 1;
    CAN_Send_Wait(msg, channel, budget);
}

// Baud rate in kbit/s of a bit-timing code with an 8 MHz clock.
double regToKBaud(int32_t code)
{
    // Code 0x001C, for example: btr0 is 0, so the prescaler is 1; btr1 is 0x1C, so a bit has 1 +
    // 13 + 2 = 16 quanta, and 8000 / 16 gives 500 kbit/s. The masks drop the jump width and the
    // sampling bit, which do not change the rate. The divisor is at least 3.
    const int btr0 = (code >> 8) & 0xFF;
    const int btr1 = code & 0xFF;
    const int brp = (btr0 & 0x3F) + 1;
    const int bits = 1 + (btr1 & 0x0F) + 1 + ((btr1 >> 4) & 0x07) + 1;
    return 8000.0 / double(brp * bits);
}

QString baudName(int32_t code)
{
    // A code outside the table has no text there, so its rate is worked out instead: 0x001B would
    // give 8000 / 15, shown as 533.3k.
    if (CAN_Baud_Reg_Known(code)) {
        QVariant v = code;
        QString err = QStringLiteral(" ");
        int16_t user = 0;
        return Combobox_CAN_Get(CAN_BAUD_REG_TO_TXT, v, err, user).toString();
    }
    return QString::number(regToKBaud(code), 'g', 4) + QLatin1Char('k');
}

// Baud rates come in two forms here: a bit-timing code, used by the CAN interface and
// gPeakBaudRate, and a small table number, used by the module's memory and the flasher window.
// This helper and the next two convert between them, and mixing up the two forms would not be
// noticed by the compiler.
QString baudNameOfNr(int nr)
{
    QVariant v = nr;
    QString err = QStringLiteral(" ");
    int16_t user = 0;
    return Combobox_CAN_Get(CAN_BAUD_NR_TO_TXT, v, err, user).toString();
}

int32_t codeOfNr(int nr)
{
    QVariant v = nr;
    QString err = QStringLiteral(" ");
    int16_t user = 0;
    return Combobox_CAN_Get(CAN_BAUD_NR_TO_REG, v, err, user).toInt();
}

int nrOfCode(int32_t code)
{
    QVariant v = code;
    QString err = QStringLiteral(" ");
    int16_t user = 0;
    return Combobox_CAN_Get(CAN_BAUD_REG_TO_NR, v, err, user).toInt();
}

// A log line that says why a download fails; an unattended run also puts it on standard error.
void reasonLine(CanAutomaton& a, const QString& line)
{
    a.log(line);
    if (cmdMode()) {
        std::fprintf(stderr, "%s\n", line.toLocal8Bit().constData());
        std::fflush(stderr);
        kiv::batch::noteRunReport(line, true);   // on standard error now
    }
}

// A Yes/No/Cancel question of the checks. In command-line flashing nobody is asked: the
// answer is No and the log (and standard error) says so.
int askYesNoCancel(CanAutomaton& a, const QString& text)
{
    if (cmdMode()) {
        reasonLine(a, text + QStringLiteral(" => No"));
        return kiv::prompt::No;
    }
    // The callers test for Yes alone, so Cancel has the same effect as No.
    return kiv::prompt::msgBox(text, kiv::prompt::YesNoCancel | kiv::prompt::Critical, kTitle);
}

// Go lets step 3 continue to the module restart at once. Again goes back to step 1, so that the
// module is addressed afresh after the check. Ended and Failed both finish the download with
// result 0; Failed means that a value could not be read from the module.
enum class Checks { Go, Again, Ended, Failed };

// Ends the download without result from the checks; the result is 0.
void endFromChecks(CanAutomaton& a)
{
    a.flushLog();
    Flash_Finished(0);
}

int16_t readText(int32_t start, QString& text, int32_t count)
{
    QString err;
    const int16_t r = read_HCS08_EEPromdaten(start, text, count, 1, 1, err);
    // A failed read leaves an empty text, so remains of a partial read cannot be taken for a
    // module number.
    if (r != 0)
        text.clear();
    return r;
}

Checks moduleCheck(CanAutomaton& a)
{
    auto& services = downloadPort();
    // The drawing number has priority: the part number is compared only if the S0 header names no
    // drawing number. The choice also decides how a mismatch can be overruled, by a plain Yes for
    // the drawing number but by a password for the part number.
    const bool drawing = !gS0Znr.isEmpty();
    QString number;
    const int32_t numberAddress = drawing ? 20 : 8;
    // If the first read fails, the second is not tried. The number reaches its global only after
    // both reads have worked, while gModHwVersion is written directly and is empty after its own
    // read has failed.
    if (readText(numberAddress, number, 12) != 0 || readText(68, gModHwVersion, 2) != 0)
        return Checks::Failed;
    (drawing ? gModZeichnungsnummer : gModTeilenummer) = number;
    const QString value = number.trimmed();
    const QString hw = gModHwVersion.trimmed();
    const QString remark = gS0HwRev.isEmpty() ? QString() : QStringLiteral(" [") + hw + QStringLiteral("]");
    const QString label = drawing ? QStringLiteral("Zeichnungsnummer") : QStringLiteral("Teilenummer");
    QString err, info, missing;
    const int r = services.hwRevisionCheckS0(drawing ? gS0Znr : gS0Tnr, value, label, gS0HwRev, hw,
                                             err, info, missing);
    if (r == 0) {
        a.log(QStringLiteral(" Check ") + label + QLatin1Char(' ') + value + remark + QStringLiteral(" OK"));
        return Checks::Again;
    }
    if (drawing) {
        const QString text = LNG_Get_Text(2565) + QLatin1Char('\n') + LNG_Get_Text(2557) + value + remark
                             + QLatin1Char('\n') + LNG_Get_Text(2558) + info + QLatin1Char('\n') + LNG_Get_Text(2568);
        if (askYesNoCancel(a, text) == kiv::prompt::Yes)
            return Checks::Again;
        return Checks::Ended;
    }
    const QString lead = LNG_Get_Text(2668) + QStringLiteral("\n\n")
                         + (value.isEmpty() ? LNG_Get_Text(2669) : LNG_Get_Text(2566) + value + remark);
    // This box only informs: its answer is not looked at and the download ends either way.
    if (services.messageBoxBusy()) {
        kiv::prompt::msgBox(lead + QLatin1Char('\n') + LNG_Get_Text(2567) + info, kiv::prompt::YesNo, kTitle);
        a.log(LNG_Get_Text(2622));
        return Checks::Ended;
    }
    // Stays false in command-line flashing, on the second button, without a password entry and on
    // a wrong password. All of these meet again at the common end below.
    bool accepted = false;
    if (cmdMode()) {
        reasonLine(a, lead + QStringLiteral(" => No"));
    } else {
        kiv::prompt::Request q;
        q.kind = kiv::prompt::Request::Kind::Custom;
        q.title = kTitle;
        q.text = lead + QLatin1Char('\n') + LNG_Get_Text(2623) + info + QLatin1Char('\n') + err + QLatin1Char('\n')
                 + LNG_Get_Text(2759) + QLatin1Char('\n') + LNG_Get_Text(2670);
        q.icon = 3;
        // Button 2 is the default and its branch just logs and ends; only button 1 leads on to the
        // password.
        q.defaultButton = 2;
        q.hasCheckBox = true;
        q.checkBoxValue = false;
        q.checkBoxCaption = LNG_Get_Text(2563);
        q.buttons = {LNG_Get_Text(2671), LNG_Get_Text(2564)};
        const kiv::prompt::Answer answer = kiv::prompt::ask(q);
        if (answer.button == 1) {
            kiv::prompt::Request p;
            p.kind = kiv::prompt::Request::Kind::Input;
            p.title = LNG_Get_Text(2725);
            p.text = LNG_Get_Text(2724);
            p.password = true;
            const kiv::prompt::Answer typed = kiv::prompt::ask(p);
            // A missing text means that nothing was entered. An empty text is a different case and
            // goes to the comparison like any other.
            if (!typed.text) {
                a.log(LNG_Get_Text(2758));
            } else if (!kiv::download::sameSecret(*typed.text, services.flashPassword())) {
                kiv::prompt::msgBox(LNG_Get_Text(2731), kiv::prompt::Critical, kTitle);
                a.log(LNG_Get_Text(2756));
            } else {
                accepted = true;
                if (answer.checked) {
                    // With the box ticked, the module's number and hardware version are passed on
                    // for the S0 check of this file. An error here is only logged and does not
                    // take back the acceptance.
                    const int16_t u = kiv::download::downloadPort().updateS0Check(gS19FileName, value, hw);
                    a.log(QStringLiteral(" Check Teilenummer ") + value
                          + (u == 0 ? QStringLiteral(" Done") : QStringLiteral(" Error ") + QString::number(u)));
                }
            }
        } else {
            a.log(LNG_Get_Text(2757));
        }
    }
    if (accepted)
        return Checks::Again;
    a.log(LNG_Get_Text(2584));
    return Checks::Ended;
}

// The questions come one after the other and the first refusal ends the download. checksDone is
// set only when the module comparison is reached; after Go it stays 0, so a later pass through
// step 3 runs the checks again.
Checks runChecks(CanAutomaton& a)
{
    auto& m = a.memory();
    const int family = gModController;
    const int sel = gModSelected;
    // Without a valid selection the version counts as 0, which is below 62, so the question is
    // asked rather than skipped.
    const int blVersion = sel >= 0 && sel < kScanMax ? gScanBytes[size_t(sel)][6] : 0;
    if (blVersion < 62 && gS19LowFlash == 1 && family == 2 && windowOpen()) {
        const QString text = LNG_Get_Text(2686) + QString::number(blVersion) + QStringLiteral(".\n") + LNG_Get_Text(2687);
        if (askYesNoCancel(a, text) != kiv::prompt::Yes) {
            a.log(LNG_Get_Text(2569));
            return Checks::Ended;
        }
    }
    if (!CAN_Baud_Reg_Known(gPeakBaudRate)) {
        int16_t value = 0;
        QString err;
        if (read_Modul_Value(91, value, QStringLiteral("INTEGER"), 1, 1, err, 0) != 0)
            return Checks::Failed;
        // Only the low byte is the baud number. It is kept because downloadReceive needs it later,
        // to take the bus to the module's own rate when the module reports a baud change.
        m.moduleBaud = int16_t(value & 0xFF);
        if (windowOpen() && !silent()) {
            const QString bus = baudName(gPeakBaudRate);
            const QString text = LNG_Get_Text(2781) + bus + LNG_Get_Text(2710) + baudNameOfNr(m.moduleBaud)
                                 + LNG_Get_Text(2782) + bus + LNG_Get_Text(2783) + QLatin1Char('\n') + LNG_Get_Text(2784);
            if (askYesNoCancel(a, text) != kiv::prompt::Yes) {
                a.log(LNG_Get_Text(2696));
                return Checks::Ended;
            }
        }
    }
    // A negative gS0ProgBaud turns this question off, as there is then no rate to compare with.
    if (gPeakBaudRate != gS0ProgBaud && gS0ProgBaud >= 0 && !gBaudChangeWarningIgnore
        && !gFlasherBaudrateFixed && windowOpen() && !silent()) {
        const QString text = LNG_Get_Text(2712) + baudName(gPeakBaudRate) + LNG_Get_Text(2786)
                             + baudName(gS0ProgBaud) + LNG_Get_Text(2711) + QLatin1Char('\n') + LNG_Get_Text(2715);
        if (askYesNoCancel(a, text) != kiv::prompt::Yes) {
            a.log(LNG_Get_Text(2716));
            return Checks::Ended;
        }
    }
    if (!downloadPort().ignoreModuleCheck() && (!gS0Znr.isEmpty() || !gS0Tnr.isEmpty()) && windowOpen()) {
        // Step 3 uses this mark twice: to add a log line if the comparison ends the download, and
        // to skip the checks on the pass that follows Again. Without it a successful comparison
        // would be repeated for ever.
        m.checksDone = 1;
        return moduleCheck(a);
    }
    return Checks::Go;
}

// The end of a download as failed: step 10 and the time-out.
void failDownload(CanAutomaton& a)
{
    auto& m = a.memory();
    const int family = gModController;
    if (isBlFamily(family)) {
        // The kinds come from two places: 1000 is a refused or failed erase, set by step 5 or
        // Flash_Send_Block, while 2, 3 and the short answer are set by Flash_Send_Block alone.
        // Kind 2 with a code other than 1 or 4 ends in the general line.
        if (m.flashErrKind == 1000)
            reasonLine(a, LNG_Get_Text(2519));
        else if (m.flashErrKind == 2 && m.flashErrCode == 4)
            reasonLine(a, LNG_Get_Text(2504));
        else if (m.flashErrKind == 2 && m.flashErrCode == 1)
            reasonLine(a, LNG_Get_Text(2505));
        else if (m.flashErrKind == 3)
            reasonLine(a, LNG_Get_Text(2506) + QString::number(m.flashErrCode, 16).toUpper() + QStringLiteral(" => ")
                              + Modul_Err_Text(m.flashErrCode));
        else if (m.flashErrKind == kFlashErrShortAnswer)
            reasonLine(a, LNG_Get_Text(3672).arg(m.flashErrCode));
        else
            reasonLine(a, QStringLiteral("ERROR => MCU : Download / TIMEOUT"));
    } else {
        const int sel = gModSelected;
        reasonLine(a, LNG_Get_Text(2482) + (sel >= 0 && sel < kScanMax ? gScanLine[size_t(sel)] : QString())
                          + QStringLiteral("  Download "));
    }
    a.log(LNG_Get_Text(2528) + clockText());
    a.flushLog();
    Flash_Finished(0);
    m.flashErrCode = 0;
    CanAutomaton::leaveState();
    Flasher_Set_Progress(0);
    Flasher_Enable_Buttons(-1);
    gFlashAnswerSeen = 0;
}

QString sectorText(int id)
{
    return QStringLiteral(" Modul :  Sector ") + QString::number(gFlashSector) + LNG_Get_Text(id);
}

// Reports an erase that has ended with a non-zero status. It calls Flash_Finished itself and goes
// to step 6, not to step 10, so failDownload does not report the same failure again.
void eraseStatusError(CanAutomaton& a)
{
    auto& m = a.memory();
    const bool sectors = isSectorFamily(gModController);
    if (m.eraseStatus == 0x29)
        a.log(sectors ? LNG_Get_Text(2496) + QString::number(gFlashSector) + LNG_Get_Text(2502) : LNG_Get_Text(2500));
    else
        a.log(sectors ? LNG_Get_Text(2498) + QString::number(gFlashSector) : LNG_Get_Text(2518));
    gCanStep = 6;
    if (gFlasherOld == 1)
        sendOnce(gMsgRelease, a.channel);
    // Step 6 must wait for a new acknowledgement; a 1 left from before the erase would let it pass
    // at once.
    m.ackGeneral = -1;
    m.eraseDone = -1;
    a.flushLog();
    Flash_Erase_Refused();
    Flash_Finished(0);
}

void writeBlocks(CanAutomaton& a)
{
    auto& m = a.memory();
    const int family = gModController;
    const bool sectors = isSectorFamily(family);
    const uint32_t now = a.clock();
    // The subtraction is unsigned, so the difference stays right even if the clock value wraps
    // between the two readings.
    m.tErase = now - run().eraseStart;
    run().writeStart = now;
    if (sectors) {
        a.log(sectorText(2492));
        a.log(QStringLiteral(" Modul :  Sector ") + QString::number(gFlashSector) + QStringLiteral(" Start->Download"));
    } else {
        a.log(LNG_Get_Text(2491));
        a.log(QStringLiteral(" MCU : Start->Download"));
    }
    a.flushLog();

    int16_t result = 0;
    int status = 0;
    const bool old = gFlasherOld == 1;
    const int count = gS19BlockCount;
    // The loop is left only by its condition or by break, so the matching call with false is also
    // reached after an error or an abort.
    Flash_Blocks_Sending(true);
    // gS19BlockCount serves as the last index, hence the "less than or equal"; the size test keeps
    // the access within the list. With a count of 200, block 50 shows 25 % and block 200 shows 100
    // %.
    for (m.blockIndex = 0; m.blockIndex <= count && m.blockIndex < int(gS19Blocks.size()); ++m.blockIndex) {
        const QByteArray& block = gS19Blocks[m.blockIndex];
        if (family >= 1 && family <= 6) {
            result = old ? Flash_Send_Block(kOldFlashDataTx, MSGTYPE_STANDARD, block, m.flashErrKind, m.flashErrCode)
                         : Flash_Send_Block(gBlIdFlashDataTx, gBlMsgType, block, m.flashErrKind, m.flashErrCode);
            if (!old && result == 0)
                m.tState = 0;
        } else {
            // ST7521 blocks are hexadecimal text; its answer on 7F1h carries the status.
            CAN_Send_Hex(kOldCmdTx, MSGTYPE_STANDARD, QString::fromLatin1(block));
            result = 1;
            result = st7521Answer(a.channel, status);
        }
        Flasher_Set_Progress(int16_t(count > 0 ? m.blockIndex * 100 / count : 0));
        // Window events run between blocks so that the download can be aborted. The test of
        // gCanState has to come after them, or an abort would be noticed one block late.
        QCoreApplication::processEvents();
        // Four ways to stop: no answer or a failed send, an ST7521 error status, an abort, or an
        // error code from the bootloader. A bootloader error comes with result 0, so flashErrKind
        // must be tested as well.
        if (result == 1 || status != 0 || gCanState == 0 || m.flashErrKind != 0)
            break;
    }
    Flash_Blocks_Sending(false);
    if (family == 0 && status != 0) {
        const QString n = QString::number(gFlashSector);
        if (status == 0x29)
            a.log(LNG_Get_Text(2493) + n + LNG_Get_Text(2494));
        else if (status == 0x28)
            a.log(LNG_Get_Text(2503) + n);
        else if (status == 0x1E)
            a.log(LNG_Get_Text(2501) + n + LNG_Get_Text(2497));
        else
            a.log(LNG_Get_Text(2495) + n);
    }
    Flasher_Enable_Buttons(-1);
    gFlashAnswerSeen = 0;
    m.tState = 0;
    if (gCanState == 0) {
        // Aborted by a caller between blocks.
        a.log(LNG_Get_Text(2523));
        gCanStep = 0;
        Flasher_Set_Progress(0);
        a.flushLog();
        Flash_Finished(0);
    } else if (result == 0 && status == 0 && m.flashErrKind == 0) {
        gCanStep = 6;
        if (old)
            sendOnce(gMsgRelease, a.channel);
        a.log(sectors ? sectorText(2499) : LNG_Get_Text(2520));
        // After success the window is switched to the rate named in the S0 header, unless the rate
        // is fixed. The header holds a timing code, the window takes a table number, hence the
        // conversion.
        if (gPeakBaudRate != gS0ProgBaud && windowOpen() && gS0ProgBaud >= 0 && gFlasherBaudrateFixed == 0)
            flasherWindowPort().selectBaudNumber(nrOfCode(gS0ProgBaud));
        downloadPort().playSound(1);
        m.tWrite = a.clock() - run().writeStart;
        // Milliseconds are shown as seconds with one decimal, so 4230 becomes 4.2.
        a.log(LNG_Get_Text(2570) + QString::number(m.tErase / 1000.0, 'f', 1) + QStringLiteral("s Write=")
              + QString::number(m.tWrite / 1000.0, 'f', 1) + QStringLiteral("s"));
        a.log(LNG_Get_Text(2571) + clockText());
        a.flushLog();
        Flash_Finished(1);
    } else {
        // The next step call runs failDownload, which writes the reason and calls Flash_Finished.
        // The early return leaves both to it, so the result is reported once.
        gCanStep = 10;
        downloadPort().playSound(2);
        m.eraseDone = -1;
        return;
    }
    Flasher_Status_Text(Scan_Status_Text());
    Flasher_List_Scroll();
    m.ackGeneral = -1;
    m.eraseDone = -1;
}

// Reads up to b[5] whatever the frame length, which works because downloadReceive fills missing
// bytes with 0. A frame shorter than four bytes therefore has b[3] = 0 and counts as progress, not
// as the end.
void eraseAnswer(CanAutomaton& a, const uint8_t* b, int len, bool old)
{
    auto& m = a.memory();
    m.eraseStatus = b[0];
    if (b[3] == 1) {
        a.log(dashes());
        // A final answer with an error becomes 2, which step 5 sends to step 10. Families that do
        // not come through here set 1 with any status, and step 5 then looks at eraseStatus.
        m.eraseDone = b[0] == 0 ? 1 : 2;
        if (m.eraseDone == 2)
            Flash_Erase_Refused();
        return;
    }
    const QString lead = old ? QStringLiteral(" [") : QStringLiteral("[");
    // Numbers are decimal with two digits. The bytes 0, 3, 12, 0 give [03:12/0]; with 1 and 2 as
    // fifth and sixth byte, and a family other than 2, the line is [01/2:03:12/0].
    if (gModController == 2 || len < 6)
        a.log(lead + two(b[1]) + QLatin1Char(':') + two(b[2]) + QLatin1Char('/') + QString::number(b[0])
              + QStringLiteral("] "));
    else
        a.log(lead + two(b[4]) + QLatin1Char('/') + QString::number(b[5]) + QLatin1Char(':') + two(b[1])
              + QLatin1Char(':') + two(b[2]) + QLatin1Char('/') + QString::number(b[0]) + QStringLiteral("] "));
}

} // namespace

// Returns 0 with the status filled in, or 1 if no answer came; status is then left as it was.
// Frames with other ids are read and dropped while it waits.
int16_t st7521Answer(int16_t channel, int& status)
{
    constexpr uint32_t kSilenceMs = 1000;
    uint32_t lastFrame = kiv::protocol::tickMs();
    CAN_Message msg;
    // Each frame on the bus restarts the silence time, so steady traffic from others could keep
    // the loop alive. The limit on reads ends it in that case.
    for (int reads = 0; reads <= 100000; ++reads) {
        const int32_t r = CAN_Interface_Read(msg, channel);
        if (r == 0 && msg.ID == kOldAnswerRx) {
            // an answer without its status byte is a wrong answer
            status = msg.LEN >= 1 ? msg.DATA[0] : kShortAnswerStatus;
            return 0;
        }
        if (r == 0) {
            lastFrame = kiv::protocol::tickMs();
            continue;
        }
        const uint32_t quiet = kiv::protocol::ticksSince(lastFrame);
        if (quiet > kSilenceMs)
            return 1;
        // The extra millisecond takes the wait past the limit: after 1000 quiet milliseconds it
        // waits 1 more, and the test for more than 1000 can then succeed.
        CAN_Interface_Wait(channel, int(kSilenceMs + 1 - quiet));
    }
    return 1;
}

void downloadReceive(CanAutomaton& automaton, const CAN_Message& msg)
{
    auto& m = automaton.memory();
    // The zero fill gives short frames defined values, and the loop below stops at 8 bytes even if
    // LEN says more.
    uint8_t b[8] = {};
    for (int i = 0; i < msg.LEN && i < 8; ++i)
        b[i] = msg.DATA[i];
    const int family = gModController;
    if (gFlasherOld == 1) {
        if ((msg.MSGTYPE & (MSGTYPE_RTR | MSGTYPE_EXTENDED)) != 0)
            return;
        if (msg.ID == kOldAnnounceRx) {
            // Opens the gate at the top of downloadStep for families that must announce themselves
            // first, such as 1, 4 and 5.
            gFlashAnswerSeen = 1;
        } else if (msg.ID == kOldAnswerRx && gCanState == 5) {
            if (isBlFamily(family)) {
                eraseAnswer(automaton, b, msg.LEN, true);
            } else {
                m.eraseDone = 1;
                m.eraseStatus = msg.LEN >= 1 ? b[0] : kShortAnswerStatus;
            }
        }
        return;
    }
    if (msg.ID != gBlIdAnswerRx || msg.MSGTYPE != uint8_t(gBlMsgType))
        return;
    if (msg.LEN == 8 && b[0] == kAnswerBaudChange0 && b[1] == kAnswerBaudChange1) {
        // The value 2 makes step 4 start again from step 1. The bus rate is changed in the same
        // call, so the renewed addressing already goes out at the module's rate.
        m.ackGeneral = 2;
        if (m.moduleBaud > 0) {
            if (windowOpen()) {
                flasherWindowPort().selectBaudNumber(m.moduleBaud);
            } else {
                const int32_t code = codeOfNr(m.moduleBaud);
                int16_t onlyIfDifferent = 0;
                QString err;
                // gPeakBaudRate follows only if the interface accepted the change, so it keeps
                // naming the rate in use.
                if (CAN_Interface_Baudrate_Change(code, onlyIfDifferent, automaton.channel, err) == 0)
                    gPeakBaudRate = code;
            }
        }
        return;
    }
    if (msg.LEN == 8 && b[0] == 0x30 && b[1] == 0x30) {
        gFlashAnswerSeen = 1;
        return;
    }
    // The baud change and the 30 30 answer are handled above in any state; erase answers count
    // only while a download runs.
    if (gCanState != 5)
        return;
    if (family == 2) {
        if (msg.LEN == 4 && gCanStep == 5)
            eraseAnswer(automaton, b, msg.LEN, false);
    } else if (family == 3 || family == 6) {
        // The length tells erase answers from flash answers, which have 2 or 3 bytes. Families 3
        // and 6 may send the four-byte form outside step 5 too, while the six-byte progress form
        // is taken in step 5 only.
        if (msg.LEN == 4 || (msg.LEN == 6 && gCanStep == 5))
            eraseAnswer(automaton, b, msg.LEN, false);
    } else {
        m.eraseDone = 1;
        m.eraseStatus = msg.LEN >= 1 ? b[0] : kShortAnswerStatus;
    }
}

// Does at most one step per call and must be called again and again. A step that finds its
// condition unmet clears progressed, and only such a waiting call is tested against the time limit
// at the end.
void downloadStep(CanAutomaton& a)
{
    auto& m = a.memory();
    const int family = gModController;
    if (!(gFlashAnswerSeen == 1 || family == 0 || family == 2 || family == 3 || family == 6))
        return;
    const bool old = gFlasherOld == 1;
    bool progressed = true;
    switch (gCanStep) {
    case 0:
        // In this mode the address has to be learned from the module's start-up first. Step 2 then
        // sends no address and step 3 waits; once the address is learned and startupMatch is 1,
        // step 3 returns to step 1, and the second pass sends it.
        if (gBootupStartMode == 1) {
            gBootupAddressLearned = 0;
            m.ackAddress = 0;
        }
        if (family >= 1 && family <= 6) {
            a.log(LNG_Get_Text(2486));
            // Long paths are cut in the middle. A name under 31 characters shows some of them
            // twice: a.s19 appears as a.s...a.s19.
            a.log(QStringLiteral(" => ") + gS19FileName.left(3) + QStringLiteral("...") + gS19FileName.right(28));
            if (!downloadPort().ignoreModuleCheck() && gS0Znr.isEmpty() && gS0Tnr.isEmpty())
                a.log(LNG_Get_Text(2556));
        } else {
            a.log(sectorText(gFlashSector == 2 ? 2487 : 2488));
        }
        // Both values are reset here and not in step 1, because step 1 is also the restart point
        // within one download. Reset there, the checks and the baud change restart could repeat
        // without end.
        m.checksDone = 0;
        run().baudChangeRestarts = 0;
        gCanStep = 1;
        break;
    case 1:
        if (old) {
            if (family >= 1 && family <= 6)
                sendOnce(gMsgModuleRestart, a.channel);
            sendOnce(gMsgRelease, a.channel);
            m.ackGeneral = 0;
        } else {
            m.ackAddress = 0;
            // The newer protocol sends nothing in this step, so the acknowledgement is preset and
            // step 2 goes on at once. The old one starts at 0 and waits for an answer or for the
            // step time.
            m.ackGeneral = 1;
        }
        m.tStep = 0;
        m.tState = 0;
        m.blockIndex = 0;
        m.startupMatch = 0;
        Flasher_Set_Progress(0);
        gDownloadResult = -1;
        gCanStep = 2;
        break;
    case 2:
        if (m.ackGeneral == 1 || m.tStep > kStepWaitMs) {
            if (!(gBootupStartMode == 1 && gBootupAddressLearned == 0))
                sendOnce(gMsgAddress, a.channel);
            m.ackAddress = 0;
            m.ackGeneral = 0;
            gCanStep = 3;
        } else {
            progressed = false;
        }
        break;
    case 3:
        if (gBootupStartMode == 1 && gBootupAddressLearned == 1 && m.startupMatch == 1) {
            m.ackAddress = 0;
            m.ackGeneral = 0;
            gCanStep = 1;
        } else if (m.ackAddress == 1) {
            if (m.checksDone == 0) {
                const Checks c = runChecks(a);
                if (c == Checks::Again) {
                    m.ackAddress = 0;
                    m.ackGeneral = 0;
                    gCanStep = 1;
                    break;
                }
                if (c == Checks::Ended || c == Checks::Failed) {
                    if (c == Checks::Failed || m.checksDone == 1)
                        a.log(LNG_Get_Text(2787));
                    Flasher_Enable_Buttons(-1);
                    CanAutomaton::leaveState();
                    endFromChecks(a);
                    break;
                }
            }
            sendOnce(gMsgModuleRestart, a.channel);
            gCanStep = 4;
            m.tStep = 0;
            // Step 4 must see the start-up that follows this restart, not an earlier one.
            // ackAddress is left at 1 because step 4 asks for it too.
            m.startupMatch = 0;
        } else {
            progressed = false;
        }
        break;
    case 4:
        if (m.ackAddress == 1 && m.ackGeneral == 2 && m.startupMatch == 1) {
            // The restart after a baud change is answered 21 00; a module that answers
            // 2F FF again would restart for ever.
            if (++run().baudChangeRestarts >= 2) {
                reasonLine(a, QStringLiteral("ERROR => MCU : restart answered 2F FF (baud change) a second time"));
                failDownload(a);
                break;
            }
            m.ackAddress = 0;
            m.ackGeneral = 0;
            gCanStep = 1;
        } else if (m.ackAddress == 1 && m.ackGeneral == 1) {
            gCanStep = 5;
            run().eraseStart = a.clock();
            // Cleared before the erase command goes out; cleared after it, a quick answer could be
            // lost and step 5 would wait until the time limit.
            m.eraseDone = -1;
            sendOnce(gFlashSector == 1 ? gMsgEraseLibrary : gMsgEraseProgram, a.channel);
            if (gFlashSector != 1)
                Flash_Program_Erased();
            if (isSectorFamily(family)) {
                a.log(sectorText(2490));
            } else {
                a.log(LNG_Get_Text(2489));
                a.log(dashes());
            }
            m.tState = 0;
        } else {
            progressed = false;
        }
        break;
    case 5:
        if (m.eraseDone == 2) {
            m.flashErrKind = 1000;
            gCanStep = 10;
        } else if (m.eraseDone == 1) {
            m.tState = 0;
            m.flashErrCode = 0;
            // An old error kind must be gone before the blocks are sent, since Flash_Send_Block
            // leaves at the first bootloader answer if the kind is not 0.
            m.flashErrKind = 0;
            if (m.eraseStatus != 0)
                eraseStatusError(a);
            else
                writeBlocks(a);
        } else {
            progressed = false;
        }
        break;
    case 6:
        if (m.ackGeneral == 1 || m.tStep > kStepWaitMs) {
            // the bar stays at 100 % until the next download starts
            CanAutomaton::leaveState();
            Flasher_Enable_Buttons(-1);
            gFlashAnswerSeen = 0;
        } else {
            progressed = false;
        }
        break;
    case 10:
        failDownload(a);
        break;
    default:
        progressed = false;
        break;
    }
    // Catches the waits that have no step time of their own, for example an erase in step 5 that
    // is not answered for 20 seconds.
    if (!progressed && m.tState > kStateTimeoutMs && gCanState == 5)
        failDownload(a);
}

} // namespace kiv::automaton

// Limit for a whole block with all its frames, not for one frame: the start time is taken once,
// before the first frame.
static constexpr uint32_t kFlashBlockMs = 1000;
static constexpr uint32_t kEventSliceMs = 10;   // longest time between two looks at window events while a block waits

// Sends one block and waits for an answer after each frame. 1 means a failed write or no answer in
// time. 0 means success only if flashErrKind is still 0, since an error answer also returns 0; the
// caller must therefore clear the kind beforehand and test it afterwards. An empty block counts as
// sent.
int16_t Flash_Send_Block(int32_t id, int16_t msgType, const QByteArray& block, int32_t& flashErrKind,
                         int32_t& flashErrCode)
{
    using kiv::protocol::tickMs;
    const uint32_t start = tickMs();
    const int n = int(block.size());
    if (n == 0)
        return 0;
    int16_t channel = kiv::automaton::canAutomaton().channel;
    // the block loop let the window events run just before this block
    uint32_t lastLook = start;
    const bool old = gFlasherOld == 1;
    const int family = gModController;
    const bool blFamily = family == 2 || family == 3 || family == 6;
    // A block of 20 bytes goes out as frames of 8, 8 and 4 bytes.
    for (int at = 0; at < n; at += 8) {
        CAN_Message frame;
        frame.ID = id;
        frame.MSGTYPE = uint8_t(msgType);
        frame.LEN = uint8_t(std::min(8, n - at));
        for (int i = 0; i < frame.LEN; ++i)
            frame.DATA[i] = uint8_t(block[at + i]);
        int32_t sendTime = 0;
        int32_t code = CAN_Interface_Write(frame, channel, sendTime);
        if (code != 0) {
            CAN_Send_Error(frame, code);
            return 1;
        }
        bool answered = false;
        while (!answered) {
            CAN_Message msg;
            const int32_t status = CAN_Interface_Read(msg, channel);
            if (status == 0) {
                if (family >= 1 && family <= 6) {
                    if (old)
                        answered = msg.ID == kOldFlashAnswerRx || (msg.ID == kOldAnswerRx && family != 1);
                    else
                        answered = msg.ID == gBlIdFlashAnswerRx && msg.MSGTYPE == uint8_t(msgType);
                }
                // An erase answer (length 4 or 6) that comes while the blocks go out answers
                // no frame; a final one with a non-zero status says the erase failed after all.
                if (answered && blFamily && (msg.LEN == 4 || msg.LEN == 6) && (!old || msg.ID == kOldAnswerRx)) {
                    answered = false;
                    // Progress frames and a final answer with status 0 are passed over, and the
                    // wait for the real flash answer goes on.
                    if (msg.LEN == 4 && msg.DATA[3] == 1 && msg.DATA[0] != 0) {
                        flashErrKind = 1000;
                        flashErrCode = msg.DATA[0];
                        return 0;
                    }
                }
                // For the other families a frame with the right id confirms by itself, and its
                // content is not examined.
                if (answered && blFamily) {
                    // This test comes first, so the branches below can rely on two bytes being
                    // there. Two bytes with a first byte of 0 set no error and confirm the frame.
                    if (msg.LEN < kFlashAnswerLen) {
                        // shorter than the bootloader's answer: a wrong answer
                        flashErrKind = kFlashErrShortAnswer;
                        flashErrCode = msg.LEN;
                    } else if (msg.LEN == 2 && msg.DATA[0] > 0) {
                        flashErrKind = 2;
                        flashErrCode = msg.DATA[0];
                    } else if (msg.LEN == 3 && msg.DATA[2] == 0 && (msg.DATA[0] != 0 || msg.DATA[1] != 0)) {
                        flashErrKind = 3;
                        // The first byte is the high one: 12 34 00 in hexadecimal gives 4660,
                        // which failDownload prints as 1234 in hexadecimal.
                        flashErrCode = msg.DATA[0] * 256 + msg.DATA[1];
                    }
                    // The first error answer ends the block: the download has failed.
                    if (flashErrKind != 0)
                        return 0;
                }
            }
            if (answered)
                break;
            // Tested after unrelated frames as well, so a busy bus cannot stretch the block beyond
            // its time.
            const uint32_t spent = kiv::protocol::ticksSince(start);
            if (spent > kFlashBlockMs)
                return 1;
            if (status != 0) {
                uint32_t sinceLook = kiv::protocol::ticksSince(lastLook);
                // Events are handled at most about every 10 ms, and only when no frame is waiting
                // to be read, so they do not slow down a module that answers quickly.
                if (sinceLook >= kEventSliceMs) {
                    QCoreApplication::processEvents();
                    lastLook = tickMs();
                    sinceLook = 0;
                }
                // until the answer is there, the block's time is up or the window events are due again
                CAN_Interface_Wait(channel, int(std::min(kFlashBlockMs + 1 - spent, kEventSliceMs - sinceLook)));
            }
        }
    }
    return 0;
}

// The module search.
#include "flasher/search/module_search.h"

#include "can/can_access.h"
#include "can/can_baud_table.h"
#include "can/can_globals.h"
#include "can/can_status.h"
#include "flasher/automaton/automaton_globals.h"
#include "flasher/download/flasher_window.h"
#include "flasher/protocol/command_table.h"
#include "flasher/protocol/protocol_globals.h"
#include "shell/helpers/general_helpers.h"
#include "shell/prompt/prompt.h"
#include "shell/settings/settings_flasher.h"
#include "shell/texts/lng.h"
#include "platform/state/reset_registry.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <algorithm>

// Looks for a module by trying baud rates, guiding power cycles and scanning with whatever
// identifier was heard. A click sets state 1 and starts the timer, and each tick of
// Search_Modul_Routine then handles the current state. The probing of all rates happens inside the
// one long tick of state 1, while states 2 to 4 wait for a scan and then report, retry or give up.
// Setting m_state to 0 stops the search: waits inside a tick notice it through stopped(), and the
// next tick runs finish. The window is reached through the optional callbacks of m_port, scan
// results through gCanState and gModCount.
int16_t gModuleSearchActive = 0;

namespace kiv::flasher {

namespace {

const QString kCrLf = QStringLiteral("\r\n");
const QString kRule = QString(41, QLatin1Char('-'));
const QString kRoutineTitle = QStringLiteral("Search_Modul_Routine");
const QString kRestartTitle = QStringLiteral("Module_Search_Restart");

// The answer is expected one identifier lower, at 1FFFFFF0h, which Search_Probe_Scan checks as
// frame.ID - 1.
constexpr int32_t kScanId = 0x1FFFFFF1;   // scan command for the base 1FFFFFF0h

void events() { QCoreApplication::processEvents(); }

// The cast to 32 bits keeps a negative value short: -1 gives FFFFFFFF, not sixteen digits.
QString hexOf(int64_t v) { return QString::number(uint32_t(v), 16).toUpper(); }

// The baud table's name of a baud list row ("125k" ...).
QString baudName(int row)
{
    CAN_Baud_Table_Init();
    // Row -1 stands for "no row known" when the port has no baudRow callback; it yields an empty
    // name instead of an index outside the table.
    if (row < 0 || row >= kCanBaudRows)
        return {};
    QVariant code = gCanBaudTable[size_t(row)].Reg;
    QString err = QStringLiteral(" ");
    int16_t user = 1;
    return Combobox_CAN_Get(CAN_BAUD_REG_TO_TXT, code, err, user).toString();
}

int32_t readOne(CAN_Message& msg)
{
    int16_t channel = 0;
    return CAN_Interface_Read(msg, channel);
}

void resetAdapter()
{
    int16_t channel = 0;
    QString err;
    CAN_Interface_Reset_Complete(channel, err);
}

} // namespace

ModuleSearch& moduleSearch()
{
    // Built on first use, so the registered reset can call it whatever the order of static
    // initialisation.
    static ModuleSearch s;
    return s;
}

namespace {
void resetModuleSearch() { moduleSearch().reset(); }
} // namespace
KIV_REGISTER_RESET(Windows, resetModuleSearch)

void ModuleSearch::setPort(SearchWindowPort port) { m_port = std::move(port); }
void ModuleSearch::resetPort() { m_port = SearchWindowPort(); }

void ModuleSearch::setTimeScale(int percent) { m_timeScale = percent > 0 ? percent : 100; }

// Widened to 64 bits before multiplying, and rounded down: 200 ms at 50 percent gives 100, 5 ms at
// 10 percent gives 0.
int ModuleSearch::scaled(int ms) const { return int(int64_t(ms) * m_timeScale / 100); }

// m_active stays true until finish has run, so a further click before that tick can only stop
// again and cannot start a second search over the saved window values.
void ModuleSearch::cdSearchModule_Click()
{
    // A click while a search runs stops it; the next tick runs the finishing step.
    if (m_active || m_state != 0) {
        m_state = 0;
        return;
    }
    if (gCanChannelOpen[0] != -1)
        return;
    m_state = 1;
    m_active = true;
    // scanWaitTick takes a count of 1 or more as success, so a count left from an earlier scan
    // would be reported as a found module.
    gModCount = 0;
    if (m_port.setSearchTimerEnabled)
        m_port.setSearchTimerEnabled(true);
    Flasher_Enable_Buttons(0);
}

void ModuleSearch::cancel() { m_state = 0; }

void ModuleSearch::Search_Modul_Routine()
{
    // Waits inside a tick let the timer through: that tick returns at once.
    if (m_inTick)
        return;
    m_inTick = true;
    switch (m_state) {
    case 0:
        // A tick in state 0 without an active search, for example after reset(), has nothing to
        // restore and just switches the timer off.
        if (m_active)
            finish();
        else if (m_port.setSearchTimerEnabled)
            m_port.setSearchTimerEnabled(false);
        break;
    case 1:
        startTick();
        break;
    case 2:
    case 3:
    case 4:
        scanWaitTick();
        break;
    default:
        break;
    }
    m_inTick = false;
}

void ModuleSearch::log(const QString& text)
{
    if (m_port.writeLog)
        m_port.writeLog(text);
}

void ModuleSearch::heading(int textId)
{
    log(LNG_Get_Text(int16_t(textId)) + kCrLf + kRule + kCrLf);
}

void ModuleSearch::selectRow(int row)
{
    if (m_port.selectBaudRow)
        m_port.selectBaudRow(row);
}

void ModuleSearch::setHint()
{
    m_hint = kCrLf + kCrLf + LNG_Get_Text(m_canOpen != 0 ? 1844 : 1811);
}

// Waits longer than asked because of the extra slice: 1000 gives 11 slices, 1100 ms, and 100 gives
// 200 ms. Outside a tick stopped() is false, so the wait then runs its full length.
void ModuleSearch::Wait_Events_ms(int ms)
{
    const int slices = ms / 100 + 1;
    for (int i = 0; i < slices && !stopped(); ++i) {
        pollWait(scaled(100));
        events();
    }
    if (!stopped())
        pollWait(scaled(ms % 100));
}

void ModuleSearch::pollWait(int ms)
{
    QElapsedTimer t;
    t.start();
    // Time is measured rather than summed from the sleeps, so slow event handlers do not lengthen
    // the wait by their own duration. The last sleep is cut to what is left.
    while (t.elapsed() < ms && !stopped()) {
        events();
        const qint64 left = ms - t.elapsed();
        if (left > 0)
            QThread::msleep(ulong(std::min<qint64>(left, 5)));
    }
}

void ModuleSearch::Search_Probe_Scan(CAN_Message& frame, CAN_Message& answer, int16_t& timedOut)
{
    // Set first, so both the timeout and a stop leave 1; callers must check stopped() to tell the
    // two apart.
    timedOut = 1;
    resetAdapter();
    int16_t budget = 0;
    CAN_Send_Wait(frame, 0, budget);
    // The limit counts from after the send. With gScanSlow set, a full sweep of 11 silent rates
    // waits about 8.8 s instead of 2.2 s.
    const int limit = scaled(gScanSlow != 0 ? 800 : 200);
    QElapsedTimer t;
    t.start();
    for (;;) {
        const int32_t r = readOne(answer);
        // Other traffic on the bus is read and dropped: for frame 1FFFFFF1h only an 8-byte message
        // from 1FFFFFF0h ends the loop as an answer.
        if (r == 0 && answer.LEN == 8 && answer.ID == frame.ID - 1) {
            timedOut = 0;
            return;
        }
        // Pauses only after a read that gave no message, so queued messages are worked through
        // without delay.
        if (r != 0)
            CAN_Interface_Wait(0, 1);
        events();
        if (t.elapsed() > limit || stopped())
            return;
    }
}

// Shared end of the steps that heard something: it fills the editor, asks about the unlock where
// needed and starts the scan. It leaves m_state at 2, or at 0 when the user declines; some callers
// then set their own state.
void ModuleSearch::Search_Take_Found_ID(const CAN_Message& msg)
{
    m_lastFound = msg;
    BlIdControls ids = m_port.idEditor ? m_port.idEditor() : BlIdControls();
    int32_t msgType = msg.MSGTYPE > 0 ? 2 : 0;
    // The counting digit sits above the two lowest bits: a byte of 04h gives digit 1.
    int32_t nibble = msg.DATA[6] >> 2;
    // May lower nibble to the top digit, 2 for a standard and 7 for an extended identifier. The
    // unlock below uses this corrected value, so it matches the X in the boxes.
    BL_ID_To_Controls(ids, hexOf(msg.ID), msgType, nibble);
    if (m_port.setIdEditor)
        m_port.setIdEditor(ids);

    bool yes = true;
    if (msg.DATA[5] == 1) {
        yes = kiv::prompt::msgBox(LNG_Get_Text(1803), kiv::prompt::YesNo | kiv::prompt::Question,
                                  QStringLiteral("tiSearchModule"))
              == kiv::prompt::Yes;
        if (yes) {
            // The unlock goes to the command identifier of the counting digit shown.
            SetBootloaderIDs(msg.ID, msg.MSGTYPE > 0 ? 1 : 0, int16_t(nibble));
            int16_t budget = 0;
            CAN_Send_Wait(gMsgSecurityUnlock, 0, budget);
        }
    }
    if (m_port.setCanPollEnabled)
        m_port.setCanPollEnabled(true);
    if (yes) {
        if (m_port.scanClick)
            m_port.scanClick();
        m_state = 2;
    } else {
        m_state = 0;
    }
}

int16_t ModuleSearch::Module_Search_Restart(int row, const QString& powerOnPrompt)
{
    using namespace kiv::prompt;
    if (msgBox(LNG_Get_Text(1835), OkCancel | Information, kRestartTitle) != Ok)
        return 2;
    // STEP3a passes -1 to stay at the rate at which the module was heard.
    if (row >= 0)
        selectRow(row);
    log(LNG_Get_Text(1812) + baudName(m_port.baudRow ? m_port.baudRow() : row) + kCrLf);
    for (;;) {
        resetAdapter();
        Wait_Events_ms(1000);
        if (stopped())
            return 2;
        QString statusText;
        const int32_t status = CAN_Interface_Status(statusText, 0);
        // Yes repeats the adapter reset and the wait at the same rate; No and Cancel both end the
        // power cycle with 2.
        if (status != 0) {
            const int a = msgBox(LNG_Get_Text(1805) + hexOf(status) + LNG_Get_Text(1806) + statusText + kCrLf
                                     + LNG_Get_Text(1813),
                                 YesNoCancel | Critical, kRestartTitle);
            if (a == Yes)
                continue;
            return 2;
        }
        const QString prompt = powerOnPrompt.isEmpty() ? LNG_Get_Text(1836) : powerOnPrompt;
        return msgBox(prompt, OkCancel | Information, kRestartTitle) == Ok ? 0 : 2;
    }
}

void ModuleSearch::startTick()
{
    beginSearch();
    // Taking an answer moves the state to 2 or 0, so a state other than 1 means this tick has
    // nothing left to probe.
    if (sweepCommonIdentifier() || m_state != 1)
        return;

    CAN_Message msg{};
    bool activity = false;
    const Heard heard = listenAfterPowerCycle(msg, activity);
    if (heard == Heard::TickEnded)
        return;
    if (heard == Heard::Message) {
        takeStartUpMessage(msg);
        return;
    }
    // The question comes up only on a silent bus; with activity the extended search starts without
    // asking.
    if (!activity && !extendedSearchWanted())
        return;

    const bool received = provokeAtEveryRate(msg);
    // Cancelling a power cycle also sets state 0, so this check keeps the "nothing received" box
    // for a search that really went through all rates.
    if (stopped())
        return;
    if (!received) {
        kiv::prompt::msgBox(LNG_Get_Text(1808), kiv::prompt::Critical, kRoutineTitle);
        m_state = 0;
        return;
    }
    confirmAndScan(msg);
}

void ModuleSearch::beginSearch()
{
    // Polling is off so that start-up messages and answers reach the search's own reads.
    if (m_port.setCanPollEnabled)
        m_port.setCanPollEnabled(false);
    if (m_port.clearLog)
        m_port.clearLog();
    // LEN 0 marks "nothing heard yet" for the final report in state 3.
    m_lastFound.LEN = 0;
    m_hint.clear();
    m_found = 0;
    m_canOpen = 0;
    gModuleSearchActive = 1;

    m_savedControls = m_port.idEditor ? m_port.idEditor() : BlIdControls();
    // Works on a copy because BL_ID_From_Controls writes into the boxes, while m_savedControls
    // must stay as the user left it.
    BlIdControls probe = m_savedControls;
    m_savedMsgType = gBlMsgType;
    m_savedNibble = gBootloaderNibble;
    // Without an X in the boxes this shows a message and gives false; finish then restores the raw
    // boxes alone.
    m_savedIdValid = BL_ID_From_Controls(probe, m_savedIdText, m_savedMsgType, m_savedNibble) == 0;
    m_savedRow = m_port.baudRow ? m_port.baudRow() : -1;

    BlIdControls ids = m_savedControls;
    int32_t msgType = 2;
    int32_t nibble = 0;
    // The boxes now read 1FFFFFFX, the X replacing the lowest digit.
    BL_ID_To_Controls(ids, QStringLiteral("1FFFFFF0"), msgType, nibble);
    if (m_port.setIdEditor)
        m_port.setIdEditor(ids);
}

bool ModuleSearch::sweepCommonIdentifier()
{
    // STEP1: the common bootloader identifier at every rate.
    heading(1815);
    CAN_Message scan{};
    CAN_Msg_Build(scan, kScanId, 2, 0, 0);
    for (int row : kBaudSearchOrder) {
        selectRow(row);
        log(LNG_Get_Text(1804) + baudName(row) + kCrLf);
        CAN_Message answer{};
        int16_t timedOut = 1;
        Search_Probe_Scan(scan, answer, timedOut);
        // Tested before timedOut, since a stopped probe also comes back as timed out.
        if (stopped())
            return true;
        if (timedOut == 0) {
            Search_Take_Found_ID(answer);
            heading(1816);
            return true;
        }
    }
    return false;
}

ModuleSearch::Heard ModuleSearch::listenAfterPowerCycle(CAN_Message& msg, bool& activity)
{
    // STEP2: one power cycle, then listen at every rate.
    heading(1817);
    // The power cycle already selects the first rate, which is why the loop below reads once
    // before it switches.
    if (Module_Search_Restart(kBaudSearchOrder[0], QString()) != 0) {
        m_state = 0;
        return Heard::TickEnded;
    }
    Wait_Events_ms(1200);
    if (stopped())
        return Heard::TickEnded;
    QString statusText;
    // Any of bits 2 to 4 counts as activity: a status of 08h does, 01h does not.
    activity = (CAN_Interface_Status(statusText, 0) & 0x1C) != 0;

    // With 11 rates this makes 11 reads and 10 switches. Each switch is followed by 200 ms of
    // waiting, so a message has time to arrive before the single read.
    for (size_t i = 0;;) {
        if (readOne(msg) == 0)
            return Heard::Message;
        if (++i >= kBaudSearchOrder.size())
            return Heard::Nothing;
        selectRow(kBaudSearchOrder[i]);
        log(LNG_Get_Text(1807) + baudName(kBaudSearchOrder[i]) + kCrLf);
        Wait_Events_ms(100);
        events();
        if (stopped())
            return Heard::TickEnded;
    }
}

void ModuleSearch::takeStartUpMessage(const CAN_Message& msg)
{
    // STEP2a: scan with the identifier of what the module sent.
    QString mark;
    // CANopen nodes announce themselves at 700h plus their node number, 1 to 127; 705h would be
    // node 5.
    if (msg.ID >= 0x701 && msg.ID <= 0x77F) {
        // Stays set for the rest of the search, so a later setHint picks text 1844 instead of
        // 1811.
        m_canOpen = -1;
        mark = QStringLiteral(", CANopen?");
    }
    log(LNG_Get_Text(1829) + hexOf(msg.ID) + QStringLiteral("h") + mark + QStringLiteral(")") + kCrLf + kRule
        + kCrLf);
    Search_Take_Found_ID(msg);
}

bool ModuleSearch::extendedSearchWanted()
{
    using namespace kiv::prompt;
    if (msgBox(LNG_Get_Text(1828), YesNo | Question, kRoutineTitle) == Yes)
        return true;
    msgBox(LNG_Get_Text(1820), Critical, kRoutineTitle);
    m_state = 0;
    return false;
}

bool ModuleSearch::provokeAtEveryRate(CAN_Message& msg)
{
    // STEP2b: a power cycle at every rate, with a frame that provokes an answer.
    heading(1818);
    for (int row : kBaudSearchOrder) {
        if (stopped())
            return false;
        if (Module_Search_Restart(row, QString()) != 0) {
            m_state = 0;
            return false;
        }
        // A message may already have arrived while the prompt was open; then no frame needs to be
        // sent.
        if (readOne(msg) == 0)
            return true;
        CAN_Message provoke{};
        CAN_Msg_Build(provoke, 0, 0, 0);
        int16_t channel = 0;
        int32_t sendTime = 0;
        CAN_Interface_Write(provoke, channel, sendTime);
        QElapsedTimer t;
        t.start();
        while (t.elapsed() <= scaled(200) && !stopped()) {
            const int32_t r = readOne(msg);
            // A message without data bytes does not count here, and the loop reads on until the
            // time is up.
            if (r == 0 && msg.LEN > 0)
                return true;
            if (r != 0)
                CAN_Interface_Wait(0, 1);
            events();
        }
    }
    return false;
}

void ModuleSearch::confirmAndScan(const CAN_Message& msg)
{
    using namespace kiv::prompt;
    // STEP2c: one more power cycle, and the scan right after it.
    if (msgBox(LNG_Get_Text(1837) + kCrLf + LNG_Get_Text(1838) + kCrLf + LNG_Get_Text(1839), OkCancel,
               kRoutineTitle)
        != Ok) {
        m_state = 0;
        return;
    }
    Search_Take_Found_ID(msg);
    // Replaces the 2 set by the call above: if this scan finds nothing, the next step is the retry
    // question of state 4, not the power cycle of state 2.
    m_state = 4;
    heading(1819);
    setHint();
}

void ModuleSearch::scanWaitTick()
{
    using namespace kiv::prompt;
    // The scan is still running; nothing is decided until gCanState is back at 0.
    if (gCanState != 0)
        return;

    if (gModCount >= 1) {
        resetAdapter();
        BlIdControls ids = m_port.idEditor ? m_port.idEditor() : BlIdControls();
        QString idText;
        int32_t msgType = gBlMsgType;
        int32_t nibble = gBootloaderNibble;
        // Reports what the editor holds now, which is what the scan was started with, rather than
        // m_lastFound.
        BL_ID_From_Controls(ids, idText, msgType, nibble);
        const int row = m_port.baudRow ? m_port.baudRow() : -1;
        msgBox(LNG_Get_Text(1809) + kCrLf + QStringLiteral("Baudrate: ") + baudName(row) + kCrLf
                   + QStringLiteral("Bootloader-ID: ")
                   + Format_BL_ID_Text(idText, int16_t(msgType > 0 ? 1 : 0), int16_t(nibble)) + m_hint,
               Information, kRoutineTitle);
        m_state = 0;
        m_found = 1;
        return;
    }

    if (m_state == 2) {
        // STEP3a: a power cycle at the current rate and a long listen.
        heading(1821);
        if (m_port.setCanPollEnabled)
            m_port.setCanPollEnabled(false);   // the search reads the start-up message itself
        if (Module_Search_Restart(-1, LNG_Get_Text(1840) + kCrLf + LNG_Get_Text(1841)) != 0) {
            m_state = 0;
            return;
        }
        events();
        CAN_Message msg{};
        int32_t r = 32;
        bool received = false;
        QElapsedTimer t;
        t.start();
        // r keeps the code of the last failed read, which the log shows when the time runs out.
        while (t.elapsed() <= scaled(5000)) {
            r = readOne(msg);
            if (r == 0) {
                received = true;
                break;
            }
            CAN_Interface_Wait(0, 1);
            events();
            if (stopped())
                return;
        }
        if (received) {
            log(LNG_Get_Text(1830) + hexOf(msg.ID) + QStringLiteral("h") + kCrLf + kCrLf);
            Search_Take_Found_ID(msg);
            // Moves on from state 2, so the long listen is not repeated unless the user asks for
            // it in state 4.
            m_state = 4;
            setHint();
        } else {
            log(LNG_Get_Text(1831) + QString::number(r) + kCrLf + kCrLf);
            m_state = 3;
        }
        return;
    }

    if (m_state == 4) {
        const int a = msgBox(LNG_Get_Text(1832) + hexOf(m_lastFound.ID) + LNG_Get_Text(1833),
                             YesNoCancel | Critical, kRoutineTitle);
        // Yes goes back to the power cycle and long listen; No and Cancel lead to the final report
        // at the next tick.
        m_state = a == Yes ? 2 : 3;
        return;
    }

    // State 3: the final report of a module that answered but could not be scanned.
    QString text = LNG_Get_Text(1810) + kCrLf;
    if (m_lastFound.LEN > 0)
        text += LNG_Get_Text(1824) + hexOf(m_lastFound.ID) + LNG_Get_Text(1825) + kCrLf + kCrLf + LNG_Get_Text(1834);
    else
        text += LNG_Get_Text(1822) + kCrLf;
    msgBox(text, Critical, kRoutineTitle);
    m_state = 0;
}

// Runs once per search, because it clears m_active. The old rate and identifier come back only if
// no module was reported; after a success the found values stay in the window.
void ModuleSearch::finish()
{
    log(LNG_Get_Text(1814) + kCrLf);
    if (m_port.setSearchTimerEnabled)
        m_port.setSearchTimerEnabled(false);
    Flasher_Enable_Buttons(-1);
    if (m_found == 0) {
        if (m_savedRow >= 0)
            selectRow(m_savedRow);
        BlIdControls ids = m_savedControls;
        if (m_savedIdValid) {
            int32_t msgType = m_savedMsgType;
            int32_t nibble = m_savedNibble;
            BL_ID_To_Controls(ids, m_savedIdText, msgType, nibble);
        }
        if (m_port.setIdEditor)
            m_port.setIdEditor(ids);
    }
    gModuleSearchActive = 0;
    if (m_port.setCanPollEnabled)
        m_port.setCanPollEnabled(true);
    m_active = false;
}

void ModuleSearch::reset()
{
    // The global is cleared only if this search set it. The port, the time scale and m_inTick are
    // kept, and a tick still in progress sees state 0 and unwinds.
    if (m_active)
        gModuleSearchActive = 0;
    m_state = 0;
    m_lastFound = CAN_Message{};
    m_active = false;
    m_savedRow = -1;
    m_savedControls = BlIdControls();
    m_savedIdValid = false;
    m_savedIdText.clear();
    m_savedMsgType = 0;
    m_savedNibble = 0;
    m_found = 0;
    m_canOpen = 0;
    m_hint.clear();
}

} // namespace kiv::flasher

/*
 * Runs the bus scan for CAN modules as a state machine driven by ticks, and feeds the download
 * from the same receive loop. A tick first drains the adapter queue into flags and scan arrays,
 * then takes one step that looks at them, so a request sent in one tick is answered in a later
 * one. The scan listens, addresses the found modules one after the other, reads their data and
 * completes their list lines. gCanState and gCanStep hold the position, gModSelected counts the
 * answers meanwhile, and gFlasherOld chooses between two protocols.
 */
#include "flasher/automaton/can_automaton.h"

#include "can/can_access.h"
#include "flasher/automaton/automaton_globals.h"
#include "flasher/automaton/automaton_port.h"
#include "flasher/can_trace.h"
#include "flasher/protocol/command_table.h"
#include "flasher/protocol/eeprom_access.h"
#include "flasher/protocol/module_wire.h"
#include "flasher/protocol/protocol_globals.h"
#include "flasher/protocol/tick.h"
#include "flasher/selection/module_selection.h"
#include "records/service_window_flags.h"
#include "shell/prompt/prompt.h"
#include "shell/command_line/command_line.h"
#include "shell/settings/settings_flasher.h"
#include "shell/texts/lng.h"
#include "platform/state/reset_registry.h"

using namespace kiv::wire;

namespace kiv::automaton {

namespace {

// Limits in ms. The waits compare with <=, so they end at the first tick past the limit.
// kModuleTimeoutMs is held against tState, the others against tStep.
constexpr uint32_t kListenMs = 200;
constexpr uint32_t kListenSlowMs = 800;
constexpr uint32_t kReleaseWaitMs = 100;
constexpr uint32_t kModuleTimeoutMs = 2000;
constexpr uint32_t kEndWaitMs = 150;

QString timeoutLine() { return QStringLiteral("ERROR => SCAN-Timeout "); }

// Bytes 1 to 3 of a NEW row, high byte first; byte 0 is the type.
uint32_t serialOf(int i)
{
    return (uint32_t(gScanBytes[size_t(i)][1]) << 16) | (uint32_t(gScanBytes[size_t(i)][2]) << 8)
           | uint32_t(gScanBytes[size_t(i)][3]);
}

// "  1.ddd.ddd.dd" of an OLD serial.
QString oldSerialText(uint32_t s)
{
    return QStringLiteral("  1.%1.%2.%3")
        .arg((s / 100000) % 1000, 3, 10, QLatin1Char('0'))
        .arg((s / 100) % 1000, 3, 10, QLatin1Char('0'))
        .arg(s % 100, 2, 10, QLatin1Char('0'));
}

} // namespace

CanAutomaton::CanAutomaton() { clock = [] { return kiv::protocol::tickMs(); }; }

CanAutomaton& canAutomaton()
{
    static CanAutomaton automaton;
    return automaton;
}

namespace {
void resetCanAutomaton() { canAutomaton().reset(); }
} // namespace
KIV_REGISTER_RESET(Windows, resetCanAutomaton)

void CanAutomaton::reset()
{
    // m_nextToken is left counting, so a token taken before the reset cannot match an owner that
    // comes after it.
    m_mem = CanAutomat_Memory{};
    m_firstTick = true;
    m_lastStateTick = m_lastStepTick = 0;
    m_inTick = false;
    m_entered = false;
    m_nameCollecting = false;
    m_queueOwner = 0;
    m_log.clear();
    channel = 0;
    clock = [] { return kiv::protocol::tickMs(); };
}

// The latest taker owns the queue. With token 1 replaced by token 2, releasing 1 changes nothing
// and releasing 2 frees the queue.
int CanAutomaton::takeQueue()
{
    const int token = m_nextToken++;
    m_queueOwner = token;
    return token;
}

void CanAutomaton::releaseQueue(int token)
{
    if (m_queueOwner == token)
        m_queueOwner = 0;
}

void CanAutomaton::log(const QString& line)
{
    m_log += line;
    m_log += QLatin1Char('\n');
}

void CanAutomaton::flushLog()
{
    if (m_log.isEmpty())
        return;
    // Copied and cleared before the call, so a line logged while the window writes starts a new
    // text instead of being lost.
    const QString text = m_log;
    m_log.clear();
    automatonPort().writeLog(text);
}

void CanAutomaton::leaveState()
{
    gCanState = 0;
    gCanStep = 0;
}

void CanAutomaton::advanceClocks()
{
    const uint32_t now = clock();
    // Without this the first difference would be the whole tick count and the waits would end at
    // once.
    if (m_firstTick) {
        m_lastStateTick = m_lastStepTick = now;
        m_firstTick = false;
    }
    // Unsigned subtraction stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10 gives 32
    // ms.
    m_mem.tState += now - m_lastStateTick;
    m_mem.tStep += now - m_lastStepTick;
    m_lastStateTick = m_lastStepTick = now;
}

void CanAutomaton::tick()
{
    // Returns before the clocks advance, so time spent while the queue was held is added in one
    // piece by the next tick that runs.
    if (m_inTick || m_queueOwner != 0)
        return;
    m_inTick = true;
    // Clears the flag on the early return below as well; left set, it would block later ticks.
    struct Leave {
        bool& flag;
        ~Leave() { flag = false; }
    } leave{m_inTick};

    // Runs even with the channel closed. A step that zeroes a timer later in this tick still has
    // the rest of the tick counted, because the next difference starts here.
    advanceClocks();
    AutomatonPort& hooks = automatonPort();
    if (!hooks.channelOpen(channel))
        return;

    m_entered = false;
    CAN_Message msg;
    while (CAN_Interface_Read(msg, channel) == 0) {
        receive(msg);
        downloadReceive(*this, msg);
        if (gModtestActive == 1)
            hooks.moduleTestReceive(msg);
        if (gCanTraceActive == 1)
            CAN_Trace_Msg(msg, 1);
    }
    // One list refresh after the queue is empty, however many answers came in.
    if (m_entered)
        hooks.scanListUpdate(m_mem.scanFound);

    // The state is looked at after the queue was drained, so the step sees the flags set by this
    // tick's messages.
    if (gCanState == 1)
        scanStep();
    else if (gCanState == 5)
        downloadStep(*this);

    flushLog();
}

// ---- receive rules ------------------------------------------------------------

void CanAutomaton::receive(const CAN_Message& msg)
{
    if (gFlasherOld == 1)
        receiveOld(msg);
    else
        receiveNew(msg);
}

void CanAutomaton::receiveNew(const CAN_Message& msg)
{
    const bool remote = (msg.MSGTYPE & MSGTYPE_RTR) != 0;
    const uint8_t frameType = uint8_t(msg.MSGTYPE & ~MSGTYPE_RTR);
    if (frameType != uint8_t(gBlMsgType))
        return;
    // Bytes past the length count as 0.
    uint8_t b[8] = {};
    for (int i = 0; i < msg.LEN && i < 8; ++i)
        b[i] = msg.DATA[i];

    if (msg.ID == gBlIdBase) {
        if (remote) {
            gScanRemoteSeen = 1;
            return;
        }
        // Bytes past the length are 0, so a frame shorter than 8 bytes is dropped here too.
        if (b[7] == 0)
            return;
        if ((b[0] & 0x0F) == kScanAnswer) {
            enterScanNew(b);
        } else if ((b[0] & 0x0F) == kStartupMessage) {
            m_mem.startupMatch = 1;
            // In mode 1 the type and serial of the announcing module are copied into bytes 2 to 5
            // of the address message, and the match stays 1. In other modes they are compared with
            // the bytes already there, and one difference clears the match.
            if (gBootupStartMode == 1) {
                for (int i = 0; i < 4; ++i)
                    gMsgAddress.DATA[2 + i] = b[1 + i];
                checkAdapter();
                gBootupAddressLearned = 1;
            } else {
                for (int i = 0; i < 4; ++i)
                    if (b[1 + i] != gMsgAddress.DATA[2 + i])
                        m_mem.startupMatch = 0;
            }
        }
        return;
    }
    if (msg.ID == gBlIdAnswerRx && !remote && msg.LEN == 8 && b[0] == kAnswerOk) {
        // Bytes 2 to 5 must repeat the address sent in step 3 of the scan; an answer from a
        // different module takes the flag back to 0.
        if (b[1] == kSubAddress) {
            m_mem.ackAddress = 1;
            for (int i = 2; i <= 5; ++i)
                if (b[i] != gMsgAddress.DATA[i])
                    m_mem.ackAddress = 0;
        } else if (b[1] == kSubRestart) {
            m_mem.ackGeneral = 1;
        }
    }
}

void CanAutomaton::receiveOld(const CAN_Message& msg)
{
    if ((msg.MSGTYPE & (MSGTYPE_RTR | MSGTYPE_EXTENDED)) != 0)
        return;
    uint8_t b[8] = {};
    for (int i = 0; i < msg.LEN && i < 8; ++i)
        b[i] = msg.DATA[i];
    switch (msg.ID) {
    case kOldScanRx:
        enterScanOld(b);
        return;
    case kOldAddressRx:
        // Only an answer that repeats the four address bytes confirms the address.
        if (msg.LEN >= 4) {
            bool same = true;
            for (int i = 0; i < 4; ++i)
                same = same && b[i] == gMsgAddress.DATA[i];
            if (same)
                m_mem.ackAddress = 1;
        }
        return;
    case kOldReleaseRx:
        if (msg.LEN >= 1 && b[0] == 0)
            m_mem.ackGeneral = 1;
        return;
    case kOldAnswerRx:
        // During the download this identifier is not read as a name.
        if (gCanState != 5 && msg.LEN >= 2 && b[0] == kCmdIdentifyOld)
            oldNameFrame(b);
        return;
    default:
        return;
    }
}

// Frames 0 to 3 carry four characters each, 16 in total. A first character of 0xFF means no name:
// the dashes are entered and the following frames add nothing, but frame 3 still reports the data
// as complete.
void CanAutomaton::oldNameFrame(const uint8_t* b)
{
    const int i = m_mem.scanIndex;
    if (i < 0 || i >= kScanMax)
        return;
    const int frame = b[1];
    if (frame == 0) {
        if (b[2] == 0xFF) {
            gScanModulname[size_t(i)] = QStringLiteral("- - - - - - - -");
            m_nameCollecting = false;
        } else {
            gScanModulname[size_t(i)].clear();
            m_nameCollecting = true;
        }
    }
    if (m_nameCollecting && frame <= 3) {
        for (int k = 2; k <= 5; ++k)
            gScanModulname[size_t(i)] += QChar(b[k]);
    }
    if (frame == 3) {
        m_nameCollecting = false;
        m_mem.dataRead = 1;
    }
}

// Answers count only while the scan listens: a late answer would shift entries whose
// data were already read, and outside a scan gModSelected is the selected module.
static bool scanListening() { return gCanState == 1 && gCanStep == 1; }

void CanAutomaton::enterScanNew(const uint8_t* b)
{
    if (!scanListening())
        return;
    const int count = gModSelected;
    const int type = b[1];
    const uint32_t serial = (uint32_t(b[2]) << 16) | (uint32_t(b[3]) << 8) | b[4];
    // The 272nd answer is dropped wherever it would sort.
    if (count < 0 || count >= kScanMax)
        return;
    // Keeps the list sorted by type, then serial. With (3, 100) and (5, 20) entered, an answer (3,
    // 50) goes to index 0. An equal entry is not replaced: the new one is placed behind it.
    int pos = count;
    for (int i = 0; i < count; ++i) {
        const int t = gScanBytes[size_t(i)][0];
        if (t > type || (t == type && serialOf(i) > serial)) {
            pos = i;
            break;
        }
    }
    // Runs from the end down so that no row is overwritten before it has moved. Only what an
    // answer fills is shifted; names, versions and MCU types are read after the listening ends.
    for (int j = count - 1; j >= pos; --j) {
        for (int k = 0; k <= 6; ++k)
            gScanBytes[size_t(j + 1)][size_t(k)] = gScanBytes[size_t(j)][size_t(k)];
        gScanIdText[size_t(j + 1)] = gScanIdText[size_t(j)];
        gScanLine[size_t(j + 1)] = gScanLine[size_t(j)];
    }
    auto& row = gScanBytes[size_t(pos)];
    row.fill(0);
    for (int k = 0; k <= 6; ++k)
        row[size_t(k)] = b[k + 1];
    // Type and serial as one number: type 3, serial 100 gives 50331748. 64 bits are needed because
    // types from 128 on exceed a signed 32-bit value.
    gScanIdText[size_t(pos)] = QString::number(qint64(type) * 16777216 + serial);
    gScanLine[size_t(pos)] = QString::number(serial) + QLatin1Char(' ') + automatonPort().stopStatusText(b[5]);
    gModSelected = int16_t(count + 1);
    ++m_mem.scanFound;
    m_entered = true;
}

void CanAutomaton::enterScanOld(const uint8_t* b)
{
    if (!scanListening())
        return;
    // OLD answers are appended in order of arrival. Step 1 is entered again between OLD modules,
    // so a late answer still joins the end of the list and is read in its turn.
    const int pos = gModSelected;
    if (pos < 0 || pos >= kScanMax)
        return;
    auto& row = gScanBytes[size_t(pos)];
    row.fill(0);
    for (int k = 0; k <= 7; ++k)
        row[size_t(k)] = b[k];
    const uint32_t s = (uint32_t(b[5]) << 16) | (uint32_t(b[6]) << 8) | b[7];
    const uint32_t value = (uint32_t(b[0]) << 24) | (uint32_t(b[1]) << 16) | (uint32_t(b[2]) << 8) | b[3];
    gScanIdText[size_t(pos)] = oldSerialText(s);
    gScanLine[size_t(pos)] = QString::number(value) + QStringLiteral(" , ") + gScanIdText[size_t(pos)];
    gModSelected = int16_t(pos + 1);
    ++m_mem.scanFound;
    m_entered = true;
}

// ---- state 1: scan ----------------------------------------------------------------

void CanAutomaton::checkAdapter()
{
    // Only logs: 7 reports that the adapter was reset, another value except 0 gives the error
    // text. The caller goes on either way.
    QString text;
    const int16_t r = automatonPort().statusReset(channel, text);
    if (r == 7)
        log(LNG_Get_Text(2618));
    else if (r != 0)
        log(QStringLiteral("ERROR CAN-Reset => ") + text);
}

void CanAutomaton::showScanStatus()
{
    AutomatonPort& hooks = automatonPort();
    hooks.statusText(hooks.scanStatusText());
}

void CanAutomaton::scanStep()
{
    const bool old = gFlasherOld == 1;
    // A break means the step is still waiting and leads to the time limit below the switch; a
    // return skips that check.
    switch (gCanStep) {
    case 0: {
        checkAdapter();
        // no node acknowledging the request is a scan that hears no module
        bool unanswered = false;
        if (CAN_Send_Scan(gMsgScan, channel, unanswered) == 0 || unanswered) {
            gCanStep = 1;
            m_mem.tStep = m_mem.tState = 0;
            // gModSelected must start at 0, since the receive rules use it as the number of
            // entries and the place for the next one.
            gModCount = gModSelected = gModSelectFlag = 0;
            m_mem.scanIndex = m_mem.scanFound = 0;
            gScanRemoteSeen = 0;
            m_scanFailure.clear();
        } else {
            log(timeoutLine());
            leaveState();
        }
        return;
    }
    case 1:
        if (m_mem.tStep <= (gScanSlow ? kListenSlowMs : kListenMs))
            return;
        m_mem.tStep = 0;
        if (old) {
            int16_t budget = 0;
            CAN_Send_Wait(gMsgRelease, channel, budget);
            // Clearing after the send loses no answer: the flag is set by receive, which runs only
            // in a tick, and ticks do not nest.
            m_mem.ackGeneral = 0;
        } else {
            // NEW modules need no release, so step 2 finds its condition already met.
            m_mem.ackGeneral = 1;
        }
        gModCount = m_mem.scanFound;
        showScanStatus();
        gCanStep = 2;
        return;
    case 2: {
        // A missing release answer is no error; after 100 ms the scan goes on without it.
        if (m_mem.ackGeneral != 1 && m_mem.tStep <= kReleaseWaitMs)
            break;
        if (m_mem.scanFound == 0) {
            gCanStep = 5;
            return;
        }
        const auto& r = gScanBytes[size_t(m_mem.scanIndex)];
        if (old)
            CAN_Msg_Build(gMsgAddress, kOldAddressTx, 0, r[0], r[1], r[2], r[3], 0);
        else
            CAN_Msg_Build(gMsgAddress, gBlIdCmdTx, gBlMsgType, kCmdBoot, kSubAddress, r[0], r[1], r[2], r[3]);
        int16_t budget = 1;
        CAN_Send_Wait(gMsgAddress, channel, budget);
        m_mem.ackAddress = 0;
        gCanStep = 3;
        return;
    }
    case 3:
        // No limit of its own: a module that never confirms is ended by the 2000 ms check.
        if (m_mem.ackAddress != 1)
            break;
        // Set before the read, because a failed read sets state and step to 0 and a later
        // assignment would overwrite that.
        gCanStep = 4;
        m_mem.dataRead = 0;
        if (old) {
            m_nameCollecting = false;
            int16_t budget = 0;
            CAN_Send_Wait(gMsgIdentify, channel, budget);
        } else {
            scanReadModule();
        }
        return;
    case 4:
        if (m_mem.dataRead != 1)
            break;
        scanModuleDone();
        return;
    case 5:
        // After a NEW scan with modules the flag was cleared and the 150 ms run out, unless a
        // restart answer arrives. A NEW scan without modules comes here with the flag still 1 and
        // ends at once.
        if (m_mem.ackGeneral != 1 && m_mem.tStep <= kEndWaitMs)
            break;
        scanFinish();
        return;
    default:
        return;
    }
    scanTimeoutCheck();
}

void CanAutomaton::scanTimeoutCheck()
{
    // tState starts at 0 with the scan and again with each further module. The listening counts
    // for the first one: after 800 ms of slow listening it has about 1200 ms left.
    if (m_mem.tState <= kModuleTimeoutMs)
        return;
    log(timeoutLine());
    leaveState();
    AutomatonPort& hooks = automatonPort();
    if (hooks.flashCmdMode()) {
        // The process ends in the next call, so the flush at the end of the tick would come too
        // late.
        flushLog();
        hooks.preExitProcess(CMD_EXIT_SCAN_TIMEOUT, QString());
        return;
    }
    gModCount = m_mem.scanFound;
    showScanStatus();
}

// Reads one NEW module's data in blocking calls within a single tick. The first failure ends the
// whole scan, not just this module; dataRead is set only at the end, so step 4 never sees partial
// data.
void CanAutomaton::scanReadModule()
{
    const size_t i = size_t(m_mem.scanIndex);
    QString err;
    QString text;
    // The read's own error text names the failure, then the scan's line.
    auto fail = [&] {
        const QString line = QStringLiteral("ERROR => SCAN-Timeout (Read Data)");
        if (!err.trimmed().isEmpty())
            log(err.trimmed());
        log(line);
        // Kept for scanFailure() after the log text is gone; cleared when the next scan request
        // has gone out.
        m_scanFailure = err.trimmed().isEmpty() ? line : err.trimmed() + QStringLiteral(" => ") + line;
        leaveState();
    };
    if (read_HCS08_EEPromdaten(32, text, 20, 1, 1, err) != 0)
        return fail();
    gModBezeichnung = text;
    gScanBezeichnung[i] = text;
    if (read_HCS08_EEPromdaten(127, text, 30, 1, 1, err) != 0)
        return fail();
    gModModulname = text;
    gScanModulname[i] = text;
    if (read_HCS08_EEPromdaten(107, text, 20, 1, 1, err) != 0)
        return fail();
    gModSwVersion = text;
    gScanSwVersion[i] = gScanBytes[i][4] == 4 ? QStringLiteral("n/a") : text;
    int16_t value = 0;
    if (read_Modul_Value(78, value, QStringLiteral("BYTE"), 1, 1, err, 0) != 0)
        return fail();
    gModMcuType = uint8_t(value);
    gScanMcuType[i] = int16_t(gModMcuType);
    // Read only when the module is the only one found. The text is logged when both low half-bytes
    // are set: 0x21 logs it, 0x20 does not.
    if (m_mem.scanFound == 1) {
        int32_t word = 0;
        if (read_Modul_Value(87, word, QStringLiteral("INTEGER"), 1, 1, err, 0) != 0)
            return fail();
        gModHwBootloader = int16_t(word);
        if (((word >> 4) & 0x0F) != 0 && (word & 0x0F) != 0)
            log(LNG_Get_Text(2730));
    }
    m_mem.dataRead = 1;
}

void CanAutomaton::scanModuleDone()
{
    const bool old = gFlasherOld == 1;
    AutomatonPort& hooks = automatonPort();
    const size_t i = size_t(m_mem.scanIndex);
    if (old) {
        // The line was begun when the answer was entered; the data read since then are appended to
        // it.
        gScanLine[i] += QStringLiteral(" :  ") + gScanModulname[i];
    } else {
        gScanLine[i] += QStringLiteral(" :  ") + gScanBezeichnung[i].trimmed() + QStringLiteral(" : ")
                        + gScanModulname[i].trimmed() + QStringLiteral(" : ") + gScanSwVersion[i].trimmed();
    }
    hooks.scanListUpdate(m_mem.scanFound);

    if (!hooks.silentMode() && gFlasherVisible == 1 && gScanBytes[i][4] == 2) {
        QString err;
        int16_t reset = 0;
        int16_t cop = 0;
        QString counters;
        // The second counter is read only if the first succeeded. The stored counters change only
        // when both reads did; otherwise a text stands in their place.
        if (read_Modul_Value(70, reset, QStringLiteral("BYTE"), 1, 1, err, 0) == 0
            && read_Modul_Value(77, cop, QStringLiteral("BYTE"), 1, 1, err, 0) == 0) {
            gModResetCounter = uint8_t(reset);
            gModCopCounter = uint8_t(cop);
            counters = QStringLiteral("Reset-Counter=%1, COP-Counter=%2").arg(reset).arg(cop);
        } else {
            counters = LNG_Get_Text(2763);
        }
        const QString text = LNG_Get_Text(2701) + gScanBezeichnung[i].trimmed() + LNG_Get_Text(2702)
                             + QString::number(serialOf(int(i))) + LNG_Get_Text(2764) + QLatin1Char('\n')
                             + counters + LNG_Get_Text(2745);
        // Hands the collected lines to the window before the box opens rather than at the end of
        // the tick.
        flushLog();
        kiv::prompt::msgBox(text, kiv::prompt::Information, QStringLiteral("CAN_Empfangsautomat"));
    }

    ++m_mem.scanIndex;
    if (m_mem.scanIndex < m_mem.scanFound) {
        if (old) {
            // OLD modules go back through step 1 because the release has to be sent again before
            // the next one is addressed.
            gCanStep = 1;
        } else {
            gCanStep = 2;
            m_mem.ackGeneral = 1;
        }
        // Counts the listening time as already used, so an OLD scan leaves step 1 as soon as one
        // more millisecond has passed, even with slow listening.
        m_mem.tStep = kListenSlowMs;
        m_mem.tState = 0;
        return;
    }
    if (old) {
        int16_t budget = 0;
        // Releases the last OLD module; step 5 waits for its answer.
        CAN_Send_Wait(gMsgRelease, channel, budget);
    }
    m_mem.ackGeneral = 0;
    m_mem.tStep = 0;
    gCanStep = 5;
}

void CanAutomaton::scanFinish()
{
    AutomatonPort& hooks = automatonPort();
    hooks.listScroll();
    leaveState();
    log(LNG_Get_Text(2471));
    // With several modules found, the choice is left open.
    if (m_mem.scanFound == 1)
        Scan_Select_First();
    if (m_mem.scanFound == 0) {
        // a request that never left the interface heard nothing for that reason
        if (CAN_End_Run_On_Bus_Failure())
            return;
        hooks.resetComplete(channel);
        // Flashing from the command line without a script cannot go on without a module, so the
        // process ends with its own exit code; with a script it continues.
        if (hooks.flashCmdMode() && !hooks.cmdScriptGiven()) {
            flushLog();
            hooks.preExitProcess(CMD_EXIT_SCAN_NO_MODULE, QString());
            return;
        }
    }
    showScanStatus();
}

} // namespace kiv::automaton

void CAN_Empfangsautomat() { kiv::automaton::canAutomaton().tick(); }

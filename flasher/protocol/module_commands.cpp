/*
 * Sends a request frame to a module and blocks the caller until a matching answer arrives or the
 * time runs out. The five program commands differ only in the values they hand to
 * runProgramCommand; addressing has its own loop because it resends and compares echoed bytes.
 * Both loops poll through answerWaitPass, which runs the event loop, so slots and timers can
 * execute in the middle of a request and alter the shared records and identifiers. Those globals
 * must be filled before a request is made. Wait_Scan_Finished sends nothing and just watches the
 * scan state.
 */
#include "flasher/protocol/module_commands.h"

#include "can/can_access.h"
#include "flasher/can_trace.h"
#include "flasher/protocol/module_messages.h"
#include "flasher/protocol/module_wire.h"
#include "flasher/protocol/protocol_globals.h"
#include "flasher/protocol/tick.h"
#include "shell/texts/lng.h"

#include <QCoreApplication>
#include <QThread>

using kiv::protocol::answerWaitPass;
using kiv::protocol::showModuleError;
using kiv::protocol::ticksSince;
using kiv::protocol::tickMs;

namespace kiv::protocol {

int32_t answerWaitPass(CAN_Message& msg)
{
    int16_t channel = 0;
    const int32_t status = CAN_Interface_Read(msg, channel);
    QCoreApplication::processEvents();
    // Status 32 is the empty queue; the short wait keeps the polling loops from spinning, while a
    // received frame or another status goes back at once.
    if (status == 32)
        CAN_Interface_Wait(0, 1);
    return status;
}

} // namespace kiv::protocol

namespace {

constexpr uint32_t kTryMs = 500;

void resetQueues()
{
    int16_t channel = 0;
    QString ignored;
    CAN_Interface_Reset(channel, ignored);
}

// Modul_adressieren checks this status for its first send; resends and program commands ignore it
// and notice a lost frame through the time-out.
int32_t sendWait(CAN_Message& msg)
{
    int16_t budget = 1;
    return CAN_Send_Wait(msg, 0, budget);
}

bool isOldAddressAnswer(const CAN_Message& m, int32_t status)
{
    return status == 0 && m.ID == kiv::wire::kOldAddressRx && m.MSGTYPE == MSGTYPE_STANDARD;
}

// The type must equal the request's, since a standard and an extended frame can carry the same
// identifier number.
bool isNewAnswer(const CAN_Message& m, int32_t status, uint8_t type)
{
    return status == 0 && m.ID == gBlIdAnswerRx && m.MSGTYPE == type;
}

struct ProgramCommand {
    CAN_Message* record;
    uint8_t answer0;
    uint8_t answer1;
    bool restart;          // also accepts 2F FF; names the sent record on time-out
    int16_t timeoutText;
    int16_t invalidText;
    const char* title;
};

int16_t runProgramCommand(const ProgramCommand& c, int16_t quiet, QString& errText)
{
    int16_t result = 2;
    CAN_Message sent = *c.record;
    sendWait(sent);
    // The time-out text names the restart record itself, but for the other commands the address
    // record.
    CAN_Message named = c.restart ? *c.record : gMsgAddress;
    CAN_Message answer;
    const uint32_t start = tickMs();
    bool timedOut = false;
    bool got = false;
    do {
        if (ticksSince(start) > kTryMs) {
            timedOut = true;
            errText = LNG_Get_Text(c.timeoutText) + CAN_Msg_To_Text(named) + ")";
        }
        const int32_t st = answerWaitPass(answer);
        // A frame with the right identifier and type ends the wait whatever it contains, so a
        // wrong answer fails at once instead of timing out.
        got = isNewAnswer(answer, st, sent.MSGTYPE);
    } while (!timedOut && !got);
    if (timedOut) {
        showModuleError(errText, c.title, quiet != 0);
        return result;
    }
    // User stop passes with 41 22 and eight bytes; restart passes with 21 00 or 2F FF.
    const bool ok = answer.LEN == 8
                    && ((answer.DATA[0] == c.answer0 && answer.DATA[1] == c.answer1)
                        || (c.restart && answer.DATA[0] == kiv::wire::kAnswerBaudChange0
                            && answer.DATA[1] == kiv::wire::kAnswerBaudChange1));
    if (ok) {
        result = 0;
    } else {
        errText = LNG_Get_Text(c.invalidText) + CAN_Msg_To_Text(answer) + ")";
        showModuleError(errText, c.title, quiet != 0);
    }
    // Rejected answers are traced too; a time-out has already returned above.
    CAN_Trace_Msg(answer, 1);
    return result;
}

} // namespace

// Only the time-out opens a box here; with result 2 the caller just gets errText. With tries 1 a
// silent module is sent to twice and the call gives up after about one second.
int16_t Modul_adressieren(CAN_Message& msg, int16_t tries, int16_t quiet, QString& errText)
{
    if (tries > 10)
        tries = 1;
    resetQueues();
    CAN_Message sent = msg;
    if (sendWait(sent) != 0) {
        errText = LNG_Get_Text(2700);
        return 2;
    }
    const bool old = gFlasherOld == 1;
    const uint8_t expectedType = msg.MSGTYPE;
    int resends = 0;
    uint32_t start = tickMs();
    CAN_Message answer;
    bool timedOut = false;
    bool got = false;
    do {
        if (ticksSince(start) > kTryMs) {
            if (resends >= tries) {
                timedOut = true;
                errText = LNG_Get_Text(2652) + CAN_Msg_To_Text(msg) + ")";
            } else {
                ++resends;
                resetQueues();
                CAN_Message again = msg;
                sendWait(again);
                // The clock restarts after the resend, so the new frame gets a full 500 ms of its
                // own.
                start = tickMs();
            }
        }
        const int32_t st = answerWaitPass(answer);
        got = old ? isOldAddressAnswer(answer, st) : isNewAnswer(answer, st, expectedType);
    } while (!timedOut && !got);
    if (timedOut) {
        showModuleError(errText, LNG_Get_Text(2513), quiet != 0);
        return 1;
    }
    CAN_Trace_Msg(answer, 1);
    // OLD: the module echoes the four address bytes and the zero byte at DATA(0..4).
    const int first = old ? 0 : 2;
    // OLD needs at least the five echoed bytes; NEW must be 21 10 with length 8, and its echo then
    // sits in DATA 2 to 5.
    if (old ? answer.LEN < 5
            : (answer.DATA[0] != kiv::wire::kAnswerOk || answer.DATA[1] != kiv::wire::kSubAddress
               || answer.LEN != 8)) {
        errText = LNG_Get_Text(2699) + CAN_Msg_To_Text(answer);
        return 2;
    }
    int16_t result = 0;
    for (int i = first; i < first + 4; ++i) {
        // The loop runs on after a mismatch, so errText names the last differing index.
        if (answer.DATA[i] != msg.DATA[i]) {
            errText = LNG_Get_Text(2698) + QString::number(i) + " => " + QString::number(msg.DATA[i])
                      + " <> " + QString::number(answer.DATA[i]);
            result = 2;
        }
    }
    return result;
}

int16_t Modul_Cmd_User_Stop(int16_t quiet, QString& errText)
{
    return runProgramCommand({&gMsgUserStop, 0x41, 0x22, false, 2653, 2654, "Modul_Cmd_User_Stop"},
                             quiet, errText);
}

int16_t Modul_Cmd_KIV_Stop(int16_t quiet, QString& errText)
{
    return runProgramCommand({&gMsgKivStop, 0x61, 0x22, false, 2655, 2656, "Modul_Cmd_KIV_Stop"},
                             quiet, errText);
}

int16_t Modul_Cmd_User_Start(int16_t quiet, QString& errText)
{
    return runProgramCommand({&gMsgUserStart, 0x51, 0x22, false, 2657, 2658, "Modul_Cmd_User_Start"},
                             quiet, errText);
}

int16_t Modul_Cmd_KIV_Start(int16_t quiet, QString& errText)
{
    return runProgramCommand({&gMsgKivStart, 0x71, 0x22, false, 2659, 2660, "Modul_Cmd_KIV_Start"},
                             quiet, errText);
}

int16_t Modul_Cmd_Restart(int16_t quiet, QString& errText)
{
    return runProgramCommand({&gMsgModuleRestart, 0x21, 0x00, true, 2661, 2662, "Modul_Cmd_Restart"},
                             quiet, errText);
}

// The scan must be started before this call: with gCanState already 0 the loop ends after one pass
// and the count of an earlier scan is judged.
int16_t Wait_Scan_Finished(int16_t& allowMany)
{
    const uint32_t start = tickMs();
    bool timedOut = false;
    do {
        if (ticksSince(start) > 5000) {
            timedOut = true;
            break;
        }
        QThread::msleep(5);
        QCoreApplication::processEvents();
    } while (gCanState != 0);
    if (timedOut)
        return 1;
    // Going idle is not enough: no module found gives 1, and three found give 0 only with
    // allowMany set.
    if (gModCount == 1 || (allowMany != 0 && gModCount > 1))
        return 0;
    return 1;
}

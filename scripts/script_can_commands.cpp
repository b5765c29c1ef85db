// The script automaton's CAN message commands: CAN_WRITE, CAN_READ with its user value,
// CAN_READ_CF, and their wait.
#include "scripts/parser/script_numbers.h"
#include "scripts/script_automaton.h"
#include "scripts/script_log.h"
#include "scripts/script_parser.h"
#include "scripts/script_run_port.h"
#include "shell/texts/lng.h"

namespace kiv::scripts {
namespace {

// Sends CAN messages and waits for expected ones. canWrite is done within one tick, while canRead
// and canReadCf only prepare a wait: they set gScript_State to 5 or 6, the time limit and
// Start_Tick, and switch the poll off so that canWait gets the messages itself. On later ticks
// canWait compares what arrives with the step's message or, in state 6, with a text spread over
// several frames, where Text_Count holds the progress. User_Value outlasts its step, so a later
// CAN_READ can use it again.
const QString kCrLf = QStringLiteral("\r\n");

void logText(const QString& text, int32_t colour, bool bold = false)
{
    QString scratch;
    Script_Write_Log(text, colour, bold, scratch);
}

int numberOf(const QString& text)
{
    const auto v = numberValue(text);
    return v ? int(roundEven(std::clamp(*v, -2147483648.0, 2147483647.0))) : 0;
}

// The poll stays off when the next step with a code reads CAN messages (CAN_READ or
// CAN_READ_CF), so that the answers wait in the adapter's queue for it.
bool pollAfterStep()
{
    // The search begins after gScript_Step, so callers must ask before Script_Next_Step. Lines
    // without a code are passed over: at a CAN_WRITE followed by a comment and a CAN_READ the
    // answer is false.
    for (size_t i = size_t(std::max<int>(gScript_Step + 1, 0)); i < gScript_Commands.size(); ++i) {
        const int16_t code = gScript_Commands[i].Code;
        if (code != 0)
            return code != SC_CAN_READ && code != SC_CAN_READ_CF;
    }
    return true;
}

} // namespace

void ScriptAutomaton::canWrite(Script_Command& cmd)
{
    ScriptRunPort& port = scriptRunPort();
    const int32_t status = port.send(cmd.Msg);
    if (status != 0) {
        fail(LNG_Get_Text(2964) + QString::number(status) + kCrLf);
        return;
    }
    port.setCanPoll(pollAfterStep());
    Script_Next_Step();
}

void ScriptAutomaton::canRead(Script_Command& cmd)
{
    ScriptRunPort& port = scriptRunPort();
    gScript_State = 5;
    Wait_Time = uint32_t(std::max(numberOf(cmd.Param1), 0));
    if (!cmd.Param2.isEmpty()) {
        // "!" takes the number left in User_Value instead of asking for a new one.
        if (cmd.Param2 != QLatin1String("!") && Script_User_Input(cmd.Param2, User_Value) != 0) {
            fail(LNG_Get_Text(3072) + kCrLf);
            return;
        }
        const double sum = roundEven(User_Value + numberValue(cmd.Param5).value_or(0));
        const uint32_t v = uint32_t(int64_t(std::clamp(sum, -2147483648.0, 2147483647.0)) & 0xFFFFFFFF);
        const int first = numberOf(cmd.Param3) / 8;
        const int count = numberOf(cmd.Param4) / 8;
        // The value goes in low byte first. With Param3 16, Param4 8 and a value of 0x1234, 0x34
        // is added to DATA[2] and 0x12 to DATA[3], with no carry from byte to byte.
        for (int k = 0; k <= count; ++k) {
            const int index = first + k;
            if (index < 0 || index >= int(sizeof cmd.Msg.DATA))
                continue;   // beyond the record's data bytes: dropped
            // A shift by 32 or more is undefined for this type, so bytes from the fifth on add 0.
            const uint32_t part = k < 4 ? (v >> (8 * k)) : 0;
            cmd.Msg.DATA[index] = uint8_t((cmd.Msg.DATA[index] + part) & 0xFF);
        }
    }
    port.setCanPoll(false);
    // Taken after the input, so the time the user needs to answer does not count.
    Start_Tick = port.now();
}

void ScriptAutomaton::canReadCf(Script_Command& cmd)
{
    ScriptRunPort& port = scriptRunPort();
    gScript_State = 6;
    Wait_Time = uint32_t(std::max(numberOf(cmd.Param1), 0));
    Text_Count = 0;
    port.setCanPoll(false);
    Start_Tick = port.now();
}

void ScriptAutomaton::canWait()
{
    ScriptRunPort& port = scriptRunPort();
    Script_Command& cmd = gScript_Commands[size_t(gScript_Step)];
    const bool cf = gScript_State == 6;
    CAN_Message m;
    bool candidate = false;
    // Messages that do not fit are dropped; reading stops at the first that does, so later ones
    // stay queued for the next tick.
    while (port.read(m) == 0) {
        if (m.ID == cmd.Msg.ID && m.MSGTYPE == cmd.Msg.MSGTYPE && (cf || m.LEN == cmd.Msg.LEN)) {
            candidate = true;
            break;
        }
    }
    if (!candidate) {
        if (elapsed() >= Wait_Time) {
            port.setCanPoll(pollAfterStep());
            fail(LNG_Get_Text(2970) + QString::number(gScript_Step) + kCrLf);
        }
        return;
    }
    const int start = cf ? std::clamp(numberOf(cmd.Param2), 0, 7) : 0;
    if (cf)
        cmd.Param6 = QString::number(start) + QLatin1Char(',') + QString::number(8 - start);
    int renderFrom = -1;
    int renderCount = 0;
    const QStringList render = cmd.Param6.split(QLatin1Char(','));
    if (render.size() == 2) {
        renderFrom = numberOf(render[0]);
        renderCount = numberOf(render[1]);
    }
    const int len = std::min<int>(m.LEN, 8);
    const QString expected = cmd.Param3;
    int mismatch = -1;
    int textBytes = 0;
    QString hex;
    QString text;
    for (int i = 0; i < len; ++i) {
        if (mismatch < 0) {
            if (!cf) {
                if (m.DATA[i] != cmd.Msg.DATA[i])
                    mismatch = i;
            } else if (i >= start) {
                // With start 1, a text of 11 characters and Param4 11, the first full frame is
                // compared with characters 0 to 6 and the second with 7 to 10.
                const int at = i - start + Text_Count;
                // bytes past the end of the expected text are not compared
                if (at < expected.size()) {
                    ++textBytes;
                    if (m.DATA[i] != uint8_t(expected[at].unicode() & 0xFF))
                        mismatch = i;
                }
            }
        }
        hex += QStringLiteral("%1 ").arg(m.DATA[i], 2, 16, QLatin1Char('0')).toUpper();
        if (renderFrom >= 0 && i >= renderFrom && i < renderFrom + renderCount)
            text += QChar(m.DATA[i]);
    }
    if (renderFrom >= 0)
        text = QLatin1Char('"') + text + QLatin1Char('"');
    if (mismatch < 0) {
        logText(LNG_Get_Text(3073) + hex + text + kCrLf, kScriptGreen);
        if (cf) {
            Text_Count = int16_t(Text_Count + textBytes);
            if (Text_Count < numberOf(cmd.Param4)) {
                // The time limit holds for each frame, so it starts anew after one that fits.
                Start_Tick = port.now();
                return;
            }
        }
        port.setCanPoll(pollAfterStep());
        Script_Next_Step();
        return;
    }
    // Every byte takes three characters in hex, so a mismatch at byte 2 turns bold from position
    // 6. The step does not end here: Text_Count and Start_Tick stay as they are, and later ticks
    // go on waiting for a message that fits.
    logText(LNG_Get_Text(3084) + hex.left(3 * mismatch), kScriptRed);
    logText(hex.mid(3 * mismatch), kScriptRed, true);
    if (renderFrom >= 0) {
        logText(text.left(mismatch), kScriptRed);
        logText(text.mid(mismatch) + kCrLf, kScriptRed, true);
    } else {
        logText(kCrLf, kScriptRed, true);
    }
}

} // namespace kiv::scripts

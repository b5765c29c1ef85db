// Command-line values, the splitter, the exit-code report texts and the help text.
#include "shell/command_line/command_line.h"
#include "shell/command_line/process_arguments.h"

#include "platform/codepage/codepage.h"
#include "shell/texts/lng.h"

#include <QCoreApplication>
#include <algorithm>

// The lists in the header drive declaration, definition, reset and the default check alike, so a
// value added there takes part in all four.
KIV_DEFINE_GLOBALS(KIV_CMDLINE_FLASH_GLOBALS)

KIV_DEFINE_GLOBALS(KIV_CMDLINE_S0_GLOBALS)

namespace kiv::cmdline {

static const QString kCrLf = QStringLiteral("\r\n");
// Filled by Split_Command_Line or setDroppedArguments and read when a flashing parse starts.
static QStringList gDroppedArguments;

// Leaves the dropped arguments alone: parseArguments calls this after the split and still has to
// look at that list.
void resetFlashValues() { KIV_RESET_GLOBALS(KIV_CMDLINE_FLASH_GLOBALS) }

void resetCommandLine()
{
    resetFlashValues();
    gDroppedArguments.clear();
    KIV_RESET_GLOBALS(KIV_CMDLINE_S0_GLOBALS)
}

namespace {
// Has to cover the same state that resetCommandLine restores; a value reset there but not compared
// here would go unnoticed.
bool commandLineAtDefaults()
{
    return KIV_GLOBALS_AT_DEFAULTS(KIV_CMDLINE_FLASH_GLOBALS) && KIV_GLOBALS_AT_DEFAULTS(KIV_CMDLINE_S0_GLOBALS)
           && gDroppedArguments.isEmpty();
}
} // namespace

KIV_REGISTER_RESET(Stores, resetCommandLine, &commandLineAtDefaults)

QStringList splitCommandLine(const QString& raw, int maximum, QStringList* dropped)
{
    // Quotes only delimit and are not kept, and there is no escape for them: /LOG "a b.txt" gives
    // /LOG and a b.txt.
    enum class State { Between, Unquoted, Quoted };
    QStringList args;
    State state = State::Between;
    QString current;
    auto finish = [&]() {
        args.append(current);
        current.clear();
    };
    for (QChar c : raw) {
        switch (state) {
        case State::Between:
            if (c == u'"')
                state = State::Quoted;
            else if (c != u' ' && c != u'\t') {
                current.append(c);
                state = State::Unquoted;
            }
            break;
        case State::Unquoted:
            if (c == u' ' || c == u'\t') {
                finish();
                state = State::Between;
            } else if (c == u'"') {
                // A quote directly after plain text ends that argument and opens a new one: ab"c
                // d" gives ab and c d.
                finish();
                state = State::Quoted;
            } else {
                current.append(c);
            }
            break;
        case State::Quoted:
            if (c == u'"') {
                // Finishes even when nothing was collected, so a pair of quotes with nothing
                // between yields an empty argument.
                finish();
                state = State::Between;
            } else {
                current.append(c);
            }
            break;
        }
    }
    // The end of the text closes an argument still being read, including one whose closing quote
    // is missing.
    if (state != State::Between)
        finish();
    // Callers can rely on at least one entry, also for a blank line.
    if (args.isEmpty())
        args.append(QString());
    // The limit counts the arguments after the first, so a maximum of 50 leaves room for 51 and
    // the entry at index 51 is the first one dropped.
    const int room = maximum + 1;
    if (dropped)
        *dropped = args.mid(room);
    // Runs after the dropped part was taken, since the cut loses it.
    if (args.size() > room)
        args = args.mid(0, room);
    return args;
}

QStringList splitCommandLine(const QString& raw, int maximum)
{
    return splitCommandLine(raw, maximum, nullptr);
}

QStringList droppedArguments() { return gDroppedArguments; }
void setDroppedArguments(const QStringList& dropped) { gDroppedArguments = dropped; }

QString helpText()
{
    // Pads the left column to 20 characters: "/nolog" gets 14 blanks before its description.
    auto row = [](const QString& left, int16_t descId) {
        return Pad_Right(left, 20) + LNG_Get_Text(descId);
    };
    QString t;
    t += LNG_Get_Text(2587) + kCrLf + kCrLf;
    t += row(LNG_Get_Text(2588), 2589) + kCrLf + kCrLf;
    t += row(LNG_Get_Text(2704), 2705) + kCrLf + kCrLf;
    t += row(QStringLiteral("/ignore_module_check"), 2706) + kCrLf + kCrLf;
    t += row(QStringLiteral("/bl_id <ID in hex>"), 2590) + kCrLf;
    t += row(QStringLiteral("/bl_id_ext"), 2625) + kCrLf + kCrLf;
    t += row(LNG_Get_Text(2626), 2627) + kCrLf + kCrLf;
    t += row(LNG_Get_Text(2628), 2591) + kCrLf + kCrLf;
    t += row(LNG_Get_Text(2629), 2592) + kCrLf;
    t += row(LNG_Get_Text(2593), 2594) + kCrLf;
    t += row(QStringLiteral("/nolog"), 2595) + kCrLf + kCrLf;
    t += row(LNG_Get_Text(2630), 2631) + kCrLf;
    t += row(LNG_Get_Text(2632), 2633) + kCrLf;
    t += row(LNG_Get_Text(2634), 2635) + kCrLf;
    t += row(LNG_Get_Text(2636), 2637) + kCrLf;
    t += row(LNG_Get_Text(2638), 2639) + kCrLf;
    t += row(QStringLiteral("/channelindex <Nr>"), 2732) + kCrLf + kCrLf;
    t += LNG_Get_Text(2640);
    return t;
}

} // namespace kiv::cmdline

QStringList Split_Command_Line(int maximum)
{
    // The process gets its arguments already split: they are taken as they are (a quote
    // or a blank inside one stays part of it).
    QStringList args = kiv::cmdline::processArguments();
    if (args.isEmpty())
        args.append(QString());
    // A negative maximum counts as 0, which still keeps the first argument, the one that selects
    // the mode.
    const int room = std::max(maximum, 0) + 1;
    // Replaced on each call, with an empty list when everything fits, so no leftovers of an
    // earlier split remain.
    kiv::cmdline::gDroppedArguments = args.mid(room);
    if (args.size() > room)
        args = args.mid(0, room);
    return args;
}

QString Cmd_Exit_Report(int code, const QString& text, const QString& extra)
{
    const QString crlf = QStringLiteral("\r\n");
    // The text is mostly the rejected value, appended or inserted where the message names it;
    // extra is used by codes 91 and 92 alone. Codes whose case ignores the text lose any detail
    // passed in, which is why some parse outcomes carry a finished report instead.
    switch (code) {
    case 0: return text + LNG_Get_Text(2743);
    case 1: return LNG_Get_Text(2672);
    case 2: return LNG_Get_Text(2596);
    case 16: return LNG_Get_Text(2597);
    case 17: return LNG_Get_Text(2598);
    case 18: return LNG_Get_Text(3962);   // what works with several modules on the bus
    case 21: return LNG_Get_Text(2599) + crlf + text;
    case 22: return LNG_Get_Text(2600);
    case 26: return LNG_Get_Text(2601) + text;
    case 32: return LNG_Get_Text(2602) + text;
    case 33: return LNG_Get_Text(2603);
    case 34: return LNG_Get_Text(2604);
    case 36: return QStringLiteral("/BAUDRATE ") + text + LNG_Get_Text(2742);
    case 38: return LNG_Get_Text(2708) + text;
    case 48: return LNG_Get_Text(2605);
    case 49: return LNG_Get_Text(2606);
    case 50: return LNG_Get_Text(2607);
    case 51: return LNG_Get_Text(2608);
    case 52: return LNG_Get_Text(2744) + text;
    case 53: return LNG_Get_Text(2609) + text;
    case 64: return LNG_Get_Text(2610) + text;
    case 65: return LNG_Get_Text(2611) + text;
    case 69: return LNG_Get_Text(2612);
    case 70: return LNG_Get_Text(2613);
    case 71: return LNG_Get_Text(2718);
    case 80: return LNG_Get_Text(2733);
    case 81: return LNG_Get_Text(2614) + text;
    case 82: return LNG_Get_Text(2641);
    case 85: return LNG_Get_Text(2642);
    case 88: return LNG_Get_Text(2734);
    case 89: return LNG_Get_Text(2735) + crlf + text;
    case 90: return LNG_Get_Text(2736);
    case 91: return LNG_Get_Text(2737) + text + LNG_Get_Text(2740) + extra + QStringLiteral(".");
    case 92: return LNG_Get_Text(2738) + text + LNG_Get_Text(2741) + extra + QStringLiteral(".");
    case 112: return LNG_Get_Text(2719) + text;
    case 117: return LNG_Get_Text(2720);
    case 118: return LNG_Get_Text(2721);
    case 119: return LNG_Get_Text(2722) + text;
    case 122: return LNG_Get_Text(2723);
    case 128: return LNG_Get_Text(2615);
    // For the help code the text already is the complete output.
    case 144: return text;
    default: return LNG_Get_Text(2616);
    }
}

QString Pad_Right(const QString& text, int width)
{
    if (text.size() >= width)
        return text;
    return text + QString(width - int(text.size()), u' ');
}

QString To_OEM_Text(const QString& text)
{
    // The OEM bytes are read back as if they were ANSI: "ä" is 0x84 in code page 850, and that
    // byte becomes the character with code 0x84 in code page 1252. The result therefore looks
    // garbled until it is written out as ANSI; converting it twice would spoil it.
    return kiv::codepage::fromCp1252(kiv::codepage::toCp850(text));
}

/*
 * Turns command-line options into a RelayOptions and carries out text commands on a live matrix.
 * Both paths set reply knobs through the same helper, so a knob's value is parsed alike whether it
 * is given at start or changed later. Bus numbers are checked here, before they enter the wiring.
 */
#include "sim/sim_relay_options.h"

#include "can/transport/socketcan_bittiming.h"

#include <QMap>

namespace kiv::sim {

namespace {

// out is written even when the check fails: "12" stores 12 and text that is no number stores 0, so
// callers must go by the return value.
bool busNumber(const QString& text, int& out)
{
    bool ok = false;
    out = text.toInt(&ok);
    return ok && out >= 1 && out <= 9;
}

// Clearing first makes a repeated option replace the earlier list instead of extending it. Empty
// items are skipped, so "1,,2" gives buses 1 and 2, while "," alone fails because no bus is left.
// A bad item stops the parse with the buses before it already in out.
bool busList(const QString& text, std::vector<int>& out)
{
    out.clear();
    for (const QString& item : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        int b = 0;
        if (!busNumber(item.trimmed(), b))
            return false;
        out.push_back(b);
    }
    return !out.empty();
}

// The value must be an integer whatever the knob, and it is parsed before the name is looked at;
// for the on/off knobs any non-zero number means on. Negative numbers pass: the matrix treats a
// negative delay as none, and a negative silent-after as no limit.
bool knob(RelayKnobs& k, const QString& name, const QString& value)
{
    bool ok = true;
    const int n = value.toInt(&ok);
    if (!ok)
        return false;
    if (name == QLatin1String("silent"))
        k.silent = n != 0;
    else if (name == QLatin1String("delay"))
        k.replyDelayMs = n;
    else if (name == QLatin1String("wrong-echo"))
        k.wrongEcho = n != 0;
    else if (name == QLatin1String("drop-bit"))
        k.dropRequestedBit = n != 0;
    else if (name == QLatin1String("dlc7"))
        k.shortReply = n != 0;
    else if (name == QLatin1String("extended"))
        k.extendedReply = n != 0;
    else if (name == QLatin1String("silent-after"))
        k.silentAfter = n;
    else
        return false;
    return true;
}

// Each byte becomes two upper-case digits with a space between bytes and none at the end, so 0Ah
// and FFh give "0A FF".
QString hexBytes(const uint8_t* b, int n)
{
    QString s;
    for (int i = 0; i < n; ++i)
        s += QStringLiteral("%1").arg(b[i], 2, 16, QLatin1Char('0')).toUpper() + (i + 1 < n ? QStringLiteral(" ") : QString());
    return s;
}

} // namespace

QString relayUsage()
{
    return QStringLiteral(
        "  --relay-matrix        a relay matrix on the box's bus, coupled to the first module\n"
        "  --rm-bus NAME         the box's bus (default progbox)\n"
        "  --rm-socketcan IFACE  the box's bus is that SocketCAN interface instead of the virtual\n"
        "                        bus --rm-bus\n"
        "  --rm-supply B,B       matrix buses (1-9) of the supply; --rm-ground B,B of ground\n"
        "  --rm-can-h B          matrix bus of CAN high; --rm-can-l B of CAN low\n"
        "  --rm-hw-bl B          matrix bus of the hardware-bootloader pin\n"
        "  --rm-silent           the matrix never answers\n"
        "  --rm-delay MS         every answer comes this late\n"
        "  --rm-wrong-echo       answers echo a wrong request\n"
        "  --rm-drop-bit         one requested relay bit is missing in the answer\n"
        "  --rm-dlc7             answers are one byte short\n"
        "  --rm-extended         answers carry an extended identifier\n"
        "  --rm-silent-after N   N requests are answered, then none\n");
}

// Takes the matrix options out of args and leaves the others, in their order, for the caller's own
// parsing. args is replaced only on success; on failure it is unchanged and error is set, but out
// may already hold the options read before the bad one.
bool takeRelayOptions(QStringList& args, RelayOptions& out, QString& error)
{
    QStringList rest;
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        if (!a.startsWith(QLatin1String("--rm-")) && a != QLatin1String("--relay-matrix")) {
            rest << a;
            continue;
        }
        // Any of these options switches the matrix on, so --relay-matrix is needed only when no
        // other one is given.
        out.enabled = true;
        // Moves i on to the value so that the loop doesn't read it as an option. The next argument
        // is taken whatever it looks like, even if it starts with dashes. The reference a stays on
        // the option itself, so later error texts still name it.
        auto value = [&](QString& v) {
            if (i + 1 >= args.size()) {
                error = a + QStringLiteral(" needs a value");
                return false;
            }
            v = args[++i];
            return true;
        };
        QString v;
        if (a == QLatin1String("--relay-matrix"))
            continue;
        // These flags take no value and can only switch a knob on; switching one off again needs
        // the control line's knob command with 0.
        if (a == QLatin1String("--rm-silent") || a == QLatin1String("--rm-wrong-echo") || a == QLatin1String("--rm-drop-bit")
            || a == QLatin1String("--rm-dlc7") || a == QLatin1String("--rm-extended")) {
            static const QMap<QString, QString> names{{"--rm-silent", "silent"}, {"--rm-wrong-echo", "wrong-echo"},
                                                      {"--rm-drop-bit", "drop-bit"}, {"--rm-dlc7", "dlc7"},
                                                      {"--rm-extended", "extended"}};
            knob(out.knobs, names.value(a), QStringLiteral("1"));
            continue;
        }
        // The options handled below all take a value, so it is fetched once here, before the name
        // is matched.
        if (!value(v))
            return false;
        bool ok = true;
        if (a == QLatin1String("--rm-bus"))
            out.bus = v;
        else if (a == QLatin1String("--rm-socketcan")) {
            std::string why;
            // The interface name is checked while parsing, so a malformed one is reported with the
            // checker's own reason instead of the general text below.
            if (!kiv::can::socketCanNameValid(v.toStdString(), &why)) {
                error = QString::fromStdString(why);
                return false;
            }
            out.socketCan = v;
        }
        else if (a == QLatin1String("--rm-supply"))
            ok = busList(v, out.wiring.supply);
        else if (a == QLatin1String("--rm-ground"))
            ok = busList(v, out.wiring.ground);
        else if (a == QLatin1String("--rm-can-h"))
            ok = busNumber(v, out.wiring.canH);
        else if (a == QLatin1String("--rm-can-l"))
            ok = busNumber(v, out.wiring.canL);
        else if (a == QLatin1String("--rm-hw-bl"))
            ok = busNumber(v, out.wiring.hwBl);
        else if (a == QLatin1String("--rm-delay"))
            ok = knob(out.knobs, QStringLiteral("delay"), v);
        else if (a == QLatin1String("--rm-silent-after"))
            ok = knob(out.knobs, QStringLiteral("silent-after"), v);
        else {
            error = QStringLiteral("unknown option ") + a;
            return false;
        }
        // Shared by the bus and knob options, whose helpers only report success or failure.
        if (!ok) {
            error = QStringLiteral("bad value for ") + a + QStringLiteral(": ") + v;
            return false;
        }
    }
    args = rest;
    return true;
}

// The first word is not examined; the command is the second. simplified() collapses runs of
// blanks, so extra spaces create no empty words. The matrix is read and changed without a lock
// here, so while its host thread runs the call belongs inside withMatrix.
QString applyRelayControl(SimRelayMatrix& matrix, const QString& line)
{
    const QStringList w = line.simplified().split(QLatin1Char(' '));
    if (w.size() >= 2 && w[1] == QLatin1String("state")) {
        const BoxOutputs o = matrix.outputs();
        return QStringLiteral("mask %1 leds %2 power %3 can %4 pin %5 damage %6")
            .arg(hexBytes(matrix.mask().data(), 7))
            .arg(matrix.leds())
            .arg(o.powered ? 1 : 0)
            .arg(o.onCan ? 1 : 0)
            .arg(o.hwBlHigh ? 1 : 0)
            .arg(matrix.damaged() ? matrix.damage() : QStringLiteral("none"));
    }
    if (w.size() >= 2 && w[1] == QLatin1String("log")) {
        QStringList lines;
        // A request received at 120 ms starts "120 > 998", followed by its data bytes; replies
        // carry "<" and the time they were taken from the queue, which includes any delay.
        for (const RelayLogEntry& e : matrix.log())
            lines << QStringLiteral("%1 %2 %3 %4")
                         .arg(e.ms)
                         .arg(e.fromMatrix ? QStringLiteral("<") : QStringLiteral(">"))
                         .arg(e.frame.ID)
                         .arg(hexBytes(e.frame.DATA, e.frame.LEN));
        return lines.isEmpty() ? QStringLiteral("log empty") : lines.join(QStringLiteral("\n"));
    }
    // Exactly four words are required, unlike the two commands above, which ignore extra words. A
    // new setting affects requests received from then on; replies already queued keep their
    // content and due time.
    if (w.size() == 4 && w[1] == QLatin1String("knob")) {
        if (!knob(matrix.knobs(), w[2], w[3]))
            return QStringLiteral("error: bad knob ") + w[2] + QStringLiteral(" ") + w[3];
        return QStringLiteral("ok");
    }
    return QStringLiteral("error: rm state | rm log | rm knob NAME VALUE");
}

} // namespace kiv::sim

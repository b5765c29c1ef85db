/*
 * Turns a generated graph code file into a C function whose parameters stand for the net numbers
 * and terminals used in it. specificDeviceText() makes one pass over the lines, filling the global
 * input and output tables and a statement list, then sorts the tables, replaces net numbers in the
 * statements by names and builds header and body as bytes. The public name lookups read the same
 * global tables, so their answers depend on the last run. generate_code_specific_device() adds the
 * file check, the questions to the user and the saving; Check_Graphcode_Specific_Device() asks
 * beforehand whether the code is wanted.
 */
#include "graph/toolchain/specific_device.h"
#include "graph/toolchain/text_lines.h"

#include "platform/codepage/codepage.h"
#include "shell/helpers/file_helpers.h"
#include "shell/helpers/general_helpers.h"
#include "shell/prompt/prompt.h"
#include "shell/texts/lng.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cmath>

namespace P = kiv::prompt;

namespace kiv::graph {

namespace {

const QString kCrLf = QStringLiteral("\r\n");
const QString kGenTitle = QStringLiteral("generate_code_specific_device");
constexpr int kMaxRows = 51;       // rows 0..50
constexpr int kMaxStatements = 101;
constexpr int kMaxNets = 101;

// Thrown from inside the parsing to leave all loops at once; specificDeviceText() catches it and
// passes the text on as its error.
struct Overflow {
    QString text;
};

// One terminal call into its table; throws Overflow past the last row.
void addTerminal(const QString& line, bool input)
{
    SpecificTerminals& table = input ? gSpecificInputs : gSpecificOutputs;
    int16_t& count = input ? gSpecificInputCount : gSpecificOutputCount;
    if (count >= kMaxRows)
        throw Overflow{QStringLiteral("more than %1 terminal rows").arg(kMaxRows)};
    const QString inner = Get_Bracket_Text(line);
    const qsizetype comma = inner.indexOf(u',');
    if (comma < 0)
        throw Overflow{QStringLiteral("terminal without ',': ") + line};
    SPECIFIC_TERMINAL_STR& row = table[size_t(count)];
    row.name = inner.left(comma).trimmed().toLower();
    row.net = inner.mid(comma + 1).trimmed();
    const QString call = line.left(line.indexOf(u'(')).trimmed();
    // The exact call name decides the width: SPECIFIC_IN1 or SPECIFIC_OUT1 gives "0", another name
    // gives "1". widthRuns() compares these texts.
    row.width = call == (input ? QStringLiteral("SPECIFIC_IN1") : QStringLiteral("SPECIFIC_OUT1")) ? QStringLiteral("0")
                                                                                                    : QStringLiteral("1");
    ++count;
    if (count == kMaxRows)
        P::msgBox(LNG_Get_Text(input ? 327 : 328), P::Critical, kGenTitle);
}

QString terminalName(const SpecificTerminals& table, int16_t count, int16_t net)
{
    // There is no early exit, so a later row with the same net replaces an earlier one. A net text
    // without a leading number reads as 0 and so matches net 0.
    QString name;
    for (int i = 0; i < count && i < int(table.size()); ++i)
        if (leadingWholeNumber(table[size_t(i)].net) == net)
            name = table[size_t(i)].name;
    return name;
}

// ":Bit1E:n:Bit32E:m" style runs of equal width.
QString widthRuns(const SpecificTerminals& table, int16_t count, const QString& one, const QString& wide)
{
    // Widths "0", "0", "1" with the input labels give ":Bit1E:2:Bit32E:1". Testing last first
    // keeps the look at row i + 1 inside the counted rows.
    QString out;
    int run = 0;
    for (int i = 0; i < count; ++i) {
        ++run;
        const bool last = i + 1 == count;
        if (last || table[size_t(i + 1)].width != table[size_t(i)].width) {
            out += (table[size_t(i)].width == QStringLiteral("0") ? one : wide) + QString::number(run);
            run = 0;
        }
    }
    return out;
}

} // namespace

int32_t leadingWholeNumber(const QString& text)
{
    qsizetype i = 0;
    while (i < text.size() && (text[i] == u' ' || text[i] == u'\t'))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+')) {
        negative = text[i] == u'-';
        ++i;
    }
    int64_t v = 0;
    // Stops taking digits once v has nine of them, so the largest result is 999999999, which fits
    // int32_t.
    while (i < text.size() && text[i].isDigit() && v < 100000000) {
        v = v * 10 + text[i].digitValue();
        ++i;
    }
    return int32_t(negative ? -v : v);
}

QByteArray specificDeviceText(const QStringList& rawLines, QString& error)
{
    gSpecificInputs.assign(kMaxRows, {});
    gSpecificOutputs.assign(kMaxRows, {});
    gSpecificInputCount = 0;
    gSpecificOutputCount = 0;
    QStringList statements;
    std::vector<int16_t> nets;
    int32_t border = 0;
    try {
        bool body = false;
        for (const QString& raw : rawLines) {
            const QString line = raw.trimmed();
            // Up to the graphcode function only the border is taken from the file. The number
            // after "=" counts, a later MEMBITARRAY_INDICES line overrides an earlier one, and
            // without such a line the border stays 0.
            if (!body) {
                if (line.contains(QStringLiteral("MEMBITARRAY_INDICES"))) {
                    const qsizetype eq = line.indexOf(u'=');
                    border = leadingWholeNumber(eq < 0 ? line : line.mid(eq + 1));
                }
                if (line.contains(QStringLiteral("void graphcode(void)")))
                    body = true;
                continue;
            }
            if (line.contains(u':') && line.contains(QStringLiteral("//")))
                continue;
            const bool comment = line.contains(QStringLiteral("//"));
            // The key goes into the row that the next input call will fill, so the count does not
            // move here. "// SPECIFIC_IN12" leaves "12" as the key. Comments have to be tested
            // before calls because both contain the same word.
            if (comment && line.contains(QStringLiteral("SPECIFIC_IN"))) {
                if (gSpecificInputCount >= kMaxRows)
                    throw Overflow{QStringLiteral("more than %1 input rows").arg(kMaxRows)};
                const qsizetype at = line.indexOf(QStringLiteral("_IN"));
                gSpecificInputs[size_t(gSpecificInputCount)].order = line.mid(at + 3);
            } else if (comment && line.contains(QStringLiteral("SPECIFIC_OUT"))) {
                if (gSpecificOutputCount >= kMaxRows)
                    throw Overflow{QStringLiteral("more than %1 output rows").arg(kMaxRows)};
                const qsizetype at = line.indexOf(QStringLiteral("_IN"));
                gSpecificOutputs[size_t(gSpecificOutputCount)].order = at >= 0 ? line.mid(at + 3) : line.mid(2);
            } else if (line.contains(QStringLiteral("SPECIFIC_IN"))) {
                addTerminal(line, true);
            } else if (line.contains(QStringLiteral("SPECIFIC_OUT"))) {
                addTerminal(line, false);
            } else if (line.contains(u';')) {
                if (statements.size() >= kMaxStatements)
                    throw Overflow{QStringLiteral("more than %1 statements").arg(kMaxStatements)};
                statements << line;
            }
        }
        // Sorting takes the last index, not the count: with no rows it is -1 and nothing moves.
        // The parameter order and the width runs in the description both follow from this.
        Sort_Specific_Terminals(gSpecificInputs, gSpecificInputCount - 1);
        Sort_Specific_Terminals(gSpecificOutputs, gSpecificOutputCount - 1);

        // Each statement is rewritten in place. With net 12 named start as an input and net 7 on
        // no terminal, "AND(12,7);" becomes "  AND(start, net_7);".
        for (QString& st : statements) {
            const qsizetype open = st.indexOf(u'(');
            if (open < 0) {
                st = QStringLiteral("  ") + st;
                continue;
            }
            const QString head = st.left(open + 1);
            QStringList args = Get_Bracket_Text(st).split(u',');
            while (args.size() > 20) { // at most 20 pieces, the last holds the rest
                args[19] += u',' + args.takeAt(20);
            }
            // The first argument of SPECIFIC_VAL( keeps its number and is not read as a net.
            const int first = head.contains(QStringLiteral("SPECIFIC_VAL(")) ? 1 : 0;
            for (int i = first; i < args.size(); ++i) {
                const auto v = kiv::helpers::numericValue(args[i]);
                if (!v)
                    continue;
                const int16_t net = int16_t(std::trunc(*v));
                // Inputs are asked first, so a net on both an input and an output gets the input's
                // name; the set() lines near the end rely on that.
                QString name = Get_Specific_Input_Name(net);
                if (name.isEmpty())
                    name = Get_Specific_Output_Name(net);
                // Zero and negative numbers without a terminal stay as written. A positive one
                // becomes an internal net, listed once however often it occurs.
                if (name.isEmpty() && net > 0) {
                    name = QStringLiteral("net_") + QString::number(net);
                    if (!Net_In_List(net, nets, int32_t(nets.size()))) {
                        if (int(nets.size()) >= kMaxNets)
                            throw Overflow{QStringLiteral("more than %1 internal nets").arg(kMaxNets)};
                        nets.push_back(net);
                    }
                }
                if (name.isEmpty())
                    continue;
                args[i] = i > 0 ? u' ' + name : name;
            }
            st = QStringLiteral("  ") + head + args.join(u',') + QStringLiteral(");");
        }
        // The description and the parameter list need ascending nets: nets.front() is taken as the
        // smallest.
        Sort_Net_Numbers(nets, int32_t(nets.size()) - 1);
    } catch (const Overflow& o) {
        error = o.text;
        return {};
    }
    if (nets.empty())
        nets.push_back(0); // the first parameter is always written

    QString desc = QStringLiteral("SPECIFIC_DEVICEx:1xx");
    // Nets under the border are counted as Merker, the others as Merker32. Nets 3, 9 and 40 with
    // border 32 give ":Merker:2:Merker32:1"; when the smallest already reaches the border, all are
    // Merker32.
    int below = 0;
    for (int16_t n : nets)
        if (n < border)
            ++below;
    const int above = int(nets.size()) - below;
    if (nets.front() < border) {
        desc += QStringLiteral(":Merker:") + QString::number(below);
        if (above > 0)
            desc += QStringLiteral(":Merker32:") + QString::number(above);
    } else {
        desc += QStringLiteral(":Merker32:") + QString::number(nets.size());
    }
    // The groups must stand in the same order as the parameters written below: nets, inputs,
    // outputs.
    desc += widthRuns(gSpecificInputs, gSpecificInputCount, QStringLiteral(":Bit1E:"), QStringLiteral(":Bit32E:"));
    desc += widthRuns(gSpecificOutputs, gSpecificOutputCount, QStringLiteral(":Bit1A:"), QStringLiteral(":Bit32A:"));

    const QString rule = QStringLiteral("//") + QString(74, u'-');
    // 22 blanks is the length of "void SPECIFIC_DEVICEx(", so the parameters line up.
    const QString indent(22, u' ');
    QStringList out{QStringLiteral("/// \\ingroup logic"),
                    QStringLiteral("/// \\brief          Spezieller Baustein x"),
                    rule,
                    QStringLiteral("///                 Reihenfolge der Ein- Ausgänge unbedingt nochmal prüfen!!"),
                    QStringLiteral("///                 merker_max=") + QString::number(nets.size())
                        + QStringLiteral(" / merker_border=") + QString::number(border),
                    QStringLiteral("/// \\param w        \"") + desc + QStringLiteral("\","),
                    QStringLiteral("/// \\return         nichts"),
                    rule};
    QString head = QStringLiteral("void SPECIFIC_DEVICEx(index_type net_") + QString::number(nets.front());
    for (size_t i = 1; i < nets.size(); ++i)
        head += u',' + kCrLf + indent + QStringLiteral("index_type net_") + QString::number(nets[i]);
    for (int i = 0; i < gSpecificInputCount; ++i)
        head += u',' + kCrLf + indent + QStringLiteral("index_type ") + gSpecificInputs[size_t(i)].name;
    for (int i = 0; i < gSpecificOutputCount; ++i)
        head += u',' + kCrLf + indent + QStringLiteral("index_type ") + gSpecificOutputs[size_t(i)].name;
    out << head + QStringLiteral(") {");
    for (const QString& st : statements)
        out << QString() << QStringLiteral("  ") + st;
    // The rewriting names a shared net after its input, so an output on that net needs its own
    // set() line to receive the input's value. Outputs whose net has no input are skipped.
    for (int i = 0; i < gSpecificOutputCount; ++i) {
        const SPECIFIC_TERMINAL_STR& o = gSpecificOutputs[size_t(i)];
        const QString in = Get_Specific_Input_Name(int16_t(leadingWholeNumber(o.net)));
        if (in.isEmpty())
            continue;
        out << QString()
            << QStringLiteral("    set(") + o.name + QStringLiteral(", get(") + in + LNG_Get_Text(329) + o.net + LNG_Get_Text(330);
    }
    out << QStringLiteral("}");
    return kiv::codepage::toCp1252(out.join(kCrLf) + kCrLf);
}

} // namespace kiv::graph

using namespace kiv::graph;

QString Get_Bracket_Text(const QString& text)
{
    const qsizetype open = text.indexOf(u'(');
    const qsizetype close = text.indexOf(u')');
    if (open < 0)
        return {};
    // Covers a missing ")" as well, where close is -1: "f(a, b" gives "a, b".
    if (close < open)
        return text.mid(open + 1);
    return text.mid(open + 1, close - open - 1);
}

QString Get_Specific_Input_Name(int16_t net) { return terminalName(gSpecificInputs, gSpecificInputCount, net); }
QString Get_Specific_Output_Name(int16_t net) { return terminalName(gSpecificOutputs, gSpecificOutputCount, net); }

bool Net_In_List(int16_t net, const std::vector<int16_t>& list, int32_t count)
{
    for (int32_t i = 0; i < count && i < int32_t(list.size()); ++i)
        if (list[size_t(i)] == net)
            return true;
    return false;
}

// Bubble sort that compares numbers, so key "10" comes after "2". Whole rows are swapped, which
// keeps name, net and width with their key, and the strict comparison leaves equal keys alone.
void Sort_Specific_Terminals(SpecificTerminals& table, int32_t last)
{
    last = std::min<int32_t>(last, int32_t(table.size()) - 1);
    for (int32_t pass = 0; pass < last; ++pass)
        for (int32_t i = 0; i < last - pass; ++i)
            if (leadingWholeNumber(table[size_t(i + 1)].order) < leadingWholeNumber(table[size_t(i)].order))
                std::swap(table[size_t(i)], table[size_t(i + 1)]);
}

void Sort_Net_Numbers(std::vector<int16_t>& nets, int32_t last)
{
    last = std::min<int32_t>(last, int32_t(nets.size()) - 1);
    for (int32_t pass = 0; pass < last; ++pass)
        for (int32_t i = 0; i < last - pass; ++i)
            if (nets[size_t(i + 1)] < nets[size_t(i)])
                std::swap(nets[size_t(i)], nets[size_t(i + 1)]);
}

// Asks at the first matching line and returns at once, so the user sees one question at most. The
// opening bracket is part of the search text, so an order comment such as "// SPECIFIC_IN3" does
// not count as a call.
int16_t Check_Graphcode_Specific_Device(const QString& path)
{
    if (!QFileInfo(path).isFile()) {
        P::msgBox(LNG_Get_Text(288) + path + LNG_Get_Text(289), P::Critical, QStringLiteral("Check_Graphcode_Specific_Device"));
        return 6;
    }
    for (const QString& raw : textLines(path)) {
        const QString line = raw.trimmed();
        if (line.contains(QStringLiteral("SPECIFIC_IN1(")) || line.contains(QStringLiteral("SPECIFIC_IN32("))
            || line.contains(QStringLiteral("SPECIFIC_OUT1(")) || line.contains(QStringLiteral("SPECIFIC_OUT32("))) {
            const int answer =
                P::msgBox(LNG_Get_Text(286), P::YesNo, QStringLiteral("Check_Graphcode_Specific_Device"));
            return answer == P::Yes ? 7 : 6;
        }
    }
    return 6;
}

int16_t generate_code_specific_device(const QString& path)
{
    gSpecificInputCount = 0;
    gSpecificOutputCount = 0;
    if (!QFileInfo(path).isFile()) {
        P::msgBox(LNG_Get_Text(290) + path + LNG_Get_Text(291), P::Critical, kGenTitle);
        return 6;
    }
    // Assumes a two-character ending: "graph_code.c" becomes "graph_code_specific.c".
    const QString target = path.chopped(2) + QStringLiteral("_specific.c");
    QString error;
    const QByteArray text = specificDeviceText(textLines(path), error);
    if (!error.isEmpty()) {
        P::msgBox(QStringLiteral("ERROR: \"") + error + u'"', P::Critical, kGenTitle);
        return 6;
    }
    if (QFileInfo::exists(target)
        && P::msgBox(target + LNG_Get_Text(269), P::YesNoCancel, LNG_Get_Text(270)) != P::Yes)
        return 6;
    // QSaveFile writes to a temporary file and replaces the target in commit(), so a failure
    // leaves an existing file as it was.
    QSaveFile f(target);
    if (!f.open(QIODevice::WriteOnly)) {
        P::msgBox(QStringLiteral("ERROR: \"") + f.errorString() + u'"', P::Critical, kGenTitle);
        return 6;
    }
    f.write(text);
    // commit() also fails after an earlier write error, which is why the result of write() is not
    // tested.
    if (!f.commit()) {
        P::msgBox(QStringLiteral("ERROR: \"") + f.errorString() + u'"', P::Critical, kGenTitle);
        return 6;
    }
    if (P::msgBox(LNG_Get_Text(271), P::YesNoCancel, QStringLiteral("generate_code...")) == P::Yes)
        open_file_with_program(target);
    return 0;
}

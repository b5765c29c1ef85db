/*
 * Turns typed texts and record values into what the factory data window shows or selects, keeping
 * no state between calls. Number texts go through numberOf and then wholeNumber; the product list
 * goes through filterList, whose items carry list indexes that chooseItem uses to find a combo
 * position. The remaining functions build display texts, of which the port overview needs both
 * headers, and the label check relies on the production port.
 */
#include "factorydb/controller/factory_data_rules.h"

#include "factorydb/factory_production_port.h"
#include "shell/texts/lng.h"

#include <QRegularExpression>
#include <cmath>

namespace kiv::factorydb::window {

// The pattern also matches an empty text, a lone sign or a lone separator, so a text without a
// digit on either side is refused separately. Either separator works: "- 3,5" gives -3.5.
std::optional<double> numberOf(const QString& text)
{
    static const QRegularExpression re(QStringLiteral("^\\s*([+-]?)\\s*(\\d*)(?:[.,](\\d*))?\\s*$"));
    const auto m = re.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    const QString whole = m.captured(2);
    const QString frac = m.captured(3);
    if (whole.isEmpty() && frac.isEmpty())
        return std::nullopt;
    bool ok = false;
    const double v = (QStringLiteral("0") + whole + QStringLiteral(".") + frac + QStringLiteral("0")).toDouble(&ok);
    if (!ok)
        return std::nullopt;
    return m.captured(1) == QStringLiteral("-") ? -v : v;
}

// Ties go to the even neighbour: 2.5 gives 2 and 3.5 gives 4. Infinity, NaN and values beyond
// 9.2e18 give 0, because converting a double outside the int64_t range is undefined.
int64_t wholeNumber(double value)
{
    if (!std::isfinite(value))
        return 0;
    const double r = std::nearbyint(value);   // default rounding: half to even
    if (r > 9.2e18 || r < -9.2e18)
        return 0;
    return int64_t(r);
}

int64_t wholeNumberOf(const QString& text)
{
    const auto v = numberOf(text);
    return v ? wholeNumber(*v) : 0;
}

// Terms are combined with "and", but each may match a different field: "12* pump" needs both "12"
// and "pump". Empty terms are skipped, so a trailing "*" restricts nothing. Each item keeps its
// index in the unfiltered list, which is valid only while that list is unchanged.
std::vector<ListItem> filterList(const std::vector<WERKSDATEN_LIST_STR>& list, const QString& filter,
                                 int relayFilter, bool caseSensitive)
{
    QStringList terms;
    if (!filter.isEmpty())
        for (const QString& t : filter.split(QLatin1Char('*')))
            terms << t.trimmed();
    std::vector<ListItem> items;
    for (size_t i = 0; i < list.size(); ++i) {
        const auto& e = list[i];
        if (relayFilter == 1 && e.RelMatrix_Adapter.isEmpty())
            continue;
        if (relayFilter == 2 && !e.RelMatrix_Adapter.isEmpty())
            continue;
        bool pass = true;
        for (const QString& t : terms) {
            if (t.isEmpty())
                continue;
            bool found;
            if (caseSensitive) {
                found = e.Teilenummer.contains(t) || e.Bezeichnung.contains(t);
            } else {
                const QString up = t.toUpper();
                found = e.Teilenummer.contains(up) || e.Bezeichnung.toUpper().contains(up);
            }
            if (!found) {
                pass = false;
                break;
            }
        }
        if (pass)
            items.push_back({e.Teilenummer + QStringLiteral("  ") + e.Bezeichnung, int(i)});
    }
    return items;
}

// Returns a position in items, not a list index: with list indexes 2, 5 and 9, a part number found
// at entry 5 gives 1. If it is not found, fallback 7 lies outside and the last position, 2, is
// chosen.
int chooseItem(const std::vector<ListItem>& items, const std::vector<WERKSDATEN_LIST_STR>& list,
               const QString& partNumber, int fallback)
{
    if (items.empty())
        return -1;
    if (!partNumber.isEmpty())
        for (size_t p = 0; p < items.size(); ++p) {
            const int li = items[p].listIndex;
            if (li >= 0 && size_t(li) < list.size() && list[size_t(li)].Teilenummer == partNumber)
                return int(p);
        }
    if (fallback >= 0 && size_t(fallback) < items.size())
        return fallback;
    return int(items.size()) - 1;
}

// The three tests run per entry, so an early entry matching by name wins over a later one matching
// by part number. An empty text finds the first entry, since every string contains it.
int findProductByText(const std::vector<WERKSDATEN_LIST_STR>& list, const QString& text)
{
    const QString up = text.toUpper();
    for (size_t i = 0; i < list.size(); ++i) {
        const auto& e = list[i];
        if (e.Teilenummer.contains(text))
            return int(i);
        if (text.size() > 2 && e.Bezeichnung.toUpper().contains(up))
            return int(i);
        if (text.size() > 6 && text.contains(e.Teilenummer))
            return int(i);
    }
    return -1;
}

int findProductIndex(const std::vector<WERKSDATEN_LIST_STR>& list, const QString& partNumber)
{
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].Teilenummer == partNumber)
            return int(i);
    return -1;
}

QString digitBoxText(const QString& typed, int box, bool elevenBit)
{
    QString t = typed.toUpper();
    if (t == QStringLiteral("X"))
        return t;
    bool ok = false;
    uint v = t.toUInt(&ok, 16);
    if (!ok)
        v = 0;
    // An identifier's top hex digit is not a full one: 11 bits end at 7FF and 29 bits at 1FFFFFFF.
    // So "9" in box 2 becomes "7" at 11 bit.
    if (elevenBit && box == 2 && v > 7)
        v = 7;
    else if (!elevenBit && box == 7 && v > 1)
        v = 1;
    return QString::number(v, 16).toUpper();
}

namespace {

// A line with PORT_A opens the section and the first line without PORT_ closes it. The number
// counts section lines, not names: two names on one line share a number, and a line still counts
// if none of its words starts with PORT_.
void appendPorts(QString& out, const QString& header, bool& section, int& port)
{
    const QStringList lines = header.split(QLatin1Char('\n'));
    for (QString line : lines) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        if (line.contains(QStringLiteral("PORT_A")))
            section = true;
        else if (section && !line.contains(QStringLiteral("PORT_")))
            section = false;
        if (!section)
            continue;
        for (const QString& piece : line.split(QLatin1Char(' '))) {
            if (!piece.startsWith(QStringLiteral("PORT_")))
                continue;
            QString p = piece.trimmed();
            p.remove(QLatin1Char(','));
            out += p + QLatin1Char('\t');
            // Names of up to 7 characters end before the usual 8-column tab stop and need a second
            // tab to line up with longer ones.
            if (p.size() <= 7)
                out += QLatin1Char('\t');
            out += QStringLiteral(" => \t") + QString::number(port) + QStringLiteral("\r\n");
        }
        ++port;
    }
}

} // namespace

QString portBitInfoText(const std::optional<QString>& hcs08Header, const std::optional<QString>& hcs12Header)
{
    // Callers check for a missing header first; a missing one here gives "".
    if (!hcs08Header || !hcs12Header)
        return {};
    QString out;
    bool section = false;
    const std::pair<QString, const QString*> parts[] = {{QStringLiteral("HCS08"), &*hcs08Header},
                                                        {QStringLiteral("HCS12XEQ"), &*hcs12Header}};
    for (const auto& [family, text] : parts) {
        out += LNG_Get_Text(1458) + family + QStringLiteral(":\r\n\r\n");
        int port = 1;
        appendPorts(out, *text, section, port);
        out += QStringLiteral("\r\n\r\n");
    }
    out += LNG_Get_Text(1461) + QStringLiteral("\r\n\r\n") + LNG_Get_Text(1462);
    return out;
}

// Blanks alone count as empty, but a text that is kept appears untrimmed.
QString changeInfoText(const WERKSDATEN_STR& rec)
{
    const QString d = rec.Change_Date.trimmed().isEmpty() ? QStringLiteral("n/a") : rec.Change_Date;
    const QString i = rec.Change_Info.trimmed().isEmpty() ? QStringLiteral("n/a") : rec.Change_Info;
    return d + QStringLiteral(": ") + i;
}

// Type 1 ignores the mask. For type 2, bit n stands for CANn: 5 has bits 0 and 2 set and gives
// "CAN0, CAN2"; no set bit among 0 to 4 gives an empty text. Other types show the raw number.
QString canActiveText(int16_t ucType, int16_t hwCanActive)
{
    if (ucType == 1)
        return QStringLiteral("CAN0");
    if (ucType == 2) {
        QStringList names;
        for (int i = 0; i <= 4; ++i)
            if (hwCanActive & (1 << i))
                names << QStringLiteral("CAN") + QString::number(i);
        return names.join(QStringLiteral(", "));
    }
    return QString::number(hwCanActive);
}

QString ucTypeText(int16_t ucType)
{
    switch (ucType) {
    case 1: return QStringLiteral("HCS08");
    case 2: return QStringLiteral("HCS12XE / XD");
    case 3: return QStringLiteral("HCS08DZ128");
    default: return QStringLiteral("n/a");
    }
}

bool labelCountsDoubtful(const QString& counts)
{
    std::vector<int32_t> values;
    QString err;
    // Any non-zero result counts as a refusal, which is also what the port's default returns.
    if (factoryProductionPort().labelArr(counts, QStringLiteral(";"), values, err) != 0)
        return true;
    for (int32_t v : values)
        if (v < 1)
            return true;
    return false;
}

} // namespace kiv::factorydb::window

/*
 * Holds the editor's decisions as plain functions of version, family, view and text, so that they
 * can be used without a window. Field lists, column rules, hints and input ranges are parallel
 * lists: the position in each is the grid column, so inserting or moving a field means changing
 * all of them and the column numbers used in the rules. The functions keep no state apart from the
 * constant field lists; the window fetches a rule set and applies it to its grids. The last
 * functions decide whether an 11-bit block must become extended and build the message for it.
 */
#include "windows/editors/candb/candb_rules.h"

#include "shell/texts/lng.h"

#include <cmath>

namespace kiv::candb {

// The order fixes the column numbers used by blockGridRules: 3 is the extended flag, 8 the gateway
// bus, 9 the mask, 11 to 13 the multiplexer fields.
const QStringList& blockFields()
{
    static const QStringList f = {"can_bus",   "name",       "can_id",  "can_id_extended", "send_Period_ms_max",
                                  "send_Period_ms_min", "data_length", "send", "can_bus_gw", "can_id_mask",
                                  "hide",      "mux_start",  "mux_length", "mux_val",     "Key_Index"};
    return f;
}

// Keyed by field name, not by column, so these values do not depend on the column order.
QHash<QString, QVariant> newBlockValues()
{
    return {{QStringLiteral("can_bus"), QStringLiteral("0")},
            {QStringLiteral("can_bus_gw"), QStringLiteral("NONE")},
            {QStringLiteral("mux_start"), QStringLiteral("0")},
            {QStringLiteral("mux_length"), QStringLiteral("0")},
            {QStringLiteral("mux_val"), QStringLiteral("0")}};
}

const QStringList& dataPointFields()
{
    static const QStringList f = {"variable_Name", "CAN_Block_Name", "bit_start", "bit_length", "datatype",
                                  "dataformat",    "eeprom_init_id", "unit",      "factor",     "offset",
                                  "output_format", "enum",           "decimal_point", "default_value", "Key_Index"};
    return f;
}

const QStringList& gatewayFields()
{
    static const QStringList f = {"input_bus_id", "output_bus_id", "Key_Index"};
    return f;
}

bool multiBusFamily(int family) { return family == 4 || family == 5; }
bool hideFilter(int version) { return version >= 10; }
bool hasGatewayGrid(int version, int family) { return version >= 2 && multiBusFamily(family); }
bool viewPanelShown(int version) { return version >= 2; }
int dataPointGridHeight(int version) { return version >= 2 ? 3900 : 4530; }

GridRules blockGridRules(int version, int family)
{
    GridRules g;
    // One entry for each field of blockFields, in the same order. Columns 10 and 14 are hidden
    // here, and no branch below shows them again.
    g.columns = {{LNG_Get_Text(4500)},
                 {LNG_Get_Text(4501)},
                 {LNG_Get_Text(818)},
                 {LNG_Get_Text(4502)},
                 {LNG_Get_Text(4503)},
                 {LNG_Get_Text(4504)},
                 {LNG_Get_Text(4505)},
                 {LNG_Get_Text(4506)},
                 {LNG_Get_Text(4507)},
                 {LNG_Get_Text(819)},
                 {"hide", 0, true},
                 {LNG_Get_Text(4508)},
                 {LNG_Get_Text(4509)},
                 {LNG_Get_Text(4510)},
                 {"Key_Index", 0, true}};
    // The starting value; it stays for families with a single bus and for versions below 9.
    g.wrapColumn = 8;
    auto width = [&g](int c, int w) { g.columns[size_t(c)].width = w; };
    auto hide = [&g](std::initializer_list<int> cols) {
        for (int c : cols)
            g.columns[size_t(c)].hidden = true;
    };
    if (version >= 2 && multiBusFamily(family)) {
        for (auto [c, w] : {std::pair{0, 1300}, {1, 1300}, {2, 1300}, {3, 1400}, {4, 1700}, {5, 1700}, {6, 1600}, {7, 600}, {9, 1500}})
            width(c, w);
        // Changes only some of the widths set just above: column 0 goes from 1300 to 1000, while
        // column 1 keeps its 1300. The order of the two loops therefore matters.
        if (version >= 9) {
            for (auto [c, w] : {std::pair{0, 1000}, {2, 1000}, {4, 1600}, {5, 1550}, {6, 1450}, {7, 500}, {8, 1100}})
                width(c, w);
            // From version 11 the multiplexer columns are shown and Tab wraps after the mux_length
            // column, 12. Versions 9 and 10 hide them and wrap at the mask column, 9.
            if (version >= 11) {
                g.columns[3].caption = LNG_Get_Text(4511);
                width(3, 400);
                width(6, 400);
                g.columns[9].caption = LNG_Get_Text(4512);
                width(9, 1050);
                width(11, 800);
                width(12, 900);
                width(13, 800);
                g.wrapColumn = 12;
            } else {
                hide({11, 12, 13});
                g.wrapColumn = 9;
            }
        } else {
            hide({8, 11, 12, 13});
        }
    } else {
        // A single bus needs neither the bus column 0 nor the gateway column 8, so the remaining
        // columns get more room.
        hide({0});
        for (auto [c, w] : {std::pair{1, 2000}, {2, 1600}, {3, 1400}, {4, 1800}, {5, 1800}, {6, 1600}, {7, 600}, {9, 1600}})
            width(c, w);
        hide({8, 11, 12, 13});
    }
    return g;
}

GridRules gatewayGridRules()
{
    GridRules g;
    g.columns = {{LNG_Get_Text(4513), 1760, false}, {LNG_Get_Text(4514), 1760, false}, {"Key_Index", 0, true}};
    g.wrapColumn = 1;
    return g;
}

DataPointView dataPointView(bool standardView, int version, int featureLevel)
{
    DataPointView v;
    // Columns start with an empty caption and width 0, which the window takes as "leave as it is".
    // Hidden columns thus keep what the other view gave them.
    v.columns.resize(kGridColumns);
    // Replaces the whole rule, so it also makes the column visible; a hide for the same column has
    // to come after it.
    auto set = [&v](int c, const QString& caption, int width) { v.columns[size_t(c)] = {caption, width, false}; };
    auto hide = [&v](int from, int to) {
        for (int c = from; c <= to; ++c)
            v.columns[size_t(c)].hidden = true;
    };
    if (standardView) {
        set(0, LNG_Get_Text(4515), 2500);
        set(1, LNG_Get_Text(820), 1800);
        set(2, LNG_Get_Text(821), 1800);
        set(3, LNG_Get_Text(822), 1800);
        hide(4, 4);
        // Both the library's feature level and the database version must be high enough for the
        // dataformat column. Columns 2 and 3 then shrink from 1800 to 1300 twips, which frees the
        // 1000 that column 5 takes.
        if (featureLevel >= 5 && version >= 8) {
            v.columns[2].width = 1300;
            v.columns[3].width = 1300;
            set(5, LNG_Get_Text(4516), 1000);
            v.wrapColumn = 4;
        } else {
            hide(5, 5);
            v.wrapColumn = 3;
        }
        hide(6, 14);
        return v;
    }
    // From version 6 two more columns are shown, so the four middle ones are narrowed: 4 * 650 + 2
    // * 950 = 4500 twips, close to the 4 * 1115 = 4460 of older versions.
    const int w = version >= 6 ? 650 : 1115;
    set(0, LNG_Get_Text(4515), 2500);
    hide(1, 3);
    set(4, LNG_Get_Text(4517), 950);
    hide(5, 6);
    set(7, LNG_Get_Text(4518), w);
    set(8, LNG_Get_Text(4519), w);
    set(9, LNG_Get_Text(4520), w);
    set(10, LNG_Get_Text(4521), w);
    hide(11, 11);
    if (version >= 6) {
        set(12, LNG_Get_Text(4522), 950);
        set(13, LNG_Get_Text(4523), 950);
    } else {
        hide(12, 13);
    }
    hide(14, 14);
    return v;
}

int dataPointTabWrapColumn(int keptWrapColumn, bool standardView)
{
    // A kept wrap column of 3 becomes 12 in the module-test view, and 4 becomes 13.
    return standardView ? keptWrapColumn : keptWrapColumn + 9;
}

namespace {
QString t(int id) { return LNG_Get_Text(int16_t(id)); }
} // namespace

QStringList blockHeaderHints()
{
    // The empty entries at 10 and 14 belong to the hidden columns and keep the later hints at
    // their own column.
    return {t(823), t(824), t(826), t(827), t(828), t(829), t(830), t(831),
            t(862), t(832), {},     t(863), t(864), t(865), {}};
}

QStringList blockInputRanges()
{
    return {QStringLiteral("CAN_BUS_0 - CAN_BUS_4"),
            t(834),
            QStringLiteral("0x000 - 0x7FF oder 0x00000000 - 0x1FFFFFFF"),
            QStringLiteral("0, 1"),
            QStringLiteral("0 - 2^31"),
            QStringLiteral("0 - 2^31"),
            QStringLiteral("0 - 8"),
            QStringLiteral("0, 1"),
            QStringLiteral("NONE, CAN_BUS_0 - CAN_BUS_4"),
            QStringLiteral("0x00000000 - 0x1FFFFFFF"),
            {},
            QStringLiteral("0-62"),
            QStringLiteral("0-8"),
            t(866),
            {}};
}

QStringList dataPointHeaderHints()
{
    return {t(833), t(835), t(867), t(868), t(859), t(861), {}, t(837), t(839), t(840), t(841), {}, t(856), t(857), {}};
}

QStringList dataPointInputRanges()
{
    return {t(825),
            t(836),
            QStringLiteral("0 - 62"),
            QStringLiteral("0 - 32"),
            QStringLiteral("USNIGNED, SIGNED"),
            QStringLiteral("0, 1"),
            {},
            t(838),
            QStringLiteral("0 - 2^31, z.B. 2.681"),
            QStringLiteral("0 - 2^31, z.B. 2.681"),
            QStringLiteral("DEC oder HEX"),
            {},
            QStringLiteral("0-20"),
            t(858),
            {}};
}

QStringList gatewayHeaderHints()
{
    QStringList h{t(842), t(843)};
    // Padded with empty texts up to kGridColumns, because the gateway grid has only three fields
    // but its lists must be as long as the others.
    while (h.size() < kGridColumns)
        h << QString();
    return h;
}

QStringList gatewayInputRanges()
{
    QStringList r{QStringLiteral("CAN_BUS_0 - CAN_BUS_4"), QStringLiteral("CAN_BUS_0 - CAN_BUS_4")};
    while (r.size() < kGridColumns)
        r << QString();
    return r;
}

QSize fitToScreen(QSize window, QSize screen)
{
    // Height and width are judged separately. On a 1366 x 720 screen the height becomes 612 and
    // the width stays as given.
    QSize s = window;
    if (screen.height() < 768)
        s.setHeight(int(std::lround(screen.height() * 0.85)));
    if (screen.width() < 1024)
        s.setWidth(int(std::lround(screen.width() * 0.9)));
    return s;
}

bool tooBigFor11Bit(const QString& text)
{
    QString rest = text;
    // An upper-case "0X" is not removed; its X then fails as a digit below and the text counts as
    // not too big.
    rest.remove(QStringLiteral("0x"), Qt::CaseSensitive);
    rest = rest.trimmed();
    if (rest.isEmpty())
        return false;
    unsigned long long v = 0;
    for (QChar c : rest) {
        // The position in the digit string is the digit's value; a character not found gives -1
        // and ends the test with false.
        const int d = QStringLiteral("0123456789ABCDEF").indexOf(c.toUpper());
        if (d < 0)
            return false;
        // Tested before the multiplication, so v is at most 0xFFFFFFFF here and the next value
        // fits easily into 64 bits. However long the text, v cannot wrap round to a small number.
        if (v > 0xFFFFFFFFull)
            return false; // far beyond 29 bits
        v = v * 16 + unsigned(d);
    }
    // "0x7FF" (2047) gives false and "0x800" (2048) true; "0x20000000" gives false, since it does
    // not fit 29 bits either.
    return v > 0x7FF && v <= 0x1FFFFFFF;
}

WidenNote widenNote(const QString& extended, const QString& canId, const QString& mask)
{
    // A comparison of texts: an empty flag or "00" is not "0" and gets no note. The caller passes
    // the trimmed value.
    if (extended != QLatin1String("0"))
        return WidenNote::None;
    WidenNote n = WidenNote::None;
    if (tooBigFor11Bit(canId))
        n = WidenNote::Identifier;
    // Tested second so that it overrides the identifier's note; a row gets one message even when
    // both are too big.
    if (tooBigFor11Bit(mask))
        n = WidenNote::Mask;
    return n;
}

QString widenMessage(const QString& name, WidenNote note, const QString& canIdText, const QString& maskText)
{
    if (note == WidenNote::None)
        return {};
    const QString what = note == WidenNote::Identifier ? t(880) + canIdText : t(881) + maskText;
    return t(879) + name + t(882) + what + t(883);
}

} // namespace kiv::candb

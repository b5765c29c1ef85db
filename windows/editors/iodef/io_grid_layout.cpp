/*
 * Builds the layouts of the five grids as plain data from the database version, along with the
 * query text, the tab and password rules and the header geometry. Each layout function lists its
 * fields, all hidden at first, and then calls show for the columns visible at that version.
 * Columns are addressed by position, so a field list and the show indexes below it must change
 * together. No state is kept; texts are fetched while a layout is built, so it holds the language
 * of that moment.
 */
#include "windows/editors/iodef/io_grid_layout.h"

#include "shell/texts/lng.h"

namespace kiv::iodef {

namespace {

QString T(int16_t id) { return LNG_Get_Text(id); }

// Columns start hidden, unlocked and with width 0, so a field that show never touches stays out of
// sight.
std::vector<IoGridColumn> fieldsOf(std::initializer_list<const char*> names)
{
    std::vector<IoGridColumn> out;
    for (const char* n : names)
        out.push_back(IoGridColumn{QString::fromLatin1(n), {}, 0, true, false, {}, {}});
    return out;
}

// The locked columns of these layouts pass an empty hint, as nothing can be typed into them.
void show(IoGridColumn& c, const QString& caption, int width, const QString& tooltip, const QString& hint = {},
          bool locked = false)
{
    c.caption = caption;
    c.width = width;
    c.hidden = false;
    c.locked = locked;
    c.tooltip = tooltip;
    c.hint = hint;
}

// From version 4 column 0 appears and others shrink to make room: the shown widths add up to 10450
// twips below version 4 and to 10500 from it on. A new column should keep that balance.
IoGridLayout portLayout(int v)
{
    IoGridLayout l;
    l.table = QStringLiteral("PORT_PIN_DEF");
    l.connected = true;
    l.visibleFilter = v >= 2;
    l.columns = fieldsOf({"Bezeichnung_Kunde", "Bezeichnung", "port", "bit", "direction", "pullup", "pull_enable", "int_edge",
                          "int_enable", "value", "hi_entprell_cnt", "lo_entprell_cnt", "comment", "visible", "Key_Index"});
    auto& c = l.columns;
    const bool w4 = v >= 4;
    if (w4)
        show(c[0], T(1247), 1800, T(1249), T(1250));
    show(c[1], T(1248), w4 ? 2300 : 2650, T(1251), {}, true);
    show(c[4], T(1219), w4 ? 1000 : 1200, T(1224), {}, true);
    show(c[5], QStringLiteral("Pullup"), 1200, T(1225), QStringLiteral("DONT_CARE, PU_UP, PU_DOWN"));
    show(c[6], QStringLiteral("Pullup EN"), w4 ? 800 : 1200, T(1226), QStringLiteral("PE_OFF, PE_ON"));
    show(c[9], T(1220), 1200, T(1227), QStringLiteral("0, 1, DONT_CARE"));
    show(c[10], QStringLiteral("Entprell high"), w4 ? 1100 : 1500, T(1228), QStringLiteral("0 - 255"));
    show(c[11], QStringLiteral("Entprell low"), w4 ? 1100 : 1500, T(1229), QStringLiteral("0 - 255"));
    return l;
}

// The Samples column of version 7 is paid for by the two name columns: 2950 + 2950 + 1100 = 7000
// twips before, 2460 + 2460 + 1070 + 1000 = 6990 after.
IoGridLayout analogLayout(int v)
{
    IoGridLayout l;
    l.table = QStringLiteral("ANALOG_PIN_DEF");
    l.connected = true;
    l.visibleFilter = v >= 2;
    l.columns = fieldsOf({"Bezeichnung_Kunde", "Bezeichnung", "adc_channel", "direction", "value", "min", "max", "error_filter",
                          "entprell_cnt", "comment", "visible", "adc_max", "parameter_1", "parameter_2", "parameter_3",
                          "parameter_4", "multiplex", "multiplex_type", "samples", "Key_Index"});
    auto& c = l.columns;
    const bool w7 = v >= 7;
    show(c[0], T(1217), w7 ? 2460 : 2950, T(1221), T(1222));
    show(c[1], T(1218), w7 ? 2460 : 2950, T(1223), {}, true);
    show(c[11], QStringLiteral("adc_max"), w7 ? 1070 : 1100, T(1231), T(1232));
    if (w7)
        show(c[18], QStringLiteral("Samples"), 1000, T(1233), T(1234));
    return l;
}

// The shown widths add up to 10700 twips both below version 23 and from it on, where column 0
// takes its 1700 from the others. Unlike the port and analog grids, this one is connected only
// from version 6 and filtered by visible only from 31.
IoGridLayout pwmLayout(int v)
{
    IoGridLayout l;
    l.table = QStringLiteral("PWM_PIN_DEF");
    l.connected = v >= 6;
    l.visibleFilter = v >= 31;
    l.withoutPwmMax = true;
    l.columns = fieldsOf({"Bezeichnung_Kunde", "name", "timer_channel", "pulse_type", "init", "adc_active", "adc_channel",
                          "adc_max_volt", "adc_filter", "adc_startbed", "digout_vorw", "digout_rueckw", "current_max",
                          "comment", "Key_Index"});
    auto& c = l.columns;
    const bool w23 = v >= 23;
    if (w23)
        show(c[0], T(1265), 1700, T(1267), T(1268));
    show(c[1], T(1266), w23 ? 1700 : 2000, T(1236), {}, true);
    show(c[4], QStringLiteral("Init"), w23 ? 400 : 900, T(1269), T(1237));
    show(c[5], QStringLiteral("ADC active"), w23 ? 900 : 1200, T(1238), T(1239));
    show(c[6], QStringLiteral("ADC Channel"), 1200, T(1240), QStringLiteral("0-24"));
    show(c[7], QStringLiteral("ADC max V"), w23 ? 900 : 1200, T(1241), T(1242));
    show(c[8], QStringLiteral("ADC Filter"), w23 ? 900 : 1200, T(1243), QStringLiteral("0-255"));
    show(c[9], T(1261), 1500, T(1263), T(1270));
    show(c[12], T(1262), 1500, T(1264), T(1271));
    return l;
}

// Both index tables share one shape and differ only in table name and texts. Only the name column
// is shown; the index column gets a caption but stays hidden.
IoGridLayout indexLayout(bool eeprom, int v)
{
    IoGridLayout l;
    l.table = eeprom ? QStringLiteral("EEPROM_INDEX_DEF") : QStringLiteral("USERVAR_INDEX_DEF");
    l.connected = v >= 9;
    l.indexGrid = true;
    l.columns = fieldsOf({"name", "index", "Key_Index"});
    show(l.columns[0], T(eeprom ? 1235 : 1244), 4250, T(eeprom ? 1245 : 1246), T(eeprom ? 1256 : 1257));
    l.columns[1].caption = QStringLiteral("Index Nr");
    return l;
}

} // namespace

// The conditions are collected first so that Where and "and" appear only when needed. The PWM grid
// at version 31 gives "Select * from PWM_PIN_DEF Where name <> 'OS_PWM_PIN_MAX' and visible =
// true"; the port grid at version 1 has no Where at all. No order is requested, so the rows come
// as the database delivers them.
QString IoGridLayout::query() const
{
    QString q = QStringLiteral("Select * from ") + table;
    QStringList where;
    if (withoutPwmMax)
        where << QStringLiteral("name <> 'OS_PWM_PIN_MAX'");
    if (visibleFilter)
        where << QStringLiteral("visible = true");
    if (!where.isEmpty())
        q += QStringLiteral(" Where ") + where.join(QStringLiteral(" and "));
    return q;
}

IoGridLayout ioGridLayout(IoGrid grid, int version)
{
    switch (grid) {
    case IoGrid::Port: return portLayout(version);
    case IoGrid::Analog: return analogLayout(version);
    case IoGrid::Pwm: return pwmLayout(version);
    case IoGrid::Eeprom: return indexLayout(true, version);
    case IoGrid::Uservar: return indexLayout(false, version);
    }
    // Reached only by a value outside the enumeration; the caller gets an unconnected layout
    // without table or columns.
    return {};
}

// These limits must stay in step with the versions at which IoCheckClose::finish validates the
// same tables. A tab number outside 0 to 4 is never available.
bool ioTabAvailable(int tab, int version)
{
    if (tab == 0)
        return true;
    if (tab == 1 || tab == 2)
        return version >= 6;
    if (tab == 3 || tab == 4)
        return version >= 9;
    return false;
}

// The extra line goes away at version 9, where the last two tabs open.
QString ioHelpLine(int version)
{
    QString t = T(1230) + T(1255);
    if (version < 9)
        t += u'\n' + T(1259);
    return t;
}

QString ioGridPassword(int version, const QString& first, const QString& second) { return version >= 23 ? second : first; }

// The lengths may be in any unit as long as all share it. With a selector of 285 and widths 1800
// and 2300, the right edges are 2085 and 4385: x = 2084 is column 0, x = 2085 already column 1,
// and x = 4385 none.
std::optional<int> ioHoverColumn(double x, double y, const std::vector<int>& widths, const std::vector<bool>& hidden,
                                 int selectorWidth, int headerHeight)
{
    if (x <= selectorWidth || y >= headerHeight)
        return std::nullopt;
    int edge = selectorWidth;
    for (size_t i = 0; i < widths.size(); ++i) {
        // Hidden columns take no room whatever their width says. A hidden list shorter than widths
        // leaves the remaining columns shown.
        if (i < hidden.size() && hidden[i])
            continue;
        edge += widths[i];
        if (x < edge)
            return int(i);
    }
    return std::nullopt;
}

// Counterpart of ioHoverColumn with the same rule for hidden columns: for column 2 with widths
// 1800 and 2300 and column 1 hidden, the result is 285 + 1800 = 2085. A column past the end gives
// the right edge of the last shown one.
int ioColumnLeft(int column, const std::vector<int>& widths, const std::vector<bool>& hidden, int selectorWidth)
{
    int edge = selectorWidth;
    for (int i = 0; i < column && i < int(widths.size()); ++i)
        if (!(size_t(i) < hidden.size() && hidden[size_t(i)]))
            edge += widths[size_t(i)];
    return edge;
}

} // namespace kiv::iodef

// The I/O definition editor's grid layouts by version, its tabs and help line, and the tip
// geometry over the header, without a window.
#include "tests/editors/io_fixture.h"

#include "windows/editors/iodef/io_grid_layout.h"
#include "shell/texts/lng.h"

namespace {

using namespace kiv::iodef;

// Runs the layout rules on the shared fixture, whose English texts let captions and hints be
// compared through LNG_Get_Text. No window is created: the tests pass a grid and a version number
// to the rule functions and compare what comes back, first whole column lists, then single hints,
// tabs, help lines and header positions.
class IoGridLayoutRules : public kivtest::IoEditorsTest {};

// Flattens a layout into one string per shown column, so that one comparison covers order, width
// and lock. A locked column of width 2650 becomes "Bezeichnung=2650L"; a hidden column leaves no
// entry at all.
QStringList shown(const IoGridLayout& l)
{
    QStringList out;
    for (const auto& c : l.columns)
        if (!c.hidden)
            out << QStringLiteral("%1=%2%3").arg(c.field).arg(c.width).arg(c.locked ? QStringLiteral("L") : QString());
    return out;
}

// One grid at one version. A column that the layout hides at that version has to be missing from
// columns, because shown() drops it.
struct LayoutCase {
    const char* name;
    IoGrid grid;
    int version;
    bool connected;
    const char* query;
    const char* columns; // field=width[L], joined by ","
};
// GoogleTest finds this overload through the namespace of the argument and prints the case name on
// a failure in place of the raw bytes of the struct.
void PrintTo(const LayoutCase& c, std::ostream* os) { *os << c.name; }
// WithParamInterface adds the parameter without a second ::testing::Test base, which TestWithParam
// would bring in beside the one of the fixture.
class IoGridLayouts : public IoGridLayoutRules, public ::testing::WithParamInterface<LayoutCase> {};

TEST_P(IoGridLayouts, ColumnsQueriesAndWidthsByVersion)
{
    const LayoutCase& c = GetParam();
    const IoGridLayout l = ioGridLayout(c.grid, c.version);
    EXPECT_EQ(l.connected, c.connected);
    EXPECT_EQ(l.query(), QString::fromLatin1(c.query));
    // Comparing the joined list makes a wrong order fail as well as a wrong width, and the failure
    // message shows both lists in full.
    EXPECT_EQ(shown(l).join(u','), QString::fromLatin1(c.columns));
}

// The versions sit around the steps of the rules. Port has the visible filter at 3 but not at 1,
// and gains Bezeichnung_Kunde at 4; analog gains samples at 7. PWM is connected at 6 but not at 5,
// shows Bezeichnung_Kunde at 23, and at 31 adds the visible filter to the one that drops
// OS_PWM_PIN_MAX.
INSTANTIATE_TEST_SUITE_P(
    Cases, IoGridLayouts,
    ::testing::Values(
        LayoutCase{"port_v1", IoGrid::Port, 1, true, "Select * from PORT_PIN_DEF",
                   "Bezeichnung=2650L,direction=1200L,pullup=1200,pull_enable=1200,value=1200,hi_entprell_cnt=1500,lo_entprell_cnt=1500"},
        LayoutCase{"port_v3", IoGrid::Port, 3, true, "Select * from PORT_PIN_DEF Where visible = true",
                   "Bezeichnung=2650L,direction=1200L,pullup=1200,pull_enable=1200,value=1200,hi_entprell_cnt=1500,lo_entprell_cnt=1500"},
        LayoutCase{"port_v4", IoGrid::Port, 4, true, "Select * from PORT_PIN_DEF Where visible = true",
                   "Bezeichnung_Kunde=1800,Bezeichnung=2300L,direction=1000L,pullup=1200,pull_enable=800,value=1200,"
                   "hi_entprell_cnt=1100,lo_entprell_cnt=1100"},
        LayoutCase{"analog_v1", IoGrid::Analog, 1, true, "Select * from ANALOG_PIN_DEF",
                   "Bezeichnung_Kunde=2950,Bezeichnung=2950L,adc_max=1100"},
        LayoutCase{"analog_v6", IoGrid::Analog, 6, true, "Select * from ANALOG_PIN_DEF Where visible = true",
                   "Bezeichnung_Kunde=2950,Bezeichnung=2950L,adc_max=1100"},
        LayoutCase{"analog_v7", IoGrid::Analog, 7, true, "Select * from ANALOG_PIN_DEF Where visible = true",
                   "Bezeichnung_Kunde=2460,Bezeichnung=2460L,adc_max=1070,samples=1000"},
        LayoutCase{"pwm_v5", IoGrid::Pwm, 5, false, "Select * from PWM_PIN_DEF Where name <> 'OS_PWM_PIN_MAX'",
                   "name=2000L,init=900,adc_active=1200,adc_channel=1200,adc_max_volt=1200,adc_filter=1200,adc_startbed=1500,"
                   "current_max=1500"},
        LayoutCase{"pwm_v6", IoGrid::Pwm, 6, true, "Select * from PWM_PIN_DEF Where name <> 'OS_PWM_PIN_MAX'",
                   "name=2000L,init=900,adc_active=1200,adc_channel=1200,adc_max_volt=1200,adc_filter=1200,adc_startbed=1500,"
                   "current_max=1500"},
        LayoutCase{"pwm_v23", IoGrid::Pwm, 23, true, "Select * from PWM_PIN_DEF Where name <> 'OS_PWM_PIN_MAX'",
                   "Bezeichnung_Kunde=1700,name=1700L,init=400,adc_active=900,adc_channel=1200,adc_max_volt=900,adc_filter=900,"
                   "adc_startbed=1500,current_max=1500"},
        LayoutCase{"pwm_v31", IoGrid::Pwm, 31, true,
                   "Select * from PWM_PIN_DEF Where name <> 'OS_PWM_PIN_MAX' and visible = true",
                   "Bezeichnung_Kunde=1700,name=1700L,init=400,adc_active=900,adc_channel=1200,adc_max_volt=900,adc_filter=900,"
                   "adc_startbed=1500,current_max=1500"},
        LayoutCase{"eeprom_v8", IoGrid::Eeprom, 8, false, "Select * from EEPROM_INDEX_DEF", "name=4250"},
        LayoutCase{"uservar_v9", IoGrid::Uservar, 9, true, "Select * from USERVAR_INDEX_DEF", "name=4250"}),
    [](const auto& info) { return std::string(info.param.name); });

// The column numbers count hidden columns too, since the layout keeps those in its list with a
// flag. Removing an entry instead of flagging it would shift every number after it.
TEST_F(IoGridLayoutRules, HintsAndTooltipsByColumnNumber)
{
    const IoGridLayout port = ioGridLayout(IoGrid::Port, 33);
    EXPECT_EQ(port.columns[5].hint, QStringLiteral("DONT_CARE, PU_UP, PU_DOWN"));
    EXPECT_EQ(port.columns[9].hint, QStringLiteral("0, 1, DONT_CARE"));
    EXPECT_EQ(port.columns[4].tooltip, LNG_Get_Text(1224));
    EXPECT_TRUE(port.columns[4].hint.isEmpty());
    EXPECT_EQ(port.columns[0].caption, LNG_Get_Text(1247));
    const IoGridLayout uv = ioGridLayout(IoGrid::Uservar, 33);
    EXPECT_EQ(uv.columns[0].tooltip, LNG_Get_Text(1246));
    EXPECT_EQ(uv.columns[0].hint, LNG_Get_Text(1257));
    EXPECT_TRUE(uv.indexGrid);
    EXPECT_FALSE(port.indexGrid);
}

// Version 5 leaves tab 0 alone, version 8 has tabs 1 and 2 as well (they start at 6), and version
// 9 adds tabs 3 and 4.
TEST_F(IoGridLayoutRules, TabsAndHelpLineByVersion)
{
    for (int v : {5, 8, 9, 33}) {
        EXPECT_TRUE(ioTabAvailable(0, v));
        EXPECT_EQ(ioTabAvailable(1, v), v >= 6) << v;
        EXPECT_EQ(ioTabAvailable(2, v), v >= 6) << v;
        EXPECT_EQ(ioTabAvailable(3, v), v >= 9) << v;
        EXPECT_EQ(ioTabAvailable(4, v), v >= 9) << v;
    }
    EXPECT_EQ(ioHelpLine(9), LNG_Get_Text(1230) + LNG_Get_Text(1255));
    // Below version 9 the help text gets text 1259 on an additional line; 8 and 9 are the two
    // sides of that step.
    EXPECT_EQ(ioHelpLine(8), LNG_Get_Text(1230) + LNG_Get_Text(1255) + u'\n' + LNG_Get_Text(1259));
    // The step lies between 22 and 23: below it the first text comes back, from it on the second.
    EXPECT_EQ(ioGridPassword(22, QStringLiteral("one"), QStringLiteral("two")), QStringLiteral("one"));
    EXPECT_EQ(ioGridPassword(23, QStringLiteral("one"), QStringLiteral("two")), QStringLiteral("two"));
}

// A pointer position and the column expected there; nullopt means that no column is hit.
struct HoverCase {
    const char* name;
    double x, y;
    std::optional<int> column;
};
void PrintTo(const HoverCase& c, std::ostream* os) { *os << c.name; }
class IoHover : public ::testing::TestWithParam<HoverCase> {};

// Widths 1000, (hidden), 500: column 0 from 285 to 1285, column 2 from 1285 to 1785.
TEST_P(IoHover, FindsTheShownColumnUnderThePointer)
{
    const HoverCase& c = GetParam();
    EXPECT_EQ(ioHoverColumn(c.x, c.y, {1000, 700, 500}, {false, true, false}), c.column);
}

// The positions sit on the edges: x = 285 hits nothing while 286 hits column 0, 1285 already
// belongs to column 2, and 1785 is past the end. In height, 329 is still inside the header and 330
// is below it.
INSTANTIATE_TEST_SUITE_P(Cases, IoHover,
                         ::testing::Values(HoverCase{"row_selectors", 285, 10, std::nullopt},
                                           HoverCase{"first_column", 286, 10, 0},
                                           HoverCase{"below_the_header", 500, 330, std::nullopt},
                                           HoverCase{"past_a_hidden_column", 1285, 329, 2},
                                           HoverCase{"right_of_the_last", 1785, 10, std::nullopt}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(IoColumnLeft, SkipsHiddenColumns)
{
    EXPECT_EQ(ioColumnLeft(0, {1000, 700, 500}, {false, true, false}), 285);
    // 285 + 1000 = 1285; the 700 of the hidden column 1 is left out of the sum.
    EXPECT_EQ(ioColumnLeft(2, {1000, 700, 500}, {false, true, false}), 1285);
    // the digital grid below version 4: column 0 hidden, the first shown is column 1
    EXPECT_EQ(ioHoverColumn(300, 10, {0, 2650}, {true, false}), 1);
}

} // namespace

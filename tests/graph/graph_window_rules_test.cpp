// Rules of the graphical-programming window that need no window: the recent-projects list,
// the symbol file's change date, the bus rows and lists, the typed timing values.
#include "graph/controller/bus_rules.h"
#include "graph/controller/open_rules.h"

#include <gtest/gtest.h>

using namespace kiv::graphwin;

// Checks the pure functions behind the graphical-programming window by calling them with literal
// input and comparing results, so no window, project or database is opened. Most checks run from
// tables of cases, where the text of the failing case is streamed into the message to tell the
// rows apart. The tests share no state; the bus row tests build their definitions through one
// helper. A new rule is usually covered by adding a row to the matching table.
TEST(GraphWindowRules, RecentProjectsList)
{
    struct Case {
        const char* what;
        QStringList list;
        QString entry;
        int maximum;
        QStringList expected;
    };
    // A list holding one empty string counts as empty, so the blank does not survive behind the
    // new entry. A known entry moves instead of being added twice, and only its first occurrence
    // moves: {x, a, a} becomes {a, x, a}.
    const Case cases[] = {
        {"empty list", {""}, "a", 10, {"a"}},
        {"no list", {}, "a", 10, {"a"}},
        {"already first", {"a", "b", "c"}, "a", 10, {"a", "b", "c"}},
        {"index 3 to the front", {"a", "b", "c", "d", "e"}, "d", 10, {"d", "a", "b", "c", "e"}},
        {"new grows", {"a", "b"}, "n", 10, {"n", "a", "b"}},
        {"new at the maximum drops the last", {"a", "b", "c"}, "n", 3, {"n", "a", "b"}},
        {"exact case", {"a/P.sch"}, "a/p.sch", 5, {"a/p.sch", "a/P.sch"}},
        {"maximum 0 untouched", {"a"}, "n", 0, {"a"}},
        {"lowest match wins", {"x", "a", "a"}, "a", 5, {"a", "x", "a"}},
    };
    for (const Case& c : cases) {
        // The list is changed in place, so each const case is copied first.
        QStringList l = c.list;
        updateRecentProjects(l, c.entry, c.maximum);
        EXPECT_EQ(l, c.expected) << c.what;
    }
}

TEST(GraphWindowRules, SymbolFileChangeDate)
{
    // The 500 ms are deliberate: the stored text ends at whole seconds and must still count as
    // equal.
    const QDateTime file(QDate(2026, 5, 6), QTime(7, 8, 9, 500));
    EXPECT_FALSE(symDateDiffers("2026-05-06T07:08:09", file));
    EXPECT_FALSE(symDateDiffers("06.05.2026 07:08:09", file));
    EXPECT_TRUE(symDateDiffers("2026-05-06T07:08:10", file));
    EXPECT_TRUE(symDateDiffers("  ", file));
    EXPECT_TRUE(symDateDiffers("not a date", file));
}

namespace {
// Jump width and segments are fixed, so rows differ only in name, prescaler and clock.
CAN_BAUDRATE_STR rate(const char* name, int16_t presc, int16_t clock = 0)
{
    CAN_BAUDRATE_STR r;
    r.Baudrate = name;
    r.Jump_Width = 1;
    r.Prescaler = presc;
    r.Time_Segment1 = 5;
    r.Time_Segment2 = 2;
    r.Clock_Source = clock;
    return r;
}
} // namespace

TEST(GraphWindowRules, BusRowTakesTheModuleDefinition)
{
    const CanBaudrateList defs{rate("250kBit", 2), rate("125kBit", 4), rate("DEF-USER", 9)};
    // copy is the index of the definition to take over, -1 to leave the row; listIndex is the
    // entry to select, -1 for none.
    struct Case {
        const char* what;
        CAN_BAUDRATE_STR bus;
        int defCount;
        int copy;
        int16_t listIndex;
    };
    // defCount limits the search: with 2, the DEF-USER definition at index 2 is out of reach.
    // Blanks around a name do not prevent a match.
    const Case cases[] = {
        {"same values", rate("125kBit", 4), 3, -1, 1},
        {"prescaler differs", rate("125kBit", 5), 3, 1, 1},
        {"clock differs", rate(" 125kBit ", 4, 1), 3, 1, 1},
        {"user row keeps its values", rate("DEF-USER", 3), 3, -1, 2},
        {"user row without definition", rate("Def-User", 3), 2, -1, -1},
        {"no match takes definition 1, marked", rate("33kBit", 1), 3, 1, 1},
        {"no match with one definition", rate("33kBit", 1), 1, 0, 0},
        {"no definitions", rate("33kBit", 1), 0, -1, -1},
    };
    for (const Case& c : cases) {
        // 99 is expected by no case, so an output left unset fails.
        int16_t listIndex = 99;
        EXPECT_EQ(busDefinitionToCopy(c.bus, defs, c.defCount, listIndex), c.copy) << c.what;
        EXPECT_EQ(listIndex, c.listIndex) << c.what;
    }
}

TEST(GraphWindowRules, BusListFromMaskNamesAndDefault)
{
    CanBaudrateList rows;
    for (int i = 0; i < 5; ++i) {
        CAN_BAUDRATE_STR r;
        r.can_bus_id = QString("CAN_BUS_%1").arg(i);
        rows.push_back(r);
    }
    MCU_HW_DEF_STR hw;
    // 5 is binary 101, hence buses 0 and 2. The chosen value is a bus number, not a list position.
    hw.HW_CAN_Mask = "5";
    hw.HW_CAN_Names = "0=Motor,2=Body";
    hw.HW_CAN_Default = "2";
    BusList l = projectBusList(hw, rows, 3, 4);
    EXPECT_EQ(l.items, (QStringList{"CAN_BUS_0 (Motor)", "CAN_BUS_2 (Body)"}));
    EXPECT_EQ(l.buses, (std::vector<int>{0, 2}));
    EXPECT_EQ(l.chosen, 2);
    EXPECT_TRUE(l.enable);

    // Bus 7 is not in the mask, so the choice falls back to bus 0.
    hw.HW_CAN_Default = "7";
    hw.HW_CAN_Names = "";
    l = projectBusList(hw, rows, 3, 4);
    EXPECT_EQ(l.items, (QStringList{"CAN_BUS_0", "CAN_BUS_2"}));
    EXPECT_EQ(l.chosen, 0);

    hw.HW_CAN_Mask = "1";
    l = projectBusList(hw, rows, 3, 2);
    EXPECT_EQ(l.items, QStringList{"CAN_BUS_0"});
    EXPECT_FALSE(l.enable);
    // With the third argument at 1, a fourth of 2 yields no bus, while 5 lists it.
    EXPECT_TRUE(projectBusList(hw, rows, 1, 2).items.isEmpty());
    EXPECT_EQ(projectBusList(hw, rows, 1, 5).items, QStringList{"CAN_BUS_0"});
    EXPECT_EQ(busNameLabel("1=A,10=B", 1), " (A)");
}

TEST(GraphWindowRules, TypedTimingValuesAndTheRateTooltip)
{
    struct Case {
        const char* text;
        bool ok;
        int16_t value;
    };
    // 70000 exceeds int16_t. Halves round to the even neighbour: 2.5 gives 2, 3.5 gives 4.
    const Case cases[] = {{"8", true, 8}, {" 12 ", true, 12}, {"8a", false, 0}, {"", false, 0},
                          {"70000", false, 0}, {"-32768", true, -32768}, {"2.5", true, 2}, {"3.5", true, 4}};
    for (const Case& c : cases) {
        int16_t v = 0;
        EXPECT_EQ(timingNumber(c.text, v), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(v, c.value) << c.text;
        }
    }
    // At most two decimals, without trailing zeros.
    EXPECT_EQ(rateText(125.0), "125");
    EXPECT_EQ(rateText(83.3333), "83.33");
    EXPECT_EQ(rateText(62.5), "62.5");
}

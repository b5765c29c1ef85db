// The registered resets bring every store back to the program's defaults.
#include "platform/state/reset_registry.h"

#include "can/can_globals.h"
#include "flasher/can_trace.h"
#include "flasher/s19/s0_header.h"
#include "windows/system/frm_system_show.h"
#include "production/login/login_globals.h"
#include "production/production_log.h"
#include "scripts/script_automaton.h"
#include "scripts/script_command.h"
#include "shell/settings/settings_flasher.h"
#include "tests/common/all_state.h"

#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <utility>
#include <vector>

namespace {

using kiv::state::equalsDefault;

// The registry lists a reset for each registered store, with a name and optionally a check against
// its defaults; these tests hold both the list and the resets to their word.
// kivtest::resetAllState() does the resetting, after which the registry's own checks are asked.
// Since those can be absent, another test dirties chosen stores by hand and reads them back
// itself. The last test pins down what equalsDefault() can and cannot tell apart.
TEST(ResetRegistry, EveryStoreWithAComparisonIsAtItsDefaultsAfterTheReset)
{
    kivtest::resetAllState();
    // A store without atDefaults is skipped here, so only a row in the dirty-store test below can
    // show that its reset works.
    for (const kiv::state::RegisteredReset& r : kiv::state::registeredResets())
        if (r.atDefaults)
            EXPECT_TRUE(r.atDefaults()) << r.name;
}

TEST(ResetRegistry, EveryResetHasANameAndAFunction)
{
    for (const kiv::state::RegisteredReset& r : kiv::state::registeredResets()) {
        EXPECT_NE(r.name, nullptr);
        EXPECT_NE(r.reset, nullptr) << r.name;
    }
}

// One row of the test below: dirty must move the store off its default, and atDefault must see
// that move. A row whose dirty value equals the default would fail before the reset is even tried.
struct DirtyStore {
    const char* name;
    std::function<void()> dirty;
    std::function<bool()> atDefault;
};

TEST(ResetRegistry, DirtiedStoresOfEverySubsystemAreBackAfterTheReset)
{
    // Each value differs from the default on purpose: gS0ProgBaud rests at -1, not 0. The
    // transport name row only asks that the set name is gone, so it does not depend on the
    // default's text.
    const std::vector<DirtyStore> rows = {
        // lists of shared variables
        {"settings", [] { gS19Path = QStringLiteral("/tmp/a.s19"); }, [] { return gS19Path.isEmpty(); }},
        {"script list", [] { gScript_Step = 7; }, [] { return gScript_Step == 0; }},
        {"login list", [] { gUserListLoaded = true; gUserList.resize(2); },
         [] { return !gUserListLoaded && gUserList.empty(); }},
        {"S0 results", [] { gS0ProgBaud = 0x1C; }, [] { return gS0ProgBaud == -1; }},
        {"production log", [] { gSilentMode = 1; }, [] { return gSilentMode == 0; }},
        {"system window flags", [] { gFlasherOldOption = 3; }, [] { return gFlasherOldOption == 0; }},
        // file statics
        {"CAN transport names", [] { kiv::can::setTransportName(1, 2, QStringLiteral("vcan9")); },
         [] { return kiv::can::transportName(1, 2) != QStringLiteral("vcan9"); }},
        {"CAN trace", [] { kiv::trace::traceList().lines << QStringLiteral("line"); },
         [] { return kiv::trace::traceList().lines.isEmpty(); }},
        {"script automaton", [] { kiv::scripts::scriptAutomaton().Wait_Time = 500; },
         [] { return kiv::scripts::scriptAutomaton().Wait_Time == 0; }},
    };
    // The state is shared by the whole test program, so it is reset first in case an earlier test
    // left something behind.
    kivtest::resetAllState();
    for (const DirtyStore& row : rows) {
        row.dirty();
        // Without this check a row that changes nothing would pass after the reset and prove
        // nothing.
        EXPECT_FALSE(row.atDefault()) << row.name << ": not dirtied";
    }
    // A single reset follows after all rows are dirty, so the stores must come back together and
    // not one by one.
    kivtest::resetAllState();
    for (const DirtyStore& row : rows)
        EXPECT_TRUE(row.atDefault()) << row.name;
}

// Has no operator==, so equalsDefault() has no way to compare its values.
struct Plain {
    int a = 0;
};

struct EqualsDefaultCase {
    const char* name;
    bool result;
    bool expected;
};

TEST(ResetRegistry, EqualsDefault)
{
    const std::vector<Plain> two(2), otherTwo = {Plain{5}, Plain{6}}, three(3);
    // Types with == are compared by value. Lists of records without it are compared by size: {0,
    // 0} and {5, 6} count as equal, three against two does not. A single such record and a set
    // std::function count as equal whatever they hold, so true for these types does not show that
    // the content is at its default.
    const std::vector<EqualsDefaultCase> cases = {
        {"same number", equalsDefault<int>(0, 0), true},
        {"other number", equalsDefault<int>(1, 0), false},
        {"same text", equalsDefault<QString>(QStringLiteral("x"), QStringLiteral("x")), true},
        {"other text", equalsDefault<QString>(QStringLiteral("x"), QString()), false},
        {"same list", equalsDefault<QStringList>({QStringLiteral("a")}, {QStringLiteral("a")}), true},
        {"other list", equalsDefault<QStringList>({QStringLiteral("a")}, {}), false},
        {"same array", equalsDefault<std::array<int, 3>>({1, 2, 3}, {1, 2, 3}), true},
        {"other array", equalsDefault<std::array<int, 3>>({1, 2, 4}, {1, 2, 3}), false},
        {"same pair", equalsDefault<std::pair<int, QString>>({1, QStringLiteral("a")}, {1, QStringLiteral("a")}), true},
        {"other pair", equalsDefault<std::pair<int, QString>>({1, QStringLiteral("b")}, {1, QStringLiteral("a")}), false},
        {"same map", equalsDefault<std::map<int, int>>({{1, 2}}, {{1, 2}}), true},
        {"other map", equalsDefault<std::map<int, int>>({{1, 3}}, {{1, 2}}), false},
        {"records without ==, same size", equalsDefault(two, otherTwo), true},
        {"records without ==, other size", equalsDefault(three, two), false},
        {"record without ==", equalsDefault(Plain{4}, Plain{}), true},
        {"set function", equalsDefault<std::function<void()>>([] {}, {}), true},
    };
    for (const EqualsDefaultCase& c : cases)
        EXPECT_EQ(c.result, c.expected) << c.name;
}

} // namespace

// The minute tick of the automatic logout: 5 idle minutes, 30 with the long logout, levels
// that stay, and a sequencer run that restarts the count.
#include "records/user_str.h"
#include "windows/production/login/logout_rules.h"

#include <gtest/gtest.h>

using kiv::production::logout::Tick;
using kiv::production::logout::tiLogout_Tick;

namespace {

// The tick at which the operator is logged out (0 = not within limit ticks).
int logoutTick(int level, bool logoutLong, int limit)
{
    int16_t idle = 0;
    for (int t = 1; t <= limit; ++t)
        if (tiLogout_Tick(idle, false, logoutLong, level) == Tick::Logout)
            return t;
    return 0;
}

TEST(AutomaticLogout, TicksUntilTheLogoutPerLevel)
{
    struct Case {
        int level;
        bool logoutLong;
        int at;
    };
    const Case cases[] = {{USER, false, 5},      {CRAFTER, false, 5}, {MASTER, false, 5},  {NONE, false, 0},
                          {DEVELOPER, false, 0}, {NONE, true, 30},    {DEVELOPER, true, 30}, {USER, true, 30},
                          {MASTER, true, 30}};
    for (const Case& c : cases)
        EXPECT_EQ(logoutTick(c.level, c.logoutLong, 60), c.at) << c.level << " long=" << c.logoutLong;
}

TEST(AutomaticLogout, ARunRestartsTheCount)
{
    int16_t idle = 3;
    for (int t = 0; t < 20; ++t)
        EXPECT_EQ(tiLogout_Tick(idle, true, false, USER), Tick::Reset);
    EXPECT_EQ(idle, 0);
    for (int t = 0; t < 4; ++t)
        EXPECT_EQ(tiLogout_Tick(idle, false, false, USER), Tick::Count);
    EXPECT_EQ(idle, 4);
    EXPECT_EQ(tiLogout_Tick(idle, false, false, USER), Tick::Logout);
}

TEST(AutomaticLogout, TheCountStopsAtItsLimit)
{
    int16_t idle = 32767;
    EXPECT_EQ(tiLogout_Tick(idle, false, false, DEVELOPER), Tick::Count);
    EXPECT_EQ(idle, 32767);
}

} // namespace

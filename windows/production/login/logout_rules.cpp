/*
 * The caller owns the idle count and passes it in on each tick; it stops at 32767 instead of
 * overflowing, and stays as it is after a Logout.
 */
#include "windows/production/login/logout_rules.h"

#include "records/user_str.h"

namespace kiv::production::logout {

Tick tiLogout_Tick(int16_t& idleMinutes, bool sequencerRunning, bool logoutLong, int level)
{
    if (sequencerRunning) {
        idleMinutes = 0;
        return Tick::Reset;
    }
    if (idleMinutes < 32767)
        ++idleMinutes;
    if (!logoutLong && idleMinutes >= 5 && level != NONE && level != DEVELOPER)
        return Tick::Logout;
    if (logoutLong && idleMinutes >= 30)
        return Tick::Logout;
    return Tick::Count;
}

} // namespace kiv::production::logout

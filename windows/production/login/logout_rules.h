// The automatic logout of the production window: the minute tick's decision.
#pragma once

#include <cstdint>

namespace kiv::production::logout {

enum class Tick { Reset, Count, Logout };

// One minute tick: a running sequencer resets the idle count; else it grows by one and the
// operator is logged out after 5 minutes (not levels NONE and DEVELOPER) or, with the long
// logout, after 30 minutes at any level.
Tick tiLogout_Tick(int16_t& idleMinutes, bool sequencerRunning, bool logoutLong, int level);

} // namespace kiv::production::logout

// Whether a process of this machine still runs.
#pragma once

#include <cstdint>

namespace kiv::eaglehost {
// True while the process exists and has not ended; a zombie (ended, not yet reaped) counts
// as ended.
bool processAlive(int64_t pid);
}

// Open flags and the one property of the module service windows that the CAN automaton
// and the module selection read or set.
#pragma once

#include <cstdint>

// 1 while the module test window is loaded; the automaton hands messages to its receiver.
extern int16_t gModtestActive;
// 1 while the customer parameter window is loaded (set by the window).
extern int16_t gOrnWindowOpen;
// 1 while the production window downloads to a module; the module data window refuses then.
extern int16_t gProdDownloadActive;

namespace kiv::service {
void resetServiceWindowFlags();
}

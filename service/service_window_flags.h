// Open flags and the one property of the module service windows that the CAN automaton
// and the module selection read or set.
#pragma once

#include <cstdint>

// 1 while the module test window is loaded; the automaton hands messages to its receiver.
extern int16_t gModtestActive;
// 1 while the customer parameter window is loaded.
extern int16_t gOrnWindowOpen;
// The customer parameter window's parameters-read flag; 0 makes it read the module again.
extern int16_t gOrnValuesRead;

namespace kiv::service {
void resetServiceWindowFlags();
}

// One reset for every subsystem's store: the shared variables, the window records and the
// ports, as a fresh program has them after main() bound its ports. A new subsystem adds its
// reset<Sub>Globals() (and any other store) to resetAllState().
#pragma once

namespace kivtest {

void resetAllState();

// Every window without an opener gets a placeholder (a show is only counted), so the rules
// that enable the controls opening it can be tested before the window is built.
void placeholdUnbuiltWindows();

} // namespace kivtest

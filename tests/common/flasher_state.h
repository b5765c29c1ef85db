// Puts every subsystem's state back to how a fresh program starts (resetAllState), so
// each flasher test begins alike.
#pragma once

namespace kivtest {

void resetFlasherState();

} // namespace kivtest

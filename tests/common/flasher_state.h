// Puts the protocol, automaton, selection and download state back to how a fresh program
// starts, so each flasher test begins alike.
#pragma once

namespace kivtest {

void resetFlasherState();

} // namespace kivtest

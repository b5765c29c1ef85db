/*
 * Gives the flasher tests their own named entry to the common reset.
 */
#include "tests/common/flasher_state.h"
#include "tests/common/state_reset.h"


namespace kivtest {

void resetFlasherState() { resetAllState(); }

} // namespace kivtest

#include "tests/common/flasher_state.h"
#include "tests/common/all_state.h"


namespace kivtest {

void resetFlasherState() { resetAllState(); }

} // namespace kivtest

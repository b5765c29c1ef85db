/*
 * Holds three window flags for other units and clears them together.
 */
#include "shell/records/service_window_flags.h"

int16_t gModtestActive = 0;
int16_t gOrnWindowOpen = 0;
int16_t gProdDownloadActive = 0;

namespace kiv::service {

void resetServiceWindowFlags() { gModtestActive = gOrnWindowOpen = gProdDownloadActive = 0; }

}

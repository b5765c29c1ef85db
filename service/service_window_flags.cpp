/*
 * Holds three service window flags that start at 0 and reset together.
 */
#include "service/service_window_flags.h"

int16_t gModtestActive = 0;
int16_t gOrnWindowOpen = 0;
int16_t gOrnValuesRead = 0;

namespace kiv::service {

void resetServiceWindowFlags() { gModtestActive = gOrnWindowOpen = gOrnValuesRead = 0; }

}

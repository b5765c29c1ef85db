// The sales-order states of the production sequencer after the first search.
#include "windows/main/wiring.h"

#include "production/sequencer/produktion_automatic.h"
#include "production/sequencer/va_states.h"

namespace kiv::wiring {

void wireSalesOrderStates() { kiv::production::bindSalesOrderStates(kiv::production::produktionAutomatic()); }

} // namespace kiv::wiring

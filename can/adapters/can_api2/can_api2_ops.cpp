/*
 * Takes the not-available operations and replaces only close, which returns 0.
 */
#include "can/adapters/can_api2/can_api2_ops.h"

namespace kiv::can::canapi2 {

AdapterOps ops()
{
    AdapterOps o = notAvailableOps();
    o.close = [](int16_t, int16_t) { return int32_t(0); };
    return o;
}

} // namespace kiv::can::canapi2

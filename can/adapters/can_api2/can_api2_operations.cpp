#include "can/adapters/can_api2/can_api2_operations.h"

namespace kiv::can::canapi2 {

AdapterOperations operations()
{
    AdapterOperations o = notAvailableOperations();
    o.close = [](int16_t, int16_t) { return int32_t(0); };
    return o;
}

} // namespace kiv::can::canapi2

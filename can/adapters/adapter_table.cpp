// The adapter families by adapter number: one row each.
#include "can/adapters/adapter_operations.h"

#include "can/adapters/can_api2/can_api2_operations.h"
#include "can/adapters/pcan_basic/pcan_basic_backend.h"
#include "can/adapters/pcan_light/pcan_light_backend.h"
#include "can/adapters/sontheim/sontheim_backend.h"
#include "can/adapters/vector_xl/vector_xl_operations.h"
#include "can/can_globals.h"

#include <map>

namespace kiv::can {

const AdapterOperations& adapterOperationsFor(int16_t adapter)
{
    static const std::map<int16_t, AdapterOperations> table = {
        {kPcanUsb, pcanlight::operations()},
        {kCanApi2, canapi2::operations()},
        {kSontheim, sontheim::operations()},
        {kPcanPci, pcanlight::operations()},
        {kPcanBasic, pcanbasic::operations()},
        {kVectorXl, vectorxl::operations()},
    };
    static const AdapterOperations none = notAvailableOperations();
    const auto it = table.find(adapter);
    return it == table.end() ? none : it->second;
}

} // namespace kiv::can

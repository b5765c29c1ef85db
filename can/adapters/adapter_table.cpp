// The adapter families by adapter number: one row each.
#include "can/adapters/adapter_ops.h"

#include "can/adapters/can_api2/can_api2_ops.h"
#include "can/adapters/pcan_basic/pcan_basic_backend.h"
#include "can/adapters/pcan_light/pcan_light_backend.h"
#include "can/adapters/sontheim/sontheim_backend.h"
#include "can/adapters/vector_xl/vector_xl_ops.h"
#include "can/can_globals.h"

#include <map>

namespace kiv::can {

const AdapterOps& adapterOpsFor(int16_t adapter)
{
    static const std::map<int16_t, AdapterOps> table = {
        {kPcanUsb, pcanlight::ops()},
        {kCanApi2, canapi2::ops()},
        {kSontheim, sontheim::ops()},
        {kPcanPci, pcanlight::ops()},
        {kPcanBasic, pcanbasic::ops()},
        {kVectorXl, vectorxl::ops()},
    };
    static const AdapterOps none = notAvailableOps();
    const auto it = table.find(adapter);
    return it == table.end() ? none : it->second;
}

} // namespace kiv::can

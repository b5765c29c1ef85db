// CAN-API 2: no back-end in this build; only its close succeeds.
#pragma once

#include "can/adapters/adapter_ops.h"

namespace kiv::can::canapi2 {
AdapterOps ops();
}

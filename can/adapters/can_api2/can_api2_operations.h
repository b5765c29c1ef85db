// CAN-API 2: no back-end in this build; only its close succeeds.
#pragma once

#include "can/adapters/adapter_operations.h"

namespace kiv::can::canapi2 {
AdapterOperations operations();
}

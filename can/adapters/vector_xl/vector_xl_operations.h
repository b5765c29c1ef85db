// Vector XL: no back-end in this build; its reset succeeds and its codes have their texts.
#pragma once

#include "can/adapters/adapter_operations.h"

namespace kiv::can::vectorxl {
AdapterOperations operations();
QString errorText(int32_t code, int16_t slot);
}

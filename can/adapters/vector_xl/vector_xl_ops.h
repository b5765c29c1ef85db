// Vector XL: no back-end in this build; its reset succeeds and its codes have their texts.
#pragma once

#include "can/adapters/adapter_ops.h"

namespace kiv::can::vectorxl {
AdapterOps ops();
QString errorText(int32_t code, int16_t slot);
}

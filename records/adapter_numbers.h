// The CAN adapter numbers of the setting CanInterface and /INTERFACE.
#pragma once

#include <cstdint>

namespace kiv::can {

enum Adapter : int16_t {
    kPcanUsb = 0, kCanApi2 = 1, kSontheim = 2, kPcanPci = 3, kPcanBasic = 5, kVectorXl = 8,
};

} // namespace kiv::can

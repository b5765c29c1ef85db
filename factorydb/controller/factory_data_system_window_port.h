// What the factory data window's module access uses of the system window: its CAN poll
// timer and its baud list. The defaults do nothing (no system window); the program's wiring
// binds them (kiv::wiring::wireFactoryDataSystemWindow).
#pragma once

#include <cstdint>
#include <functional>

namespace kiv::factorydb::window {

struct FactoryDataSystemWindowPort {
    std::function<void(bool on)> setCanPollEnabled;     // tiCanPoll
    std::function<void(int16_t baud)> followSystemBaud; // cbBaudrate by module baud number
};

FactoryDataSystemWindowPort& factoryDataSystemWindowPort();
void setFactoryDataSystemWindowPort(FactoryDataSystemWindowPort port);
// Back to the defaults that do nothing.
void resetFactoryDataSystemWindowPort();

} // namespace kiv::factorydb::window

// The wait for the CANopen heartbeat of a freshly flashed CANopen program: the main
// channel goes to the program's baud rate and a pre-operational heartbeat is awaited.
#pragma once

#include <QString>
#include <cstdint>
#include <functional>

// 0 when a heartbeat (standard 701h-77Fh, one byte 7Fh) arrived within 1000 ms, heartbeatId
// its identifier; 2 otherwise with errText. The channel stays at the new rate.
int16_t Wait_CANopen_Heartbeat(QString& errText, int16_t baudNumber, int32_t& heartbeatId);

namespace kiv::production {
// The wait's clock (ms) and its 1 ms pause; tests replace them.
struct HeartbeatClock {
    std::function<uint64_t()> nowMs;
    std::function<void()> pause;
};
HeartbeatClock& heartbeatClock();
void resetHeartbeatClock();
}

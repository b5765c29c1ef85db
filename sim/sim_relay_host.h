// Runs the relay matrix on the box's bus (125 kbit/s) on a thread of its own and couples
// it to a module of a SimHost: the relays decide the module's supply, whether it is on
// the CAN bus and the level of its bootloader pin.
#pragma once

#include "sim/sim_host.h"
#include "sim/sim_relay_matrix.h"

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace kiv::sim {

constexpr uint16_t kBoxBitTiming = 0x031C;

class RelayMatrixHost {
public:
    // modules may be null (a matrix alone); moduleIndex is the module plugged into the box.
    RelayMatrixHost(LinkFactory boxLinks, SimHost* modules, int moduleIndex = 0);
    ~RelayMatrixHost();

    // Joins the box's bus and couples the module (its supply follows the relays at once).
    bool start(QString& error);
    void stop();

    // Runs fn on the matrix with the host's lock held.
    void withMatrix(const std::function<void(SimRelayMatrix&)>& fn);
    uint64_t nowMs() const;

private:
    void run();
    void couple(const BoxOutputs& o, bool force);

    LinkFactory m_factory;
    SimHost* m_modules;
    int m_index;
    std::unique_ptr<FrameLink> m_link;
    SimRelayMatrix m_matrix;
    BoxOutputs m_last;
    std::mutex m_mutex;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
};

} // namespace kiv::sim

/*
 * Runs the relay matrix on its own thread: each pass feeds waiting frames from the box link to the
 * matrix, passes changed outputs on to the coupled module, then sends the replies that are due.
 * The matrix and the last outputs are shared with withMatrix callers under m_mutex. The link is
 * opened before the thread starts and released only after it has joined.
 */
#include "sim/sim_relay_host.h"

#include <chrono>

namespace kiv::sim {

RelayMatrixHost::RelayMatrixHost(LinkFactory boxLinks, SimHost* modules, int moduleIndex)
    : m_factory(std::move(boxLinks)), m_modules(modules), m_index(moduleIndex)
{
}

RelayMatrixHost::~RelayMatrixHost() { stop(); }

uint64_t RelayMatrixHost::nowMs() const
{
    using namespace std::chrono;
    return uint64_t(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

bool RelayMatrixHost::start(QString& error)
{
    if (m_thread.joinable())
        return true;
    m_link = m_factory(kBoxBitTiming, error);
    if (!m_link)
        return false;
    {
        // The forced call applies supply, bus and pin even though m_last already equals the
        // outputs: with all relays open, a powered module is switched off here.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_last = m_matrix.outputs();
        couple(m_last, true);
    }
    // stop leaves this flag true, so without the reset a restarted thread would leave its loop at
    // once.
    m_stop = false;
    m_thread = std::thread([this] { run(); });
    return true;
}

void RelayMatrixHost::stop()
{
    m_stop = true;
    if (m_thread.joinable())
        m_thread.join();
    m_link.reset();
}

void RelayMatrixHost::withMatrix(const std::function<void(SimRelayMatrix&)>& fn)
{
    // The mutex is not recursive, so fn must not call withMatrix or start again.
    std::lock_guard<std::mutex> lock(m_mutex);
    fn(m_matrix);
    const BoxOutputs o = m_matrix.outputs();
    couple(o, false);
}

void RelayMatrixHost::couple(const BoxOutputs& o, bool force)
{
    if (!m_modules)
        return;
    const BoxOutputs was = m_last;
    m_last = o;
    const uint64_t now = m_modules->nowMs();
    m_modules->withSim([&](Simulator& sim) {
        if (m_index < 0 || m_index >= sim.count())
            return;
        SimModule& m = sim.module(m_index);
        // The pin level first: a module that gets its supply with the pin held stays in
        // its bootloader.
        if (force || o.hwBlHigh != was.hwBlHigh)
            m.setHwBootloaderPin(o.hwBlHigh, now);
        // Set before the supply, so a module powered up with its CAN lines open starts off the
        // bus.
        if (force || o.onCan != was.onCan)
            m.setOnBus(o.onCan);
        if (force || o.powered != was.powered) {
            if (o.powered && !m.powered())
                m.powerOn(now);
            else if (!o.powered && m.powered())
                m.powerOff();
        }
    });
}

void RelayMatrixHost::run()
{
    while (!m_stop) {
        CAN_Message msg;
        const bool got = m_link->receive(msg, 1);
        std::lock_guard<std::mutex> lock(m_mutex);
        const uint64_t now = nowMs();
        if (got) {
            m_matrix.receive(msg, now);
            // Frames already waiting share one timestamp and are all applied before the outputs
            // are compared, so a relay closed and opened again within the batch never reaches the
            // module.
            while (m_link->receive(msg, 0))
                m_matrix.receive(msg, now);
        }
        // The relays act before the answer leaves.
        const BoxOutputs o = m_matrix.outputs();
        if (o.powered != m_last.powered || o.onCan != m_last.onCan || o.hwBlHigh != m_last.hwBlHigh)
            couple(o, false);
        for (const CAN_Message& r : m_matrix.takeDue(now))
            m_link->send(r);
    }
}

} // namespace kiv::sim

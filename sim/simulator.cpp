/*
 * Joins modules, responders and application traffic into one bus driven by the caller's clock.
 * Frames handed in reach the listeners at the matching rate, which queue their answers; a later
 * call collects what has fallen due from all three sources in time order. Time moves only through
 * the nowMs values passed in, so the caller has to keep asking while frames are pending.
 * Application traffic follows the first module's state and rate.
 */
#include "sim/simulator.h"

#include <algorithm>

namespace kiv::sim {

int Simulator::addModule(const ModuleConfig& config)
{
    m_modules.push_back(std::make_unique<SimModule>(config));
    return int(m_modules.size()) - 1;
}

void Simulator::deliver(const CAN_Message& frame, int baud, uint64_t nowMs)
{
    for (auto& m : m_modules)
        if (m->powered() && m->onBus() && m->currentBaud() == baud)
            m->receive(frame, nowMs);
    for (auto& r : m_responders)
        if (r.baud() == baud)
            r.receive(frame, nowMs);
}

std::vector<Outgoing> Simulator::takeDue(uint64_t nowMs)
{
    std::vector<Outgoing> all;
    for (auto& m : m_modules) {
        // The timers run first, so that frames they produce for this moment can be collected by
        // the same call.
        m->advance(nowMs);
        std::vector<Outgoing> due = m->takeDue(nowMs);
        // The frames have already been taken from the module, so those due while it is off the bus
        // are dropped, not sent later.
        if (!m->onBus())
            continue;
        all.insert(all.end(), due.begin(), due.end());
    }
    for (auto& r : m_responders) {
        std::vector<Outgoing> due = r.takeDue(nowMs);
        all.insert(all.end(), due.begin(), due.end());
    }
    if (!m_app.empty() && !m_modules.empty()) {
        std::vector<Outgoing> due = m_app.takeDue(nowMs, appRunning(), m_modules.front()->currentBaud());
        all.insert(all.end(), due.begin(), due.end());
    }
    // Each source was collected separately, so the merged list needs sorting. Frames with equal
    // due times keep the order modules, responders, application.
    std::stable_sort(all.begin(), all.end(), [](const Outgoing& a, const Outgoing& b) { return a.due < b.due; });
    return all;
}

bool Simulator::appRunning() const
{
    if (m_modules.empty())
        return false;
    const SimModule& m = *m_modules.front();
    return m.powered() && !m.inBootloader() && m.stopStatus() == 0;
}

bool Simulator::burst(int32_t id, int n, uint64_t nowMs, QString& error)
{
    // This check also guarantees a first module, which the access to front() below relies on.
    if (!appRunning()) {
        error = QStringLiteral("the module does not run its application");
        return false;
    }
    if (!m_app.burst(id, n, nowMs, m_modules.front()->currentBaud())) {
        error = QStringLiteral("no application frame %1").arg(uint32_t(id), 0, 16).toUpper();
        return false;
    }
    return true;
}

bool Simulator::hasPending() const
{
    return m_app.hasPending() || std::any_of(m_modules.begin(), m_modules.end(), [](const auto& m) { return m->hasPending(); })
           || std::any_of(m_responders.begin(), m_responders.end(), [](const auto& r) { return r.hasPending(); });
}

// Lists each rate once, in order of first use. A powered module counts even while off the bus,
// although deliver passes it nothing then.
std::vector<int> Simulator::ratesInUse() const
{
    std::vector<int> rates;
    for (const auto& m : m_modules)
        if (m->powered() && std::find(rates.begin(), rates.end(), m->currentBaud()) == rates.end())
            rates.push_back(m->currentBaud());
    for (const auto& r : m_responders)
        if (std::find(rates.begin(), rates.end(), r.baud()) == rates.end())
            rates.push_back(r.baud());
    return rates;
}

} // namespace kiv::sim

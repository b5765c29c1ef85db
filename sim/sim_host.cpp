#include "sim/sim_host.h"

#include "can/can_baud_table.h"

#include <algorithm>
#include <chrono>

namespace kiv::sim {

uint16_t codeOfBaudNumber(int number)
{
    QVariant nr = QVariant::fromValue(number);
    QString err = " ";
    int16_t user = 0;
    if (kiv::can::baudRowOfNr(number) < 0)
        return 0;
    return uint16_t(Combobox_CAN_Get(CAN_BAUD_NR_TO_REG, nr, err, user).toInt());
}

SimHost::SimHost(LinkFactory factory) : m_factory(std::move(factory)) {}

SimHost::~SimHost()
{
    stop();
}

uint64_t SimHost::nowMs() const
{
    using namespace std::chrono;
    return uint64_t(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

bool SimHost::start(QString& error)
{
    if (m_running)
        return true;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!syncLinks(error))
            return false;
    }
    m_stop = false;
    m_running = true;
    m_thread = std::thread([this] { run(); });
    return true;
}

bool SimHost::startDriven(QString& error)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_running)
        return true;
    if (!syncLinks(error))
        return false;
    m_running = true;
    return true;
}

bool SimHost::pump()
{
    std::unique_lock<std::mutex> lock(m_mutex, std::try_to_lock);
    if (!lock.owns_lock())
        return false;
    if (m_running)
        pumpLocked();
    return true;
}

void SimHost::stop()
{
    m_stop = true;
    if (m_thread.joinable())
        m_thread.join();
    m_running = false;
    std::lock_guard<std::mutex> lock(m_mutex);
    m_links.clear();
}

void SimHost::withSim(const std::function<void(Simulator&)>& fn)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    fn(m_sim);
}

QString SimHost::lastError() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_error;
}

bool SimHost::syncLinks(QString& error)
{
    const std::vector<int> rates = m_sim.ratesInUse();
    // A connection at a rate no module uses would acknowledge frames nobody hears.
    m_links.erase(std::remove_if(m_links.begin(), m_links.end(),
                                 [&](const RateLink& l) {
                                     return std::find(rates.begin(), rates.end(), l.baud) == rates.end();
                                 }),
                  m_links.end());
    for (int baud : rates) {
        if (linkFor(baud))
            continue;
        std::unique_ptr<FrameLink> link = m_factory(codeOfBaudNumber(baud), error);
        if (!link)
            return false;
        m_links.push_back({baud, std::move(link)});
    }
    return true;
}

FrameLink* SimHost::linkFor(int baud)
{
    for (RateLink& l : m_links)
        if (l.baud == baud)
            return l.link.get();
    return nullptr;
}

// Answers due by now leave at the rate they were made at; false when nothing went out.
bool SimHost::sendDue()
{
    bool sent = false;
    for (const Outgoing& o : m_sim.takeDue(nowMs()))
        m_backlog.push_back(o);
    while (!m_backlog.empty()) {
        const Outgoing& o = m_backlog.front();
        FrameLink* link = linkFor(o.baud);
        if (!link) {
            QString err;
            std::unique_ptr<FrameLink> fresh = m_factory(codeOfBaudNumber(o.baud), err);
            if (!fresh) {
                m_error = err;
                m_backlog.pop_front();
                continue;
            }
            link = fresh.get();
            m_links.push_back({o.baud, std::move(fresh)});
        }
        // A full link takes the frame on a later pass, as a module retries
        // a frame that lost arbitration.
        if (!link->send(o.frame))
            break;
        sent = true;
        ++m_out;
        m_backlog.pop_front();
    }
    return sent;
}

bool SimHost::pumpLocked()
{
    bool any = false;
    const uint64_t now = nowMs();
    for (size_t i = 0; i < m_links.size(); ++i) {
        CAN_Message msg;
        while (m_links[i].link->receive(msg, 0)) {
            ++m_in;
            any = true;
            m_sim.deliver(msg, m_links[i].baud, now);
        }
    }
    // Answers leave at the rate they were made at, then the links follow the
    // modules to their new rates.
    any = sendDue() || any;
    QString err;
    if (!syncLinks(err))
        m_error = err;
    return any;
}

void SimHost::run()
{
    while (!m_stop) {
        bool any = false;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            any = pumpLocked();
        }
        if (!any && !m_links.empty()) {
            // Wait on the first link; with several rates poll them in turn. A frame that
            // arrives is answered at once, before anything else is looked at.
            CAN_Message msg;
            std::lock_guard<std::mutex> lock(m_mutex);
            if (m_links.size() == 1 && m_links[0].link->receive(msg, 1)) {
                ++m_in;
                m_sim.deliver(msg, m_links[0].baud, nowMs());
                sendDue();
            } else if (m_links.size() != 1) {
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            }
        } else if (m_links.empty()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
}

} // namespace kiv::sim

/*
 * Adapts the hub's local links to the FrameLink interface and lets a callback on the hub drive
 * SimHost::pump(). The factory turns a bit-timing code into a bit rate and joins one named bus at
 * it; HubService registers the callback and removes it again when destroyed.
 */
#include "sim/sim_hub_link.h"
#include "sim/sim_frames.h"

#include "can/transport/can_frame.h"
#include "can/transport/virtual_bus_hub.h"

#include <cstdlib>

namespace kiv::sim {

namespace {

class HubLocalLink : public FrameLink {
public:
    explicit HubLocalLink(std::shared_ptr<kiv::can::LocalLink> link) : m_link(std::move(link)) {}
    ~HubLocalLink() override { m_link->close(); }

    bool send(const CAN_Message& msg) override
    {
        const kiv::can::CanFrame f = frameOfMessage(msg);
        return m_link->send(f);
    }

    // The hub's thread calls the host when frames are there: no waiting here.
    bool receive(CAN_Message& msg, int) override
    {
        kiv::can::CanFrame f;
        if (!m_link->receive(f))
            return false;
        msg = messageOfFrame(f);
        return true;
    }

private:
    std::shared_ptr<kiv::can::LocalLink> m_link;
};

} // namespace

LinkFactory hubLocalLinks(kiv::can::VirtualBusHub& hub, const std::string& bus)
{
    // The hub is held by reference and the bus name as a copy, so the hub must outlive the
    // factory.
    return [&hub, bus](uint16_t code, QString&) -> std::unique_ptr<FrameLink> {
        return std::make_unique<HubLocalLink>(hub.joinLocal(bus, kiv::can::bitRateOfCode(code)));
    };
}

bool startServedHub(kiv::can::VirtualBusHub& hub, const std::string& listen, bool pace, std::string& error)
{
    kiv::can::HubOptions o;
    const auto colon = listen.rfind(':');
    char* end = nullptr;
    const long port = colon == std::string::npos ? -1 : std::strtol(listen.c_str() + colon + 1, &end, 10);
    // Refuses a missing colon (port is -1), trailing characters, and an empty port as in "host:",
    // where strtol stops where it began.
    if (port < 0 || port > 65535 || !end || *end || end == listen.c_str() + colon + 1) {
        error = "--serve-hub takes host:port, not " + listen;
        return false;
    }
    o.host = listen.substr(0, colon);
    o.port = uint16_t(port);
    o.pace = pace;
    return hub.start(o, &error);
}

HubService::HubService(kiv::can::VirtualBusHub& hub, SimHost& host) : m_hub(hub)
{
    // The host is captured by reference and must outlive this service.
    m_id = hub.addLocalServer([&host](int64_t nowNs) {
        return nowNs + (host.pump() ? kTimerNs : kBusyRetryNs);
    });
}

HubService::~HubService() { m_hub.removeLocalServer(m_id); }

} // namespace kiv::sim

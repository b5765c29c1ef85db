#include "sim/sim_vbus_link.h"
#include "sim/sim_frames.h"

#include "can/transport/virtual_bus_client.h"

namespace kiv::sim {

namespace {

class VirtualBusLink : public FrameLink {
public:
    bool open(const std::string& bus, uint16_t code, const std::string& hub, QString& error)
    {
        // Frames come a little before their end and are handed out at it, so that an
        // answer leaves when the frame it answers ends, not a socket hop later.
        if (!m_client.open(bus, code, {}, hub)) {
            error = QString::fromStdString(m_client.errorText());
            return false;
        }
        return true;
    }

    bool send(const CAN_Message& msg) override
    {
        const kiv::can::CanFrame f = frameOfMessage(msg);
        using R = kiv::can::VirtualBusClient::SendResult;
        // A full send window empties as the hub answers the frames in flight.
        for (int tries = 0; tries < 500; ++tries) {
            const R r = m_client.send(f);
            if (r != R::QueueFull)
                return r == R::Sent;
            m_client.unacknowledged(1);
        }
        return false;
    }

    bool receive(CAN_Message& msg, int timeoutMs) override
    {
        kiv::can::CanFrame f;
        if (!m_client.receive(f)) {
            if (timeoutMs <= 0 || !m_client.wait(timeoutMs) || !m_client.receive(f))
                return false;
        }
        msg = messageOfFrame(f);
        return true;
    }

private:
    kiv::can::VirtualBusClient m_client;
};

} // namespace

LinkFactory virtualBusLinks(const std::string& bus, const std::string& hubAddress)
{
    return [bus, hubAddress](uint16_t code, QString& error) -> std::unique_ptr<FrameLink> {
        auto link = std::make_unique<VirtualBusLink>();
        if (!link->open(bus, code, hubAddress, error))
            return nullptr;
        return link;
    };
}

} // namespace kiv::sim

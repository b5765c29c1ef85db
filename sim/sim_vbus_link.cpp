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
        // An answer made as the frame it answers was taken leaves at that frame's end, as a
        // controller's does: this thread's own wake-up is no bus time.
        for (int tries = 0; tries < 500; ++tries) {
            const R r = m_client.send(f, m_answerAtNs);
            if (r != R::QueueFull)
                return r == R::Sent;
            m_client.unacknowledged(1);
        }
        return false;
    }

    bool receive(CAN_Message& msg, int timeoutMs) override
    {
        kiv::can::CanFrame f;
        int64_t end = 0;
        if (!m_client.receive(f, end)) {
            if (timeoutMs <= 0 || !m_client.wait(timeoutMs) || !m_client.receive(f, end)) {
                // the answers to what the last looks took are sent after the look that
                // finds nothing; a second such look ends them
                if (!m_taken)
                    m_answerAtNs = 0;
                m_taken = false;
                return false;
            }
        }
        m_answerAtNs = end;
        m_taken = true;
        msg = messageOfFrame(f);
        return true;
    }

private:
    kiv::can::VirtualBusClient m_client;
    int64_t m_answerAtNs = 0;   // the end of the frame last taken
    bool m_taken = false;       // the last look took a frame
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

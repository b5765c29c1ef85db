/*
 * Builds a factory whose links carry the simulator's messages over a SocketCAN transport. A link
 * is handed out only once its transport has opened; from then on messages are converted to
 * transport frames on sending and back on receiving. Sending retries briefly on a full queue, and
 * receiving waits no longer than the caller allows.
 */
#include "sim/sim_socketcan_link.h"
#include "sim/sim_frames.h"

#include "can/transport/socketcan_transport.h"

#include <chrono>
#include <thread>

namespace kiv::sim {

namespace {

class SocketCanFrameLink : public FrameLink {
public:
    // The setting is made here so that it is in force before open reaches the interface.
    explicit SocketCanFrameLink(const std::string& name) : m_transport(name) { m_transport.setKeepBitRate(true); }

    bool open(uint16_t code, QString& error)
    {
        if (!m_transport.open(code, {})) {
            error = QString::fromStdString(m_transport.errorText());
            return false;
        }
        return true;
    }

    bool send(const CAN_Message& msg) override
    {
        using R = kiv::can::CanTransport::SendResult;
        // A full transmit queue empties as the controller puts the frames on the bus.
        for (int tries = 0; tries < 50; ++tries) {
            // Only a full queue is retried; another failure ends the loop at once. Fifty pauses of
            // 100 microseconds hold the caller for at least 5 ms before giving up.
            const R r = m_transport.send(frameOfMessage(msg));
            if (r != R::QueueFull)
                return r == R::Sent;
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        }
        return false;
    }

    bool receive(CAN_Message& msg, int timeoutMs) override
    {
        kiv::can::CanFrame f;
        // A frame already waiting is taken without a wait. After a wait the second receive may
        // still find nothing, which counts as no frame.
        if (!m_transport.receive(f)) {
            if (timeoutMs <= 0 || !m_transport.wait(timeoutMs) || !m_transport.receive(f))
                return false;
        }
        msg = messageOfFrame(f);
        return true;
    }

private:
    kiv::can::SocketCanTransport m_transport;
};

} // namespace

LinkFactory socketCanLinks(const std::string& interfaceName)
{
    return [interfaceName](uint16_t code, QString& error) -> std::unique_ptr<FrameLink> {
        auto link = std::make_unique<SocketCanFrameLink>(interfaceName);
        if (!link->open(code, error))
            return nullptr;
        return link;
    };
}

} // namespace kiv::sim

// Transport names to transports.
#include "can/transport/make_transport.h"
#include "can/transport/socketcan_transport.h"
#include "can/transport/virtual_bus_client.h"

namespace kiv::can {

namespace {

// Adapts the hub client to the common interface. The bus and hub names are kept from construction
// because open receives only the rate code and the device.
class VirtualBusTransport : public CanTransport {
public:
    VirtualBusTransport(std::string bus, std::string hub) : m_bus(std::move(bus)), m_hub(std::move(hub)) {}
    bool open(uint16_t code, const std::string& device) override { return m_client.open(m_bus, code, device, m_hub); }
    void close() override { m_client.close(); }
    bool isOpen() const override { return m_client.isOpen(); }
    bool lost() const override { return m_client.lost(); }
    SendResult send(const CanFrame& f) override
    {
        // Without a default label a compiler can warn when the client gains a result that is not
        // mapped here. Refused has no counterpart in this mapping.
        switch (m_client.send(f)) {
        case VirtualBusClient::SendResult::Sent: return SendResult::Sent;
        case VirtualBusClient::SendResult::QueueFull: return SendResult::QueueFull;
        case VirtualBusClient::SendResult::NotOpen: return SendResult::NotOpen;
        case VirtualBusClient::SendResult::Lost: break;
        }
        return SendResult::Lost;
    }
    bool receive(CanFrame& f) override { return m_client.receive(f); }
    bool wait(int timeoutMs) override { return m_client.wait(timeoutMs); }
    void clearReceived() override { m_client.clearReceived(); }
    bool busError() override
    {
        // Either sign is enough, a frame of our own without acknowledgement or traffic at another
        // rate, but a channel that is not open reports no bus error.
        return m_client.isOpen() && (m_client.unacknowledged() || m_client.otherRateTraffic());
    }
    // Asks through a static call with the hub name alone, so it needs no open channel.
    int deviceHeld(const std::string& device) override { return VirtualBusClient::deviceHeld(device, m_hub); }
    const std::string& errorText() const override { return m_client.errorText(); }

private:
    std::string m_bus, m_hub;
    VirtualBusClient m_client;
};

} // namespace

// Only builds the object; the bus or interface is first touched by its open. errorText may be null
// and is left alone on success.
std::unique_ptr<CanTransport> makeTransport(const std::string& name, std::string* errorText)
{
    if (name.rfind("vbus:", 0) == 0) {
        std::string rest = name.substr(5);
        std::string hub;
        // "vbus:lab@localhost:47101" gives bus "lab" and hub "localhost:47101". Without an @ the
        // hub name stays empty.
        if (const auto at = rest.find('@'); at != std::string::npos) {
            hub = rest.substr(at + 1);
            rest.resize(at);
        }
        // A name with no bus, such as "vbus:", falls through to the error below.
        if (!rest.empty())
            return std::make_unique<VirtualBusTransport>(rest, hub);
    } else if (name.rfind("socketcan:", 0) == 0 && name.size() > 10) {
        return std::make_unique<SocketCanTransport>(name.substr(10));
    }
    if (errorText)
        *errorText = "unknown CAN transport \"" + name + "\"";
    return nullptr;
}

} // namespace kiv::can

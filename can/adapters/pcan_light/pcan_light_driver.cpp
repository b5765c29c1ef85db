// PCAN Light driver library (built twice: PCAN-USB and PCAN-PCI): one device per
// library, no handle, the CAN_Message record taken as it stands.
#include "can/can_message.h"
#include "can/adapters/driver_support.h"

#include <memory>

#ifndef KIV_PCAN_LIGHT_DEVICE
// Serves both as the device name for the transport and as the label in reports. A build for the
// other device defines it beforehand.
#define KIV_PCAN_LIGHT_DEVICE "pcan_usb"
#endif

namespace kiv::drv::pcanlight {

// Result codes of the PCAN Light interface.
enum : int32_t {
    ERR_OK = 0,
    ERR_BUSHEAVY = 0x0008,
    ERR_BUSOFF = 0x0010,
    ERR_QRCVEMPTY = 0x0020,
    ERR_QXMTFULL = 0x0080,
    ERR_ILLPARAMVAL = 0x8000,
    ERR_UNKNOWN = 0x10000,   // unspecified: device missing, busy or gone
};

// The single device of this library. A null transport means not initialized; the mutex guards the
// transport against calls from several threads.
struct Device {
    DriverControl control{"vbus:main"};
    std::unique_ptr<kiv::can::CanTransport> transport;
    std::mutex mutex;
};

Device& device()
{
    static Device d;
    return d;
}

} // namespace kiv::drv::pcanlight

using namespace kiv::drv::pcanlight;

KIV_DRIVER_EXPORT int32_t KIV_Driver_Control(const char* command) { return device().control.command(command); }

// Opens the device at the given bit timing; msgType is not used. The reason for a failure is not
// kept, so a later CAN_Status can only answer ERR_UNKNOWN.
KIV_DRIVER_EXPORT int32_t CAN_Init(uint16_t btr0btr1, int32_t msgType)
{
    Device& d = device();
    int32_t code;
    if (d.control.fault("CAN_Init", code))
        return code;
    std::lock_guard lock(d.mutex);
    // The old transport is released before the new one is opened, so CAN_Init may be repeated
    // without a CAN_Close in between.
    d.transport.reset();
    std::string err;
    // Device number 0 matches the "transport 0" command that the back-end sends before the open.
    if (!kiv::drv::openTransport(d.transport, d.control.transportOf(0), btr0btr1, KIV_PCAN_LIGHT_DEVICE,
                                 KIV_PCAN_LIGHT_DEVICE, err))
        return ERR_UNKNOWN;
    return ERR_OK;
}

KIV_DRIVER_EXPORT int32_t CAN_Close()
{
    Device& d = device();
    int32_t code;
    if (d.control.fault("CAN_Close", code))
        return code;
    std::lock_guard lock(d.mutex);
    // Resetting an empty pointer does nothing, so closing a device that is not open also returns
    // ERR_OK.
    d.transport.reset();
    return ERR_OK;
}

KIV_DRIVER_EXPORT int32_t CAN_Status()
{
    Device& d = device();
    int32_t code;
    if (d.control.fault("CAN_Status", code))
        return code;
    std::lock_guard lock(d.mutex);
    // The back-end takes this code as a failed open. A device that was never opened and one that
    // has gone give the same answer.
    if (!d.transport || !d.transport->isOpen())
        return ERR_UNKNOWN;
    const int32_t bus = kiv::drv::busConditionOf(*d.transport);
    // Conditions other than 2 and 3 are reported as ERR_OK.
    return bus == 3 ? ERR_BUSOFF : bus == 2 ? ERR_BUSHEAVY : ERR_OK;
}

KIV_DRIVER_EXPORT int32_t CAN_Write(CAN_Message* msg)
{
    Device& d = device();
    int32_t code;
    if (d.control.fault("CAN_Write", code))
        return code;
    kiv::can::CanFrame f;
    // Converted before the lock, so a bad record is refused with ERR_ILLPARAMVAL whether or not
    // the device is open.
    if (!msg || !kiv::drv::peakMessageToFrame(*msg, f))
        return ERR_ILLPARAMVAL;
    std::lock_guard lock(d.mutex);
    if (!d.transport)
        return ERR_UNKNOWN;
    switch (d.transport->send(f)) {
    case kiv::can::CanTransport::SendResult::Sent: return ERR_OK;
    // The device is still usable here, so the caller gets a code of its own and can send the frame
    // again; other failures end in ERR_UNKNOWN.
    case kiv::can::CanTransport::SendResult::QueueFull:
        kiv::drv::reportIfLost(*d.transport, KIV_PCAN_LIGHT_DEVICE);
        return ERR_QXMTFULL;
    default:
        kiv::drv::reportTransportError(KIV_PCAN_LIGHT_DEVICE, *d.transport);
        return ERR_UNKNOWN;
    }
}

KIV_DRIVER_EXPORT int32_t CAN_Read(CAN_Message* msg)
{
    Device& d = device();
    int32_t code;
    if (d.control.fault("CAN_Read", code))
        return code;
    if (!msg)
        return ERR_ILLPARAMVAL;
    std::lock_guard lock(d.mutex);
    if (!d.transport || !d.transport->isOpen())
        return ERR_UNKNOWN;
    kiv::can::CanFrame f;
    if (!d.transport->receive(f)) {
        kiv::drv::reportIfLost(*d.transport, KIV_PCAN_LIGHT_DEVICE);
        // The transport is asked again because it may have closed since the test above.
        // ERR_QRCVEMPTY then means only that there is nothing to read yet.
        return d.transport->isOpen() ? ERR_QRCVEMPTY : ERR_UNKNOWN;
    }
    kiv::drv::peakFrameToMessage(f, *msg);
    return ERR_OK;
}

KIV_DRIVER_EXPORT int32_t CAN_ResetClient()
{
    Device& d = device();
    int32_t code;
    if (d.control.fault("CAN_ResetClient", code))
        return code;
    std::lock_guard lock(d.mutex);
    if (!d.transport || !d.transport->isOpen())
        return ERR_UNKNOWN;
    // Empties the receive side only; the device stays open at its rate.
    d.transport->clearReceived();
    return ERR_OK;
}

// Waits up to timeoutMs for a received frame (1 when one is there).
KIV_DRIVER_EXPORT int32_t KIV_Driver_Wait(int32_t device0, int32_t timeoutMs)
{
    // The device number is not used, as there is only one. The lock is kept during the wait, so
    // CAN_Close cannot release the transport meanwhile.
    Device& d = device();
    std::lock_guard lock(d.mutex);
    return d.transport && d.transport->wait(timeoutMs) ? 1 : 0;
}

// The bus as the device's controller sees it (busConditionOf), 0 when not open.
KIV_DRIVER_EXPORT int32_t KIV_Driver_Bus(int32_t)
{
    Device& d = device();
    std::lock_guard lock(d.mutex);
    return d.transport && d.transport->isOpen() ? kiv::drv::busConditionOf(*d.transport) : 0;
}

// Frames the device lost since its open (overruns); the bus is not faulty for them.
KIV_DRIVER_EXPORT int32_t KIV_Driver_Lost(int32_t)
{
    Device& d = device();
    std::lock_guard lock(d.mutex);
    // Without a transport the answer is 0, which looks the same as a device that has lost nothing.
    return d.transport ? int32_t(d.transport->framesLost()) : 0;
}

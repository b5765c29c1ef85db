// What every driver library of the project shares: the control entry point that sets
// a device's transport and queues return codes (the fault mode), and message-record
// conversions. Compiled into each driver library on its own.
#pragma once

#include "can/can_message.h"
#include "can/transport/can_transport.h"
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#define KIV_DRIVER_EXPORT extern "C" __attribute__((visibility("default")))

namespace kiv::drv {

// Commands of KIV_Driver_Control, one per call:
//   "transport <device> <name>"  transport of a device (handle, net number; 0 for the one device)
//   "fault <function> <code>"    the next call of <function> returns <code> and does nothing
//   "hardware <h>,<h>..."        the channel handles present (PCAN-Basic)
//   "clear"                      faults dropped, transports and hardware back to the defaults
//   "error-clear"                the last transport failure forgotten (KIV_Driver_Error)
//   "exact-timing <word>|none"   the opens at that word set its own segments (the user's word)
class DriverControl {
public:
    explicit DriverControl(std::string defaultTransport) : m_default(std::move(defaultTransport)) {}
    // 0 done, -1 command not understood.
    int32_t command(const char* text);
    // Takes the next queued code of the function; false when none is queued.
    bool fault(const char* function, int32_t& code);
    std::string transportOf(int32_t device);
    std::string hardware();
    void setDefaultHardware(const std::string& h) { m_defaultHardware = m_hardware = h; }

private:
    std::mutex m_mutex;
    std::string m_default;
    std::map<int32_t, std::string> m_transports;
    std::map<std::string, std::deque<int32_t>> m_faults;
    std::string m_hardware, m_defaultHardware;
};

// The PEAK message record to a transport frame; false for a record no bus can carry
// (length above 8, status type, identifier out of range).
bool peakMessageToFrame(const CAN_Message& m, kiv::can::CanFrame& f);
// A received frame into the PEAK message record (bytes beyond the length keep the frame's).
void peakFrameToMessage(const kiv::can::CanFrame& f, CAN_Message& m);

// Reports a transport failure on standard error (the driver's codes carry no text).
void reportTransportError(const char* driver, const std::string& text);
// The same for a transport's own failure; the reason of a SocketCAN interface (the kernel's,
// or the rate to set) is kept as the library's last error (KIV_Driver_Error, and its parts
// for the program's own words, KIV_Driver_Failure) instead: the program says it once, in its
// language. The virtual bus's failures stay those of an unplugged adapter.
void reportTransportError(const char* driver, const kiv::can::CanTransport& t);
std::string lastTransportError();
std::string lastTransportFailure();
void forgetTransportError();
// A transport whose link was lost: reported once (its text) and true.
bool reportIfLost(const kiv::can::CanTransport& t, const char* driver);
// The bus as the channel's controller sees it (KIV_Driver_Bus): 0 sound, 1 sound again after
// a bus error, 2 a bus error, 3 bus-off.
int32_t busConditionOf(kiv::can::CanTransport& t);

// Makes the transport of the name and opens it into slot (the slot's transport closed
// once the name is understood); false when either step fails, the failure reported
// under the driver's name and its text in error.
bool openTransport(std::unique_ptr<kiv::can::CanTransport>& slot, const std::string& name,
                   uint16_t bitTimingCode, const std::string& device, const char* driver, std::string& error);

} // namespace kiv::drv

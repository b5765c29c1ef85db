// Control entry point of the driver libraries.
#include "can/adapters/driver_support.h"
#include "can/transport/make_transport.h"
#include "can/transport/socketcan_transport.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>

namespace kiv::drv {

namespace {
// The word whose opens set its own segments (exact-timing); -1 none.
std::atomic<int32_t> gExactTimingWord{-1};
} // namespace

// Splits the text at white space: the first word selects the command, the next ones are its
// arguments, and surplus words are ignored. The lock is held throughout, so a driver call on
// another thread sees the state before or after a command, not halfway.
int32_t DriverControl::command(const char* text)
{
    if (!text)
        return -1;
    std::lock_guard lock(m_mutex);
    std::istringstream in(text);
    std::string verb;
    in >> verb;
    // The last transport error survives this; only error-clear drops it.
    if (verb == "clear") {
        gExactTimingWord = -1;
        m_faults.clear();
        m_transports.clear();
        m_hardware = m_defaultHardware;
        return 0;
    }
    if (verb == "error-clear") {
        // Takes gErrorMutex while m_mutex is held. Code holding gErrorMutex must therefore not
        // call into DriverControl, or the two locks could deadlock.
        forgetTransportError();
        return 0;
    }
    if (verb == "exact-timing") {
        std::string word;
        in >> word;
        if (word.empty())
            return -1;
        // Base 0 accepts decimal and 0x forms. The mask keeps the value within 0 to 0xFFFF, so
        // even "-1" becomes 0xFFFF and cannot be mistaken for the -1 that means none.
        gExactTimingWord = word == "none" ? -1 : int32_t(std::strtol(word.c_str(), nullptr, 0) & 0xFFFF);
        return 0;
    }
    if (verb == "transport") {
        std::string dev, name;
        in >> dev >> name;
        if (dev.empty() || name.empty())
            return -1;
        // Only the name is stored, replacing an earlier one for the device; it counts from the
        // next transportOf call. Device "0x10" and device "16" are the same entry.
        m_transports[int32_t(std::strtol(dev.c_str(), nullptr, 0))] = name;
        return 0;
    }
    if (verb == "fault") {
        std::string fn, code;
        in >> fn >> code;
        if (fn.empty() || code.empty())
            return -1;
        // Parsed as 64 bits because a code may use the top bit: 0x80000000 does not fit a signed
        // 32-bit value and wraps to -2147483648 in the cast.
        m_faults[fn].push_back(int32_t(std::strtoll(code.c_str(), nullptr, 0)));
        return 0;
    }
    if (verb == "hardware") {
        // Reads a single word, so the list must not contain blanks after its commas.
        std::string list;
        in >> list;
        m_hardware = list;
        return 0;
    }
    return -1;
}

// Codes of one function come out in the order they were queued: after 5 and 6, the first call gets
// 5, the second 6, the third false. On false the code argument is left as it was.
bool DriverControl::fault(const char* function, int32_t& code)
{
    std::lock_guard lock(m_mutex);
    auto it = m_faults.find(function);
    if (it == m_faults.end() || it->second.empty())
        return false;
    code = it->second.front();
    it->second.pop_front();
    return true;
}

std::string DriverControl::transportOf(int32_t device)
{
    std::lock_guard lock(m_mutex);
    auto it = m_transports.find(device);
    return it == m_transports.end() ? m_default : it->second;
}

std::string DriverControl::hardware()
{
    std::lock_guard lock(m_mutex);
    return m_hardware;
}

namespace {
// Guards both strings, so that the text and its parts are replaced together.
std::mutex gErrorMutex;
std::string gLastError, gLastFailure;
} // namespace

void reportTransportError(const char* driver, const std::string& text)
{
    std::fprintf(stderr, "%s: %s\n", driver, text.c_str());
}

void reportTransportError(const char* driver, const kiv::can::CanTransport& t)
{
    // The concrete type decides where the failure goes: a SocketCAN one is stored for the program
    // to fetch, any other is printed.
    const auto* socketCan = dynamic_cast<const kiv::can::SocketCanTransport*>(&t);
    if (!socketCan) {
        reportTransportError(driver, t.errorText());
        return;
    }
    std::lock_guard lock(gErrorMutex);
    gLastError = t.errorText();
    gLastFailure = kiv::can::encodeSocketCanFailure(socketCan->failure());
}

void forgetTransportError()
{
    std::lock_guard lock(gErrorMutex);
    gLastError.clear();
    gLastFailure.clear();
}

std::string lastTransportFailure()
{
    std::lock_guard lock(gErrorMutex);
    return gLastFailure;
}

std::string lastTransportError()
{
    std::lock_guard lock(gErrorMutex);
    return gLastError;
}

bool reportIfLost(const kiv::can::CanTransport& t, const char* driver)
{
    const auto* socketCan = dynamic_cast<const kiv::can::SocketCanTransport*>(&t);
    // A transmit queue that has not moved (for whatever reason the controller gives) is kept
    // as the reason, the channel stays open.
    using kiv::can::SocketCanFault;
    // Other transports count as None, which also keeps the test below from using the null pointer.
    const SocketCanFault kind = socketCan ? socketCan->failure().kind : SocketCanFault::None;
    // Readers poll, so the encoded failure is compared with the stored one and an unchanged
    // failure is not stored again. lastTransportFailure has released the mutex by the time
    // reportTransportError takes it.
    if ((kind == SocketCanFault::QueueFull || kind == SocketCanFault::NoAck || kind == SocketCanFault::BusOff) &&
        kiv::can::encodeSocketCanFailure(socketCan->failure()) != lastTransportFailure())
        reportTransportError(driver, t);
    if (!t.lost())
        return false;
    // Said once: the readers poll.
    if (socketCan && t.errorText() != lastTransportError())
        reportTransportError(driver, t);
    return true;
}

// Only a SocketCAN transport can tell all four states apart; any other gives just 2 or 0.
int32_t busConditionOf(kiv::can::CanTransport& t)
{
    auto* socketCan = dynamic_cast<kiv::can::SocketCanTransport*>(&t);
    if (!socketCan)
        return t.busError() ? 2 : 0;
    using C = kiv::can::SocketCanTransport::BusCondition;
    switch (socketCan->busCondition()) {
    case C::Sound: return 0;
    case C::Recovered: return 1;
    case C::Error: return 2;
    case C::BusOff: return 3;
    }
    return 0;
}

bool openTransport(std::unique_ptr<kiv::can::CanTransport>& slot, const std::string& name,
                   uint16_t bitTimingCode, const std::string& device, const char* driver, std::string& error)
{
    // Made before the slot is touched, so an unknown name leaves the transport already in the slot
    // running.
    auto t = kiv::can::makeTransport(name, &error);
    if (!t) {
        reportTransportError(driver, error);
        return false;
    }
    // The old transport goes before the new one opens, so both never hold the same device at once.
    // If the open then fails, the slot stays empty.
    slot.reset();
    // Must be set before open, which works with the timing. The stored -1 matches no code, since a
    // 16-bit code widens to 0 at least.
    if (auto* socketCan = dynamic_cast<kiv::can::SocketCanTransport*>(t.get()))
        socketCan->setExactTiming(gExactTimingWord.load() == int32_t(bitTimingCode));
    if (!t->open(bitTimingCode, device)) {
        error = t->errorText();
        reportTransportError(driver, *t);
        return false;
    }
    slot = std::move(t);
    return true;
}

bool peakMessageToFrame(const CAN_Message& m, kiv::can::CanFrame& f)
{
    const bool ext = (m.MSGTYPE & MSGTYPE_EXTENDED) != 0;
    // The sign is tested before the cast, and the limit depends on the type: ID 0x800 is refused
    // as a standard frame but passes as an extended one. A refused record leaves the frame
    // unchanged.
    if (m.LEN > 8 || (m.MSGTYPE & MSGTYPE_STATUS) || m.ID < 0 || uint32_t(m.ID) > (ext ? 0x1FFFFFFFu : 0x7FFu))
        return false;
    f.id = uint32_t(m.ID);
    f.extended = ext;
    f.remote = (m.MSGTYPE & MSGTYPE_RTR) != 0;
    f.dlc = m.LEN;
    for (int i = 0; i < 8; ++i)
        f.data[i] = m.DATA[i];
    return true;
}

void peakFrameToMessage(const kiv::can::CanFrame& f, CAN_Message& m)
{
    m.ID = int32_t(f.id);
    // Built from nothing, so flags left in the record from an earlier message do not survive.
    m.MSGTYPE = uint8_t((f.extended ? MSGTYPE_EXTENDED : 0) | (f.remote ? MSGTYPE_RTR : 0));
    m.LEN = f.dlc;
    for (int i = 0; i < 8; ++i)
        m.DATA[i] = f.data[i];
}

} // namespace kiv::drv

// The text of the driver's last transport failure into buffer (NUL-terminated, cut to size);
// its full length.
KIV_DRIVER_EXPORT int32_t KIV_Driver_Error(char* buffer, int32_t size)
{
    // Works on a copy, so the lock is not held while the caller's buffer is written.
    const std::string t = kiv::drv::lastTransportError();
    if (buffer && size > 0) {
        // One byte is kept for the terminator: ten characters into a buffer of 4 store three and
        // return 10, so a result of at least size means the text was cut.
        const size_t n = std::min(t.size(), size_t(size - 1));
        std::memcpy(buffer, t.data(), n);
        buffer[n] = '\0';
    }
    return int32_t(t.size());
}

// The parts of the driver's last SocketCAN failure (kind, rates, word, the kernel's error
// number, interface) as one line into buffer; its full length, 0 when none.
KIV_DRIVER_EXPORT int32_t KIV_Driver_Failure(char* buffer, int32_t size)
{
    const std::string t = kiv::drv::lastTransportFailure();
    // A null buffer or a size of 0 writes nothing and just asks for the length.
    if (buffer && size > 0) {
        const size_t n = std::min(t.size(), size_t(size - 1));
        std::memcpy(buffer, t.data(), n);
        buffer[n] = '\0';
    }
    return int32_t(t.size());
}

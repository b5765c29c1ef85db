// One participant of the virtual CAN bus: joins a named bus at a bit-timing code and
// sends and receives frames. Reads never block; wait() blocks up to a time-out. A hub on
// this machine sends each frame shortly before its end on the bus; it is received at
// that end, not earlier, and the wait sleeps on the socket until the frame is there.
#pragma once

#include "can/transport/can_frame.h"
#include <cstdint>
#include <deque>
#include <string>

namespace kiv::can {

class VirtualBusClient {
public:
    enum class SendResult { Sent, QueueFull, NotOpen, Lost };

    VirtualBusClient() = default;
    ~VirtualBusClient();
    VirtualBusClient(const VirtualBusClient&) = delete;
    VirtualBusClient& operator=(const VirtualBusClient&) = delete;

    // Joins the bus at the code. hubAddress "" takes hubAddress(). device names hardware
    // that only one participant may hold ("" for none). When no hub answers on
    // 127.0.0.1, the hub program is started and joined. false with errorText() set.
    bool open(const std::string& bus, uint16_t bitTimingCode, const std::string& device = {},
              const std::string& hubAddress = {});
    void close();
    // Whether the next open asks the hub for frames ahead (on by default). A participant
    // that polls without waiting would find a held frame only at its next look.
    void setTakesFramesAhead(bool on) { m_takesAhead = on; }
    bool isOpen() const { return m_fd >= 0; }
    // The hub went away while open (the participant is then closed).
    bool lost() const { return m_lost; }
    const std::string& errorText() const { return m_error; }

    SendResult send(const CanFrame& frame);
    // The same, written at writtenNs (this clock's nanoseconds, not later than now): an
    // answer that a simulated controller gives at the end of the frame it answers, though
    // its thread came to it later. A paced hub takes a time up to 2 ms old.
    SendResult send(const CanFrame& frame, int64_t writtenNs);
    // Takes the next received frame; false when none is there.
    bool receive(CanFrame& frame);
    // The same with the frame's end on the bus, when the hub sent it ahead (else 0).
    bool receive(CanFrame& frame, int64_t& endNs);
    // Waits up to timeoutMs until a frame can be received; true when one is there.
    bool wait(int timeoutMs);
    // Drops every received frame not yet taken.
    void clearReceived();

    // The last sent frame found no receiver at the sender's bit rate; cleared by the next
    // acknowledged one. Waits up to settleMs for the hub's answers to frames in flight.
    bool unacknowledged(int settleMs = 20);
    // A frame went over the bus at another bit rate since the open or the last
    // clearReceived (what a controller at the wrong rate sees as bus errors).
    bool otherRateTraffic();

    uint16_t bitTimingCode() const { return m_code; }
    const std::string& bus() const { return m_bus; }
    const std::string& hub() const { return m_hub; }

    // KIV_CANHUB when set, else the configured default ("127.0.0.1:47101").
    static std::string hubAddress();
    static void setDefaultHubAddress(const std::string& address);
    // The hub program started when no hub answers; by default kiv-canhub beside this
    // code's library or beside the running program.
    static void setHubProgram(const std::string& path);
    // Whether a participant holds the device: 1 held, 0 free, -1 no hub answers.
    static int deviceHeld(const std::string& device, const std::string& hubAddress = {});

    // Sends a command to the driver state the hub keeps for every process (text fields
    // separated by tabs) and takes its answer: 0, or -1 with the reason in reply.
    static int call(const std::string& command, std::string& reply, const std::string& hubAddress = {});
    // The bit rate a participant holding the device was opened with; 0 when none holds it.
    static uint32_t deviceBitRate(const std::string& device, const std::string& hubAddress = {});

    // Frames one participant may have sent and the hub not yet answered.
    static constexpr int kTxWindow = 256;

    // The longest time wait() polls the socket without sleeping before it blocks, in
    // microseconds; 0 blocks at once. It polls only while traffic is recent (a frame
    // sent or received within kRecentTrafficMs), so an idle participant never spins.
    // KIV_VBUS_POLL_US sets it for a process; the setter overrides that.
    static constexpr int kDefaultPollUs = 0;
    static constexpr int kRecentTrafficMs = 10;
    static int pollBeforeBlockUs();
    static void setPollBeforeBlockUs(int us);

private:
    // A frame the hub sent ahead of its end on the bus is held until then (endNs 0: it
    // has ended).
    struct Held {
        CanFrame frame;
        int64_t endNs = 0;
    };
    void drain();
    bool takeFrame(const uint8_t* m, size_t n);
    bool frontArrived() const;
    static void holdUntil(int64_t endNs);
    void learnHop(int64_t hopNs);
    bool pollBriefly(int64_t deadlineNs);
    void markLost();
    bool sendAll(const std::string& bytes);

    int m_fd = -1;
    bool m_takesAhead = true;
    bool m_lost = false;
    bool m_unacked = false;
    bool m_otherRate = false;
    int m_inFlight = 0;
    int64_t m_lastTrafficNs = 0;
    static constexpr int64_t kLongestLeadNs = 250000;    // the longest lead asked for
    static constexpr int64_t kLatestAheadNs = 100000000; // a frame's end further off is not of this clock
    static constexpr int64_t kAheadMarginNs = 5000;
    bool m_sampleHop = false;     // a frame taken now came while the thread was blocked
    int64_t m_hopNs = 0;          // from the hub's send until this thread has the frame
    int64_t m_aheadAskedNs = 0;   // the lead the hub gives this participant
    int64_t m_aheadAskedAtNs = 0;
    static constexpr int64_t kAskEveryNs = 20000000;
    uint16_t m_code = 0;
    std::string m_bus, m_hub, m_error, m_in;
    std::deque<Held> m_rx;
};

} // namespace kiv::can

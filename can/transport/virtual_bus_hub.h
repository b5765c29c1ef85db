// The virtual CAN bus hub: a TCP listener on 127.0.0.1 that joins participants by bus
// name and delivers each frame, in order, to every other participant of the bus at the
// sender's bit rate. Runs on a thread of its own (in-process in tests) or as the
// program kiv-canhub. Participants of the hub's own process may join without a socket.
#pragma once

#include "can/transport/can_frame.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace kiv::can {

struct HubOptions {
    std::string host = "127.0.0.1";
    uint16_t port = 0;             // 0: any free port
    bool pace = false;             // frames occupy the bus for their bit time
    bool exitWhenIdle = false;     // end when the last participant has left
    int idleGraceMs = 300;         // how long an empty hub waits for a new participant
    int startupGraceMs = 10000;    // how long a hub nobody ever joined waits
};

// When a frame written at writtenNs (the sender's stamp, or -1) starts on a paced bus that
// is free from freeAtNs, seen by the hub at nowNs. The hop from sender to hub is not bus
// time; a stamp from the future or older than a few frames counts as now.
int64_t busStartNs(int64_t freeAtNs, int64_t nowNs, int64_t writtenNs);

// A participant of the hub's own process: frames reach it without a socket and what it
// sends enters the bus at once, paced and ordered as any participant's frames. Its hub
// may be gone: then send() refuses and nothing more arrives.
class LocalLink {
public:
    ~LocalLink();
    LocalLink(const LocalLink&) = delete;
    LocalLink& operator=(const LocalLink&) = delete;

    // Puts a frame on the bus, stamped now (any thread); sent by a server in its run on the
    // hub's thread, stamped with the time the run was due. false when the link is closed or
    // its frames not yet taken by the hub fill the window; a frame no bus can carry is
    // taken and dropped, as the hub refuses it from a socket participant.
    bool send(const CanFrame& frame);
    // Takes the next frame the bus delivered; false when none is there.
    bool receive(CanFrame& frame);
    // Leaves the bus.
    void close();

    static constexpr size_t kWindow = 4096;

    struct Wake;   // the hub's side

private:
    friend class VirtualBusHub;
    LocalLink(std::shared_ptr<Wake> wake, std::string bus, uint32_t bitRate);

    std::mutex m_mutex;
    std::shared_ptr<Wake> m_wake;
    std::string m_bus;
    uint32_t m_bitRate;
    bool m_closed = false;
    std::deque<CanFrame> m_rx;
    std::vector<std::pair<CanFrame, int64_t>> m_tx;   // with the time each was sent
};

class VirtualBusHub {
public:
    VirtualBusHub();
    ~VirtualBusHub();
    VirtualBusHub(const VirtualBusHub&) = delete;
    VirtualBusHub& operator=(const VirtualBusHub&) = delete;

    // Binds and starts the hub thread; false with errorText when the address is taken.
    bool start(const HubOptions& options, std::string* errorText = nullptr);
    // Stops the thread and drops every participant.
    void stop();
    bool running() const;

    uint16_t port() const;
    // "127.0.0.1:<port>", the form KIV_CANHUB takes.
    std::string address() const;
    int participantCount() const;

    // Joins a participant of this process to the bus at the bit rate (0: unpaced); it
    // takes part from the hub's next pass on. Works before start() too.
    std::shared_ptr<LocalLink> joinLocal(const std::string& bus, uint32_t bitRate);
    // Code run on the hub's thread whenever frames have reached local links and when the
    // time it last returned has come (CLOCK_MONOTONIC ns; -1 none). What it sends there
    // enters the bus in the same pass. Returns an id for removeLocalServer.
    using LocalServer = std::function<int64_t(int64_t nowNs)>;
    int addLocalServer(LocalServer server);
    // Removes it; when it is running on the hub's thread, waits until it has returned.
    void removeLocalServer(int id);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace kiv::can

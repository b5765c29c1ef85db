// The virtual CAN bus hub: a TCP listener on 127.0.0.1 that joins participants by bus
// name and delivers each frame, in order, to every other participant of the bus at the
// sender's bit rate. Runs on a thread of its own (in-process in tests) or as the
// program kiv-canhub.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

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

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace kiv::can

// Runs a Simulator on the virtual CAN bus: one bus connection per bit rate at which some
// module listens, on a thread of its own. Tests and kiv-modsim control the modules
// through withSim().
#pragma once

#include "can/can_message.h"
#include "sim/simulator.h"

#include <QString>
#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace kiv::sim {

// One connection to the bus at one bit-timing code.
class FrameLink {
public:
    virtual ~FrameLink() = default;
    virtual bool send(const CAN_Message& msg) = 0;
    // Takes one received frame; waits up to timeoutMs when none is there.
    virtual bool receive(CAN_Message& msg, int timeoutMs) = 0;
};

// Opens a link at a bit-timing code; nullptr with error text when that fails.
using LinkFactory = std::function<std::unique_ptr<FrameLink>(uint16_t code, QString& error)>;

// Bit-timing code of a module baud number.
uint16_t codeOfBaudNumber(int number);

class SimHost {
public:
    explicit SimHost(LinkFactory factory);
    ~SimHost();

    // Starts the thread; false with error text when the first links do not open.
    bool start(QString& error);
    // Opens the first links without a thread of its own: whoever drives the host calls
    // pump() when frames have come and about every millisecond.
    bool startDriven(QString& error);
    // One pass: every received frame to the modules, the due frames out, the links after
    // the modules' rates. false (nothing done) while the simulator is locked elsewhere.
    bool pump();
    void stop();
    bool running() const { return m_running; }

    // Runs fn on the simulator with the host's lock held.
    void withSim(const std::function<void(Simulator&)>& fn);
    uint64_t nowMs() const;

    // Link errors met while running (a rate that could not be joined).
    QString lastError() const;
    // Frames received and sent so far.
    uint64_t framesIn() const { return m_in; }
    uint64_t framesOut() const { return m_out; }

private:
    struct RateLink {
        int baud;
        std::unique_ptr<FrameLink> link;
    };
    void run();
    bool pumpLocked();
    bool sendDue();
    bool syncLinks(QString& error);
    FrameLink* linkFor(int baud);

    LinkFactory m_factory;
    Simulator m_sim;
    std::vector<RateLink> m_links;
    mutable std::mutex m_mutex;
    std::thread m_thread;
    std::atomic<bool> m_running{false};
    std::atomic<bool> m_stop{false};
    std::atomic<uint64_t> m_in{0};
    std::atomic<uint64_t> m_out{0};
    QString m_error;
    // Frames a full link could not take yet; they leave first, in order.
    std::deque<Outgoing> m_backlog;
};

} // namespace kiv::sim

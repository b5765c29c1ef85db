// The close of a started EAGLE in timer steps: a close request, up to 16 checks 200 ms
// apart, a second request and a last check 200 ms later (about 3.4 s in all).
#pragma once

#include <cstdint>
#include <functional>

namespace kiv::graph {

class EagleCloseSequence {
public:
    enum class State { Running, Closed, GaveUp };
    struct Io {
        std::function<bool()> running;   // the process still exists
        std::function<void()> sendClose; // one close request to its window
    };
    static constexpr int kStepMs = 200;
    static constexpr int kChecks = 16;

    explicit EagleCloseSequence(Io io) : m_io(std::move(io)) {}
    // Sends the first close request.
    void start(int64_t nowMs);
    // Does what is due at nowMs.
    State tick(int64_t nowMs);
    State state() const { return m_state; }

private:
    enum class Phase { Checking, SecondClose, FinalCheck };
    Io m_io;
    Phase m_phase = Phase::Checking;
    State m_state = State::Running;
    int m_checks = 0;
    int64_t m_dueMs = 0;
};

} // namespace kiv::graph

/*
 * Runs the close as a small state machine driven by repeated tick calls, so nothing blocks; a tick
 * does at most one step, and only once that step is due.
 */
#include "graph/eagle_close_sequence.h"

namespace kiv::graph {

void EagleCloseSequence::start(int64_t nowMs)
{
    m_io.sendClose();
    m_phase = Phase::Checking;
    m_state = State::Running;
    m_checks = 0;
    m_dueMs = nowMs;
}

EagleCloseSequence::State EagleCloseSequence::tick(int64_t nowMs)
{
    if (m_state != State::Running || nowMs < m_dueMs)
        return m_state;
    switch (m_phase) {
    case Phase::Checking:
        if (!m_io.running())
            return m_state = State::Closed;
        // Counted from the last due time, not nowMs, so late ticks don't stretch the schedule.
        m_dueMs += kStepMs;
        if (++m_checks == kChecks)
            m_phase = Phase::SecondClose;
        break;
    case Phase::SecondClose:
        m_io.sendClose();
        m_dueMs += kStepMs;
        m_phase = Phase::FinalCheck;
        break;
    case Phase::FinalCheck:
        m_state = m_io.running() ? State::GaveUp : State::Closed;
        break;
    }
    return m_state;
}

} // namespace kiv::graph

/*
 * Polls the windows of one process until a title contains the wanted text, the process ends or the
 * waits run out. Each tick takes the caller's clock value, records the windows it sees in m_seen
 * and decides from those records. Nothing here sleeps or starts a timer, so the caller has to keep
 * calling tick while the state is Waiting. The first other state is final, and diagnostic builds
 * its report from the same records.
 */
#include "graph/eagle_window_wait.h"

#include "platform/eagle_host/process_alive.h"
#include "platform/eagle_host/process_windows.h"
#include "shell/texts/lng.h"

namespace kiv::graph {

EagleWindowWait::EagleWindowWait(int64_t pid, QString title, int titleWaitMs, int64_t startMs, int appearLimitMs)
    : m_pid(pid), m_title(std::move(title)), m_titleWaitMs(titleWaitMs), m_startMs(startMs), m_appearLimitMs(appearLimitMs)
{
}

EagleWindowWait::State EagleWindowWait::tick(int64_t nowMs)
{
    if (m_state != State::Waiting)
        return m_state;
    if (!kiv::eaglehost::processAlive(m_pid)) {
        m_state = State::NotFound;
        return m_state;
    }
    for (const auto& w : kiv::eaglehost::windowSystem().windowsOf(m_pid)) {
        Seen& s = m_seen[w.id];
        // The map creates the entry at first sight; its empty title and zero firstMs mark it as
        // new, so later ticks keep the time of the first sighting.
        if (s.title.isEmpty() && s.firstMs == 0)
            s.firstMs = nowMs;
        s.lastMs = nowMs;
        s.title = w.title;
        if (w.title.contains(m_title)) {
            m_window = w.id;
            m_state = State::Found;
            return m_state;
        }
    }
    if (m_seen.empty()) {
        // With a start at 5000 and a limit of 10000, the tick at 15000 gives up; nowMs and startMs
        // must come from the same clock.
        if (nowMs - m_startMs >= m_appearLimitMs)
            m_state = State::NotFound;
        return m_state;
    }
    // A window whose title is long enough and lacks the text is not the one; a shorter title
    // may still grow until the title wait is over.
    bool pending = false;
    // With a title wait of 2000, a window first seen at 1000 with a short title keeps the wait
    // open up to 2999. One such window is enough.
    for (const auto& [id, s] : m_seen)
        if (s.title.size() < m_title.size() && nowMs - s.firstMs < m_titleWaitMs)
            pending = true;
    if (!pending)
        m_state = State::NotFound;
    return m_state;
}

QString EagleWindowWait::diagnostic() const
{
    if (m_state == State::Found)
        return {};
    if (m_seen.empty())
        return LNG_Get_Text(43) + QString::number(m_pid) + LNG_Get_Text(44);
    QString text = LNG_Get_Text(42) + QStringLiteral("\r\n");
    for (const auto& [id, s] : m_seen)
        text += QStringLiteral("TDiff=") + QString::number(s.lastMs - s.firstMs) + QStringLiteral("ms, Ref=")
                + QString::number(m_titleWaitMs) + QStringLiteral("ms, Txt_Search=") + m_title
                + QStringLiteral(", Txt_Found=") + s.title + QStringLiteral("\r\n");
    return text;
}

} // namespace kiv::graph

// Waiting, in timer steps, for the window of a started program whose title holds a text.
#pragma once

#include <QString>
#include <cstdint>
#include <map>

namespace kiv::graph {

class EagleWindowWait {
public:
    enum class State { Waiting, Found, NotFound };
    // How long a started program may take to show its first window.
    static constexpr int kAppearLimitMs = 10000;

    // titleWaitMs: how long a window's title may take to reach the length of the text.
    EagleWindowWait(int64_t pid, QString title, int titleWaitMs, int64_t startMs, int appearLimitMs = kAppearLimitMs);
    // One look at the process's windows.
    State tick(int64_t nowMs);
    State state() const { return m_state; }
    int64_t window() const { return m_window; }
    // Why no window was taken (texts 42 to 44); "" when one was found.
    QString diagnostic() const;

private:
    struct Seen {
        int64_t firstMs = 0;
        int64_t lastMs = 0;
        QString title;
    };
    int64_t m_pid;
    QString m_title;
    int m_titleWaitMs;
    int64_t m_startMs;
    int m_appearLimitMs;
    State m_state = State::Waiting;
    int64_t m_window = 0;
    std::map<int64_t, Seen> m_seen;
};

} // namespace kiv::graph

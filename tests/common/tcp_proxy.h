// A TCP relay on 127.0.0.1 in front of a server, for the cases of a server that stops or
// freezes in the middle of a call: pass forwards both ways; freeze keeps every connection
// open and forwards nothing more (the relay's machine still takes the bytes, as a frozen
// server process's does); stop closes every connection and takes no new one.
#pragma once

#include <atomic>
#include <cstdint>
#include <thread>

namespace kivtest {

class TcpProxy {
public:
    explicit TcpProxy(uint16_t targetPort);
    ~TcpProxy();
    TcpProxy(const TcpProxy&) = delete;
    TcpProxy& operator=(const TcpProxy&) = delete;

    // The relay's port; 0 when it could not listen.
    uint16_t port() const { return m_port; }
    enum class Mode { Pass, Freeze, Stop };
    void setMode(Mode m) { m_mode = m; }
    // Connections accepted so far.
    int accepted() const { return m_accepted; }

private:
    void run();
    uint16_t m_target;
    uint16_t m_port = 0;
    int m_listen = -1;
    int m_wake[2] = {-1, -1};
    std::atomic<Mode> m_mode{Mode::Pass};
    std::atomic<int> m_accepted{0};
    std::atomic<bool> m_end{false};
    std::thread m_thread;
};

} // namespace kivtest

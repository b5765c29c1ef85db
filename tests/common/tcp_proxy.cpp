/*
 * Forwards TCP connections on the loopback interface to a target port, so that a test can hold
 * back or cut the traffic between two real endpoints. The constructor opens the listener and
 * starts one thread; run() then accepts clients, pairs each with a connection to the target and
 * copies bytes both ways. The mode is read anew each round. The destructor ends the thread before
 * it closes the descriptors the thread polls.
 */
#include "tests/common/tcp_proxy.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <vector>

namespace kivtest {

namespace {

int connectTo(uint16_t port)
{
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        ::close(s);
        return -1;
    }
    return s;
}

} // namespace

TcpProxy::TcpProxy(uint16_t targetPort) : m_target(targetPort)
{
    m_listen = ::socket(AF_INET, SOCK_STREAM, 0);
    const int one = 1;
    ::setsockopt(m_listen, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    // The port stays 0, so the system picks a free one; getsockname then reads it back for m_port.
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (::bind(m_listen, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(m_listen, 16) != 0 ||
        ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
        ::close(m_listen);
        m_listen = -1;
        return;
    }
    m_port = ntohs(a.sin_port);
    if (::pipe(m_wake) != 0)
        return;
    m_thread = std::thread([this] { run(); });
}

TcpProxy::~TcpProxy()
{
    // Set before the byte is written, so that the thread woken by it finds the flag and leaves its
    // loop.
    m_end = true;
    if (m_wake[1] >= 0)
        (void)::write(m_wake[1], "x", 1);
    if (m_thread.joinable())
        m_thread.join();
    for (int fd : {m_listen, m_wake[0], m_wake[1]})
        if (fd >= 0)
            ::close(fd);
}

void TcpProxy::run()
{
    struct Pair {
        int client, server;
    };
    std::vector<Pair> pairs;
    const auto closeAll = [&] {
        for (const Pair& p : pairs) {
            ::close(p.client);
            ::close(p.server);
        }
        pairs.clear();
    };
    while (!m_end) {
        const Mode mode = m_mode;
        // Stop cuts the existing connections and closes the listener. run() does not open it
        // again, so a later change of mode brings no new clients.
        if (mode == Mode::Stop) {
            closeAll();
            if (m_listen >= 0) {
                ::close(m_listen);
                m_listen = -1;
            }
        }
        std::vector<pollfd> fds{{m_wake[0], POLLIN, 0}};
        if (m_listen >= 0)
            fds.push_back({m_listen, POLLIN, 0});
        // In other modes the pairs stay open but unread, and their bytes wait in the socket
        // buffers until Pass returns.
        if (mode == Mode::Pass)
            for (const Pair& p : pairs) {
                fds.push_back({p.client, POLLIN, 0});
                fds.push_back({p.server, POLLIN, 0});
            }
        // The 50 ms limit lets a changed mode take effect even when no socket stirs.
        if (::poll(fds.data(), fds.size(), 50) <= 0)
            continue;
        if (fds[0].revents)
            continue;
        size_t i = 1;
        if (m_listen >= 0) {
            if (fds[i].revents & POLLIN) {
                const int c = ::accept(m_listen, nullptr, nullptr);
                if (c >= 0) {
                    const int s = connectTo(m_target);
                    if (s < 0) {
                        ::close(c);
                    } else {
                        pairs.push_back({c, s});
                        ++m_accepted;
                    }
                }
            }
            ++i;
        }
        // The mode may have changed during the poll; nothing is then forwarded in this round.
        if (mode != Mode::Pass || m_mode != Mode::Pass)
            continue;
        std::vector<size_t> gone;
        // With a listener, pair 0 sits at fds[2] and fds[3], pair 1 at 4 and 5. A pair accepted in
        // this round has no entries yet; the size check leaves it for the next.
        for (size_t k = 0; k < pairs.size() && i + 1 < fds.size(); ++k, i += 2) {
            for (int side = 0; side < 2; ++side) {
                if (!(fds[i + side].revents & (POLLIN | POLLHUP | POLLERR)))
                    continue;
                char buf[16384];
                const int from = side == 0 ? pairs[k].client : pairs[k].server;
                const int to = side == 0 ? pairs[k].server : pairs[k].client;
                const ssize_t n = ::read(from, buf, sizeof buf);
                // End of stream or an error on one side ends the whole pair.
                if (n <= 0) {
                    gone.push_back(k);
                    break;
                }
                // write may take less than asked, so the rest is sent from the new offset.
                for (ssize_t off = 0; off < n;) {
                    const ssize_t w = ::write(to, buf + off, size_t(n - off));
                    if (w <= 0)
                        break;
                    off += w;
                }
            }
        }
        // Erased from the back, so that the smaller indices still to come stay valid.
        for (auto it = gone.rbegin(); it != gone.rend(); ++it) {
            ::close(pairs[*it].client);
            ::close(pairs[*it].server);
            pairs.erase(pairs.begin() + long(*it));
        }
    }
    closeAll();
}

} // namespace kivtest

// A server that stops answering in the middle of a statement (a frozen machine, a stopped
// process) would hold the program for ever: the driver waits for its answer without a
// bound. The watch notes the sockets a server connection opened and, when a statement
// takes longer than its bound, shuts them down, so that the driver's wait ends with an error.
#pragma once

#include <memory>
#include <utility>
#include <vector>

namespace kiv::factorydb::store {

// Seconds a server store may take to answer one statement.
constexpr int kServerAnswerSeconds = 30;

// The sockets of this process: descriptor and inode.
using SocketList = std::vector<std::pair<int, unsigned long>>;
SocketList processSockets();
// The sockets in after that are not in before.
SocketList newSockets(const SocketList& before, const SocketList& after);

// While it lives, the sockets are shut down once the bound has passed (each only while its
// descriptor still names the same socket).
class AnswerWatch {
public:
    AnswerWatch(const SocketList& sockets, int seconds);
    // The sockets opened after the snapshot before, found when the bound has passed: a
    // connection being opened (its own login bound comes first).
    static AnswerWatch opening(const SocketList& before, int seconds);
    ~AnswerWatch();
    AnswerWatch(const AnswerWatch&) = delete;
    AnswerWatch& operator=(const AnswerWatch&) = delete;
    // The bound passed and the sockets were shut down.
    bool fired() const;

    struct Entry;

    AnswerWatch(AnswerWatch&&) = default;

private:
    AnswerWatch() = default;
    std::shared_ptr<Entry> m_entry;
};

} // namespace kiv::factorydb::store

/*
 * Puts a time bound on waits for a server by shutting down sockets from a second thread. An
 * AnswerWatch registers an Entry with its deadline at the one Watcher of the process, whose thread
 * sleeps until the earliest deadline, and the destructor takes the entry out again. When a
 * deadline passes, the thread removes the entry, marks it as fired and shuts its sockets down. The
 * blocked call then returns, and its caller asks fired() for the reason.
 */
#include "factorydb/store/answer_watch.h"

#include <QByteArray>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <list>
#include <mutex>
#include <thread>

#include <dirent.h>
#include <sys/socket.h>
#include <unistd.h>

namespace kiv::factorydb::store {

namespace {

// "socket:[<inode>]" of a descriptor, else 0.
unsigned long socketInode(int fd)
{
    char link[64] = {};
    const QByteArray path = "/proc/self/fd/" + QByteArray::number(fd);
    const ssize_t n = ::readlink(path.constData(), link, sizeof(link) - 1);
    if (n <= 0)
        return 0;
    const QByteArray l(link, int(n));
    if (!l.startsWith("socket:[") || !l.endsWith(']'))
        return 0;
    // For "socket:[12345]", 14 characters long, this takes 5 characters from position 8: "12345".
    return l.mid(8, l.size() - 9).toULong();
}

using Clock = std::chrono::steady_clock;

} // namespace

struct AnswerWatch::Entry {
    SocketList sockets;
    bool opening = false;  // sockets: the snapshot before the connection
    Clock::time_point deadline;
    // Atomic because the watcher thread sets it under its mutex while fired() reads it without
    // one.
    std::atomic<bool> fired{false};
};

namespace {

// One thread for all watches; it runs only while a watch is armed.
class Watcher {
public:
    ~Watcher()
    {
        {
            std::lock_guard<std::mutex> l(m_mutex);
            m_stop = true;
        }
        m_wake.notify_all();
        if (m_thread.joinable())
            m_thread.join();
    }
    void add(const std::shared_ptr<AnswerWatch::Entry>& e)
    {
        std::lock_guard<std::mutex> l(m_mutex);
        m_entries.push_back(e);
        // The first watch starts the thread, which then stays and waits on m_wake whenever the
        // list is empty.
        if (!m_thread.joinable())
            m_thread = std::thread([this] { run(); });
        m_wake.notify_all();
    }
    void remove(const std::shared_ptr<AnswerWatch::Entry>& e)
    {
        // run() holds this mutex during a cut too, so once remove() returns no shutdown for this
        // entry can still be under way. An entry that has already fired is no longer in the list,
        // and removing it does nothing.
        std::lock_guard<std::mutex> l(m_mutex);
        m_entries.remove(e);
    }

private:
    void run()
    {
        std::unique_lock<std::mutex> l(m_mutex);
        while (!m_stop) {
            if (m_entries.empty()) {
                m_wake.wait(l);
                continue;
            }
            const auto next = std::min_element(m_entries.begin(), m_entries.end(), [](const auto& a, const auto& b) {
                return a->deadline < b->deadline;
            });
            if (Clock::now() < (*next)->deadline) {
                m_wake.wait_until(l, (*next)->deadline);
                // The earliest entry is looked up again after each wait, since it may have been
                // removed or a nearer deadline added meanwhile.
                continue;
            }
            const std::shared_ptr<AnswerWatch::Entry> due = *next;
            m_entries.erase(next);
            // A connection being opened had no socket yet when its watch was made, so its sockets
            // are worked out only now.
            const SocketList cut = due->opening ? newSockets(due->sockets, processSockets()) : due->sockets;
            // marked before the cut: the statement that the cut ends must see why
            due->fired = true;
            // A descriptor number can be reused after a close, so the inode must still match. The
            // socket is shut down and not closed, which leaves the descriptor to its owner.
            for (const auto& [fd, inode] : cut)
                if (inode != 0 && socketInode(fd) == inode)
                    ::shutdown(fd, SHUT_RDWR);
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::list<std::shared_ptr<AnswerWatch::Entry>> m_entries;
    std::thread m_thread;
    bool m_stop = false;
};

Watcher& watcher()
{
    static Watcher w;
    return w;
}

} // namespace

SocketList processSockets()
{
    SocketList out;
    DIR* d = ::opendir("/proc/self/fd");
    if (!d)
        return out;
    const int own = ::dirfd(d);
    while (const dirent* e = ::readdir(d)) {
        bool ok = false;
        const int fd = QByteArray(e->d_name).toInt(&ok);
        // Skips "." and "..", which are no numbers, and the descriptor that opendir itself opened
        // for this listing.
        if (!ok || fd == own)
            continue;
        if (const unsigned long inode = socketInode(fd))
            out.emplace_back(fd, inode);
    }
    ::closedir(d);
    return out;
}

SocketList newSockets(const SocketList& before, const SocketList& after)
{
    SocketList out;
    // Descriptor and inode are compared as a pair, so a reused descriptor with a new socket counts
    // as new.
    for (const auto& s : after)
        if (std::find(before.begin(), before.end(), s) == before.end())
            out.push_back(s);
    return out;
}

AnswerWatch::AnswerWatch(const SocketList& sockets, int seconds)
{
    // Without sockets there is nothing to cut: no entry is made and fired() stays false.
    if (sockets.empty())
        return;
    m_entry = std::make_shared<Entry>();
    m_entry->sockets = sockets;
    m_entry->deadline = Clock::now() + std::chrono::seconds(seconds);
    watcher().add(m_entry);
}

AnswerWatch AnswerWatch::opening(const SocketList& before, int seconds)
{
    AnswerWatch w;
    w.m_entry = std::make_shared<Entry>();
    w.m_entry->sockets = before;
    w.m_entry->opening = true;
    w.m_entry->deadline = Clock::now() + std::chrono::seconds(seconds);
    watcher().add(w.m_entry);
    return w;
}

AnswerWatch::~AnswerWatch()
{
    if (m_entry)
        watcher().remove(m_entry);
}

bool AnswerWatch::fired() const { return m_entry && m_entry->fired; }

} // namespace kiv::factorydb::store

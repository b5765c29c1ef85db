// Files that are not regular files, for tests of readers that must not block on them: a
// pipe (whose open waits for a writer), and a call run under a time limit that frees a
// reader stuck on such a pipe.
#pragma once

#include <QFile>
#include <QString>
#include <chrono>
#include <fcntl.h>
#include <functional>
#include <future>
#include <sys/stat.h>
#include <unistd.h>

namespace kivtest {

inline bool makeFifo(const QString& path)
{
    return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
}

// Runs call; true when it returned within limitMs. A call still waiting then is freed by
// opening the pipe for writing and closing it again (its reader sees the end), as often as
// it opens the pipe again.
inline bool returnsWithin(int limitMs, const QString& pipe, const std::function<void()>& call)
{
    auto done = std::async(std::launch::async, call);
    if (done.wait_for(std::chrono::milliseconds(limitMs)) == std::future_status::ready)
        return true;
    do {
        const int fd = ::open(QFile::encodeName(pipe).constData(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0)
            ::close(fd);
    } while (done.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready);
    return false;
}

} // namespace kivtest

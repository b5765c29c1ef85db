/*
 * Opens a pseudo-terminal, keeps both ends open and passes bytes between the master and the device
 * code. A socket notifier on the master leads to onReadable(), which drains it and emits
 * received(). master_ is the shared mark of validity: it is set only when the whole setup has
 * succeeded, and hangUp() resets it to -1.
 */
#include "sim/pty/pty_pair.h"

#include <QSocketNotifier>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

namespace kiv::sim {

PtyPair::PtyPair(QObject* parent) : QObject(parent)
{
    const int m = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (m < 0 || ::grantpt(m) != 0 || ::unlockpt(m) != 0) {
        // errno is saved before close(), which may overwrite it.
        error_ = QString::fromLocal8Bit(std::strerror(errno));
        if (m >= 0)
            ::close(m);
        return;
    }
    const char* name = ::ptsname(m);
    const int s = name ? ::open(name, O_RDWR | O_NOCTTY) : -1;
    if (s < 0) {
        error_ = QString::fromLocal8Bit(std::strerror(errno));
        ::close(m);
        return;
    }
    // Raw mode turns off echo and line-end translation, so a CR LF from the program arrives
    // unchanged.
    termios t{};
    if (::tcgetattr(s, &t) == 0) {
        ::cfmakeraw(&t);
        ::tcsetattr(s, TCSANOW, &t);
    }
    ::fcntl(m, F_SETFL, ::fcntl(m, F_GETFL) | O_NONBLOCK);
    master_ = m;
    slave_ = s;
    slavePath_ = QString::fromLocal8Bit(name);
    notifier_ = new QSocketNotifier(qintptr(m), QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, [this] { onReadable(); });
}

PtyPair::~PtyPair() { hangUp(); }

void PtyPair::hangUp()
{
    // The notifier goes first so that it never watches a closed descriptor. The resets below let
    // the destructor run after an explicit hangUp() without closing twice.
    delete notifier_;
    notifier_ = nullptr;
    if (slave_ >= 0)
        ::close(slave_);
    if (master_ >= 0)
        ::close(master_);
    slave_ = -1;
    master_ = -1;
}

bool PtyPair::write(const QByteArray& data)
{
    if (master_ < 0)
        return false;
    qsizetype done = 0;
    while (done < data.size()) {
        const ssize_t n = ::write(master_, data.constData() + done, size_t(data.size() - done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            // The master is non-blocking, so a full buffer is waited out in 1 ms steps and the
            // caller is held until the program reads.
            if (errno == EAGAIN) {
                ::usleep(1000);
                continue;
            }
            return false;
        }
        done += n;
    }
    return true;
}

QByteArray PtyPair::readPending()
{
    QByteArray out;
    if (master_ < 0)
        return out;
    char buf[4096];
    for (;;) {
        const ssize_t n = ::read(master_, buf, sizeof buf);
        if (n > 0) {
            out.append(buf, n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        break;
    }
    return out;
}

void PtyPair::onReadable()
{
    const QByteArray data = readPending();
    if (!data.isEmpty())
        emit received(data);
}

} // namespace kiv::sim

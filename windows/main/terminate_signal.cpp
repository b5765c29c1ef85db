/*
 * Turns a signal into an ordinary window close. The handler only notes the signal and writes one
 * byte to a pipe; a socket notifier in the event loop does the rest, because Qt calls are not
 * allowed inside a signal handler.
 */
#include "windows/main/terminate_signal.h"

#include "shell/helpers/batch_exit.h"
#include "shell/shell_globals.h"

#include <QApplication>
#include <QPointer>
#include <QSocketNotifier>
#include <QWidget>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace kiv::startup {
namespace {
int g_pipe[2] = {-1, -1};
bool g_requested = false;

void onSignal(int)
{
    kiv::batch::noteTerminateSignal();
    if (g_pipe[1] < 0)
        return;
    // The write may change errno, which the interrupted code may still be about to read.
    const int saved = errno;
    const char c = 1;
    [[maybe_unused]] ssize_t n = ::write(g_pipe[1], &c, 1);
    errno = saved;
}
} // namespace

void installTerminateSignalHandling()
{
    // Non-blocking on both ends: the handler cannot stall on a full pipe, and the draining loop
    // ends once the pipe is empty. An existing pipe is kept on a second call.
    if (g_pipe[0] < 0 && ::pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0)
        g_pipe[0] = g_pipe[1] = -1;
    struct sigaction sa = {};
    sa.sa_handler = onSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    sigset_t ours;
    sigemptyset(&ours);
    for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
        sigaction(sig, &sa, nullptr);
        sigaddset(&ours, sig);
    }
    // a start that inherits them blocked still hears them
    sigprocmask(SIG_UNBLOCK, &ours, nullptr);
}

void closeOnTerminateSignal(QWidget* window)
{
    installTerminateSignalHandling();
    if (g_pipe[0] < 0)
        return;
    auto* notifier = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, window);
    QPointer<QWidget> target(window);
    QObject::connect(notifier, &QSocketNotifier::activated, window, [target] {
        char buf[16];
        while (::read(g_pipe[0], buf, sizeof buf) > 0) {
        }
        g_requested = true;
        kiv::batch::noteTerminateSignal();
        while (QWidget* box = QApplication::activeModalWidget()) {
            box->close();
            // A box that refuses to close ends the loop, which would otherwise spin forever.
            if (QApplication::activeModalWidget() == box)
                break;
        }
        if (target && gStartupDone)
            target->close();
    });
    // a signal before the window existed: its byte waits in the pipe and closes the window
    // as soon as the event loop runs
}

bool terminateRequested()
{
    return g_requested || kiv::batch::terminateSignalled();
}

} // namespace kiv::startup

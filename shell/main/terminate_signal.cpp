/*
 * Turns SIGTERM, SIGINT and SIGHUP into an ordinary window close. The signal handler just notes
 * the signal and writes one byte to a pipe; a socket notifier on the read end does the Qt work
 * later, in the event loop. There the pipe is drained, the flag behind terminateRequested is set,
 * and open modal boxes are closed before the window.
 */
#include "shell/main/terminate_signal.h"

#include "shell/helpers/batch_exit.h"
#include "shell/shell_globals.h"

#include <QApplication>
#include <QPointer>
#include <QSocketNotifier>
#include <QWidget>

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
    const char c = 1;
    [[maybe_unused]] ssize_t n = ::write(g_pipe[1], &c, 1);
}
} // namespace

void closeOnTerminateSignal(QWidget* window)
{
    // Non-blocking at both ends: the drain loop below stops on an empty pipe, and the handler
    // cannot hang on a full one.
    if (g_pipe[0] < 0 && ::pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0)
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
            // A box that refuses to close would otherwise keep this loop running forever.
            if (QApplication::activeModalWidget() == box)
                break;
        }
        if (target && gStartupDone)
            target->close();
    });
    g_requested = false;
    struct sigaction sa = {};
    sa.sa_handler = onSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    for (int sig : {SIGTERM, SIGINT, SIGHUP})
        sigaction(sig, &sa, nullptr);
}

bool terminateRequested()
{
    return g_requested;
}

} // namespace kiv::startup

// kiv-printersim: a network label printer on 127.0.0.1. Answers the status query, writes
// every job it receives to a file of its own in the job folder, prints
// "listening on 127.0.0.1:PORT" and "ready", and ends with SIGTERM or SIGINT.
#include "sim/printer/label_printer_sim.h"

#include <QCoreApplication>
#include <QStringList>
#include <QTimer>
#include <atomic>
#include <csignal>
#include <cstdio>

namespace {

std::atomic<bool> gQuit{false};

// Only sets a flag, because a signal handler may not call into Qt; the poll timer in main() acts
// on it.
void onSignal(int) { gQuit = true; }

const char* kUsage =
    "kiv-printersim [options]: a network label printer on 127.0.0.1\n"
    "  --port N               port to listen on (0: any free port; default 0)\n"
    "  --jobs DIR             each received job becomes DIR/label-NNNN.txt\n"
    "  --reply KIND           normal, silent, slow, long14, no-n, lower-y or close\n"
    "  --label-waiting        character 7 of the status is \"Y\" (a label not taken)\n"
    "  --stop-reading-after N after N answered status queries nothing more is read\n"
    "  --chatter              after each answer the printer keeps sending characters (a minute)\n"
    "  --help                 this text\n";

// Leaves out unchanged when no name matches. KeepTalking has no name here, so it cannot be chosen
// on the command line.
bool replyKind(const QString& text, kiv::sim::LabelPrinterModel::Reply& out)
{
    using R = kiv::sim::LabelPrinterModel::Reply;
    const std::pair<const char*, R> kinds[] = {{"normal", R::Normal}, {"silent", R::Silent},  {"slow", R::Slow},
                                               {"long14", R::Long14}, {"no-n", R::NoN},       {"lower-y", R::LowerY},
                                               {"close", R::CloseConnection}};
    for (const auto& [name, r] : kinds)
        if (text == QLatin1String(name)) {
            out = r;
            return true;
        }
    return false;
}

// The result is the exit status for a bad command line, which main() returns directly.
int usageError(const QString& text)
{
    std::fprintf(stderr, "kiv-printersim: %s\n%s", qPrintable(text), kUsage);
    return 2;
}

} // namespace

// Parses the options, starts the printer and runs the event loop until a signal arrives. Exit
// status is 0 after a normal end or --help, 2 for a usage error and 3 when the port cannot be
// opened.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments();
    args.removeFirst();
    quint16 port = 0;
    QString jobs;
    auto reply = kiv::sim::LabelPrinterModel::Reply::Normal;
    bool waiting = false, chatter = false;
    int stopAfter = 0;
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        // An option that needs a value but stands last matches none of its branches and ends in
        // the usage error at the bottom.
        const bool hasValue = i + 1 < args.size();
        bool ok = true;
        if (a == QLatin1String("--help")) {
            std::fputs(kUsage, stdout);
            return 0;
        } else if (a == QLatin1String("--port") && hasValue) {
            // The increment consumes the value, so the loop does not take it for an option. The
            // range check comes before the cast to quint16, which would turn 65536 into 0.
            const int p = args[++i].toInt(&ok);
            if (!ok || p < 0 || p > 65535)
                return usageError(QStringLiteral("--port needs a number from 0 to 65535"));
            port = quint16(p);
        } else if (a == QLatin1String("--jobs") && hasValue) {
            jobs = args[++i];
        } else if (a == QLatin1String("--reply") && hasValue) {
            if (!replyKind(args[++i], reply))
                return usageError(QStringLiteral("unknown reply kind ") + args[i]);
        } else if (a == QLatin1String("--label-waiting")) {
            waiting = true;
        } else if (a == QLatin1String("--stop-reading-after") && hasValue) {
            stopAfter = args[++i].toInt(&ok);
            // Zero is refused because the setter takes it as "reads always", which is already the
            // default without this option.
            if (!ok || stopAfter < 1)
                return usageError(QStringLiteral("--stop-reading-after needs a number above 0"));
        } else if (a == QLatin1String("--chatter")) {
            chatter = true;
        } else {
            return usageError(QStringLiteral("unknown option ") + a);
        }
    }
    // The constructor already listens, but connections are handled only once the event loop runs,
    // so the settings below are in place before the first byte is read.
    kiv::sim::TcpPrinterSim printer(nullptr, port);
    if (!printer.isListening()) {
        std::fprintf(stderr, "kiv-printersim: cannot listen on 127.0.0.1:%u\n", unsigned(port));
        return 3;
    }
    printer.model().setReply(reply);
    printer.model().setLabelWaiting(waiting);
    printer.setStopReadingAfterQueries(stopAfter);
    printer.setChatter(chatter);
    printer.setJobFolder(jobs);
    // Handlers are installed before "ready" is printed, so a parent process may send a signal as
    // soon as it sees that word.
    std::signal(SIGTERM, onSignal);
    std::signal(SIGINT, onSignal);
    std::printf("listening on 127.0.0.1:%u\nready\n", unsigned(printer.port()));
    // Output to a pipe is buffered in full, and a waiting parent would not see the port without
    // this flush.
    std::fflush(stdout);
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &app, [&] {
        if (gQuit)
            app.quit();
    });
    // A signal is noticed within about 50 ms; one that came before exec() is seen at the first
    // tick.
    poll.start(50);
    app.exec();
    // Saves lines still waiting for the quiet timer, which no longer fires once the event loop has
    // ended.
    printer.closeConnections();
    return 0;
}

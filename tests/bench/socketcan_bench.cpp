// SocketCAN figures, run inside the guest of tools/socketcan_guest.sh:
//  - frames per second through the SocketCAN transport from one process to another, none
//    lost: judged on one vcan; can0 to can1 (emulated controllers) printed beside it with
//    can-utils alone on the same pair;
//  - the same /FLASH_CMD over can0/can1 and over the virtual bus, as a ratio.
// Prints each figure beside its limit; exits 1 when one is short of it, 3 when a run could not
// be made (each such run named). With --receive IFACE N it is the receiving process.
#include "can/transport/make_transport.h"
#include "can/transport/socketcan_transport.h"
#include "tests/common/bench_figures.h"
#include "tests/common/flash_cmd_rig.h"
#include "tests/socketcan/socketcan_support.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QProcess>
#include <QThread>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

constexpr uint16_t k500k = 0x001C;
constexpr uint32_t kStart = 0x1900;

// Receives N numbered frames; prints "ready", then "got <frames> in-order <0|1> ms <ms>
// dropped <frames the kernel dropped at the socket>"; in order: no frame came after a
// later one (frames that never came are not counted here).
int receiver(const char* iface, int n)
{
    kiv::can::SocketCanTransport transport(iface);
    kiv::can::SocketCanTransport* t = &transport;
    if (!t->open(k500k, {})) {
        std::printf("error %s\n", t->errorText().c_str());
        return 1;
    }
    t->clearReceived();
    std::printf("ready\n");
    std::fflush(stdout);
    int got = 0;
    bool inOrder = true;
    int64_t last = -1;
    QElapsedTimer clock;
    QDeadlineTimer idle(10000);
    kiv::can::CanFrame f;
    while (got < n && !idle.hasExpired()) {
        if (!t->receive(f)) {
            t->wait(50);
            continue;
        }
        if (got == 0)
            clock.start();
        uint32_t seq = 0;
        std::memcpy(&seq, f.data, 4);
        inOrder = inOrder && int64_t(seq) > last;
        last = seq;
        ++got;
        idle.setRemainingTime(3000);
    }
    std::printf("got %d in-order %d ms %lld dropped %u\n", got, inOrder ? 1 : 0, (long long)clock.elapsed(),
                t->receiveDropped());
    std::fflush(stdout);
    return 0;
}

// The receive counters of an interface (ip -s -s link show).
struct RxCounters {
    long long errors = -1, dropped = -1, overrun = -1;
};
RxCounters rxCounters(const QString& iface)
{
    RxCounters c;
    QString out;
    sctest::ip({"-s", "-s", "link", "show", iface}, &out);
    const QStringList lines = out.split('\n');
    for (int i = 0; i + 1 < lines.size(); ++i) {
        const QString head = lines[i].simplified();
        const QStringList v = lines[i + 1].simplified().split(' ');
        if (head.startsWith("RX: bytes") && v.size() >= 4) {
            c.errors = v[2].toLongLong();
            c.dropped = v[3].toLongLong();
        } else if (head.startsWith("RX errors:") && head.endsWith("overrun") && !v.isEmpty()) {
            c.overrun = v.last().toLongLong();
        }
    }
    return c;
}

// What became of a run: not made, a figure short of its limit, every figure within it.
enum class Run { NotMade, Short, Within };

// n numbered frames from one process to another; pace > 0 sends at most pace frames per
// second, 0 as fast as the transport takes them. A judged run is short below 10,000 frames
// per second or with a frame lost or out of order.
Run framesPerSecond(const QString& from, const QString& to, int n, int pace, bool judged)
{
    const RxCounters before = rxCounters(to);
    QProcess rx;
    kivtest::startSelf(rx, "socketcan_bench", {"--receive", to, QString::number(n)});
    QByteArray out;
    QDeadlineTimer ready(15000);
    while (!out.contains("ready\n") && !ready.hasExpired() && rx.state() != QProcess::NotRunning) {
        rx.waitForReadyRead(50);
        out += rx.readAllStandardOutput();
    }
    if (!out.contains("ready\n")) {
        std::printf("frames %s -> %s: the receiver did not start: %s\n", qPrintable(from), qPrintable(to),
                    out.constData());
        return Run::NotMade;
    }
    std::string why;
    auto t = kiv::can::makeTransport("socketcan:" + from.toStdString(), &why);
    if (!t || !t->open(k500k, {})) {
        std::printf("frames %s -> %s: cannot open: %s\n", qPrintable(from), qPrintable(to),
                    t ? t->errorText().c_str() : why.c_str());
        return Run::NotMade;
    }
    int queueFull = 0;
    // a sender that the queue stops taking gives up instead of holding the guest up
    constexpr int kSendLimitMs = 60000;
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < n; ++i) {
        if (pace > 0) {
            const qint64 due = qint64(i) * 1000000000 / pace;
            while (clock.nsecsElapsed() < due) {
            }
        }
        kiv::can::CanFrame f;
        f.id = 0x321;
        f.dlc = 8;
        const uint32_t seq = uint32_t(i);
        std::memcpy(f.data, &seq, 4);
        for (;;) {
            const auto r = t->send(f);
            if (r == kiv::can::CanTransport::SendResult::Sent)
                break;
            if (r != kiv::can::CanTransport::SendResult::QueueFull) {
                std::printf("frames %s -> %s: send failed at frame %d: %s\n", qPrintable(from), qPrintable(to), i,
                            t->errorText().c_str());
                return Run::NotMade;
            }
            ++queueFull;
            if (clock.elapsed() > kSendLimitMs) {
                std::printf("frames %s -> %s: the queue took no frame for %d s, given up at frame %d after %d "
                            "queue-full answers: %s\n",
                            qPrintable(from), qPrintable(to), kSendLimitMs / 1000, i, queueFull, t->errorText().c_str());
                std::fflush(stdout);
                rx.kill();
                rx.waitForFinished(3000);
                return Run::NotMade;
            }
            t->wait(1);
        }
    }
    const qint64 sendMs = clock.elapsed();
    rx.waitForFinished(30000);
    out += rx.readAllStandardOutput();
    int got = 0, inOrder = 0;
    long long ms = 0;
    unsigned dropped = 0;
    const int at = int(out.indexOf("got "));
    if (at < 0 ||
        std::sscanf(out.constData() + at, "got %d in-order %d ms %lld dropped %u", &got, &inOrder, &ms, &dropped) != 4) {
        std::printf("frames %s -> %s: no report from the receiver: %s\n", qPrintable(from), qPrintable(to),
                    out.constData());
        return Run::NotMade;
    }
    const double seconds = std::max<qint64>(sendMs, ms) / 1000.0;
    const RxCounters after = rxCounters(to);
    const QString how = pace > 0 ? QStringLiteral("paced at %1/s").arg(pace) : QStringLiteral("unpaced");
    std::printf("%s frames %s -> %s (two processes, %s): %d sent, %d received %s, lost %d, %.3f s, %.0f frames/s "
                "(limit: at least 10000 frames/s, none lost)\n"
                "    sender: transmit queue full %d times; receiving socket: %u dropped by the kernel for want of room; "
                "%s's controller: %lld overruns, %lld receive errors, %lld dropped\n",
                judged ? "JUDGED:" : "(not judged)", qPrintable(from), qPrintable(to), qPrintable(how), n, got,
                inOrder ? "in order" : "OUT OF ORDER", n - got, seconds, got / std::max(seconds, 0.001), queueFull,
                dropped, qPrintable(to), after.overrun - before.overrun, after.errors - before.errors,
                after.dropped - before.dropped);
    std::fflush(stdout);
    const bool within = got == n && inOrder && got / std::max(seconds, 0.001) >= 10000;
    return !judged || within ? Run::Within : Run::Short;
}

// The same numbered frames with can-utils at both ends (cangen to candump), without the
// program's transport: what the interfaces themselves carry. False when the run could not
// be made.
bool canUtilsReference(const QString& from, const QString& to, int n)
{
    const RxCounters before = rxCounters(to);
    sctest::Candump dump(to);
    QString why;
    if (!dump.start(&why)) {
        std::printf("can-utils %s -> %s: %s\n", qPrintable(from), qPrintable(to), qPrintable(why));
        return false;
    }
    QElapsedTimer clock;
    clock.start();
    QProcess gen;
    gen.setProcessChannelMode(QProcess::MergedChannels);
    gen.start("cangen", {from, "-g", "0", "-p", "10", "-I", "321", "-L", "8", "-D", "i", "-x", "-n", QString::number(n)});
    // candump's output is read all along, so that it never waits on a full pipe
    std::vector<sctest::Logged> frames;
    QDeadlineTimer limit(120000);
    while (gen.state() != QProcess::NotRunning && !limit.hasExpired()) {
        gen.waitForFinished(20);
        frames = dump.frames();
    }
    const double seconds = clock.elapsed() / 1000.0;
    const bool genOk = gen.exitStatus() == QProcess::NormalExit && gen.exitCode() == 0;
    QDeadlineTimer settle(1000);
    while (!settle.hasExpired())
        frames = dump.frames();
    int got = 0;
    for (const sctest::Logged& f : frames)
        got += f.id == 0x321 ? 1 : 0;
    const RxCounters after = rxCounters(to);
    std::printf("(not judged) can-utils alone, cangen %s -> candump %s%s: %d sent, %d received, lost %d, %.3f s, "
                "%.0f frames/s; %s's controller: %lld overruns\n",
                qPrintable(from), qPrintable(to), genOk ? "" : " (cangen failed)", n, got, n - got,
                seconds, got / std::max(seconds, 0.001), qPrintable(to), after.overrun - before.overrun);
    std::fflush(stdout);
    return genOk;
}

// Whether a frame sent on from arrives on to as itself within a second. An emulated
// controller whose receive buffer fell a frame behind hands out the one before instead.
bool pairInStep(const QString& from, const QString& to)
{
    sctest::RawPeer tx(from), rx(to);
    const QByteArray data = QByteArray::fromHex("0102030405060708");
    uint32_t id = 0;
    QByteArray got;
    const bool sent = tx.ok() && rx.ok() && tx.send(0x5A5, data);
    const bool came = sent && rx.receive(id, got, 1000);
    const bool same = came && id == 0x5A5 && got == data;
    std::printf("%s -> %s: a frame sent %s\n", qPrintable(from), qPrintable(to),
                same   ? "arrives as itself"
                : came ? qPrintable(QStringLiteral("arrives as another one (%1#%2): the controller is a frame behind")
                                        .arg(id, 3, 16, QLatin1Char('0'))
                                        .arg(QString::fromLatin1(got.toHex())))
                : sent ? "does not arrive within a second"
                       : "cannot be sent");
    std::fflush(stdout);
    return same;
}

// One /FLASH_CMD of size bytes at the run's default rate; socketcan true: program on can0,
// simulator on can1 (both at 500k before, the run sets can0), else both on the virtual bus
// of the rig's hub. Seconds of the run, < 0 when it failed.
double flashOnce(bool socketcan, int size)
{
    flashcmd::Rig rig;
    if (!rig.ok())
        return -1;
    rig.writeFile("app.s19", flashcmd::s1File(kStart, size));
    sctest::Modsim sim;
    sctest::Candump dump("can1");
    QString why;
    if (socketcan) {
        // the simulator joins a bus whose record runs, as in the flash case of the tier
        if (!sctest::bringUp("can1", 500000, &why) || !sctest::bringUp("can0", 500000, &why) ||
            !sctest::writeChannelSettings(rig.file("config"), "socketcan:can0") || !dump.start(&why) ||
            !sim.start("can1", rig.stateDir(), {}, &why)) {
            std::printf("flash over SocketCAN: set-up failed: %s\n", qPrintable(why));
            return -1;
        }
    } else if (!rig.startSim({})) {
        std::printf("flash over the virtual bus: set-up failed: %s\n", qPrintable(rig.error()));
        return -1;
    }
    const flashcmd::RunResult r = rig.run({"/FLASH_CMD", "/S19_FILE", "@/app.s19"}, 300000);
    if (!r.finished || r.exitCode != 0) {
        std::printf("flash over %s: exit %d: %s\n", socketcan ? "SocketCAN" : "the virtual bus", r.exitCode,
                    qPrintable(r.standardError));
        return -1;
    }
    std::printf("flash of %d B at 125k over %s: %.2f s\n", size, socketcan ? "SocketCAN can0/can1" : "the virtual bus",
                r.ms / 1000.0);
    std::fflush(stdout);
    return r.ms / 1000.0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 4 && std::strcmp(argv[1], "--receive") == 0)
        return receiver(argv[2], std::atoi(argv[3]));
    QCoreApplication app(argc, argv);
    // each figure reaches the guest's log as it is printed
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    std::printf("socketcan_bench (load %s)\n", qPrintable(kivtest::loadAverage()));
    std::string why;
    if (!kiv::can::SocketCanTransport::available(&why)) {
        std::printf("socketcan_bench: no run: %s (it runs inside tools/socketcan_guest.sh)\n", why.c_str());
        return kivtest::kBenchNoRun;
    }
    // the runs that could not be made, and whether a figure fell short of its limit
    QStringList notMade;
    bool short_ = false;
    auto take = [&](Run r, const QString& name) {
        if (r == Run::NotMade)
            notMade << name;
        short_ = short_ || r == Run::Short;
    };
    QString err;
    if (!sctest::bringUp("can1", 500000, &err) || !sctest::bringUp("can0", 500000, &err)) {
        std::printf("socketcan_bench: no run: %s\n", qPrintable(err));
        return kivtest::kBenchNoRun;
    }
    // the flash first, on controllers that have not been overrun
    if (!pairInStep("can0", "can1") || !pairInStep("can1", "can0"))
        short_ = true;
    const int size = 4096;
    // three runs of each, taken in turn so that both see the same load; the medians
    std::vector<double> socketcan, vbus;
    for (int run = 0; run < 3; ++run) {
        socketcan.push_back(flashOnce(true, size));
        vbus.push_back(flashOnce(false, size));
    }
    std::sort(socketcan.begin(), socketcan.end());
    std::sort(vbus.begin(), vbus.end());
    if (socketcan.front() > 0 && vbus.front() > 0) {
        std::printf("flash of %d B at 125k, SocketCAN over the virtual bus: medians %.2f s / %.2f s, ratio %.2f "
                    "(limit: at most 1.5)\n",
                    size, socketcan[1], vbus[1], socketcan[1] / vbus[1]);
        short_ = short_ || socketcan[1] / vbus[1] > 1.5;
    } else {
        notMade << QStringLiteral("flash of %1 B over SocketCAN and over the virtual bus").arg(size);
    }
    // The judged figure: the transport between two processes through the kernel's CAN
    // stack on vcan, as fast as it goes. The emulated controllers are printed beside it
    // with the receiving socket's drops and the controller's overruns (one per overrun,
    // however many frames it cost), and can-utils alone on the same pair: the emulated
    // controller's receive buffer holds about five frames.
    if (sctest::makeVcan("vcan0", &err)) {
        take(framesPerSecond("vcan0", "vcan0", 20000, 0, true), "frames vcan0 -> vcan0 unpaced");
        take(framesPerSecond("vcan0", "vcan0", 20000, 10000, false), "frames vcan0 -> vcan0 paced");
    } else {
        std::printf("socketcan_bench: %s\n", qPrintable(err));
        notMade << QStringLiteral("frames on vcan0");
    }
    sctest::removeLink("vcan0");
    take(framesPerSecond("can0", "can1", 20000, 0, false), "frames can0 -> can1 unpaced");
    take(framesPerSecond("can0", "can1", 20000, 10000, false), "frames can0 -> can1 paced");
    if (!canUtilsReference("can0", "can1", 20000))
        notMade << QStringLiteral("can-utils can0 -> can1");

    for (const char* iface : {"can0", "can1"}) {
        QString out;
        sctest::ip({"-details", "link", "show", iface}, &out);
        const int at = int(out.indexOf("can state "));
        std::printf("%s after the frames: %s\n", iface, at >= 0 ? qPrintable(out.mid(at).section('\n', 0, 0).trimmed()) : "?");
    }
    if (!notMade.isEmpty()) {
        std::printf("socketcan_bench: no run: %s\n", qPrintable(notMade.join(QStringLiteral("; "))));
        return kivtest::kBenchNoRun;
    }
    std::printf("socketcan_bench: %s\n", short_ ? "a figure is short of its limit" : "every figure within its limit");
    std::fflush(stdout);
    return short_ ? kivtest::kBenchShortOfLimit : kivtest::kBenchWithinLimits;
}

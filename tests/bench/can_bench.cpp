// Virtual CAN bus figures between two processes: frames per second through
// CAN_Interface_Write -> hub -> CAN_Interface_Read, round-trip latency, and the frame
// rate of a paced bus at 500 kbit/s against its bit-count limit.
#include "can/can_access.h"
#include "can/can_globals.h"
#include "can/can_message_build.h"
#include "can/transport/can_frame.h"
#include "shell/settings/settings_flasher.h"
#include "tests/common/canbus_fixture.h"
#include "tests/common/canbus_peer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTcpServer>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// Three processes take part: a hub, a peer that counts and answers frames, and this program, which
// writes and times them. A Session brings up hub, channel and peer in that order and takes them
// down in its destructor; main runs an unpaced Session and then a paced one. The helpers share the
// channel number gCh, which CAN_Interface_Start fills in, so two Sessions must not be alive at
// once. Started as the peer, the program leaves main early through runCanPeerIfAsked.
int16_t gCh = 0;

// Takes any nonzero read status as "nothing yet", so a read error ends like a timeout, with false.
// The time is checked before the read, so ms = 0 returns false without reading.
bool readWithin(CAN_Message& m, int ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
        if (CAN_Interface_Read(m, gCh) == 0)
            return true;
        CAN_Interface_Wait(gCh, 1);
    }
    return false;
}

// Repeats only on status 0x80. Any other status ends the loop and is dropped, so callers notice a
// lost frame through a lower count or a timeout.
void writeRetrying(CAN_Message& m)
{
    int32_t t = 0;
    while (CAN_Interface_Write(m, gCh, t) == 0x80)
        CAN_Interface_Wait(gCh, 1);
}

QString freeAddress()
{
    QTcpServer probe;
    // Port 0 lets the system pick a free port. The probe gives it up when it is destroyed on
    // return, and the hub can then listen on it.
    probe.listen(QHostAddress::LocalHost, 0);
    return QStringLiteral("127.0.0.1:%1").arg(probe.serverPort());
}

struct Session {
    QProcess hub, peer;
    // Stays false on each early return of the constructor, so main must test it before measuring.
    bool ok = false;
    Session(bool pace, int32_t code)
    {
        const QString address = freeAddress();
        // Must come before the peer is started, because a child process gets its copy of the
        // environment at start.
        qputenv("KIV_CANHUB", address.toUtf8());
        QStringList args{QStringLiteral("--listen"), address};
        if (pace)
            args << QStringLiteral("--pace");
        hub.start(kivtest::canBinDir() + QStringLiteral("/kiv-canhub"), args);
        // The hub's first output is taken as the sign that it can be reached; the channel is
        // opened after that.
        if (!hub.waitForStarted(3000) || !hub.waitForReadyRead(3000)) {
            std::fprintf(stderr, "kiv-canhub did not start\n");
            return;
        }
        gCanInterface = 0;
        QString err;
        int32_t actual = 0;
        if (CAN_Interface_Start(code, gCh, err, actual) != 0) {
            std::fprintf(stderr, "open: %s\n", qPrintable(err));
            return;
        }
        if (!kivtest::startCanPeer(peer, 5, code, {}))
            return;
        CAN_Message m;
        // The first frame read has to be the ready frame; a different one leaves ok false.
        ok = readWithin(m, 8000) && m.ID == kivtest::kPeerReadyId;
        if (!ok)
            std::fprintf(stderr, "peer did not report\n");
    }
    ~Session()
    {
        // The stop frame travels through gCh and the hub, so the peer is ended before the channel
        // closes, and the hub goes last. The final wait lets a killed hub be collected before its
        // QProcess is destroyed.
        CAN_Message stop = kiv::can::makeMessage(kivtest::kPeerStopId, MSGTYPE_STANDARD, {});
        writeRetrying(stop);
        peer.waitForFinished(5000);
        CAN_Interface_Close(gCh);
        hub.waitForFinished(3000);
        if (hub.state() != QProcess::NotRunning)
            hub.kill();
        hub.waitForFinished(1000);
    }
};

// Sends n extended frames of dlc bytes; returns the peer's count and its first-to-last span in µs.
bool countRun(int n, uint8_t dlc, uint32_t& count, uint32_t& micros, double& senderSeconds)
{
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < n; ++i) {
        // The identifier repeats after 65536 frames: i = 65536 gives 0x1000000 again. This keeps
        // it within the 29 bits of an extended frame.
        CAN_Message m = kiv::can::makeMessage(0x1000000 + (i & 0xFFFF), MSGTYPE_EXTENDED, {1, 2, 3, 4, 5, 6, 7, 8});
        m.LEN = dlc;
        writeRetrying(m);
    }
    CAN_Message ask = kiv::can::makeMessage(kivtest::kPeerCountId, MSGTYPE_STANDARD, {});
    writeRetrying(ask);
    CAN_Message answer;
    // Frames with other identifiers are skipped, and each read gets a fresh 30 s.
    while (readWithin(answer, 30000)) {
        if (answer.ID == kivtest::kPeerCountId) {
            senderSeconds = t.nsecsElapsed() / 1e9;
            // Low byte first: 200000 is 0x30D40 and arrives as 40 0D 03 00. The cast before the
            // shift keeps a top byte of 0x80 or more out of the sign bit of an int.
            count = uint32_t(answer.DATA[0]) | uint32_t(answer.DATA[1]) << 8 | uint32_t(answer.DATA[2]) << 16 |
                    uint32_t(answer.DATA[3]) << 24;
            micros = uint32_t(answer.DATA[4]) | uint32_t(answer.DATA[5]) << 8 | uint32_t(answer.DATA[6]) << 16 |
                     uint32_t(answer.DATA[7]) << 24;
            return true;
        }
    }
    return false;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (const int peer = kivtest::runCanPeerIfAsked(); peer >= 0)
        return peer;
    kiv::can::setDriverFolder(kivtest::canBinDir());

    {
        // The enclosing block ends this Session, with its hub and peer, before the paced one
        // starts.
        Session s(false, 0x0014);
        if (!s.ok)
            return 1;
        const int n = 200000;
        uint32_t count = 0, micros = 0;
        double secs = 0;
        if (!countRun(n, 8, count, micros, secs))
            return 1;
        // A span from first to last frame holds count - 1 intervals: 3 frames over 2000 µs are
        // 1000 frames/s. A span of 0 prints 0 instead of dividing by it.
        std::printf("unpaced throughput: %d frames written, %u received; %.0f frames/s at the receiver "
                    "(%.0f frames/s write to last read)\n",
                    n, count, micros ? (count - 1) * 1e6 / micros : 0.0, count / secs);

        std::vector<double> rtt;
        const int rounds = 5000;
        rtt.reserve(rounds);
        for (int i = 0; i < rounds; ++i) {
            CAN_Message m = kiv::can::makeMessage(0x200, MSGTYPE_STANDARD, {uint8_t(i), 0, 0, 0, 0, 0, 0, 0});
            QElapsedTimer t;
            t.start();
            writeRetrying(m);
            CAN_Message in;
            // One frame is under way at a time; the next round starts after the 0x201 answer, and
            // anything else ends the run with 1.
            if (!readWithin(in, 2000) || in.ID != 0x201)
                return 1;
            rtt.push_back(t.nsecsElapsed() / 1e6);
        }
        std::sort(rtt.begin(), rtt.end());
        // With 5000 sorted rounds the median is entry 2500 and the 99th percentile entry 4950.
        std::printf("round trip (write, hub, peer read and write, hub, read), %d rounds: median %.3f ms, "
                    "99th percentile %.3f ms, max %.3f ms\n",
                    rounds, rtt[rtt.size() / 2], rtt[rtt.size() * 99 / 100], rtt.back());
    }
    {
        Session s(true, 0x001C);
        if (!s.ok)
            return 1;
        const int n = 10000;
        uint32_t count = 0, micros = 0;
        double secs = 0;
        if (!countRun(n, 8, count, micros, secs))
            return 1;
        kiv::can::CanFrame f;
        f.extended = true;
        f.dlc = 8;
        // With frames of 125 bits the limit would be 4000 frames/s, and 3960 measured would print
        // as -1.00 %.
        const double limit = 500000.0 / kiv::can::frameBits(f);
        const double measured = micros ? (count - 1) * 1e6 / micros : 0.0;
        std::printf("paced at 500 kbit/s, extended frames of 8 bytes (%u bits): %u received, %.1f frames/s; "
                    "bus limit %.1f frames/s; deviation %+.2f %%\n",
                    kiv::can::frameBits(f), count, measured, limit, (measured - limit) / limit * 100.0);
    }
    return 0;
}

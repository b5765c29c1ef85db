// The echoing peer process.
#include "tests/common/canbus_peer.h"
#include "tests/common/canbus_fixture.h"
#include "can/can_access.h"
#include "can/can_globals.h"
#include "can/can_message_build.h"
#include "shell/settings/settings_flasher.h"
#include "shell/settings/instance_slots.h"
#include "shell/shell_globals.h"
#include "platform/instance_lock/instance_lock.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcessEnvironment>
#include <cstdio>
#include <cstdlib>

namespace kivtest {

// Leaves with -1 before it touches a global when KIV_CAN_PEER is unset or empty, so it can be
// called at every program start. A failed CAN start gives 3; a stop frame or a long silence gives
// 0.
int runCanPeerIfAsked()
{
    const char* role = std::getenv("KIV_CAN_PEER");
    if (!role || !*role)
        return -1;
    gCanInterface = int16_t(std::atoi(std::getenv("KIV_CAN_PEER_ADAPTER") ? std::getenv("KIV_CAN_PEER_ADAPTER") : "5"));
    // Base 0 takes hexadecimal and decimal text alike: startCanPeer writes 0x1C as "28", the
    // default is "0x1C".
    const int32_t code = int32_t(std::strtol(std::getenv("KIV_CAN_PEER_CODE") ? std::getenv("KIV_CAN_PEER_CODE") : "0x1C", nullptr, 0));
    kiv::can::setDriverFolder(canBinDir());
    if (gCanInterface == kiv::can::kCanApi2) {
        // A second program instance: the same settings folder, another instance slot.
        const QString appDir = qEnvironmentVariable("KIV_CAN_PEER_APPDIR");
        gAppPath = appDir;
        gIniFileName = QStringLiteral("KIV_Tevarin.ini");
        kiv::instance::setLockFolder(appDir);
        kiv::apislots::setOtherInstanceTest([] { return true; });
        gCanApiClients[0].DeviceName = QStringLiteral("Pcan_usb");
        gCanApiClients[0].NetName = qEnvironmentVariable("KIV_CAN_PEER_NET", QStringLiteral("CAN1"));
    }
    int16_t ch = 0;
    QString err;
    int32_t actual = 0;
    if (CAN_Interface_Start(code, ch, err, actual) != 0) {
        std::fprintf(stderr, "peer: %s\n", qPrintable(err));
        return 3;
    }
    int32_t t = 0;
    CAN_Message ready = kiv::can::makeMessage(kPeerReadyId, MSGTYPE_STANDARD, {});
    CAN_Interface_Write(ready, ch, t);
    QElapsedTimer idle, span;
    idle.start();
    int64_t count = 0, firstNs = -1, lastNs = 0;
    span.start();
    // The timer restarts with each received frame, so 20 s limits the silence, not the run time. A
    // peer whose stop frame does not come still ends.
    while (idle.elapsed() < 20000) {
        CAN_Message m;
        const int32_t r = CAN_Interface_Read(m, ch);
        if (r != 0) {
            CAN_Interface_Wait(ch, 1);
            continue;
        }
        idle.restart();
        if (m.ID == kPeerStopId)
            break;
        if (m.ID == kPeerCountId) {
            // Time from the first to the last counted frame: frames at 2 ms and 7 ms give 5000, a
            // single frame or none gives 0.
            const uint32_t micros = firstNs < 0 ? 0 : uint32_t((lastNs - firstNs) / 1000);
            // Two 32-bit values, low byte first: a count of 300 (0x12C) is sent as 2C 01 00 00.
            CAN_Message a = kiv::can::makeMessage(kPeerCountId, MSGTYPE_STANDARD,
                {uint8_t(count), uint8_t(count >> 8), uint8_t(count >> 16), uint8_t(count >> 24),
                 uint8_t(micros), uint8_t(micros >> 8), uint8_t(micros >> 16), uint8_t(micros >> 24)});
            while (CAN_Interface_Write(a, ch, t) == 0x80)
                CAN_Interface_Wait(ch, 1);
            // Makes the next burst count from zero. lastNs can stay, because the next counted
            // frame overwrites it before it is used.
            count = 0;
            firstNs = -1;
            continue;
        }
        if (m.MSGTYPE & MSGTYPE_EXTENDED) {   // count mode: extended frames are counted, not echoed
            const int64_t now = span.nsecsElapsed();
            if (firstNs < 0)
                firstNs = now;
            lastNs = now;
            ++count;
            continue;
        }
        m.ID += 1;
        while (CAN_Interface_Write(m, ch, t) == 0x80)
            CAN_Interface_Wait(ch, 1);
    }
    CAN_Interface_Close(ch);
    return 0;
}

bool startCanPeer(QProcess& process, int16_t adapter, int32_t code, const QStringList& arguments)
{
    // The copy passes on KIV_CANHUB and, for the kCanApi2 adapter, KIV_CAN_PEER_APPDIR, so both
    // must be set in this process beforehand.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("KIV_CAN_PEER"), QStringLiteral("1"));
    env.insert(QStringLiteral("KIV_CAN_PEER_ADAPTER"), QString::number(adapter));
    env.insert(QStringLiteral("KIV_CAN_PEER_CODE"), QString::number(code));
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(QCoreApplication::applicationFilePath(), arguments);
    // True means that the process runs, not that its channel is open; the frame kPeerReadyId tells
    // that.
    return process.waitForStarted(5000);
}

} // namespace kivtest

/*
 * Switches CAN channel 0 to the requested baud rate, resets its status and the interface, then
 * polls for a matching heartbeat until one arrives or the time runs out. The rate must be changed
 * before the wait, since frames sent at another bit rate can't be received. Time and pause come
 * from a replaceable clock, so the loop can be run without real delays.
 */
#include "production/canopen_heartbeat.h"

#include "platform/state/port.h"

#include "can/can_access.h"
#include "can/can_baud_table.h"
#include "can/can_globals.h"
#include "can/can_status.h"
#include "production/bridge/production_ext.h"
#include "production/bridge/production_flasher_window.h"
#include "production/production_log.h"
#include "shell/settings/settings_flasher.h"

#include <QElapsedTimer>
#include <QThread>
#include <QVariant>

namespace kiv::production {

namespace {
HeartbeatClock defaults()
{
    HeartbeatClock c;
    c.nowMs = [] {
        // The timer starts on the first call, so readings count from then and only differences
        // between them have meaning.
        static QElapsedTimer t = [] {
            QElapsedTimer e;
            e.start();
            return e;
        }();
        return uint64_t(t.elapsed());
    };
    c.pause = [] { QThread::msleep(1); };
    return c;
}
using Slot = kiv::state::PortSlot<HeartbeatClock, defaults>;
} // namespace

HeartbeatClock& heartbeatClock() { return Slot::get(); }

void resetHeartbeatClock() { Slot::reset(); }

} // namespace kiv::production

int16_t Wait_CANopen_Heartbeat(QString& errText, int16_t baudNumber, int32_t& heartbeatId)
{
    if (gCanChannelOpen[0] == 0) {
        errText = QStringLiteral("CAN nicht initialisiert");
        return 2;
    }
    QVariant nr(baudNumber);
    QString convErr = QStringLiteral(" ");
    int16_t user = 1;
    const QString name = Combobox_CAN_Get(CAN_BAUD_NR_TO_TXT, nr, convErr, user).toString();
    {
        int16_t bold = 0;
        QVariant size(int16_t(9));
        QVariant clear(false);
        Production_Ext_Log(QStringLiteral("Baudrate: ") + name + QStringLiteral("\r\n"), 0, bold, size, clear);
    }
    QVariant nr2(baudNumber);
    convErr = QStringLiteral(" ");
    const int32_t code = Combobox_CAN_Get(CAN_BAUD_NR_TO_REG, nr2, convErr, user).toInt();
    gPeakBaudRate = code;
    QString err;
    int16_t onlyIfDifferent = 0;
    if (CAN_Interface_Baudrate_Change(code, onlyIfDifferent, 0, err) != 0) {
        errText = QStringLiteral("Fehler beim Umstellen der Baudrate auf ") + name;
        return 2;
    }
    Production_Ext_System_Refresh(baudNumber);
    QString statusText;
    CAN_Interface_Status_Reset(0, statusText);
    int16_t channel = 0;
    CAN_Interface_Reset(channel, err);

    auto& clock = kiv::production::heartbeatClock();
    // Taken after the baud change and resets, so their duration does not use up the 1000 ms.
    const uint64_t start = clock.nowMs();
    for (;;) {
        CAN_Message msg;
        channel = 0;
        const int32_t r = CAN_Interface_Read(msg, channel);
        // a heartbeat read after the time is up counts as a time-out
        if (clock.nowMs() - start > 1000)
            break;
        // CANopen sends heartbeats on 0x700 plus the node number, so 0x705 is node 5 and the range
        // covers nodes 1 to 127. Heartbeats with another state byte are skipped and the wait goes
        // on.
        if (r == 0 && msg.MSGTYPE == 0 && msg.LEN == 1 && msg.DATA[0] == 0x7F && msg.ID >= 0x701 && msg.ID <= 0x77F) {
            heartbeatId = int32_t(msg.ID);
            return 0;
        }
        // Pauses only when no message was read. Unrelated frames are drained without delay, and
        // the time check above still ends the loop on a busy bus.
        if (r != 0)
            clock.pause();
    }
    errText = QStringLiteral("Timeout beim Empfang des CANopen Heartbeats 0x701 7F");
    return 2;
}

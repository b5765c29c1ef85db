// The CAN access layer: each operation goes to the table of the adapter family in use.
#include "can/can_access.h"
#include "can/adapters/adapter_families.h"
#include "can/adapters/can_api2/can_api2_clients.h"
#include "can/adapters/driver_library.h"
#include "can/can_access_port.h"
#include "can/can_baud_table.h"
#include "can/can_error_text.h"
#include "can/can_globals.h"
#include "can/can_message_build.h"
#include "can/can_socketcan_words.h"
#include "shell/helpers/batch_exit.h"
#include "shell/helpers/text_trim.h"
#include "shell/prompt/prompt.h"
#include "shell/settings/settings_flasher.h"
#include "shell/shell_globals.h"
#include "shell/texts/lng.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

using namespace kiv::can;

namespace {

bool validChannel(int16_t channel) { return channel >= 0 && channel < kCanChannelCount; }

// The families whose drivers take the word as the controller's bit timing; the Vector and
// Sontheim back-ends refuse the marker themselves.
bool userMarkerResolved(int16_t adapter) { return adapter != kVectorXl && adapter != kSontheim; }

void processEvents()
{
    if (QCoreApplication::instance())
        QCoreApplication::processEvents();
}

// The table chosen when the interface started, for the adapter number it was chosen for.
struct Chosen {
    int16_t adapter = -1;
    const AdapterOperations* ops = nullptr;
};
Chosen gChosen;

const AdapterOperations& choose()
{
    gChosen.adapter = gCanInterface;
    gChosen.ops = &adapterOperationsFor(gCanInterface);
    return *gChosen.ops;
}

// The library of the family that holds its transports (Vector: the wrapper).
QString transportLibrary(int16_t adapter)
{
    const AdapterFamily* f = adapterFamily(adapter);
    return !f ? QString() : f->wrapperLibrary.isEmpty() ? f->library : f->wrapperLibrary;
}

void forgetTransportError(int16_t adapter)
{
    if (const QString lib = transportLibrary(adapter); !lib.isEmpty())
        driverControl(lib, QStringLiteral("error-clear"));
}

// A word of the user's own (no row of the baud table) opens with its own segments, not
// only at its rate; a table row's word at its rate.
void markExactTiming(int16_t adapter, int32_t code)
{
    if (const QString lib = transportLibrary(adapter); !lib.isEmpty())
        driverControl(lib, CAN_Baud_Reg_Known(code)
                               ? QStringLiteral("exact-timing none")
                               : QStringLiteral("exact-timing 0x%1").arg(uint32_t(code) & 0xFFFFu, 0, 16));
}

// The reason of the family's last transport failure joined to the text, unless it says it
// already. A SocketCAN interface's failure is the text: the interface, the rate, the kernel's
// answer, what puts it right and the way back to the virtual bus, in the program's words (the
// driver's own code text would speak of its resources).
void addTransportError(int16_t adapter, QString& errText)
{
    const SocketCanFailure f = lastSocketCanFailure(adapter);
    if (f.kind != SocketCanFault::None) {
        errText = socketCanFailureWords(f) + QStringLiteral("\r\n") + virtualBusHint();
        return;
    }
    const QString why = transportErrorText(adapter);
    if (!why.isEmpty() && !errText.contains(why))
        errText += errText.isEmpty() ? why : QStringLiteral("\r\n") + why;
}

// A channel whose interface went down, was removed, is bus-off or whose transmit queue does
// not drain (no node acknowledging, or not moving at all): its words, "" for none.
QString busFailureWords(int16_t adapter)
{
    const SocketCanFailure f = lastSocketCanFailure(adapter);
    switch (f.kind) {
    case SocketCanFault::WentDown:
    case SocketCanFault::Removed:
    case SocketCanFault::QueueFull:
    case SocketCanFault::NoAck:
    case SocketCanFault::BusOff: return socketCanFailureWords(f);
    default: return {};
    }
    return {};
}

// In command-line runs a bus that failed ends the run at once as a send failure, with the
// reason.
void endOnBusFailure(const QString& reason)
{
    CanAccessPort& s = canAccessPort();
    if (s.busFailure)
        s.busFailure(reason);
    s.preExitProcess(22);
}

} // namespace

namespace kiv::can {
QString transportErrorText(int16_t adapter)
{
    const QString lib = transportLibrary(adapter);
    DriverLibrary* l = lib.isEmpty() ? nullptr : DriverLibrary::get(lib);
    return l ? l->lastError() : QString();
}

const AdapterOperations& activeAdapterOperations()
{
    return gChosen.ops && gChosen.adapter == gCanInterface ? *gChosen.ops : choose();
}
} // namespace kiv::can

int16_t CAN_Interface_Start(int32_t baudCode, int16_t& channel, QString& errText, int32_t& actualCode)
{
    gCanBaudCode = baudCode;
    actualCode = baudCode;
    const AdapterOperations& ops = choose();
    const QString library = driverLibraryName(gCanInterface);
    if (library.isEmpty() || !validChannel(channel))
        return 2;
    if (Check_Dll(DriverLibrary::pathOf(library)) == 0 || !DriverLibrary::get(library)) {
        errText = LNG_Get_Text(71) + library + LNG_Get_Text(72) + gExeFileName + LNG_Get_Text(60);
        return 2;
    }
    QString chosen;
    if (!channelTransportSetting(channel, chosen, errText))
        return 2;
    // the user-defined row's marker is no bit timing
    int32_t code = baudCode;
    if (userMarkerResolved(gCanInterface) && !resolveUserBaudCode(baudCode, code, errText))
        return 2;
    forgetTransportError(gCanInterface);
    markExactTiming(gCanInterface, code);
    const int16_t r = ops.start(gCanInterface, code, channel, errText);
    if (r == 0)
        actualCode = ops.actualCode(baudCode);
    else
        addTransportError(gCanInterface, errText);
    return r;
}

int32_t CAN_Interface_Read(CAN_Message& msg, int16_t& channel)
{
    if (!validChannel(channel))
        return 6;
    const int32_t r = activeAdapterOperations().read(gCanInterface, channel, msg);
    if (r == 32 && msg.ID != 0)
        msg.ID = 0;
    // an empty read is where a lost link or a queue that does not drain shows; looked at
    // every few milliseconds, not at every poll
    static QElapsedTimer sinceLook;
    if (r != 0 && canAccessPort().flashCmdMode() && gCanChannelOpen[size_t(channel)] &&
        (r != 32 || !sinceLook.isValid() || sinceLook.elapsed() >= 20)) {
        sinceLook.start();
        // a frame no node acknowledges is waited on by its sender: no answer comes (a scan
        // without an answer, a module that does not answer)
        const QString reason = lastSocketCanFailure(gCanInterface).kind == SocketCanFault::NoAck
                                   ? QString()
                                   : busFailureWords(gCanInterface);
        if (!reason.isEmpty())
            endOnBusFailure(reason);
    }
    return r;
}

int32_t CAN_Interface_Write(CAN_Message& msg, int16_t& channel, int32_t& sendTime)
{
    if (!validChannel(channel))
        return 6;
    return activeAdapterOperations().write(gCanInterface, channel, msg);
}

bool CAN_Interface_Wait(int16_t channel, int timeoutMs)
{
    QElapsedTimer t;
    t.start();
    bool ready = false;
    if (validChannel(channel) && gCanChannelOpen[size_t(channel)])
        ready = activeAdapterOperations().wait(gCanInterface, channel, timeoutMs);
    // Without a device to wait on, wait as the blind sleep would.
    const qint64 leftUs = qint64(timeoutMs) * 1000 - t.nsecsElapsed() / 1000;
    if (!ready && leftUs > 100)
        QThread::usleep(ulong(leftUs));
    return ready;
}

int16_t CAN_Interface_Reset(int16_t& channel, QString& errText)
{
    if (!validChannel(channel))
        return 6;
    const int32_t r = activeAdapterOperations().reset(gCanInterface, channel, errText);
    return r > 32767 ? 6 : int16_t(r);
}

int16_t CAN_Interface_Reset_Complete(int16_t& channel, QString& errText)
{
    if (gCanInterface == kCanApi2) {
        // The client leaves its net and registers again at the net's rate; no message.
        if (!validChannel(channel))
            return 6;
        QString ignored;
        CanApi2_Disconnect_Client(channel, ignored);
        const CAN_Api_Client& c = gCanApiClients[size_t(channel)];
        return CanApi2_Init_Client(channel, c.DeviceName, c.NetName, ignored, -1);
    }
    CAN_Interface_Close(channel);
    int32_t actual = 0;
    const int16_t r = CAN_Interface_Start(gCanBaudCode, channel, errText, actual);
    if (r != 0 && !canAccessPort().flashCmdMode())
        kiv::prompt::msgBox(errText, kiv::prompt::Critical | kiv::prompt::OkOnly,
                            QStringLiteral("CAN_Interface_Reset_Complete"));
    return r;
}

int16_t CAN_Interface_Baudrate_Change(int32_t newCode, int16_t& onlyIfDifferent, int16_t channel, QString& errText)
{
    if (!validChannel(channel))
        return 6;
    int32_t code = newCode;
    if (userMarkerResolved(gCanInterface) && !resolveUserBaudCode(newCode, code, errText))
        return 2;
    forgetTransportError(gCanInterface);
    markExactTiming(gCanInterface, code);
    const int16_t r = activeAdapterOperations().baudChange(gCanInterface, code, onlyIfDifferent, channel, errText);
    if (r != 0)
        addTransportError(gCanInterface, errText);
    return r;
}

int16_t CAN_Interface_Close(int16_t& channel)
{
    if (!validChannel(channel))
        return 6;
    const int32_t r = activeAdapterOperations().close(gCanInterface, channel);
    if (driverLibraryName(gCanInterface).isEmpty())
        return 6;
    gCanChannelOpen[size_t(channel)] = 0;
    return r > 32767 ? 6 : int16_t(r);
}

namespace {
int32_t sendWithRetries(CAN_Message& msg, int16_t channel, int16_t& budgetMs)
{
    int32_t sendTime = 0;
    int32_t r = CAN_Interface_Write(msg, channel, sendTime);
    if (budgetMs == 1)
        budgetMs = 2000;
    bool retried = false;
    // a link that went down or away takes nothing within the budget: said at once
    auto linkGone = [] {
        const SocketCanFault k = lastSocketCanFailure(gCanInterface).kind;
        return k == SocketCanFault::WentDown || k == SocketCanFault::Removed;
    };
    while (budgetMs > 0 && r != 0 && !linkGone()) {
        QThread::msleep(100);
        r = CAN_Interface_Write(msg, channel, sendTime);
        budgetMs = int16_t(budgetMs - 100);
        processEvents();
        retried = true;
    }
    if (retried && canAccessPort().silentMode())
        canAccessPort().productionExtLog(QString::number(2000 - budgetMs) + LNG_Get_Text(112) + CAN_Msg_To_Text(msg) +
                                        QStringLiteral("\r\n"));
    return r;
}
} // namespace

int32_t CAN_Send_Wait(CAN_Message& msg, int16_t channel, int16_t& budgetMs)
{
    int32_t r = sendWithRetries(msg, channel, budgetMs);
    CAN_Send_Error(msg, r);
    return r;
}

int32_t CAN_Send_Scan(CAN_Message& msg, int16_t channel, bool& unanswered)
{
    unanswered = false;
    int16_t budget = 1;
    int32_t r = sendWithRetries(msg, channel, budget);
    if (r != 0 && lastSocketCanFailure(gCanInterface).kind == SocketCanFault::NoAck) {
        unanswered = true;
        return r;
    }
    CAN_Send_Error(msg, r);
    return r;
}

bool CAN_End_Run_On_Bus_Failure()
{
    if (!canAccessPort().flashCmdMode())
        return false;
    const SocketCanFault kind = lastSocketCanFailure(gCanInterface).kind;
    if (kind == SocketCanFault::NoAck)
        return false;
    const QString reason = busFailureWords(gCanInterface);
    if (reason.isEmpty())
        return false;
    endOnBusFailure(reason);
    return true;
}

int32_t CAN_Send_Hex(int32_t id, int16_t msgType, const QString& hexData)
{
    CAN_Message msg = hexTextToMessage(id, msgType, hexData);
    int16_t channel = 0;
    int32_t sendTime = 0;
    int32_t r = CAN_Interface_Write(msg, channel, sendTime);
    CAN_Send_Error(msg, r);
    return r;
}

int32_t CAN_Send_Error(CAN_Message& msg, int32_t& code)
{
    if (code == 0) {
        canAccessPort().traceSent(msg);
        return 0;
    }
    CanAccessPort& s = canAccessPort();
    if (s.flashCmdMode()) {
        // the interface's reason when it has one, else the code's text
        QString reason = busFailureWords(gCanInterface);
        if (reason.isEmpty())
            reason = transportErrorText(gCanInterface);
        if (reason.isEmpty())
            reason = CAN_Error_Text(code, 0);
        endOnBusFailure(reason);
        return 0;
    }
    // a SocketCAN interface that failed says which and why, and the way back
    const QString why = busFailureWords(gCanInterface);
    const QString more = why.isEmpty() ? QString() : QStringLiteral("\r\n") + why;
    if (s.silentMode()) {
        s.productionRichText(LNG_Get_Text(109) + Hex8(QString::number(uint32_t(code), 16).toUpper(), 4) +
                             QLatin1Char(' ') + CAN_Msg_To_Text(msg) + more + QStringLiteral("\r\n"));
    } else if (s.moduleSearchActive() && s.flasherVisible()) {
        s.systemLog(LNG_Get_Text(133) + QStringLiteral("\r\n") + CAN_Error_Text(code, 0) + more + QStringLiteral("\r\n"));
    } else {
        kiv::prompt::msgBox(LNG_Get_Text(132) + QStringLiteral("\r\n") + CAN_Error_Text(code, 0) + more +
                            (why.isEmpty() ? QString() : QStringLiteral("\r\n") + virtualBusHint()));
    }
    int16_t channel = 0;
    QString ignored;
    CAN_Interface_Reset(channel, ignored);
    return 0;
}

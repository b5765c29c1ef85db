// The CAN access layer: each operation dispatches on gCanInterface to the family's back-end.
#include "can/can_access.h"
#include "can/adapters/driver_library.h"
#include "shell/helpers/batch_exit.h"
#include "can/adapters/pcan_basic/pcan_basic_backend.h"
#include "can/adapters/pcan_light/pcan_light_backend.h"
#include "can/adapters/sontheim/sontheim_backend.h"
#include "can/can_globals.h"
#include "can/can_message_build.h"
#include "can/can_access_port.h"
#include "can/can_status.h"
#include "shell/prompt/prompt.h"
#include "shell/settings/settings.h"
#include "shell/shell_globals.h"
#include "shell/texts/lng.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

using namespace kiv::can;

namespace {

bool validChannel(int16_t channel) { return channel >= 0 && channel < kCanChannelCount; }

bool isPcanLight(int16_t a) { return a == kPcanUsb || a == kPcanPci; }

void processEvents()
{
    if (QCoreApplication::instance())
        QCoreApplication::processEvents();
}

} // namespace

int16_t CAN_Interface_Start(int32_t baudCode, int16_t& channel, QString& errText, int32_t& actualCode)
{
    gCanBaudCode = baudCode;
    actualCode = baudCode;
    const QString library = driverLibraryName(gCanInterface);
    if (library.isEmpty() || !validChannel(channel))
        return 2;
    if (Check_Dll(DriverLibrary::pathOf(library)) == 0 || !DriverLibrary::get(library)) {
        errText = LNG_Get_Text(71) + library + LNG_Get_Text(72) + gExeFileName + LNG_Get_Text(60);
        return 2;
    }
    switch (gCanInterface) {
    case kPcanUsb:
    case kPcanPci:
        return pcanlight::start(gCanInterface, baudCode, channel, errText);
    case kPcanBasic:
        return pcanbasic::start(baudCode, channel, errText);
    case kSontheim:
        return sontheim::start(baudCode, channel, errText);
    default:
        return 2;   // CAN-API 2 and Vector XL have no back-end in this build
    }
}

int32_t CAN_Interface_Read(CAN_Message& msg, int16_t& channel)
{
    int32_t r = 6;
    if (!validChannel(channel))
        return 6;
    if (isPcanLight(gCanInterface))
        r = pcanlight::read(gCanInterface, msg);
    else if (gCanInterface == kPcanBasic)
        r = pcanbasic::read(channel, msg);
    else if (gCanInterface == kSontheim)
        r = sontheim::read(msg);
    if (r == 32 && msg.ID != 0)
        msg.ID = 0;
    return r;
}

int32_t CAN_Interface_Write(CAN_Message& msg, int16_t& channel, int32_t& sendTime)
{
    if (!validChannel(channel))
        return 6;
    if (isPcanLight(gCanInterface))
        return pcanlight::write(gCanInterface, msg);
    if (gCanInterface == kPcanBasic)
        return pcanbasic::write(channel, msg);
    if (gCanInterface == kSontheim)
        return sontheim::write(msg);
    return 6;
}

bool CAN_Interface_Wait(int16_t channel, int timeoutMs)
{
    QElapsedTimer t;
    t.start();
    bool ready = false;
    if (validChannel(channel) && gCanChannelOpen[size_t(channel)]) {
        if (isPcanLight(gCanInterface))
            ready = pcanlight::wait(gCanInterface, timeoutMs);
        else if (gCanInterface == kPcanBasic)
            ready = pcanbasic::wait(channel, timeoutMs);
        else if (gCanInterface == kSontheim)
            ready = sontheim::wait(timeoutMs);
    }
    // Without a device to wait on, wait as the blind sleep would.
    const qint64 leftUs = qint64(timeoutMs) * 1000 - t.nsecsElapsed() / 1000;
    if (!ready && leftUs > 100)
        QThread::usleep(ulong(leftUs));
    return ready;
}

int16_t CAN_Interface_Reset(int16_t& channel, QString& errText)
{
    int32_t r = 6;
    if (!validChannel(channel))
        return 6;
    if (isPcanLight(gCanInterface)) {
        r = pcanlight::reset(gCanInterface);
    } else if (gCanInterface == kPcanBasic) {
        r = pcanbasic::reset(channel);
    } else if (gCanInterface == kSontheim) {
        CAN_Interface_Close(channel);
        int32_t actual = 0;
        r = CAN_Interface_Start(gCanBaudCode, channel, errText, actual);
        if (r != 0 && !canAccessPort().flashCmdMode())
            kiv::prompt::msgBox(errText, kiv::prompt::Critical | kiv::prompt::OkOnly,
                                QStringLiteral("CAN_Interface_Reset"));
    } else if (gCanInterface == kVectorXl) {
        r = 0;
    }
    return r > 32767 ? 6 : int16_t(r);
}

int16_t CAN_Interface_Reset_Complete(int16_t& channel, QString& errText)
{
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
    if (isPcanLight(gCanInterface))
        return pcanlight::baudChange(gCanInterface, newCode, onlyIfDifferent, channel, errText);
    if (gCanInterface == kPcanBasic)
        return pcanbasic::baudChange(newCode, onlyIfDifferent, channel, errText);
    if (gCanInterface == kSontheim)
        return sontheim::baudChange(newCode, channel, errText);
    return 6;
}

int16_t CAN_Interface_Close(int16_t& channel)
{
    if (!validChannel(channel))
        return 6;
    int32_t r = 6;
    if (isPcanLight(gCanInterface))
        r = pcanlight::close(gCanInterface);
    else if (gCanInterface == kPcanBasic)
        r = pcanbasic::close(channel);
    else if (gCanInterface == kSontheim)
        r = sontheim::close();
    else if (gCanInterface == kCanApi2)
        r = 0;
    if (driverLibraryName(gCanInterface).isEmpty())
        return 6;
    gCanChannelOpen[size_t(channel)] = 0;
    return r > 32767 ? 6 : int16_t(r);
}

int32_t CAN_Send_Wait(CAN_Message& msg, int16_t channel, int16_t& budgetMs)
{
    int32_t sendTime = 0;
    int32_t r = CAN_Interface_Write(msg, channel, sendTime);
    if (budgetMs == 1)
        budgetMs = 2000;
    bool retried = false;
    while (budgetMs > 0 && r != 0) {
        QThread::msleep(100);
        r = CAN_Interface_Write(msg, channel, sendTime);
        budgetMs = int16_t(budgetMs - 100);
        processEvents();
        retried = true;
    }
    if (retried && canAccessPort().silentMode())
        canAccessPort().productionExtLog(QString::number(2000 - budgetMs) + LNG_Get_Text(112) + CAN_Msg_To_Text(msg) +
                                        QStringLiteral("\r\n"));
    CAN_Send_Error(msg, r);
    return r;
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
        s.preExitProcess(22);
        return 0;
    }
    if (s.silentMode()) {
        s.productionRichText(LNG_Get_Text(109) + Hex8(QString::number(uint32_t(code), 16).toUpper(), 4) +
                             QLatin1Char(' ') + CAN_Msg_To_Text(msg) + QStringLiteral("\r\n"));
    } else if (s.moduleSearchActive() && s.flasherVisible()) {
        s.systemLog(LNG_Get_Text(133) + QStringLiteral("\r\n") + CAN_Error_Text(code, 0) + QStringLiteral("\r\n"));
    } else {
        kiv::prompt::msgBox(LNG_Get_Text(132) + QStringLiteral("\r\n") + CAN_Error_Text(code, 0));
    }
    int16_t channel = 0;
    QString ignored;
    CAN_Interface_Reset(channel, ignored);
    return 0;
}

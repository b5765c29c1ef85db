// Shared state of the CAN adapter layer.
#include "can/can_globals.h"
#include "can/adapters/driver_library.h"
#include "shell/shell_globals.h"

#include <QCoreApplication>
#include <QMap>
#include <QPair>

KIV_DEFINE_GLOBALS(KIV_CAN_GLOBALS)

namespace kiv::can {

namespace {
QString gDriverFolder;
QMap<QPair<int16_t, int16_t>, QString> gTransports;
}

QString driverLibraryName(int16_t adapter)
{
    switch (adapter) {
    case kPcanUsb: return QStringLiteral("libpcan_usb.so");
    case kCanApi2: return QStringLiteral("libcanapi2.so");
    case kSontheim: return QStringLiteral("libsieca132.so");
    case kPcanPci: return QStringLiteral("libpcan_pci.so");
    case kPcanBasic: return QStringLiteral("libpcanbasic.so");
    case kVectorXl: return QStringLiteral("libvxlapi.so");
    default: return {};
    }
}

QString driverFolder()
{
    if (!gDriverFolder.isEmpty())
        return gDriverFolder;
    if (!gAppPath.isEmpty())
        return gAppPath;
    return QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QString();
}

void setDriverFolder(const QString& folder)
{
    gDriverFolder = folder;
    forgetResolvedDrivers();
}

QString transportName(int16_t adapter, int16_t channel)
{
    const auto it = gTransports.constFind({adapter, channel});
    if (it != gTransports.constEnd())
        return it.value();
    QString name = channel == 0 ? QStringLiteral("vbus:main")
                 : channel == 1 ? QStringLiteral("vbus:progbox")
                                : QStringLiteral("vbus:can%1").arg(channel);
    if (!gCanHubAddress.isEmpty() && qEnvironmentVariableIsEmpty("KIV_CANHUB"))
        name += QLatin1Char('@') + gCanHubAddress;
    return name;
}

void setTransportName(int16_t adapter, int16_t channel, const QString& name)
{
    gTransports[{adapter, channel}] = name;
}

void resetCanGlobals()
{
    KIV_RESET_GLOBALS(KIV_CAN_GLOBALS)
    KIV_RESET_GLOBALS(KIV_CAN_SLOT_GLOBALS)
    gTransports.clear();
    gDriverFolder.clear();
    forgetResolvedDrivers();
}

} // namespace kiv::can

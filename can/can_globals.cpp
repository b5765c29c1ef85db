// Shared state of the CAN adapter layer.
#include "can/can_globals.h"
#include "can/adapters/adapter_families.h"
#include "can/adapters/driver_generation.h"
#include "can/transport/socketcan_bittiming.h"
#include "shell/settings/settings_file.h"
#include "shell/shell_globals.h"
#include "shell/texts/lng.h"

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
    const AdapterFamily* f = adapterFamily(adapter);
    return f ? f->library : QString();
}

QString driverFolder()
{
    // A folder set by setDriverFolder wins over gAppPath. The last choice needs a
    // QCoreApplication, because applicationDirPath cannot answer before one exists; without it the
    // result is empty.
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

QString channelTransportKey(int16_t channel) { return QStringLiteral("Channel%1").arg(channel); }

namespace {
const QString kSection = QStringLiteral("CanTransport");

// Brings a choice into its one stored form: empty text or "vbus" in any case becomes "", and
// "SocketCAN:can0" becomes "socketcan:can0". transport is cleared first, so it is empty after a
// refusal too; error is written only on refusal. channelBusChoices compares the result
// case-sensitively and relies on the lower-case prefix.
bool checkTransport(int16_t channel, const QString& value, QString& transport, QString& error)
{
    const QString v = value.trimmed();
    transport.clear();
    if (v.isEmpty() || v.compare(QLatin1String("vbus"), Qt::CaseInsensitive) == 0)
        return true;
    std::string why;
    // 10 is the length of "socketcan:"; what follows it must pass the interface name check and is
    // kept in its own case.
    if (v.startsWith(QLatin1String("socketcan:"), Qt::CaseInsensitive) &&
        socketCanNameValid(v.mid(10).toStdString(), &why)) {
        transport = QStringLiteral("socketcan:") + v.mid(10);
        return true;
    }
    error = LNG_Get_Text(3880) + channelTransportKey(channel) + QLatin1Char('=') + value + LNG_Get_Text(3881);
    return false;
}
} // namespace

bool checkChannelTransport(int16_t channel, const QString& value, QString& transport, QString& error)
{
    return checkTransport(channel, value, transport, error);
}

bool channelTransportSetting(int16_t channel, QString& transport, QString& error)
{
    return checkTransport(channel, INI_Read_Key(kSection, channelTransportKey(channel), QString()), transport, error);
}

bool saveChannelTransport(int16_t channel, const QString& transport, QString& error)
{
    QString checked;
    if (!checkTransport(channel, transport, checked, error))
        return false;
    // The virtual bus is written as the word "vbus" rather than as an empty value; checkTransport
    // reads both back as "".
    if (INI_Write_Key(kSection, channelTransportKey(channel), checked.isEmpty() ? QStringLiteral("vbus") : checked) != 0) {
        // The empty text is how a caller tells a failed write from a refused choice.
        error.clear();
        return false;
    }
    return true;
}

QString transportName(int16_t adapter, int16_t channel)
{
    // A name from setTransportName holds for one adapter and channel and wins over the settings,
    // whose key carries the channel alone and so applies to every adapter.
    const auto it = gTransports.constFind({adapter, channel});
    if (it != gTransports.constEnd())
        return it.value();
    // Read directly and not through channelTransportSetting, which hands back an empty transport
    // for a refused value; that would look like the virtual bus here and hide the bad setting.
    const QString chosen = INI_Read_Key(kSection, channelTransportKey(channel), QString()).trimmed();
    if (!chosen.isEmpty() && chosen.compare(QLatin1String("vbus"), Qt::CaseInsensitive) != 0)
        return chosen.startsWith(QLatin1String("socketcan:"), Qt::CaseInsensitive) ? QStringLiteral("socketcan:") + chosen.mid(10)
                                                                                    : chosen;
    QString name = channel == 0 ? QStringLiteral("vbus:main")
                 : channel == 1 ? QStringLiteral("vbus:progbox")
                                : QStringLiteral("vbus:can%1").arg(channel);
    // The environment variable takes precedence, so the address is left out of the name while it
    // is set. Otherwise channel 2 with the address "host:5000" gives "vbus:can2@host:5000".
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
    gTransports.clear();
    gDriverFolder.clear();
    forgetResolvedDrivers();
}

namespace {
bool canGlobalsAtDefaults()
{
    // The transport map and the driver folder are not in KIV_CAN_GLOBALS, so they are checked
    // here, and cleared in resetCanGlobals, by hand.
    return KIV_GLOBALS_AT_DEFAULTS(KIV_CAN_GLOBALS) && gTransports.isEmpty() && gDriverFolder.isEmpty();
}
} // namespace
KIV_REGISTER_RESET(Stores, resetCanGlobals, &canGlobalsAtDefaults)

} // namespace kiv::can

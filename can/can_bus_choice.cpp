#include "can/can_bus_choice.h"

#include "can/can_globals.h"
#include "can/can_interfaces.h"
#include "shell/settings/settings_file.h"
#include "shell/texts/lng.h"

namespace kiv::can {

namespace {
const QString kSocketCan = QStringLiteral("socketcan:");

QString itemText(const CanInterfaceEntry& e)
{
    if (!e.present)
        return e.name + QStringLiteral(" (") + LNG_Get_Text(3884) + QLatin1Char(')');
    QString t = e.name + QStringLiteral(" (") + LNG_Get_Text(e.up ? 3885 : 3886);
    if (e.bitrate)
        t += QStringLiteral(", ") + QString::number(e.bitrate) + QStringLiteral(" bit/s");
    return t + QLatin1Char(')');
}
} // namespace

QVector<BusChoice> channelBusChoices(int16_t channel, int& current)
{
    QVector<BusChoice> out;
    out.push_back({LNG_Get_Text(3883), QString(), QString()});
    QString chosen, error;
    const bool valid = channelTransportSetting(channel, chosen, error);
    // A refused setting leaves chosen empty, so wanted is an empty name, which listCanInterfaces
    // skips; the same happens for the virtual bus.
    const QString wanted = chosen.startsWith(kSocketCan) ? chosen.mid(kSocketCan.size()) : QString();
    current = 0;
    for (const CanInterfaceEntry& e : listCanInterfaces(canInterfaceSource(), QStringList{wanted})) {
        out.push_back({itemText(e), kSocketCan + e.name, QString()});
        if (valid && out.back().value == chosen)
            current = int(out.size()) - 1;
    }
    if (!valid) {
        const QString raw = INI_Read_Key(QStringLiteral("CanTransport"), channelTransportKey(channel), QString());
        out.push_back({raw, raw, error});
        current = int(out.size()) - 1;
    }
    return out;
}

} // namespace kiv::can

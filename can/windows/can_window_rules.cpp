/*
 * Builds the list texts of the adapter windows and the paths of the PEAK tools. Nothing is kept
 * between calls: results depend on the arguments, the text table and the environment.
 */
#include "can/windows/can_window_rules.h"

#include "shell/texts/lng.h"

namespace kiv::can {

QString basicChannelItem(const QString& deviceName, uint8_t handle, bool busy)
{
    return deviceName + QStringLiteral(" (") + QString::number(handle, 16).toUpper() + QStringLiteral("h)") +
           (busy ? LNG_Get_Text(753) : QString());
}

QString vectorChannelItem(const XL_Channel_Info& c)
{
    // The leading zeros give right(3) enough digits: mask 0x1 becomes "0001" and then "001", 0x10
    // becomes "010".
    const QString mask = QStringLiteral("000") + QString::number(c.ChannelMask, 16).toUpper();
    return QString::number(c.ChannelIndex) + QStringLiteral(", ") + mask.right(3) + QStringLiteral(", ") +
           ((c.BusCapabilities & vectorxl::kCanCapability) ? QStringLiteral("CAN") : QStringLiteral("-      ")) +
           QStringLiteral(": ") + c.Name + QStringLiteral(" => ") + c.TransceiverName;
}

QStringList canApiDriverNames()
{
    return {QStringLiteral("Pcan_usb"), QStringLiteral("Pcan_pccard"), QStringLiteral("Pcan_pci"),
            QStringLiteral("Pcan_1394")};
}

namespace {
// The tail must start with a separator, since none is added here. With the variable unset the
// result is the tail alone.
QString common(const QString& tail)
{
    QString base = qEnvironmentVariable("commonprogramfiles");
    base.replace(QLatin1Char('\\'), QLatin1Char('/'));
    QString t = tail;
    t.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return base + t;
}
} // namespace

QString netConfigToolPath() { return common(QStringLiteral("\\PEAK-System Shared\\PCAN\\Netcfg32.exe")); }

// The order counts: cbNetStat_Click starts the first of these files that exists.
QStringList netStatusToolPaths()
{
    return {common(QStringLiteral("\\PEAK-System Shared\\PCAN\\PcanStat.exe")),
            common(QStringLiteral("\\Gemeinsame Dateien\\PEAK-System Shared\\PCAN\\PcanStat.exe"))};
}

} // namespace kiv::can

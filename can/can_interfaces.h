// The machine's CAN network interfaces (type 280 under /sys/class/net) with their state
// and bit rate, for the windows that choose a channel's bus.
#pragma once

#include <QString>
#include <QStringList>
#include <QVector>
#include <cstdint>
#include <functional>

namespace kiv::can {

struct CanInterfaceEntry {
    QString name;
    bool present = false;   // false: named by the settings, not on this machine
    bool up = false;
    uint32_t bitrate = 0;   // bit/s; 0 unknown or not set
};

// Where the interfaces are found: the sysfs folder of the network interfaces and the bit
// rate of one (the kernel's CAN netlink interface).
struct CanInterfaceSource {
    QString sysfsRoot = QStringLiteral("/sys/class/net");
    std::function<uint32_t(const QString& name)> bitRate;
};
CanInterfaceSource& canInterfaceSource();
void resetCanInterfaceSource();

// The CAN interfaces of the source, sorted by name, then each name of wanted that is not
// among them as missing.
QVector<CanInterfaceEntry> listCanInterfaces(const CanInterfaceSource& source, const QStringList& wanted);

} // namespace kiv::can

// Listing the CAN network interfaces.
#include "can/can_interfaces.h"
#include "can/transport/socketcan_link.h"
#include "platform/state/reset_registry.h"

#include <QCollator>
#include <QDir>
#include <QFile>
#include <algorithm>

namespace kiv::can {

namespace {

constexpr int kArphrdCan = 280;
constexpr unsigned kIffUp = 0x1;

// The first line of a file without surrounding blanks, or an empty text when it cannot be opened.
// An empty text converts to 0, so a folder without a readable type file is not taken for a CAN
// interface.
QString readLine(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromLatin1(f.readLine()).trimmed();
}

uint32_t kernelBitRate(const QString& name) { return socketCanLink(name.toStdString()).bitrate; }

CanInterfaceSource& source()
{
    static CanInterfaceSource s;
    return s;
}

} // namespace

CanInterfaceSource& canInterfaceSource() { return source(); }

void resetCanInterfaceSource() { source() = CanInterfaceSource{}; }

namespace {
// A std::function cannot be compared with another, so an unset bitRate is what counts as the
// default.
bool sourceAtDefaults() { return source().sysfsRoot == CanInterfaceSource{}.sysfsRoot && !source().bitRate; }
} // namespace
KIV_REGISTER_RESET(Stores, resetCanInterfaceSource, &sourceAtDefaults)

QVector<CanInterfaceEntry> listCanInterfaces(const CanInterfaceSource& src, const QStringList& wanted)
{
    QVector<CanInterfaceEntry> out;
    const QDir root(src.sysfsRoot);
    QStringList names = root.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::System);
    QCollator order;
    // Numeric order puts can2 before can10.
    order.setNumericMode(true);
    std::sort(names.begin(), names.end(), [&](const QString& a, const QString& b) { return order.compare(a, b) < 0; });
    for (const QString& n : names) {
        if (readLine(root.filePath(n + QStringLiteral("/type"))).toInt() != kArphrdCan)
            continue;
        CanInterfaceEntry e;
        e.name = n;
        e.present = true;
        bool ok = false;
        // The flags are hex text, and bit 0 is the up state: 0x40081 is up, 0x40080 is down. ok
        // has to stand on the right of the &&, since toUInt sets it on the left; text that does
        // not parse counts as down.
        e.up = (readLine(root.filePath(n + QStringLiteral("/flags"))).toUInt(&ok, 16) & kIffUp) != 0 && ok;
        // A bitRate function in the source replaces the kernel query.
        e.bitrate = src.bitRate ? src.bitRate(n) : kernelBitRate(n);
        out.push_back(e);
    }
    for (const QString& w : wanted) {
        // The search covers the entries added by this loop as well, so a name given twice in
        // wanted is added once. Added entries keep the defaults: not present, not up, bit rate 0.
        if (w.isEmpty() || std::any_of(out.begin(), out.end(), [&](const CanInterfaceEntry& e) { return e.name == w; }))
            continue;
        CanInterfaceEntry e;
        e.name = w;
        out.push_back(e);
    }
    return out;
}

} // namespace kiv::can

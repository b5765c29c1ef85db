// The texts and choices of the adapter settings windows' controls (no widget).
#pragma once

#include "can/adapters/vector_xl/vector_xl_operations.h"

#include <QString>
#include <QStringList>
#include <cstdint>

namespace kiv::can {

// "USB1 (51h)", with text 753 when another program holds the channel.
QString basicChannelItem(const QString& deviceName, uint8_t handle, bool busy);
// "0, 001, CAN: name => transceiver"; "-      " in place of CAN for a channel without it.
QString vectorChannelItem(const XL_Channel_Info& channel);
// The four PEAK driver names of the client configuration window, in list order.
QStringList canApiDriverNames();
// Where the PEAK tools are looked for: below the folder of the environment variable
// "commonprogramfiles" ("\" taken as "/").
QString netConfigToolPath();
QStringList netStatusToolPaths();

} // namespace kiv::can

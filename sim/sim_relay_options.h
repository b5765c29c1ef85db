// The relay-matrix options of kiv-modsim and its "rm ..." control lines.
#pragma once

#include "sim/sim_relay_matrix.h"

#include <QString>
#include <QStringList>

namespace kiv::sim {

struct RelayOptions {
    bool enabled = false;              // --relay-matrix
    QString bus = QStringLiteral("progbox");   // --rm-bus NAME
    QString socketCan;                 // --rm-socketcan IFACE: the box's bus is that SocketCAN interface
    BoxWiring wiring;                  // --rm-supply 2,4 --rm-ground 6 --rm-can-h 7 --rm-can-l 9 --rm-hw-bl 5
    RelayKnobs knobs;                  // --rm-silent --rm-delay MS --rm-wrong-echo --rm-drop-bit
                                       // --rm-dlc7 --rm-extended --rm-silent-after N
};

// Takes the relay options out of args (the rest stays for the module options).
bool takeRelayOptions(QStringList& args, RelayOptions& out, QString& error);
QString relayUsage();

// "rm state" (mask in hex, LEDs, power, CAN, pin, damage), "rm log" (frames), "rm knob
// NAME VALUE"; the reply line, "error: ..." for a bad line.
QString applyRelayControl(SimRelayMatrix& matrix, const QString& line);

} // namespace kiv::sim

// The buses a CAN channel can be given: the virtual bus and the machine's CAN interfaces
// (state and bit rate in the text), the interface the settings name when it is not there
// (as missing), and a saved value that names no bus (with the reason). The adapter windows'
// "Bus:" lists and the menu's bus prompt show the same lines.
#pragma once

#include <QString>
#include <QVector>
#include <cstdint>

namespace kiv::can {

struct BusChoice {
    QString text;
    QString value;     // what saveChannelTransport takes: "" the virtual bus, "socketcan:<name>"
    QString refusal;   // set for a saved value that names no bus: why it is refused
};

// The lines for a channel; current is the line of the saved choice (a saved value that names
// no bus is the last line).
QVector<BusChoice> channelBusChoices(int16_t channel, int& current);

} // namespace kiv::can

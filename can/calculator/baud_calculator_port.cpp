// The calculator window's port and its "nothing open" defaults.
#include "can/calculator/baud_calculator_port.h"

namespace {
BaudCalculatorPort defaults()
{
    BaudCalculatorPort p;
    p.projectOpen = [] { return false; };
    p.oscillatorConstant = [] { return QStringLiteral("OSC_CLK_8MHZ"); };
    p.busClockMHz = [] { return 0; };
    p.selectedBus = [] { return -1; };
    p.busRowCount = [] { return 0; };
    p.writeBusRow = [](int, const CAN_Bittiming_Result&, int16_t) { return false; };
    p.saveBaudTable = [] {};
    p.refreshBus = [](int) {};
    p.graphWindowTwips = [] { return std::optional<std::array<int, 3>>(); };
    p.mainMaximized = [] { return false; };
    p.mainWidthTwips = [] { return 0; };
    return p;
}
} // namespace

BaudCalculatorPort& baudCalculatorPort()
{
    static BaudCalculatorPort port = defaults();
    return port;
}

void setBaudCalculatorPort(BaudCalculatorPort port)
{
    const BaudCalculatorPort d = defaults();
    if (!port.projectOpen) port.projectOpen = d.projectOpen;
    if (!port.oscillatorConstant) port.oscillatorConstant = d.oscillatorConstant;
    if (!port.busClockMHz) port.busClockMHz = d.busClockMHz;
    if (!port.selectedBus) port.selectedBus = d.selectedBus;
    if (!port.busRowCount) port.busRowCount = d.busRowCount;
    if (!port.writeBusRow) port.writeBusRow = d.writeBusRow;
    if (!port.saveBaudTable) port.saveBaudTable = d.saveBaudTable;
    if (!port.refreshBus) port.refreshBus = d.refreshBus;
    if (!port.graphWindowTwips) port.graphWindowTwips = d.graphWindowTwips;
    if (!port.mainMaximized) port.mainMaximized = d.mainMaximized;
    if (!port.mainWidthTwips) port.mainWidthTwips = d.mainWidthTwips;
    baudCalculatorPort() = std::move(port);
}

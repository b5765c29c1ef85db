// The calculator window's port: "nothing open" and the main window's size are its defaults.
#include "can/calculator/baud_calculator_port.h"

#include "platform/state/port.h"
#include "shell/dialogs/twips.h"
#include "shell/helpers/main_services.h"

#include <QWidget>

namespace {
// Supplies the calculator with its link to the project and the other windows, starting from
// stand-alone answers until setBaudCalculatorPort installs others.
BaudCalculatorPort defaults()
{
    BaudCalculatorPort p;
    p.projectOpen = [] { return false; };
    p.oscillatorConstant = [] { return QStringLiteral("OSC_CLK_8MHZ"); };
    p.busClockMHz = [] { return 0; };
    // No bus (-1) and no rows (0) each fail the range test in refreshApplyEnabled, so nothing can
    // be applied by default.
    p.selectedBus = [] { return -1; };
    p.busRowCount = [] { return 0; };
    p.writeBusRow = [](int, const CAN_Bittiming_Result&, int16_t) { return false; };
    p.saveBaudTable = [] {};
    p.refreshBus = [](int) {};
    // An empty value makes placeWindow fall back to its fixed position.
    p.graphWindowTwips = [] { return std::optional<std::array<int, 3>>(); };
    p.mainMaximized = [] {
        QWidget* w = kiv::shell::mainWindow();
        return w && w->isMaximized();
    };
    p.mainWidthTwips = [] {
        QWidget* w = kiv::shell::mainWindow();
        // Without a main window the width is 0, which leaves no room beside anything.
        return w ? kiv::dialogs::pxToTwips(w->width(), w) : 0;
    };
    return p;
}
using Slot = kiv::state::PortSlot<BaudCalculatorPort, defaults>;
} // namespace

BaudCalculatorPort& baudCalculatorPort() { return Slot::get(); }

void setBaudCalculatorPort(BaudCalculatorPort port) { Slot::set(std::move(port)); }

// A terminate, interrupt or hang-up signal closes the main window, so the program ends
// through its orderly exit.
#pragma once

class QWidget;

namespace kiv::startup {
// Installs the signal handlers; each signal closes window on the event loop.
void closeOnTerminateSignal(QWidget* window);
}

// A terminate, interrupt or hang-up signal closes the main window, so the program ends
// through its orderly exit.
#pragma once

class QWidget;

namespace kiv::startup {
// Installs the signal handlers. A signal closes any open box and then window; during the
// load it is only noted (see terminateRequested).
void closeOnTerminateSignal(QWidget* window);
// Whether a terminate signal arrived.
bool terminateRequested();
}

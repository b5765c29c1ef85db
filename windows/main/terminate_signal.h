// A terminate, interrupt or hang-up signal ends the program with exit code 2: before the
// main window exists the start stops at its next step, afterwards the signal closes the main
// window, so the program ends through its orderly exit.
#pragma once

class QWidget;

namespace kiv::startup {
// Installs the signal handlers; the first thing main() does. From then on a signal is noted
// (terminateRequested) and the start ends with 2 at its next step.
void installTerminateSignalHandling();
// A signal closes any open box and then window; during the load it is only noted.
void closeOnTerminateSignal(QWidget* window);
// Whether a terminate signal arrived.
bool terminateRequested();
}

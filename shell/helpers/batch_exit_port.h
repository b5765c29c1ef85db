// What the batch exit uses of the program above the shell services: the exit cleanup of
// the main window's start-up (Pre_Exit_Commands). The default does nothing; the program's
// wiring binds it (kiv::wiring::wireShell).
#pragma once

#include <functional>

namespace kiv::batch {

struct BatchExitPort {
    std::function<void()> preExitCommands;
};

BatchExitPort& batchExitPort();
void setBatchExitPort(BatchExitPort port);
// Back to the default that does nothing.
void resetBatchExitPort();

} // namespace kiv::batch

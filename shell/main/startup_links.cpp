// Start-up and exit steps carried out by other parts of the program.
#include "shell/main/startup.h"

namespace kiv::startup {

void parseCommandLine() {}

void generateS0() {}

void closeMainChannel() {}

} // namespace kiv::startup

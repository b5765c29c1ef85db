// The module-data keywords of a script run: bootloader identifier, baud, module name,
// hardware-bootloader pin, EEPROM values and factory-data records written to and read
// from the selected module. The module has already been addressed.
#pragma once

#include "scripts/script_command.h"

namespace kiv::scripts {

// Runs the step of codes 16-19 and 21-23 with the run's user value (EEPROM_READ compares
// against it): true when the run goes on; false after the failure has been logged (the
// caller ends the run).
bool runModuleDataStep(Script_Command& cmd, double& userValue);

} // namespace kiv::scripts

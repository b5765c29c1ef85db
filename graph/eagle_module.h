// Start-up of graphical programming and the lookup of EAGLE installations.
#pragma once

#include <cstdint>

// Sets the program folders (gAppPath, gDataPath, gManualPath), the graph folders and the
// default projects root; called once by the main window's load.
void Init_Eagle_Module();
// Reads the registered EAGLE installations into gEagleInstallations: 0 at least one, else 4.
int16_t Find_Eagle();

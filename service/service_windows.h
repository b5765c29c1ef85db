// The module service windows that the main menu and the start-up open, and their flags.
// Each show function goes through the window registry (shell/windows/window_registry.h);
// the wiring binds the windows that exist.
#pragma once

#include <cstdint>

// 1 while the module data window is loaded.
extern int16_t gModuldatenOpen;

void frmModuldaten_Show();
void frmModultestEdit_Show();
// Unloads the CAN monitor while it is active (opening a graphical project, the CAN database editor).
void frmModultestEdit_Unload();
void frmEEPROMValues_Show();
void frmAddOnVelk_Show();
void frmAddOnORN_Show();
void frmAddOnBurnIn_Show();

namespace kiv::service {
void resetServiceWindows();
}

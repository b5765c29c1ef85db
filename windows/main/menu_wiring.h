// Connects the main menu to the program: the shared variables by name, the windows'
// openers, the services the tool actions call, and the prompt service's dialogs.
#pragma once

class QMainWindow;

// Wires the handlers to the items of the window's menu tree (by objectName), makes the
// caption refresh act on the window, and lets the prompt service show real dialogs
// outside the batch modes (command-line flashing, S0 stamping, automatic production).
void Install_Main_Menu(QMainWindow* mainWindow);

namespace kiv::menu {
// Fills the menu and tool ports with the program's real variables and services.
void installProgramPorts();
// True while no modal box may open.
bool batchModeActive();
} // namespace kiv::menu

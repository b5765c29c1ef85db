// Connects the main menu's handlers to the program's shared variables and window openers.
#pragma once

class QWidget;

namespace kiv::startup {
// Fills the menu host with the real variables, openers and services; mainWindow may be null.
void wireMenuHost(QWidget* mainWindow);
}

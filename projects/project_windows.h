// The windows of projects, archives and updates that the shell opens, and their flags.
// Each show function goes through the window registry (shell/windows/window_registry.h);
// the wiring binds the windows that exist.
#pragma once

#include <cstdint>

// 1 while the new-project window is loaded.
extern int16_t gProjectNameOpen;

// Shows the project update window; firstStart 1 after a program update, 0 from the menu.
// The window's opener reads the flag from lastUpdateProjectsFirstStart().
void frmUpdateProjects_Show(int16_t firstStart);
void frmProjectName_Show();
void frmSetupDB_Show();
void Netz_Form_Show();

namespace kiv::projects {
// The first-start flag of the last frmUpdateProjects_Show (-1 before the first).
int16_t lastUpdateProjectsFirstStart();
// The flags above and the seams of the windows' logic back to their defaults.
void resetProjectWindows();
}

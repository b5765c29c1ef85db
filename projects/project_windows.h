// The windows of projects, archives and updates that the shell opens, and their flags.
// The windows register their openers here; until then the calls are counted.
#pragma once

#include <QString>
#include <cstdint>
#include <functional>

// 1 while the new-project window is loaded.
extern int16_t gProjectNameOpen;

// Shows the project update window; firstStart 1 after a program update, 0 from the menu.
void frmUpdateProjects_Show(int16_t firstStart);
void frmProjectName_Show();
void frmSetupDB_Show();
void Netz_Form_Show();

namespace kiv::projects {
void setWindowOpener(const QString& window, std::function<void(int16_t)> open);
int showCount(const QString& window);
// The first-start flag of the last frmUpdateProjects_Show.
int16_t lastUpdateProjectsFirstStart();
void resetProjectWindows();
}

// The module service windows that the main menu and the start-up open, and their flags.
// The windows register their openers here; until then the calls are counted.
#pragma once

#include <QString>
#include <cstdint>
#include <functional>

// 1 while the module data window is loaded.
extern int16_t gModuldatenOpen;

void frmModuldaten_Show();
void frmModultestEdit_Show();
void frmEEPROMValues_Show();
void frmAddOnVelk_Show();
void frmAddOnORN_Show();
void frmAddOnBurnIn_Show();

namespace kiv::service {
// Registers the opener of a window by its name ("frmAddOnBurnIn" ...).
void setWindowOpener(const QString& window, std::function<void()> open);
// How often a window without opener was asked to show.
int showCount(const QString& window);
void resetServiceWindows();
}

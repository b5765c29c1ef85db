// The production login and production windows as the shell opens them, and their flags.
#pragma once

#include <QString>
#include <cstdint>
#include <functional>

// 1 while the production login window is loaded.
extern int16_t gLoginOpen;

// Shows the login window through the window registry; a bound opener takes its place.
void frmLogin_Show();
// Declared with the window in windows/production/frm_produktion.h.
void frmProduktion_Unload();

namespace kiv::production {
void setLoginOpener(std::function<void()> open);
int loginShowCount();
// Counts one showing of the login window (the window calls it each time it is shown).
void noteLoginShown();
void resetProductionWindows();
// The login window again after the production window closed (every call counted).
void showLoginAfterLogout();
}

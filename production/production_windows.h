// The production login and production windows as the shell opens them, and their flags.
#pragma once

#include <QString>
#include <cstdint>

// 1 while the production login window is loaded.
extern int16_t gLoginOpen;

// Shows the login window through the window registry.
void frmLogin_Show();
// Declared with the window in windows/production/frm_produktion.h.
void frmProduktion_Unload();

namespace kiv::production {
void resetProductionWindows();
// The login window again after the production window closed (every call counted).
void showLoginAfterLogout();
}

/*
 * Both show functions take the same way through the window registry to the login window; neither
 * touches the login flag, which the registered reset puts back to 0.
 */
#include "production/production_windows.h"

#include "records/production_globals.h"
#include "shell/shell_globals.h"
#include "shell/windows/window_list.h"
#include "shell/windows/window_registry.h"
#include "platform/state/reset_registry.h"

int16_t gLoginOpen = 0;

namespace kiv::production {
void resetProductionWindows() { gLoginOpen = 0; }

KIV_REGISTER_RESET(Stores, resetProductionWindows)
void showLoginAfterLogout() { kiv::windows::showWindow(kiv::windows::Window::frmLogin); }
} // namespace kiv::production

void frmLogin_Show() { kiv::windows::showWindow(kiv::windows::Window::frmLogin); }

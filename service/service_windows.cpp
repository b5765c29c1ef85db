/*
 * Opens the module service windows by passing an identifier to the window registry, so the callers
 * need none of the window classes. It also owns the open flag of the module data window, which the
 * registered reset puts back to 0.
 */
#include "service/service_windows.h"

#include "records/service_window_flags.h"
#include "shell/windows/window_list.h"
#include "shell/windows/window_registry.h"
#include "platform/state/reset_registry.h"

int16_t gModuldatenOpen = 0;

namespace kiv::service {
void resetServiceWindows() { gModuldatenOpen = 0; }

KIV_REGISTER_RESET(Stores, resetServiceWindows)
} // namespace kiv::service

using kiv::windows::showWindow;
using kiv::windows::Window;

void frmModuldaten_Show() { showWindow(Window::frmModuldaten); }
void frmModultestEdit_Show() { showWindow(Window::frmModultestEdit); }
void frmModultestEdit_Unload()
{
    // With the flag at any other value the call does nothing.
    if (gModtestActive == 1)
        kiv::windows::unloadWindow(Window::frmModultestEdit);
}
void frmEEPROMValues_Show() { showWindow(Window::frmEEPROMValues); }
void frmAddOnVelk_Show() { showWindow(Window::frmAddOnVelk); }
void frmAddOnORN_Show() { showWindow(Window::frmAddOnORN); }
void frmAddOnBurnIn_Show() { showWindow(Window::frmAddOnBurnIn); }

#include "production/production_windows.h"

#include "records/production_globals.h"
#include "shell/shell_globals.h"
#include "shell/windows/window_registry.h"
#include "platform/state/reset_registry.h"

int16_t gLoginOpen = 0;

namespace kiv::production {
namespace {
struct Store {
    std::function<void()> opener;
    int shown = 0;
};
Store& store()
{
    static Store s;
    return s;
}
} // namespace
void setLoginOpener(std::function<void()> open) { store().opener = std::move(open); }
int loginShowCount() { return store().shown; }
void resetProductionWindows()
{
    store() = Store();
    gLoginOpen = 0;
}

KIV_REGISTER_RESET(Stores, resetProductionWindows)
void noteLoginShown() { ++store().shown; }
void showLoginAfterLogout()
{
    auto& s = store();
    if (!s.opener) {
        kiv::windows::showWindow(kiv::windows::Window::frmLogin);
        return;
    }
    ++s.shown;
    s.opener();
}
} // namespace kiv::production

void frmLogin_Show()
{
    auto& s = kiv::production::store();
    if (!s.opener) {
        // the window counts its own showing
        kiv::windows::showWindow(kiv::windows::Window::frmLogin);
        return;
    }
    ++s.shown;
    s.opener();
}

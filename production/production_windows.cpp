#include "production/production_windows.h"

#include "production/production_globals.h"
#include "shell/shell_globals.h"
#include "shell/windows/window_registry.h"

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
void showLoginAfterLogout()
{
    auto& s = store();
    ++s.shown;
    if (s.opener)
        s.opener();
    else
        kiv::windows::showWindow(kiv::windows::Window::frmLogin);
}
} // namespace kiv::production

void frmLogin_Show()
{
    auto& s = kiv::production::store();
    ++s.shown;
    if (s.opener) {
        s.opener();
        return;
    }
    kiv::windows::showWindow(kiv::windows::Window::frmLogin);
}

#include "production/production_windows.h"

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
} // namespace kiv::production

void frmLogin_Show()
{
    auto& s = kiv::production::store();
    if (s.opener)
        s.opener();
    else
        ++s.shown;
}

void frmProduktion_Unload() {}

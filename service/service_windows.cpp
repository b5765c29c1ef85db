#include "service/service_windows.h"

#include <QHash>

int16_t gModuldatenOpen = 0;

namespace kiv::service {
namespace {
struct Store {
    QHash<QString, std::function<void()>> openers;
    QHash<QString, int> shown;
};
Store& store()
{
    static Store s;
    return s;
}
void show(const QString& window)
{
    auto it = store().openers.constFind(window);
    if (it != store().openers.constEnd() && *it)
        (*it)();
    else
        ++store().shown[window];
}
} // namespace

void setWindowOpener(const QString& window, std::function<void()> open) { store().openers[window] = std::move(open); }
int showCount(const QString& window) { return store().shown.value(window); }
void resetServiceWindows()
{
    store() = Store();
    gModuldatenOpen = 0;
}
} // namespace kiv::service

void frmModuldaten_Show() { kiv::service::show(QStringLiteral("frmModuldaten")); }
void frmModultestEdit_Show() { kiv::service::show(QStringLiteral("frmModultestEdit")); }
void frmEEPROMValues_Show() { kiv::service::show(QStringLiteral("frmEEPROMValues")); }
void frmAddOnVelk_Show() { kiv::service::show(QStringLiteral("frmAddOnVelk")); }
void frmAddOnORN_Show() { kiv::service::show(QStringLiteral("frmAddOnORN")); }
void frmAddOnBurnIn_Show() { kiv::service::show(QStringLiteral("frmAddOnBurnIn")); }

#include "projects/project_windows.h"

#include <QHash>

int16_t gProjectNameOpen = 0;

namespace kiv::projects {
namespace {
struct Store {
    QHash<QString, std::function<void(int16_t)>> openers;
    QHash<QString, int> shown;
    int16_t updateFirstStart = -1;
};
Store& store()
{
    static Store s;
    return s;
}
void show(const QString& window, int16_t arg)
{
    auto it = store().openers.constFind(window);
    if (it != store().openers.constEnd() && *it)
        (*it)(arg);
    else
        ++store().shown[window];
}
} // namespace

void setWindowOpener(const QString& window, std::function<void(int16_t)> open) { store().openers[window] = std::move(open); }
int showCount(const QString& window) { return store().shown.value(window); }
int16_t lastUpdateProjectsFirstStart() { return store().updateFirstStart; }
void resetProjectWindows()
{
    store() = Store();
    gProjectNameOpen = 0;
}
} // namespace kiv::projects

void frmUpdateProjects_Show(int16_t firstStart)
{
    kiv::projects::store().updateFirstStart = firstStart;
    kiv::projects::show(QStringLiteral("frmUpdateProjects"), firstStart);
}
void frmProjectName_Show() { kiv::projects::show(QStringLiteral("frmProjectName"), 0); }
void frmSetupDB_Show() { kiv::projects::show(QStringLiteral("frmSetupDB"), 0); }
void Netz_Form_Show() { kiv::projects::show(QStringLiteral("Netz_Form"), 0); }

/*
 * Holds one process-wide pointer to the program's services and lends out a do-nothing object while
 * it is null, so callers need no null test. The pointer is not owned: an installed object must
 * outlive its use or be uninstalled first.
 */
#include "shell/helpers/main_services.h"

namespace kiv::shell {
namespace {

class NoServices final : public MainServices {
public:
    int16_t logEvent(const EventRow&) override { return 3; }
    void logScreenshot(QWidget*) override {}
    QWidget* mainWindow() override { return nullptr; }
    void setStatusText(const QString&) override {}
};

NoServices& none()
{
    static NoServices n;
    return n;
}

MainServices*& installed()
{
    static MainServices* s = nullptr;
    return s;
}

} // namespace

void installMainServices(MainServices* services) { installed() = services; }

MainServices& mainServices() { return installed() ? *installed() : none(); }

QWidget* mainWindow() { return mainServices().mainWindow(); }

} // namespace kiv::shell

// The production window's order intake: the self-update offer's folder, program file and
// the main window's production-updater timer.
#include "windows/main/wiring.h"

#include "production/orders/order_intake.h"
#include "production/orders/order_store.h"
#include "windows/main/mdiform1.h"
#include "shell/shell_globals.h"
#include "shell/update/update_port.h"

#include <QApplication>
#include <QTimer>

namespace kiv::wiring {

void wireOrders()
{
    resetOrderStore();
    OrderIntakePort p;
    p.softwareFolder = [] {
        auto& u = kiv::update::updatePort();
        return u.shareFolder ? u.shareFolder() : QString();
    };
    p.programFile = [] { return kiv::shell::programFilePath(); };
    p.startProductionUpdater = [](int intervalMs) {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* main = qobject_cast<MDIForm1*>(w))
                if (QTimer* t = main->timer(QStringLiteral("tiProductionUpdater"))) {
                    t->setInterval(intervalMs);
                    t->start();
                    return;
                }
    };
    setOrderIntakePort(p);
}

} // namespace kiv::wiring

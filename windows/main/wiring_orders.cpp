// The production window's order intake: the main window's production-updater timer (the
// self-update offer's folder and program file are the intake's defaults).
#include "windows/main/wiring.h"

#include "production/orders/order_intake.h"
#include "production/orders/order_store.h"
#include "windows/main/mdiform1.h"

#include <QApplication>
#include <QTimer>

namespace kiv::wiring {

void wireOrders()
{
    resetOrderStore();
    OrderIntakePort p;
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

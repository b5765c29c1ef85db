// The production sequencer's outside need: the system window's message list for the run's
// trace file.
#include "windows/main/wiring.h"

#include "windows/system/frm_system.h"
#include "windows/system/frm_system_show.h"
#include "production/bridge/production_flasher_window.h"

#include <QListWidget>

namespace kiv::wiring {

void wireSequencer()
{
    ProductionFlasherWindowPort p = productionFlasherWindowPort();
    p.systemWindowLines = [] {
        QStringList lines;
        if (auto* w = kiv::flasher::systemWindow(); w && w->List1)
            for (int i = 0; i < w->List1->count(); ++i)
                lines << w->List1->item(i)->text();
        return lines;
    };
    setProductionFlasherWindowPort(std::move(p));
}

} // namespace kiv::wiring

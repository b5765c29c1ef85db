// Production orders: the sequencer's factory-data states, and the production bridge's
// printer check and label print bound to the station's label printer and the label jobs.
#include "windows/main/wiring.h"

#include "production/bridge/production_ext.h"
#include "production/printer/label_job.h"
#include "production/printer/label_printer.h"
#include "production/sequencer/produktion_automatic.h"
#include "production/sequencer/werksdaten_states.h"

namespace kiv::wiring {

void wireFactoryOrders()
{
    kiv::production::bindWerksdatenStates(kiv::production::produktionAutomatic());
    ProductionDevicesPort p = productionDevicesPort();
    p.printerCheck = [](bool network, QString& err) { return kiv::production::labelPrinter().check(network, err); };
    p.labelPrint = [](const QString& types, const QString& partNumber, const QString& boardIndex, const QString& order,
                      int32_t serial, const QString& counts, QString& err) {
        int16_t status = 6;
        kiv::production::Produktion_Label_DB_Drucken(types, partNumber, boardIndex, order, serial, counts, err, status);
        return status;
    };
    setProductionDevicesPort(std::move(p));
}

} // namespace kiv::wiring

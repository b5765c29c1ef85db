// The product list's caption refresh on the main window, and the script's factory data
// lines on the factory store.
#include "windows/main/wiring.h"

#include "factorydb/factory_event_port.h"
#include "factorydb/log_queries.h"
#include "factorydb/logdb/run_log_writers.h"
#include "factorydb/werksdaten_read.h"
#include "projectdb/product_list_port.h"
#include "scripts/script_factory_data_port.h"
#include "windows/main/main_caption.h"

namespace kiv::wiring {

void wireFactoryStores()
{
    // FACTORYDATA_WRITE reads the part numbers and the record (with the next serial number
    // from the run log) from the factory store, the order's logged modules from the run log,
    // and logs the write as a test run.
    ScriptFactoryDataPort s = scriptFactoryDataPort();
    s.readPartList = [](WERKSDATEN_STR& rec, QString& errText) {
        return int16_t(DB_ADO_Read_Werksdaten(0, rec, QString(), 1, errText) == 0 ? 0 : 1);
    };
    s.readRecord = [](const QString& partNumber, WERKSDATEN_STR& rec, QString& errText) {
        return int16_t(DB_ADO_Read_Werksdaten(1, rec, partNumber, 0, errText) == 0 ? 0 : 1);
    };
    s.readLogData = [](const QString& partNumber, WERKSDATEN_STR& rec, QString& errText) {
        int32_t value = 0;
        return int16_t(DB_ADO_Read_Logdaten(0, rec, partNumber, value, errText).toInt() == 0 ? 0 : 1);
    };
    s.saveLogData = [](WERKSDATEN_STR& rec, int16_t& rewrites, QString& errText) {
        if (DB_ADO_Save_Logdaten(0, rec, rec.Teilenummer, errText) != 0)
            return int16_t(1);
        // the earlier runs of the serial number beyond its first one
        rewrites = int16_t(rec.Retest > 0 ? rec.Retest - 1 : 0);
        return int16_t(0);
    };
    setScriptFactoryDataPort(std::move(s));
}

// Choosing a module type refreshes the main window's title.
void wireProjectDb()
{
    ProductListPort port;
    port.refreshCaption = [] { Refresh_Main_Caption(); };
    setProductListPort(std::move(port));
}

} // namespace kiv::wiring

// The project and factory databases' ports bound to the main window and the production
// event log.
#include "shell/main/wiring.h"

#include "factorydb/factory_event_port.h"
#include "factorydb/werksdaten_read.h"
#include "production/production_log.h"
#include "projectdb/product_list_port.h"
#include "scripts/script_factory_data_port.h"
#include "shell/helpers/file_helpers.h"
#include "shell/main/main_caption.h"
#include "shell/settings/settings.h"

namespace kiv::wiring {

// The factory store writers record their events in the production event log.
void wireFactoryStores()
{
    FactoryEventPort p;
    p.eventStoreExists = [] { return File_Exists(gProductionShare_Path + QStringLiteral("/Production_Events.mdb")); };
    p.recordEvent = [](int16_t logType, const QString& title) {
        PRODUCTION_LOG_STR rec;
        Production_Log_Fill(rec, 1, 1, logType, QStringLiteral("User ") + kiv::production::operatorName());
        rec.log_title = title;
        int16_t writeRow = -1, second = 0;
        return int16_t(Production_Log_DB_Status(rec, writeRow, second).toInt());
    };
    p.logLine = [](const QString& text, bool error) { produktion_richtext_extern(text, error ? 255 : 0); };
    setFactoryEventPort(std::move(p));

    // FACTORYDATA_WRITE reads the part numbers and the record from the factory store; the
    // log reads and writes stay "not connected" until the log queries exist.
    ScriptFactoryDataPort s = scriptFactoryDataPort();
    s.readPartList = [](WERKSDATEN_STR& rec, QString& errText) {
        return int16_t(DB_ADO_Read_Werksdaten(0, rec, QString(), 1, errText) == 0 ? 0 : 1);
    };
    s.readRecord = [](const QString& partNumber, WERKSDATEN_STR& rec, QString& errText) {
        return int16_t(DB_ADO_Read_Werksdaten(1, rec, partNumber, 1, errText) == 0 ? 0 : 1);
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

// Binds the ports of the lower layers to the parts of the program above them.
#include "shell/main/wiring.h"

#include "factorydb/factory_event_port.h"
#include "flasher/system_window_services.h"
#include "production/production_log.h"
#include "shell/helpers/file_helpers.h"
#include "shell/settings/settings.h"

namespace kiv::wiring {

namespace {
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
}
} // namespace

void wireProgram()
{
    wireFactoryStores();
    // the flasher menu and the flashing start modes open the real system window
    kiv::flasher::installSystemWindow();
}

} // namespace kiv::wiring

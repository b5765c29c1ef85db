// The production window behind the registry, and the bridge's device seams.
#include "shell/main/wiring.h"

#include "factorydb/log_queries.h"
#include "production/bridge/production_ext.h"
#include "production/station/article_data.h"
#include "production/production_windows.h"
#include "production/window/frm_produktion.h"
#include "shell/windows/window_registry.h"

namespace kiv::wiring {

void wireProduction()
{
    using kiv::windows::Window;
    kiv::windows::setWindowOpener(Window::frmProduktion, {frmProduktion_Show, frmProduktion_Unload});
    // The relay matrix is the port's default; the label printer is bound by
    // wireFactoryOrders(); the flasher window's hooks keep their "not available" defaults.
    resetProductionDevicesPort();
    ArticleLogPort log = articleLogPort();
    log.readProductionLog = [](int16_t mode, VERKAUFSARTIKEL_STR& rec, const QString& text, QString& err) {
        return int16_t(DB_ADO_Read_Logdaten_Produktion(mode, rec, text, err).toInt());
    };
    setArticleLogPort(log);
}

} // namespace kiv::wiring

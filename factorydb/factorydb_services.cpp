#include "factorydb/factorydb_services.h"

#include "factorydb/log_queries.h"
#include "factorydb/window/frm_moduldaten_db.h"
#include "factorydb/store/field_values.h"
#include "factorydb/store/store_reports.h"
#include "shell/windows/window_registry.h"

namespace kiv::factorydb {
void resetFactorydbServices() { resetFactorydbGlobals(); }
} // namespace kiv::factorydb

QVariant DB_ADO_Check_IDNrVerwaltung(const QString& path)
{
    using namespace kiv::factorydb::store;
    const StoreSpec spec = StoreSpec::fromSetting(path);
    if (!storeExists(spec))
        return 6;
    ScopedConnection c(spec);
    if (!c.isOpen()) {
        showOpenFailure(c.error());
        return 6;
    }
    try {
        return kiv::factorydb::logq::checkLogStructure(kiv::factorydb::logq::storeTables(c));
    } catch (const FieldError& e) {
        reportCaught(QStringLiteral("DB_ADO_Check_IDNrVerwaltung"), e.description);
        return 6;
    }
}

void frmModuldatenDB_Show() { kiv::factorydb::window::showFactoryDataWindow(); }
void frmModuldatenDB_Unload() { kiv::factorydb::window::unloadFactoryDataWindow(); }
int16_t frmModuldatenDB_FromProduction()
{
    frmModuldatenDB* w = kiv::factorydb::window::factoryDataWindow();
    return w ? w->FromProduction() : 0;
}
void frmModuldatenDB_SetFromProduction(int16_t value)
{
    frmModuldatenDB* w = kiv::factorydb::window::factoryDataWindow();
    if (!w && value != 0)
        w = kiv::factorydb::window::createFactoryDataWindow();
    if (w)
        w->setFromProduction(value);
}
void frmUpdateZNR_Show() { kiv::windows::showWindow(kiv::windows::Window::frmUpdateZNR); }

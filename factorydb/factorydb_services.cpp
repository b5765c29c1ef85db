/*
 * Resets the subsystem's variables and tests whether a database has the table layout of an
 * identity-number log.
 */
#include "factorydb/factorydb_services.h"

#include "factorydb/log_queries.h"
#include "factorydb/store/field_values.h"
#include "factorydb/store/open_store.h"
#include "factorydb/store/store_reports.h"

namespace kiv::factorydb {
void resetFactorydbServices() { resetFactorydbGlobals(); }
} // namespace kiv::factorydb

QVariant DB_ADO_Check_IDNrVerwaltung(const QString& path)
{
    using namespace kiv::factorydb::store;
    const auto open = openStore(path);
    // A store that can't be opened, a failed catalog read and a wrong layout give the same answer,
    // 6.
    if (!open)
        return 6;
    ScopedConnection& c = *open;
    try {
        return kiv::factorydb::logq::checkLogStructure(kiv::factorydb::logq::storeTables(c));
    } catch (const FieldError& e) {
        reportCaught(QStringLiteral("DB_ADO_Check_IDNrVerwaltung"), e.description);
        return 6;
    }
}


#include "factorydb/factorydb_services.h"

#include <QHash>

namespace kiv::factorydb {
namespace {
QHash<QString, int>& shown()
{
    static QHash<QString, int> s;
    return s;
}
} // namespace
int showCount(const QString& window) { return shown().value(window); }
void resetFactorydbServices()
{
    shown().clear();
    resetFactorydbGlobals();
}
} // namespace kiv::factorydb

// The databases are not part of this build yet: no file passes the checks.
QVariant DB_ADO_Check_IDNrVerwaltung(const QString&) { return 1; }

void frmModuldatenDB_Show() { ++kiv::factorydb::shown()[QStringLiteral("frmModuldatenDB")]; }
void frmUpdateZNR_Show() { ++kiv::factorydb::shown()[QStringLiteral("frmUpdateZNR")]; }

#include "projectdb/FKT_DB/fkt_db.h"

#include "projectdb/io_def_variant.h"
#include "projectdb/project_db.h"

KIV_DEFINE_GLOBALS(KIV_PROJECTDB_GLOBALS)

namespace kiv::projectdb {

void resetProjectDbGlobals()
{
    closeAllProjectDatabases();
    clearIoArraysBackup();
    KIV_RESET_GLOBALS(KIV_PROJECTDB_GLOBALS)
}

namespace {
bool projectDbGlobalsAtDefaults() { return KIV_GLOBALS_AT_DEFAULTS(KIV_PROJECTDB_GLOBALS); }
} // namespace
KIV_REGISTER_RESET(Stores, resetProjectDbGlobals, &projectDbGlobalsAtDefaults)

void resetProjectTables() { resetProjectDbGlobals(); }

QString currentProductName()
{
    if (gProduct_Index < 0 || size_t(gProduct_Index) >= gProduct_List.size())
        return {};
    return gProduct_List[size_t(gProduct_Index)].Product_Name;
}

} // namespace kiv::projectdb

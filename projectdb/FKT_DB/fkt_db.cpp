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

void resetProjectTables() { resetProjectDbGlobals(); }

QString currentProductName()
{
    if (gProduct_Index < 0 || size_t(gProduct_Index) >= gProduct_List.size())
        return {};
    return gProduct_List[size_t(gProduct_Index)].Product_Name;
}

} // namespace kiv::projectdb

/*
 * Chains finding the module type, opening and reading, each step running only after a 0, while the
 * closing runs whatever the status.
 */
#include "projectdb/project_load.h"

#include "projectdb/module_types.h"
#include "projectdb/project_db.h"

int16_t DB_ADO_Load_Project_DB(const QString& projectFolder)
{
    int16_t status = DB_ADO_Find_Produkt_Type(projectFolder);
    if (status == 0)
        status = DB_ADO_Open_CANDP_IODEF(projectFolder);
    if (status == 0)
        status = DB_ADO_Read_All_CANDP();
    if (status == 0)
        status = DB_ADO_Read_All_IODEF();
    DB_ADO_Close_CANDP_IODEF();
    return status;
}

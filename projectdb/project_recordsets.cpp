/*
 * Holds the connections and recordsets that the table procedures share, and closes them database
 * by database. Closing one database leaves the other and gDB_Open alone, which lets an opener
 * clear its own side first. Closing both also sets the flag to 0.
 */
#include "projectdb/project_recordsets.h"

using kiv::db::Recordset;

// Defined before the recordsets: destruction runs in reverse, so at program end the recordsets go
// before their connections.
kiv::db::DbConnection gConn_IODEF;
kiv::db::DbConnection gConn_CANDP;
Recordset gRS_CAN_DP;
Recordset gRS_CAN_BLOCK;
Recordset gRS_CAN_BAUDRATE;
Recordset gRS_DB_DATA;
Recordset gRS_CAN_GATEWAY;
Recordset gRS_PORT_PIN_DEF;
Recordset gRS_ANALOG_PIN_DEF;
Recordset gRS_MCU_HW_DEF;
Recordset gRS_CAN_BAUDRATEN_DEF;
Recordset gRS_PWM_PIN_DEF;
Recordset gRS_EEPROM_INDEX_DEF;
Recordset gRS_USERVAR_INDEX_DEF;
Recordset gRS_COMMON_PIN_DEF;
Recordset gRS_VARIANTEN_DEF;
Recordset gRS_ZNR_TNR_DEF;

KIV_DEFINE_GLOBALS(KIV_PROJECTDB_OPEN_GLOBALS)

namespace kiv::projectdb {

void closeCanDp()
{
    for (Recordset* rs : {&gRS_CAN_DP, &gRS_CAN_BLOCK, &gRS_CAN_GATEWAY, &gRS_DB_DATA, &gRS_CAN_BAUDRATE})
        rs->close();
    gConn_CANDP.close();
}

void closeIoDef()
{
    // A new recordset of this file belongs in this list, or it would stay open past its
    // connection.
    for (Recordset* rs : {&gRS_PORT_PIN_DEF, &gRS_ANALOG_PIN_DEF, &gRS_CAN_BAUDRATEN_DEF, &gRS_MCU_HW_DEF,
                          &gRS_EEPROM_INDEX_DEF, &gRS_USERVAR_INDEX_DEF, &gRS_PWM_PIN_DEF, &gRS_COMMON_PIN_DEF,
                          &gRS_VARIANTEN_DEF, &gRS_ZNR_TNR_DEF})
        rs->close();
    gConn_IODEF.close();
}

} // namespace kiv::projectdb

void closeAllProjectDatabases()
{
    kiv::projectdb::closeCanDp();
    kiv::projectdb::closeIoDef();
    gDB_Open = 0;
}

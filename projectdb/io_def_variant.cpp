/*
 * Turns a fresh I/O definition database into the variant of a drawing number and then writes the
 * user's pin data into it. Each of the two steps opens the file, works through the global tables,
 * saves inside one SaveChain and closes again. The full sequence wraps the first step in a backup
 * and restore, because reading the fresh file replaces the tables in memory.
 */
#include "projectdb/io_def_variant.h"

#include "projectdb/FKT_DB/fkt_db.h"
#include "projectdb/analog_pin_def.h"
#include "projectdb/common_pin_def.h"
#include "projectdb/dbaccess/db_error.h"
#include "projectdb/dbaccess/save_chain.h"
#include "projectdb/index_tables.h"
#include "projectdb/mcu_hw_def.h"
#include "projectdb/port_pin_def.h"
#include "projectdb/project_db.h"
#include "projectdb/project_recordsets.h"
#include "projectdb/pwm_pin_def.h"
#include "projectdb/varianten_def.h"

namespace {

// A chain that could not begin or commit reports the database's error (the saves report their own).
void reportChain(const kiv::db::SaveChain& chain, const char* procedure)
{
    if (chain.error())
        kiv::db::reportProcedureError(QString::fromLatin1(procedure), chain.error().text);
}

} // namespace

int16_t DB_ADO_Create_IO_DEF_Variant(const QString& databasePath, const QString& checksumText, const QString& drawingNumber,
                                     const QString& revision)
{
    int16_t status = DB_ADO_Open_IODEF(databasePath);
    if (status == 0)
        status = DB_ADO_Read_All_IODEF();
    if (status == 0)
        status = DB_ADO_Apply_ZNR_Variant(drawingNumber, revision, QString());
    // The stamps go into the record before the chain starts, since DB_ADO_Save_MCU_HW_def writes
    // them from there.
    if (status == 0) {
        gMCU_HW_DEF.MD5_Checksums = checksumText;
        gMCU_HW_DEF.Project_ZNR = drawingNumber;
        gMCU_HW_DEF.Project_Rev = revision;
        kiv::db::SaveChain chain({&gConn_IODEF});
        if (!chain.begin()) {
            status = 3;
        } else {
            using Saver = int16_t (*)();
            // Each saver finds the chain's transaction running and so leaves the commit to
            // finish(). If the port pin save returns 3, the loop stops, and finish() also undoes
            // the analog, common and module rows already written.
            for (Saver s : {DB_ADO_Save_ANALOG_PIN_DEF_STR, DB_ADO_Save_COMMON_PIN_DEF_STR, DB_ADO_Save_MCU_HW_def,
                            DB_ADO_Save_PORT_PIN_DEF_STR, DB_ADO_Save_PWM_PIN_DEF_STR})
                if (chain.note(s()) != 0)
                    break;
            status = chain.finish();
        }
        reportChain(chain, "DB_ADO_Create_IO_DEF_Variant");
    }
    // Reached on every path, also after a failed open, and after the chain has gone out of scope.
    DB_ADO_Close_CANDP_IODEF();
    return status;
}

namespace kiv::projectdb {

int16_t takeOverUserPinData(const QString& databasePath)
{
    int16_t status = DB_ADO_Open_IODEF(databasePath);
    if (status == 0) {
        kiv::db::SaveChain chain({&gConn_IODEF});
        if (!chain.begin()) {
            status = 3;
        } else {
            if (chain.note(DB_ADO_Save_IO_DEF_USER_NAMES()) == 0 && chain.note(DB_ADO_Save_EEPROM_INDEX_DEF_STR()) == 0)
                chain.note(DB_ADO_Save_USERVAR_INDEX_DEF_STR());
            status = chain.finish();
        }
        reportChain(chain, "DB_ADO_Save_IO_DEF_USER_NAMES");
    }
    DB_ADO_Close_CANDP_IODEF();
    return status;
}

int16_t createVariantKeepingUserData(const QString& databasePath, const QString& checksumText, const QString& drawingNumber,
                                     const QString& revision)
{
    Backup_Restore_IO_Arrays(0);
    const int16_t status = DB_ADO_Create_IO_DEF_Variant(databasePath, checksumText, drawingNumber, revision);
    // The restore comes before the status test, so the user's tables are back in memory even when
    // the variant failed.
    Backup_Restore_IO_Arrays(1);
    if (status != 0)
        return status;
    return takeOverUserPinData(databasePath);
}

} // namespace kiv::projectdb

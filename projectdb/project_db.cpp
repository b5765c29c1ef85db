/*
 * Opens a project's two Access files, the CAN data points and the I/O definitions, into the shared
 * connections and recordsets, and runs the table readers over them. Each opener settles its path,
 * closes what it had open, connects and then opens its tables; a table that fails to open closes
 * that database again and gives 3. In the I/O file MCU_HW_DEF comes early, because its DB_Version
 * decides which of the later tables are opened. The two read-all functions need the openers to
 * have run and stop at the first non-zero status.
 */
#include "projectdb/project_db.h"

#include "projectdb/FKT_DB/fkt_db.h"
#include "projectdb/db_reading.h"
#include "projectdb/dbaccess/db_error.h"
#include "projectdb/dbaccess/db_fields.h"
#include "projectdb/dbaccess/db_open.h"
#include "projectdb/project_recordsets.h"
#include "projectdb/mcu_hw_def.h"
#include "projectdb/analog_pin_def.h"
#include "projectdb/can_baudrate.h"
#include "projectdb/can_db.h"
#include "projectdb/common_pin_def.h"
#include "projectdb/index_tables.h"
#include "projectdb/port_pin_def.h"
#include "projectdb/pwm_pin_def.h"
#include "projectdb/varianten_def.h"
#include "projectdb/dbaccess/db_catalogue.h"
#include "shell/helpers/file_helpers.h"
#include "shell/helpers/path_helpers.h"
#include "shell/texts/lng.h"

using kiv::db::DbFailure;
using kiv::db::Recordset;

// Sorted by block and then by bit_start, so the rows of one CAN block arrive together, in
// ascending bit_start.
const QString kCanDpQuery = QStringLiteral("SELECT CAN_DP.* From CAN_DP ORDER BY CAN_DP.CAN_Block_Name, CAN_DP.bit_start");

namespace kiv::projectdb {

QString joinPath(const QString& folder, const QString& name)
{
    // Trailing separators of either kind are cut first, so "P/", "P\" and "P//" with "a.mdb" all
    // give "P/a.mdb". An empty folder gives "/a.mdb".
    QString f = folder;
    while (f.endsWith(u'/') || f.endsWith(u'\\'))
        f.chop(1);
    return f + u'/' + name;
}

QString joinStoredPath(const QString& folder, const QString& name)
{
    return kiv::helpers::resolveStoredPath(joinPath(folder, name));
}

} // namespace kiv::projectdb

namespace {

// Whether an I/O definition file of version v has the table (the column catalogue's versions).
bool hasTable(int v, const char* table) { return kiv::db::hasTable(kiv::db::DbKind::IoDef, table, v); }

// Turns a failed open into a DbFailure, so that the one catch of the calling opener can close the
// tables opened before it.
void openTable(Recordset& rs, kiv::db::DbConnection& conn, const QString& source)
{
    if (!rs.open(conn, source))
        throw DbFailure(rs.lastError());
}

// Built from the product current at the time of the call, so the product has to be settled before
// a folder is opened.
QString ioDefFileName() { return QStringLiteral("IO_DEF_") + kiv::projectdb::currentProductName() + QStringLiteral(".MDB"); }

} // namespace

int16_t DB_ADO_Open_CANDP_IODEF(const QString& projectFolder)
{
    DB_ADO_Open_CANDP(kiv::projectdb::joinPath(projectFolder, QStringLiteral("CAN_DP.mdb")));
    const int16_t io = DB_ADO_Open_IODEF(kiv::projectdb::joinPath(projectFolder, ioDefFileName()));
    gDB_Open = 1;
    // Only the I/O definition file decides the result; a CAN_DP.mdb that did not open has shown
    // its message but does not change it.
    return io == 0 ? 0 : 3;
}

int16_t DB_ADO_Open_IODEF(const QString& givenPath)
{
    const QString proc = QStringLiteral("DB_ADO_Open_IODEF");
    // The path is tried as a file first. If there is none, it is taken as a folder: "P" becomes
    // "P/IO_DEF_<product>.MDB".
    QString path = kiv::helpers::resolveStoredPath(givenPath);
    if (!File_Exists(path)) {
        path = kiv::projectdb::joinStoredPath(givenPath, ioDefFileName());
        if (!File_Exists(path)) {
            kiv::db::showStop(LNG_Get_Text(587) + path + LNG_Get_Text(588), proc);
            return 3;
        }
    } else if (!givenPath.contains(QLatin1String("IO_DEF_"), Qt::CaseSensitive)) {
        // An existing file needs "IO_DEF_" in capitals in the path as given, so "io_def_x.mdb" is
        // refused. A name built from the folder skips this test, since it carries the prefix by
        // construction.
        kiv::db::showStop(LNG_Get_Text(589), proc);
        return 3;
    }
    // Closed only after the path checks: a refused path leaves the database opened before as it
    // was, while a failure from here on leaves none open.
    kiv::projectdb::closeIoDef();
    // Passed as a local copy, so gDB_Password2 keeps its value whatever the callee does with its
    // argument.
    QString second = gDB_Password2;
    if (DB_ADO_Open_Universal(path, gConn_IODEF, gDB_Password1, second) != 0)
        return 3;
    try {
        // Asked of the file itself, as the version is not known before MCU_HW_DEF is open.
        const bool hasPwm = gConn_IODEF.tableExists(QStringLiteral("PWM_PIN_DEF"));
        openTable(gRS_PORT_PIN_DEF, gConn_IODEF, QStringLiteral("PORT_PIN_DEF"));
        openTable(gRS_ANALOG_PIN_DEF, gConn_IODEF, QStringLiteral("ANALOG_PIN_DEF"));
        openTable(gRS_MCU_HW_DEF, gConn_IODEF, QStringLiteral("MCU_HW_DEF"));
        openTable(gRS_CAN_BAUDRATEN_DEF, gConn_IODEF, QStringLiteral("CAN_BAUDRATEN_DEF"));
        if (hasPwm)
            openTable(gRS_PWM_PIN_DEF, gConn_IODEF, QStringLiteral("PWM_PIN_DEF"));
        kiv::projectdb::need(gRS_MCU_HW_DEF.MoveFirst(), gRS_MCU_HW_DEF);
        // The version text is stored before ioDefVersion() is called, whose number selects the
        // tables below; keep this order.
        gMCU_HW_DEF.DB_Version = DB_Field_Trim(kiv::projectdb::field(gRS_MCU_HW_DEF, "DB_Version"));
        const int version = kiv::projectdb::ioDefVersion();
        // One test covers two tables: USERVAR_INDEX_DEF is opened exactly when the version has
        // EEPROM_INDEX_DEF.
        if (hasTable(version, "EEPROM_INDEX_DEF")) {
            openTable(gRS_EEPROM_INDEX_DEF, gConn_IODEF, QStringLiteral("EEPROM_INDEX_DEF"));
            openTable(gRS_USERVAR_INDEX_DEF, gConn_IODEF, QStringLiteral("USERVAR_INDEX_DEF"));
        }
        if (hasTable(version, "COMMON_PIN_DEF"))
            openTable(gRS_COMMON_PIN_DEF, gConn_IODEF, QStringLiteral("COMMON_PIN_DEF"));
        if (hasTable(version, "VARIANTEN_DEF"))
            openTable(gRS_VARIANTEN_DEF, gConn_IODEF, QStringLiteral("VARIANTEN_DEF"));
        if (hasTable(version, "ZNR_TNR_DEF"))
            openTable(gRS_ZNR_TNR_DEF, gConn_IODEF, QStringLiteral("ZNR_TNR_DEF"));
        // Reached only with every table above open; a failure before this point leaves the flag as
        // it was.
        gDB_Open = 1;
        DB_ADO_Read_Default_Values_IO_DEF(gConn_IODEF, int16_t(version));
        return 0;
    } catch (const DbFailure& f) {
        // What this opener opened is closed again.
        kiv::projectdb::closeIoDef();
        kiv::db::reportProcedureError(proc, f.error.text);
        return 3;
    }
}

int16_t DB_ADO_Open_CANDP(const QString& givenPath)
{
    const QString proc = QStringLiteral("DB_ADO_Open_CANDP");
    // Same two steps as for the I/O file, file first and then folder, but without a test of the
    // file's name.
    QString path = kiv::helpers::resolveStoredPath(givenPath);
    if (!File_Exists(path)) {
        path = kiv::projectdb::joinStoredPath(givenPath, QStringLiteral("CAN_DP.mdb"));
        if (!File_Exists(path)) {
            kiv::db::showStop(LNG_Get_Text(591) + path + LNG_Get_Text(592), proc);
            return 3;
        }
    }
    kiv::projectdb::closeCanDp();
    QString second = gDB_Password2;
    if (DB_ADO_Open_Universal(path, gConn_CANDP, gDB_Password1, second) != 0)
        return 3;
    try {
        // DB_DATA and CAN_GATEWAY are optional. When one is missing, its recordset stays closed
        // after closeCanDp() and opening still succeeds.
        const bool hasData = gConn_CANDP.tableExists(QStringLiteral("DB_DATA"));
        const bool hasGateway = gConn_CANDP.tableExists(QStringLiteral("CAN_GATEWAY"));
        openTable(gRS_CAN_DP, gConn_CANDP, kCanDpQuery);
        openTable(gRS_CAN_BLOCK, gConn_CANDP, QStringLiteral("CAN_BLOCK"));
        openTable(gRS_CAN_BAUDRATE, gConn_CANDP, QStringLiteral("CAN_BAUDRATE"));
        if (hasData)
            openTable(gRS_DB_DATA, gConn_CANDP, QStringLiteral("DB_DATA"));
        if (hasGateway)
            openTable(gRS_CAN_GATEWAY, gConn_CANDP, QStringLiteral("CAN_GATEWAY"));
        gDB_Open = 1;
        return 0;
    } catch (const DbFailure& f) {
        kiv::projectdb::closeCanDp();
        kiv::db::reportProcedureError(proc, f.error.text);
        return 3;
    }
}

int16_t DB_ADO_Read_All_CANDP()
{
    // A later reader runs only while the status is 0; what the earlier ones have read stays in
    // memory.
    int16_t s = DB_ADO_Read_CAN_DB_DATA_STR();
    if (s == 0)
        s = DB_ADO_Read_CAN_BLOCK_STR();
    if (s == 0)
        s = DB_ADO_Read_CAN_DP_STR();
    if (s == 0)
        s = DB_ADO_Read_CAN_GATEWAY_STR();
    if (s == 0)
        s = DB_ADO_Read_Project_CAN_BAUDRATE();
    return s;
}

int16_t DB_ADO_Read_All_IODEF()
{
    using Reader = int16_t (*)();
    // MCU_HW_DEF stays first, as it carries the DB_Version that version-dependent readers go by. A
    // reader whose table the version lacks has to return 0, as the PWM one does, or the loop would
    // end there.
    for (Reader r : {DB_ADO_Read_MCU_HW_def, DB_ADO_Read_PORT_PIN_DEF_STR, DB_ADO_Read_ANALOG_PIN_DEF_STR,
                     DB_ADO_Read_PWM_PIN_DEF_STR, DB_ADO_Read_EEPROM_INDEX_DEF_STR, DB_ADO_Read_USERVAR_INDEX_DEF_STR,
                     DB_ADO_Read_CAN_BAUDRATEN_DEF, DB_ADO_Read_COMMON_PIN_DEF_STR, DB_ADO_Read_VARIANTEN_DEF_STR,
                     DB_ADO_Read_ZNR_TNR_DEF_STR}) {
        const int16_t s = r();
        if (s != 0)
            return s;
    }
    return 0;
}

int16_t DB_ADO_Get_CANDP_Version(const QString& projectFolder, int16_t& version)
{
    const QString proc = QStringLiteral("DB_ADO_Get_CANDP_Version");
    const QString path = kiv::projectdb::joinStoredPath(projectFolder, QStringLiteral("CAN_DP.mdb"));
    if (!File_Exists(path)) {
        kiv::db::showStop(LNG_Get_Text(593) + path + LNG_Get_Text(594), proc);
        return 3;
    }
    // A connection of its own, so that an open project's recordsets stay as they are.
    kiv::db::DbConnection conn;
    QString second = gDB_Password2;
    if (DB_ADO_Open_Universal(path, conn, gDB_Password1, second) != 0)
        return 3;
    try {
        int16_t v = 0;
        if (conn.tableExists(QStringLiteral("DB_DATA"))) {
            // Declared in the inner block, so the recordset is destroyed before its connection is
            // closed, on success and on a failure alike.
            Recordset rs;
            openTable(rs, conn, QStringLiteral("DB_DATA"));
            kiv::projectdb::need(rs.MoveFirst(), rs);
            // A number outside the int16 range, such as 40000, gives no value and ends as
            // "Overflow" with status 3.
            const auto r = kiv::db::roundToInt16(kiv::db::leadingNumber(DB_Field_Trim(kiv::projectdb::field(rs, "DB_Version"))));
            if (!r)
                throw DbFailure(QStringLiteral("Overflow"));
            v = *r;
        }
        conn.close();
        // Assigned only on success; after a 3 the caller's variable still holds its old value.
        version = v;
        return 0;
    } catch (const DbFailure& f) {
        conn.close();
        kiv::db::reportProcedureError(proc, f.error.text);
        return 3;
    }
}

void DB_ADO_Close_CANDP_IODEF()
{
    // Whatever is open is closed, also when an opener failed half-way.
    closeAllProjectDatabases();
}

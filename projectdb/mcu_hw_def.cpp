/*
 * Carries the module row between an I/O definition database and the global gMCU_HW_DEF. One read
 * and one save use the shared open connection and recordset; two further saves open a file by path
 * on a connection of their own and change only a few columns. Columns are tested against the
 * file's version: a read fills in defaults for missing ones, a write skips them. The helpers throw
 * DbFailure, and the public functions turn it into a message and status 3. A read also sets
 * gMcuFamilyIndex from the controller type.
 */
#include "projectdb/mcu_hw_def.h"

#include "projectdb/FKT_DB/fkt_db.h"
#include "projectdb/db_reading.h"
#include "projectdb/dbaccess/db_error.h"
#include "projectdb/dbaccess/db_fields.h"
#include "projectdb/dbaccess/db_open.h"
#include "projectdb/dbaccess/save_chain.h"
#include "projectdb/project_recordsets.h"
#include "projectdb/dbaccess/db_catalogue.h"
#include "shell/helpers/file_helpers.h"
#include "shell/helpers/path_helpers.h"
#include "shell/shell_globals.h"
#include "shell/texts/lng.h"

#include <cmath>

using kiv::db::DbFailure;
using kiv::db::Recordset;
using kiv::projectdb::field;
using kiv::projectdb::need;
using kiv::projectdb::setField;

namespace {

// Whether a file of version v has the column (the column catalogue's versions).
bool has(double v, const char* column) { return kiv::db::hasColumn(kiv::db::DbKind::IoDef, "MCU_HW_DEF", column, v); }

const QString kNoData = QStringLiteral("No data in MDB, C_Code, Codetext ");

// A column taken as stored: a missing value is a failure.
QString asStored(Recordset& rs, const char* name)
{
    const QVariant v = field(rs, name);
    if (v.isNull())
        throw DbFailure(QStringLiteral("Invalid use of Null: ") + QString::fromLatin1(name));
    return v.toString();
}

QString trimmed(Recordset& rs, const char* name) { return DB_Field_Trim(field(rs, name)); }

void readRow(Recordset& rs, const QString& proc)
{
    MCU_HW_DEF_STR& r = gMCU_HW_DEF;
    need(rs.MoveFirst(), rs);
    r.MCU_TYP = trimmed(rs, "MCU_TYP");
    r.HW_Typ = trimmed(rs, "HW_Typ");
    r.HW_Version = trimmed(rs, "HW_Version");
    r.DB_Version = trimmed(rs, "DB_Version");
    r.SW_Version = trimmed(rs, "SW_Version");
    r.Modulhardwarecode_Info = trimmed(rs, "Modulhardwarecode_Info");
    r.Modulhardwarecode = asStored(rs, "Modulhardwarecode");
    // The version is asked for only after DB_Version has been stored in the record; it decides
    // about every column below.
    const int v = kiv::projectdb::ioDefVersion();

    r.HW_CAN_Mask = QStringLiteral("1");
    // A channel count has priority over a stored mask and becomes that many low bits: 3 gives (1
    // << 3) - 1 = 7. The limit of 30 keeps the shift within a 32-bit int; a count of 0 gives mask
    // 0, which is raised to 1 below.
    if (has(v, "HW_CAN_Anzahl")) {
        const int16_t n = kiv::projectdb::strictInt16Of(trimmed(rs, "HW_CAN_Anzahl"), "HW_CAN_Anzahl");
        if (n < 0 || n > 30)
            throw DbFailure(QStringLiteral("Overflow: HW_CAN_Anzahl"));
        r.HW_CAN_Mask = QString::number((1 << n) - 1);
    } else if (has(v, "HW_CAN_Mask")) {
        r.HW_CAN_Mask = kiv::projectdb::canMaskFromFile(trimmed(rs, "HW_CAN_Mask"));
    }
    // A mask of 32 or more only brings up a message; the value stays and reading goes on. Five
    // channels give 31 and pass, six give 63 and do not.
    const double mask = kiv::db::leadingNumber(r.HW_CAN_Mask);
    if (mask == 0)
        r.HW_CAN_Mask = QStringLiteral("1");
    else if (mask >= 32)
        kiv::db::showStop(LNG_Get_Text(580), proc);

    // Both the number 1 and the name select 8 MHz; every other text, and a file without the
    // column, means 4 MHz.
    r.HW_OSC_CLK = QStringLiteral("OSC_CLK_4MHZ");
    if (has(v, "HW_OSC_CLK")) {
        const QString osc = trimmed(rs, "HW_OSC_CLK");
        if (osc == QLatin1String("1") || osc == QLatin1String("OSC_CLK_8MHZ"))
            r.HW_OSC_CLK = QStringLiteral("OSC_CLK_8MHZ");
    }
    // One test stands for three columns. The defaults are empty C functions, so the record holds a
    // definition with the right signature even for an older file.
    if (has(v, "Modulhardwarecode_ADC_Multiplex")) {
        r.Modulhardwarecode_ADC_Multiplex = asStored(rs, "Modulhardwarecode_ADC_Multiplex");
        r.Modulhardwarecode_Timer = asStored(rs, "Modulhardwarecode_Timer");
        r.HW_Geraetetyp_Nr = trimmed(rs, "HW_Geraetetyp_Nr");
    } else {
        r.Modulhardwarecode_ADC_Multiplex = QStringLiteral("void modulhardwarecode_adc_multiplex(uint8 multiplex_nr) { }");
        r.Modulhardwarecode_Timer = QStringLiteral("void modulhardwarecode_timer(void) { }");
        r.HW_Geraetetyp_Nr = QStringLiteral("0");
    }
    r.Modulhardwarecode_Sleep = has(v, "Modulhardwarecode_Sleep") ? asStored(rs, "Modulhardwarecode_Sleep") : QStringLiteral("void modulhardwarecode_sleep(void) { }");
    r.Infor_Teilenummer = has(v, "Infor_Teilenummer") ? trimmed(rs, "Infor_Teilenummer") : QString();
    r.Infor_Zeichnungsnummer = has(v, "Infor_Zeichnungsnummer") ? trimmed(rs, "Infor_Zeichnungsnummer") : QString();
    r.MD5_Checksums = has(v, "MD5_Checksums") ? trimmed(rs, "MD5_Checksums") : QString();
    r.Project_User_Text = has(v, "Project_User_Text") ? trimmed(rs, "Project_User_Text") : QString();
    r.Modulhardwarecode_Init = has(v, "Modulhardwarecode_Init") ? asStored(rs, "Modulhardwarecode_Init") : QStringLiteral("void modulhardwarecode_init(void) { }");
    if (has(v, "Project_Script_Text")) {
        r.Project_Script_Text = trimmed(rs, "Project_Script_Text");
        // A stored true is -1, and the absolute value makes it 1 in memory. A file without the
        // script columns gets an empty script with the flag at 1.
        const int16_t active =
            kiv::projectdb::strictInt16Of(kiv::helpers::trimBlanks(DB_Field_Number(field(rs, "Project_Script_Text_Active"))),
                                          "Project_Script_Text_Active");
        r.Project_Script_Text_Active = int16_t(std::abs(active));
    } else {
        r.Project_Script_Text.clear();
        r.Project_Script_Text_Active = 1;
    }
    if (has(v, "HW_BUS_CLK")) {
        r.HW_BUS_CLK = kiv::projectdb::strictInt16Of(kiv::helpers::trimBlanks(DB_Field_Number(field(rs, "HW_BUS_CLK"))), "HW_BUS_CLK");
        // A stored 0 is replaced by 50 for HCS12XEQ and by 20 for other types. A file without the
        // column keeps 0 instead, so 0 after a read means that the column is missing.
        if (r.HW_BUS_CLK == 0)
            r.HW_BUS_CLK = r.MCU_TYP == QLatin1String("HCS12XEQ") ? 50 : 20;
    } else {
        r.HW_BUS_CLK = 0;
    }

    // Only the type is converted to upper case, so the names in the table must be upper case
    // already. Empty names are skipped, otherwise an empty type would match an unused slot.
    // Without a match the family index keeps its earlier value, a message appears and the read
    // continues.
    const QString upper = r.MCU_TYP.toUpper();
    bool known = false;
    for (int i = 0; i < kMcuFamilyCount; ++i)
        if (!gMcuFamilyNames[i].isEmpty() && gMcuFamilyNames[i] == upper) {
            gMcuFamilyIndex = int16_t(i);
            known = true;
            break;
        }
    if (!known)
        kiv::db::showStop(LNG_Get_Text(581) + r.MCU_TYP + LNG_Get_Text(582), proc);

    if (has(v, "HW_CAN_Default")) {
        r.HW_CAN_Default = kiv::helpers::trimBlanks(DB_Field_Number(field(rs, "HW_CAN_Default")));
        r.HW_CAN_Names = trimmed(rs, "HW_CAN_Names");
    } else {
        r.HW_CAN_Default = QStringLiteral("0");
        r.HW_CAN_Names.clear();
    }
    r.Project_ZNR = has(v, "Project_ZNR") ? trimmed(rs, "Project_ZNR") : QString();
    r.Project_Rev = has(v, "Project_Rev") ? trimmed(rs, "Project_Rev") : QString();
}

// The counterpart of canMaskFromFile: decimal 31 becomes "1F" without a prefix, which reads back
// as 31. A fraction is rounded; a text that is no number, a negative value or one above 2147483647
// fails the save.
QString hexMask(const QString& decimal)
{
    const auto v = kiv::db::strictNumber(decimal);
    if (!v || *v < 0 || *v > 2147483647.0)
        throw DbFailure(QStringLiteral("Type mismatch: HW_CAN_Mask \"") + decimal + u'"');
    return QString::number(qint64(std::nearbyint(*v)), 16).toUpper();
}

// Only sets fields in the current row; the caller's Update stores them. DB_Version is not written,
// so the file keeps the version that these tests rely on.
void writeRow(Recordset& rs)
{
    const MCU_HW_DEF_STR& r = gMCU_HW_DEF;
    const int v = kiv::projectdb::ioDefVersion();
    need(rs.MoveFirst(), rs);
    setField(rs, "MCU_TYP", r.MCU_TYP);
    setField(rs, "HW_Typ", r.HW_Typ);
    setField(rs, "HW_Version", r.HW_Version);
    if (has(v, "HW_CAN_Mask"))
        setField(rs, "HW_CAN_Mask", hexMask(r.HW_CAN_Mask));
    if (has(v, "HW_OSC_CLK"))
        setField(rs, "HW_OSC_CLK", r.HW_OSC_CLK);
    setField(rs, "SW_Version", r.SW_Version);
    setField(rs, "Modulhardwarecode_Info", DB_Field_Write_Text(r.Modulhardwarecode_Info));
    setField(rs, "Modulhardwarecode", DB_Field_Write_Text(r.Modulhardwarecode));
    if (has(v, "Modulhardwarecode_ADC_Multiplex")) {
        setField(rs, "Modulhardwarecode_ADC_Multiplex", DB_Field_Write_Text(r.Modulhardwarecode_ADC_Multiplex));
        setField(rs, "Modulhardwarecode_Timer", DB_Field_Write_Text(r.Modulhardwarecode_Timer));
        setField(rs, "HW_Geraetetyp_Nr", r.HW_Geraetetyp_Nr);
    }
    if (has(v, "Modulhardwarecode_Sleep"))
        setField(rs, "Modulhardwarecode_Sleep", r.Modulhardwarecode_Sleep);
    // The first column's test covers both writes, so it relies on the two columns having come with
    // the same version.
    if (has(v, "Infor_Teilenummer")) {
        setField(rs, "Infor_Teilenummer", r.Infor_Teilenummer);
        setField(rs, "Infor_Zeichnungsnummer", r.Infor_Zeichnungsnummer);
    }
    if (has(v, "MD5_Checksums"))
        setField(rs, "MD5_Checksums", r.MD5_Checksums);
    if (has(v, "Project_User_Text"))
        setField(rs, "Project_User_Text", DB_Field_Write_Text(r.Project_User_Text));
    if (has(v, "Modulhardwarecode_Init"))
        setField(rs, "Modulhardwarecode_Init", r.Modulhardwarecode_Init);
    if (has(v, "Project_Script_Text")) {
        setField(rs, "Project_Script_Text", r.Project_Script_Text);
        setField(rs, "Project_Script_Text_Active", int(r.Project_Script_Text_Active));
    }
    if (has(v, "HW_BUS_CLK"))
        setField(rs, "HW_BUS_CLK", int(r.HW_BUS_CLK));
    if (has(v, "HW_CAN_Default")) {
        // The default is kept as text in memory and must convert to a 16-bit number here, else the
        // whole save fails.
        setField(rs, "HW_CAN_Default", int(kiv::projectdb::strictInt16Of(r.HW_CAN_Default, "HW_CAN_Default")));
        setField(rs, "HW_CAN_Names", r.HW_CAN_Names);
    }
    if (has(v, "Project_ZNR"))
        setField(rs, "Project_ZNR", r.Project_ZNR);
    if (has(v, "Project_Rev"))
        setField(rs, "Project_Rev", r.Project_Rev);
}

void openOrFail(Recordset& rs, kiv::db::DbConnection& conn, const QString& source)
{
    if (!rs.open(conn, source))
        throw DbFailure(rs.lastError());
}

} // namespace

namespace kiv::projectdb {

// Digits without a prefix count as hexadecimal, so "1F" gives "31" and "10" gives "16". A text
// starting with 0x is handed back before the conversion, and so is a negative or unreadable one
// after it.
QString canMaskFromFile(const QString& stored)
{
    bool ok = false;
    QString t = stored;
    if (t.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
        return stored;
    const qlonglong v = t.toLongLong(&ok, 16);
    return ok && v >= 0 ? QString::number(v) : stored;
}

// Whole entries are compared, with blanks trimmed on both sides: "34" is found in "12, 34" but not
// in "12,345". Splitting an empty list yields one empty entry, so an empty part number counts as
// listed there.
bool partNumberListed(const QString& list, const QString& partNumber)
{
    const QString wanted = kiv::helpers::trimBlanks(partNumber);
    for (const QString& entry : list.split(u','))
        if (kiv::helpers::trimBlanks(entry) == wanted)
            return true;
    return false;
}

} // namespace kiv::projectdb

int16_t DB_ADO_Read_MCU_HW_def()
{
    const QString proc = QStringLiteral("DB_ADO_Read_MCU_HW_def");
    if (gDB_Open != 1)
        return 3;
    // Handles an open recordset without rows; a closed one is left to needOpen inside the try
    // block.
    if (gRS_MCU_HW_DEF.isOpen() && gRS_MCU_HW_DEF.BOF() && gRS_MCU_HW_DEF.EOF_()) {
        kiv::db::showStop(kNoData, proc);
        return 3;
    }
    try {
        kiv::projectdb::needOpen(gRS_MCU_HW_DEF);
        readRow(gRS_MCU_HW_DEF, proc);
        return 0;
    } catch (const DbFailure& f) {
        kiv::db::reportProcedureMessage(proc, kNoData, f.error.text);
        return 3;
    }
}

int16_t DB_ADO_Save_MCU_HW_def()
{
    const QString proc = QStringLiteral("DB_ADO_Save_MCU_HW_def");
    if (gDB_Open != 1)
        return 3;
    if (!gRS_MCU_HW_DEF.isOpen() || (gRS_MCU_HW_DEF.BOF() && gRS_MCU_HW_DEF.EOF_())) {
        kiv::db::showStop(kNoData, proc);
        return 3;
    }
    try {
        // Called on its own, this save begins and commits its own transaction; within a chain the
        // scope owns nothing and its commit leaves the decision to the chain.
        kiv::db::TransactionScope tx(gConn_IODEF);
        if (!tx.ok())
            throw DbFailure(gConn_IODEF.lastError());
        writeRow(gRS_MCU_HW_DEF);
        if (!gRS_MCU_HW_DEF.Update()) {
            const kiv::db::DbError& e = gRS_MCU_HW_DEF.lastError();
            // This kind of error names the column at fault, so the message adds it with the file's
            // path. Returning here instead of throwing keeps the catch block from reporting the
            // same error again.
            if (e.kind == kiv::db::DbErrorKind::MultipleStep) {
                kiv::db::reportProcedureError(proc, e.text,
                                              QStringLiteral("\n\n") + LNG_Get_Text(583) + e.column + u'\n' +
                                                  gConn_IODEF.path() + u'\n' + LNG_Get_Text(584));
                return 3;
            }
            throw DbFailure(e);
        }
        if (!tx.commit())
            throw DbFailure(gConn_IODEF.lastError());
        return 0;
    } catch (const DbFailure& f) {
        kiv::db::reportProcedureError(proc, f.error.text);
        return 3;
    }
}

int16_t DB_ADO_Save_MCU_HW_def_Infor_Teilenummer(const QString& path, const QString& partNumber)
{
    const QString proc = QStringLiteral("DB_ADO_Save_MCU_HW_def_Infor_Teilenummer");
    if (!File_Exists(path))
        return 3;
    kiv::db::DbConnection conn;
    QString second = gDB_Password2;
    if (DB_ADO_Open_Universal(path, conn, gDB_Password1, second) != 0)
        return 3;
    try {
        // The version comes from this file's own row, as the path may name another file than the
        // open one. The inner block ends the first recordset before a transaction begins. A table
        // without rows leaves the version at 0.
        int version = 0;
        {
            Recordset rs;
            openOrFail(rs, conn, QStringLiteral("SELECT DB_Version FROM MCU_HW_DEF"));
            if (!(rs.BOF() && rs.EOF_())) {
                need(rs.MoveFirst(), rs);
                version = kiv::projectdb::strictInt16Of(DB_Field_Trim(field(rs, "DB_Version")), "DB_Version");
            }
        }
        if (has(version, "Infor_Teilenummer")) {
            kiv::db::TransactionScope tx(conn);
            if (!tx.ok())
                throw DbFailure(conn.lastError());
            Recordset rs;
            openOrFail(rs, conn, QStringLiteral("SELECT Infor_Teilenummer FROM MCU_HW_DEF"));
            if (!(rs.BOF() && rs.EOF_())) {
                need(rs.MoveFirst(), rs);
                QString list = DB_Field_Text(field(rs, "Infor_Teilenummer"));
                // The global first takes the file's list and gets the longer one only after the
                // commit, so a failed write leaves it equal to what the file holds.
                gMCU_HW_DEF.Infor_Teilenummer = list;
                if (!kiv::projectdb::partNumberListed(list, partNumber)) {
                    // The comma goes between entries only: an empty list becomes "A1", and "A1"
                    // becomes "A1,B2".
                    if (!list.isEmpty())
                        list += u',';
                    list += partNumber;
                    setField(rs, "Infor_Teilenummer", list);
                    need(rs.Update(), rs);
                    if (!tx.commit())
                        throw DbFailure(conn.lastError());
                    gMCU_HW_DEF.Infor_Teilenummer = list;
                }
            }
        }
        conn.close();
        return 0;
    } catch (const DbFailure& f) {
        // The transaction scope and recordsets were destroyed while the exception left the try
        // block, so nothing uses the connection any more when it closes.
        conn.close();
        kiv::db::reportProcedureError(proc, f.error.text);
        return 3;
    }
}

int16_t DB_ADO_Save_MCU_HW_def_Project_Info(const QString& path, int16_t what)
{
    const QString proc = QStringLiteral("DB_ADO_Save_MCU_HW_def_Project_Info");
    if (!File_Exists(path))
        return 3;
    kiv::db::DbConnection conn;
    QString second = gDB_Password2;
    if (DB_ADO_Open_Universal(path, conn, gDB_Password1, second) != 0)
        return 3;
    try {
        const int version = kiv::projectdb::ioDefVersion();
        // An older file or another value of what changes nothing and still returns 0.
        if (has(version, "Project_User_Text") && (what == 0 || what == 1)) {
            kiv::db::TransactionScope tx(conn);
            if (!tx.ok())
                throw DbFailure(conn.lastError());
            Recordset rs;
            // All columns are selected because which of them exist depends on the version; a fixed
            // list would fail on a file lacking one.
            openOrFail(rs, conn, QStringLiteral("SELECT * FROM MCU_HW_DEF"));
            if (!(rs.BOF() && rs.EOF_())) {
                need(rs.MoveFirst(), rs);
                if (what == 0) {
                    setField(rs, "Project_User_Text", gMCU_HW_DEF.Project_User_Text);
                    if (has(version, "Project_Script_Text"))
                        setField(rs, "Project_Script_Text", gMCU_HW_DEF.Project_Script_Text);
                } else {
                    // Any non-zero flag is stored as -1, the database's true, which readRow turns
                    // back into 1.
                    setField(rs, "Project_Script_Text_Active", gMCU_HW_DEF.Project_Script_Text_Active != 0 ? -1 : 0);
                }
                need(rs.Update(), rs);
                // The commit belongs to the branch that found a row; with an empty table there is
                // nothing to store and the result is 0.
                if (!tx.commit())
                    throw DbFailure(conn.lastError());
            }
        }
        conn.close();
        return 0;
    } catch (const DbFailure& f) {
        conn.close();
        kiv::db::reportProcedureError(proc, f.error.text);
        return 3;
    }
}

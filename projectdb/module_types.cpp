/*
 * Finds product databases in gDataPath by file name, keeps them in gProduct_List with
 * gProduct_Count, and selects one through gProduct_Index. Read_Product_List rebuilds the list,
 * Set_Produkt_Type searches it, and DB_ADO_Find_Produkt_Type uses both, copying a project's file
 * into the folder when neither search finds it. The quick reads open a file on their own local
 * connection, but the table readers they call work on shared globals. So those globals are saved
 * before a foreign file is read and put back afterwards, on the failure path too.
 */
#include "projectdb/module_types.h"

#include "platform/state/port.h"

#include "projectdb/FKT_DB/fkt_db.h"
#include "projectdb/db_reading.h"
#include "projectdb/dbaccess/check_file_unlocked.h"
#include "projectdb/dbaccess/db_error.h"
#include "projectdb/dbaccess/db_fields.h"
#include "projectdb/dbaccess/db_open.h"
#include "projectdb/mcu_hw_def.h"
#include "projectdb/analog_pin_def.h"
#include "projectdb/can_baudrate.h"
#include "projectdb/can_db.h"
#include "projectdb/common_pin_def.h"
#include "projectdb/index_tables.h"
#include "projectdb/port_pin_def.h"
#include "projectdb/pwm_pin_def.h"
#include "projectdb/varianten_def.h"
#include "projectdb/product_list_port.h"
#include "projectdb/project_db.h"
#include "projectdb/project_recordsets.h"
#include "projectdb/dbaccess/db_catalogue.h"
#include "shell/helpers/file_helpers.h"
#include "shell/prompt/prompt.h"
#include "shell/shell_globals.h"
#include "shell/texts/lng.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

using kiv::db::DbFailure;
using kiv::db::Recordset;

namespace {
using ProductListSlot = kiv::state::PortSlot<ProductListPort, kiv::state::emptyPort<ProductListPort>>;
} // namespace

void setProductListPort(ProductListPort port) { ProductListSlot::set(std::move(port)); }

ProductListPort& productListPort() { return ProductListSlot::get(); }

namespace kiv::projectdb {

// The prefix must be upper case, while the extension and the excluded template name match in any
// case. Prefix and extension take 7 + 4 = 11 characters, so a length above 11 leaves at least one
// character for the product name.
bool isProductFileName(const QString& fileName)
{
    const QString upper = fileName.toUpper();
    return fileName.startsWith(QLatin1String("IO_DEF_")) && upper.endsWith(QLatin1String(".MDB")) &&
           upper != QLatin1String("IO_DEF_MUSTER.MDB") && fileName.size() > 11;
}

} // namespace kiv::projectdb

namespace {

// One MCU_HW_DEF field of the file's first row, trimmed; "" without a row.
QString firstRowText(kiv::db::DbConnection& conn, const char* column)
{
    Recordset rs;
    if (!rs.open(conn, QStringLiteral("MCU_HW_DEF")))
        throw DbFailure(rs.lastError());
    // Both flags set together mean a recordset without rows; MoveFirst is called only once a row
    // is known to exist.
    if (rs.BOF() && rs.EOF_())
        return {};
    kiv::projectdb::need(rs.MoveFirst(), rs);
    return DB_Field_Trim(kiv::projectdb::field(rs, column));
}

// The drawing numbers of an open file of that version into gZNR_TNR; the reader's status
// into status when asked for.
void readDrawingNumbers(kiv::db::DbConnection& conn, int version, int16_t* status = nullptr)
{
    // Zeroed before the table check, so a file version without this table yields no numbers
    // instead of those of the previous file. In that case status is not written either, and the
    // caller has to preset it.
    gZNR_TNR_Count = 0;
    if (!kiv::db::hasTable(kiv::db::DbKind::IoDef, "ZNR_TNR_DEF", version))
        return;
    if (!gRS_ZNR_TNR_DEF.open(conn, QStringLiteral("ZNR_TNR_DEF")))
        throw DbFailure(gRS_ZNR_TNR_DEF.lastError());
    // The flag is raised to 1 just for the reader call, because conn is not the open project's
    // connection, and then gets its former value back.
    const int16_t before = gDB_Open;
    gDB_Open = 1;
    const int16_t s = DB_ADO_Read_ZNR_TNR_DEF_STR();
    gDB_Open = before;
    gRS_ZNR_TNR_DEF.close();
    if (status)
        *status = s;
}

int16_t openQuick(const QString& path, kiv::db::DbConnection& conn)
{
    // A local copy is passed, so the open call cannot alter gDB_Password2 through this argument.
    QString second = gDB_Password2;
    return DB_ADO_Open_Universal(path, conn, gDB_Password1, second);
}

} // namespace

int16_t Read_Product_List(int16_t withDrawingNumbers)
{
    // Built locally and moved into gProduct_List at the end: event handlers run by processEvents
    // below still see the previous complete list, and the early return with 3 leaves it untouched.
    ProductList list;
    QDir dir(gDataPath);
    // An empty path is tested separately because QDir takes it as the working directory. A missing
    // folder is no error: the list becomes empty and the result is 0.
    if (!gDataPath.isEmpty() && dir.exists()) {
        if (!dir.isReadable()) {
            kiv::db::reportProcedureError(QStringLiteral("Read_Product_List"), gDataPath);
            return 3;
        }
        // Listed by name without regard to case, as the file system of the original listed them.
        const QStringList files = dir.entryList(QDir::Files, QDir::Name | QDir::IgnoreCase);
        const int total = int(files.size());
        int done = 0;
        // DB_ADO_Get_IO_DEF_ZNR_TNR delivers its result in these two globals, so the open
        // project's values are set aside before the loop.
        const ZnrTnrList keptZnr = gZNR_TNR;
        const int16_t keptZnrCount = gZNR_TNR_Count;
        for (const QString& f : files) {
            ++done;
            if (kiv::projectdb::isProductFileName(f)) {
                PRODUCT_STR p;
                p.File_Name = f;
                // Drops the 7 characters of the prefix and the 4 of the extension:
                // "IO_DEF_ABC.MDB" has 14 characters, so mid(7, 3) gives "ABC".
                p.Product_Name = f.mid(7, f.size() - 11);
                if (withDrawingNumbers) {
                    // A file that cannot be opened returns before the count is reset, so without
                    // this line it would inherit the previous file's numbers. Such a file stays in
                    // the list, just without drawing numbers.
                    gZNR_TNR_Count = 0;
                    DB_ADO_Get_IO_DEF_ZNR_TNR(gDataPath + u'/' + f);
                    for (int i = 0; i < gZNR_TNR_Count && size_t(i) < gZNR_TNR.size(); ++i)
                        p.ZNR_List.push_back(gZNR_TNR[size_t(i)]);
                }
                // ZNR_List gets one blank entry if nothing was read, so each product has an
                // element at index 0.
                if (p.ZNR_List.empty())
                    p.ZNR_List.push_back(ZNR_TNR_DEF_STR{});
                list.push_back(std::move(p));
            }
            // The percentage sets the products found so far against all files of the folder: 10
            // products found among 40 files show 25.
            ProductListPort& port = productListPort();
            if (port.progressWindowOpen && port.progressWindowOpen() && port.setProgress && total > 0)
                port.setProgress(int(list.size()) * 100 / total);
            // With drawing numbers each product file is opened, which takes time, so events are
            // handled after every file; a plain name scan does it at every 16th.
            if (withDrawingNumbers || done % 16 == 0)
                QCoreApplication::processEvents();
        }
        // The open project's drawing numbers stay as they were.
        gZNR_TNR = keptZnr;
        gZNR_TNR_Count = keptZnrCount;
    }
    // Counted before the blank placeholder is added: an empty folder gives gProduct_Count 0 while
    // gProduct_List still has one element. Loops must therefore stop at the count, not at the
    // list's size.
    gProduct_Count = int16_t(list.size());
    if (list.empty())
        list.push_back(PRODUCT_STR{});
    gProduct_List = std::move(list);
    return 0;
}

int16_t Set_Produkt_Type(const QString& productName)
{
    // The first match wins. An unknown name leaves gProduct_Index and the caption as they were,
    // and since the loop stops at gProduct_Count, the placeholder of an empty list is not matched
    // even by an empty name.
    const QString wanted = productName.toUpper();
    for (int i = 0; i < gProduct_Count && size_t(i) < gProduct_List.size(); ++i)
        if (gProduct_List[size_t(i)].Product_Name.toUpper() == wanted) {
            gProduct_Index = int16_t(i);
            if (productListPort().refreshCaption)
                productListPort().refreshCaption();
            return 0;
        }
    return 6;
}

int16_t DB_ADO_Find_Produkt_Type(const QString& projectFolder)
{
    const QString proc = QStringLiteral("DB_ADO_Find_Produkt_Type");
    QDir dir(projectFolder);
    QString found;
    // The folder is expected to hold one such file; with several, the first in name order decides.
    for (const QString& f : dir.entryList(QDir::Files, QDir::Name | QDir::IgnoreCase))
        if (f.startsWith(QLatin1String("IO_DEF_"), Qt::CaseInsensitive) && f.endsWith(QLatin1String(".MDB"), Qt::CaseInsensitive)) {
            found = f;
            break;
        }
    if (found.isEmpty()) {
        kiv::prompt::msgBox(LNG_Get_Text(513) + u'!', kiv::prompt::OkOnly);
        return 6;
    }
    const QString product = found.mid(7, found.size() - 11);
    int16_t status = Set_Produkt_Type(product);
    if (status == 0)
        return 0;
    // The list in memory may be older than the folder, so it is read again once before the user is
    // asked to add the type.
    Read_Product_List(0);
    status = Set_Produkt_Type(product);
    if (status == 0)
        return 0;
    if (kiv::prompt::msgBox(LNG_Get_Text(514) + product + LNG_Get_Text(515), kiv::prompt::OkCancel, QStringLiteral(" ")) !=
        kiv::prompt::Ok)
        return 7;
    if (!QDir(gDataPath).exists()) {
        kiv::prompt::msgBox(LNG_Get_Text(518) + gDataPath + LNG_Get_Text(519) + gProgramTitle + LNG_Get_Text(520),
                            kiv::prompt::OkOnly, proc);
        // The result of mkpath is not tested here; if the folder could not be made, the copy below
        // fails and leads to the return of 3.
        QDir().mkpath(gDataPath);
    }
    const QString source = projectFolder + u'/' + found;
    const QString target = gDataPath + u'/' + found;
    // The ending ".copying" keeps an unfinished copy from passing isProductFileName, and the final
    // name appears only once the copy is complete. A leftover is removed first because QFile::copy
    // does not overwrite.
    const QString temp = target + QStringLiteral(".copying");
    QFile::remove(temp);
    // The steps run left to right and stop at the first failure. Owner write permission is added
    // because a copy takes over a read-only source's permissions and is edited below; the old
    // target is deleted because QFile::rename does not replace an existing file.
    if (!Check_File_Unlocked(source) || !QFile::copy(source, temp) || !QFile::setPermissions(temp, QFile::permissions(temp) | QFile::WriteOwner) ||
        (QFile::exists(target) && !QFile::remove(target)) || !QFile::rename(temp, target)) {
        QFile::remove(temp);
        kiv::prompt::msgBox(kiv::db::commonErrorText(source) + u'\n' + LNG_Get_Text(516) + projectFolder + u'/' + found +
                                LNG_Get_Text(517),
                            kiv::prompt::Critical, proc);
        return 3;
    }
    // The copy becomes the new type's template: without the project's texts, digests and script.
    const MCU_HW_DEF_STR keep = gMCU_HW_DEF;
    const int16_t family = gMcuFamilyIndex;
    status = DB_ADO_Open_IODEF(target);
    if (status == 0)
        status = DB_ADO_Read_MCU_HW_def();
    if (status == 0) {
        gMCU_HW_DEF.Project_User_Text.clear();
        gMCU_HW_DEF.MD5_Checksums.clear();
        gMCU_HW_DEF.Project_Script_Text.clear();
        gMCU_HW_DEF.Project_Script_Text_Active = 0;
        status = DB_ADO_Save_MCU_HW_def();
    }
    // Closed whether or not the edit succeeded, and the kept row and family index are restored
    // before status is tested, so a failed step also leaves the open project's description in
    // place.
    DB_ADO_Close_CANDP_IODEF();
    gMCU_HW_DEF = keep;
    gMcuFamilyIndex = family;
    if (status != 0)
        return status;
    // The new file has to be in the list before it can be selected.
    Read_Product_List(0);
    return Set_Produkt_Type(product) == 0 ? 0 : 6;
}

int16_t DB_ADO_Get_IO_DEF_Version(const QString& path, int16_t& version, QString& checksums)
{
    const QString proc = QStringLiteral("DB_ADO_Get_IO_DEF_Version");
    if (!File_Exists(path)) {
        kiv::db::showStop(LNG_Get_Text(595) + path + LNG_Get_Text(596), proc);
        return 3;
    }
    kiv::db::DbConnection conn;
    if (openQuick(path, conn) != 0)
        return 3;
    try {
        // A missing row gives an empty text and thus version 0, while a number beyond the int16_t
        // range, such as 40000, is reported as a failure.
        const auto v = kiv::db::roundToInt16(kiv::db::leadingNumber(firstRowText(conn, "DB_Version")));
        if (!v)
            throw DbFailure(QStringLiteral("Overflow: DB_Version"));
        // The column is asked for only if that version has it. Both outputs are assigned after the
        // last read that can throw, so on failure the caller's variables keep their values.
        checksums = kiv::db::hasColumn(kiv::db::DbKind::IoDef, "MCU_HW_DEF", "MD5_Checksums", *v)
                        ? firstRowText(conn, "MD5_Checksums")
                        : QString();
        version = *v;
        return 0;
    } catch (const DbFailure& f) {
        kiv::db::reportProcedureError(proc, f.error.text,
                                      f.error.kind == kiv::db::DbErrorKind::Damaged ? QStringLiteral("\n\n") + LNG_Get_Text(597)
                                                                                    : QString());
        return 3;
    }
}

int16_t DB_ADO_Get_IO_DEF_ProdInfo(const QString& path, QString& hardwareVersion, int16_t& family,
                                   const QString& drawingNumber, const QString& revision)
{
    const QString proc = QStringLiteral("DB_ADO_Get_IO_DEF_ProdInfo");
    if (!File_Exists(path)) {
        kiv::db::showStop(LNG_Get_Text(598) + path + LNG_Get_Text(599), proc);
        return 3;
    }
    kiv::db::DbConnection conn;
    if (openQuick(path, conn) != 0)
        return 3;
    // The open project's description, drawing numbers and rules stay as they are: the
    // file's row and rules are applied to copies put in their place for this read.
    const MCU_HW_DEF_STR keptMcu = gMCU_HW_DEF;
    const ZnrTnrList keptZnr = gZNR_TNR;
    const int16_t keptZnrCount = gZNR_TNR_Count;
    const VariantenList keptRules = gVARIANTEN_DEF;
    const int16_t keptRulesCount = gVARIANTEN_DEF_Count;
    const int16_t keptOpen = gDB_Open;
    const auto restore = [&] {
        gMCU_HW_DEF = keptMcu;
        gZNR_TNR = keptZnr;
        gZNR_TNR_Count = keptZnrCount;
        gVARIANTEN_DEF = keptRules;
        gVARIANTEN_DEF_Count = keptRulesCount;
        gDB_Open = keptOpen;
    };
    try {
        gMCU_HW_DEF = MCU_HW_DEF_STR{};
        gMCU_HW_DEF.DB_Version = firstRowText(conn, "DB_Version");
        // Taken before the rules run, so the returned hardware version is the file's own text,
        // whereas the family is derived from MCU_TYP after them.
        const QString hw = firstRowText(conn, "HW_Version");
        gMCU_HW_DEF.MCU_TYP = firstRowText(conn, "MCU_TYP");
        if (!drawingNumber.isEmpty() && !revision.isEmpty()) {
            const int version = kiv::db::roundToInt16(kiv::db::leadingNumber(gMCU_HW_DEF.DB_Version)).value_or(0);
            // Stays 0 when the tables do not exist in that version; the rules are then applied
            // with both counts at 0.
            int16_t last = 0;
            readDrawingNumbers(conn, version, &last);
            gVARIANTEN_DEF_Count = 0;
            if (kiv::db::hasTable(kiv::db::DbKind::IoDef, "VARIANTEN_DEF", version)) {
                if (!gRS_VARIANTEN_DEF.open(conn, QStringLiteral("VARIANTEN_DEF")))
                    throw DbFailure(gRS_VARIANTEN_DEF.lastError());
                gDB_Open = 1;
                last = DB_ADO_Read_VARIANTEN_DEF_STR();
                gDB_Open = keptOpen;
                gRS_VARIANTEN_DEF.close();
            }
            if (last == 0)
                DB_ADO_Apply_ZNR_Variant(drawingNumber, revision, QStringLiteral("MCU_HW_DEF"));
        }
        // Index 2 is the result when no name matches. Blank table entries are skipped so that an
        // empty MCU_TYP cannot match one, and only the file's text is upper-cased, so a table name
        // must be upper case to be found.
        int16_t f = 2;
        const QString upper = gMCU_HW_DEF.MCU_TYP.toUpper();
        for (int i = 0; i < kMcuFamilyCount; ++i)
            if (!gMcuFamilyNames[i].isEmpty() && gMcuFamilyNames[i] == upper) {
                f = int16_t(i);
                break;
            }
        restore();
        hardwareVersion = hw;
        family = f;
        return 0;
    } catch (const DbFailure& e) {
        // An exception skips the normal close calls, and these shared recordsets were opened on
        // the local conn, which ends with this function. The restore also resets gDB_Open if a
        // reader threw while it was 1.
        gRS_ZNR_TNR_DEF.close();
        gRS_VARIANTEN_DEF.close();
        restore();
        kiv::db::reportProcedureError(proc, e.error.text);
        return 3;
    }
}

int16_t DB_ADO_Get_IO_DEF_ZNR_TNR(const QString& path)
{
    const QString proc = QStringLiteral("DB_ADO_Get_IO_DEF_ZNR_TNR");
    if (!File_Exists(path)) {
        kiv::db::showStop(LNG_Get_Text(600) + path + LNG_Get_Text(601), proc);
        return 3;
    }
    kiv::db::DbConnection conn;
    if (openQuick(path, conn) != 0)
        return 3;
    // The reader takes the version from gMCU_HW_DEF: the file's for this read, the open
    // project's again afterwards.
    const QString keptVersion = gMCU_HW_DEF.DB_Version;
    try {
        gMCU_HW_DEF.DB_Version = firstRowText(conn, "DB_Version");
        const int version = kiv::db::roundToInt16(kiv::db::leadingNumber(gMCU_HW_DEF.DB_Version)).value_or(0);
        // The reader's status is not requested: a result of 0 means that the file opened and no
        // DbFailure was thrown. The numbers stay in gZNR_TNR, so a caller that needs the old ones
        // saves them first, as Read_Product_List does.
        readDrawingNumbers(conn, version);
        gMCU_HW_DEF.DB_Version = keptVersion;
        return 0;
    } catch (const DbFailure& f) {
        gMCU_HW_DEF.DB_Version = keptVersion;
        gRS_ZNR_TNR_DEF.close();
        kiv::db::reportProcedureError(proc, f.error.text);
        return 3;
    }
}

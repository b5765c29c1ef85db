/*
 * Generates S0 texts by loading a product's database into the program's shared tables and having
 * the check lines built from there. The result thus travels through globals as well as through the
 * parameters, which is why buildS0Info refuses to work while a project is open.
 */
#include "windows/s19manager/s0_info.h"

#include "flasher/s19tools/s19_manage_rules.h"
#include "graph/graph_globals.h"
#include "graph/project/library_version.h"
#include "graph/s0_check.h"
#include "projectdb/project_db.h"
#include "shell/helpers/file_helpers.h"
#include "shell/shell_globals.h"
#include "shell/texts/lng.h"

namespace kiv::s19manage {
namespace {

// A static inside the function is constructed on first use, so a reader can be set even during the
// start-up of other static objects.
LibraryVersionReader& reader()
{
    static LibraryVersionReader r;
    return r;
}

} // namespace

void setLibraryVersionReader(LibraryVersionReader r) { reader() = std::move(r); }

int16_t libraryVersionFolder(const QString& folder, int16_t familySubFolder, QString& errText)
{
    // An empty reader tests false, so setting an empty one brings back the normal lookup.
    if (reader())
        return reader()(folder, familySubFolder, errText);
    return Get_Library_Version_Folder(folder, familySubFolder, errText);
}

QString productDatabasePath(const QString& product)
{
    // The product "ABC" gives the file name "IO_DEF_ABC.MDB".
    return kiv::projectdb::joinStoredPath(gDataPath, QStringLiteral("IO_DEF_") + product + QStringLiteral(".MDB"));
}

int16_t buildS0Info(const S0InfoRequest& r, QStringList& lines, QString& message, QString& libraryError)
{
    // Tested before any global is changed, because the load below would replace data the open
    // project uses.
    if (gProjectOpen) {
        message = LNG_Get_Text(1725);
        return 1;
    }
    const QString db = productDatabasePath(r.product);
    if (!File_Exists(db)) {
        message = LNG_Get_Text(1724) + QStringLiteral("\r\n") + db;
        return 2;
    }
    if (DB_ADO_Open_IODEF(db) == 0)
        DB_ADO_Read_All_IODEF();
    DB_ADO_Close_CANDP_IODEF();
    // Set after the load, so that a number typed by the user has the last word.
    if (!r.drawingNumber.isEmpty())
        gDrawingNumber = r.drawingNumber;
    const QString progData = progDataText(r.baud, r.version, r.moduleName);
    QString err;
    gProjectLibVersion = libraryVersionFolder(gGraphBasePath + QStringLiteral("/_code"), 1, err);
    // A negative version is reported but not fatal; it stays in gProjectLibVersion while the lines
    // are built.
    if (gProjectLibVersion < 0)
        libraryError = LNG_Get_Text(1726) + err;
    // This call is given no product data, so the globals must be set before it.
    lines = S19_Get_S0_Line_Check(QString());
    lines << progData;
    return 0;
}

} // namespace kiv::s19manage

// The symbol-file export and import of the CAN database editor.
#include "graph/editors/candb/candb_globals.h"
#include "graph/editors/candb/candb_sym.h"
#include "windows/editors/candb/frm_db_edit.h"
#include "graph/editors/grid/grid_model.h"
#include "graph/editors/sym/sym_export.h"
#include "graph/editors/sym/sym_globals.h"
#include "graph/graph_globals.h"
#include "projectdb/FKT_DB/fkt_db.h"
#include "shell/prompt/prompt.h"
#include "shell/texts/lng.h"

#include <QApplication>
#include <QPushButton>
#include <QDir>
#include <QFileInfo>

using kiv::prompt::msgBox;
namespace P = kiv::prompt;

namespace {

QString startFolder(const QString& remembered)
{
    return !remembered.isEmpty() && QFileInfo(remembered).isDir() ? remembered : gProjectFolder;
}

QString folderOf(const QString& path) { return QFileInfo(path).absolutePath(); }

} // namespace

void frmDB_Edit::cdSymExport_Click()
{
    const QString title = QStringLiteral("cdSymExport");
    // 1. at least one block in the grid
    if (Adodc1->storedRowCount() == 0) {
        msgBox(QStringLiteral("Sie müssen zum Exportieren mindenstens einen CAN-Block eingeben!"), P::OkOnly | P::Critical,
               title);
        return;
    }
    // 2.-3. names longer than 32 characters: the first one of each kind is asked about
    const int lengthAnswerBlocks = kiv::candb::askLongName(kiv::candb::blockNames(), 873, 874, title);
    if (lengthAnswerBlocks != 0)
        return;
    if (kiv::candb::askLongName(kiv::candb::dataPointNames(), 875, 876, title) != 0)
        return;
    // 4. direction swap
    const bool swap = msgBox(LNG_Get_Text(869), P::YesNo | P::DefaultButton2, QString()) == P::Yes;
    // 5. save dialog
    const QString start = startFolder(SymExportFolder);
    kiv::candb::SymFileChoice choice{LNG_Get_Text(860), QStringLiteral("sym-Datei (*.sym)|*.sym|csym-Datei (*.csym)|*.csym"),
                                     QStringLiteral("sym"), start,
                                     gProjectName + (swap ? QStringLiteral("_PCAN.sym") : QStringLiteral(".sym"))};
    const auto dialogs = kiv::candb::dbEditDialogs();
    const std::optional<QString> chosen = dialogs.saveFile ? dialogs.saveFile(choice) : std::nullopt;
    if (!chosen || chosen->isEmpty())
        return;
    const QString path = *chosen;
    // 6. the project's own name in the start folder is offered for import at the next opening
    if (QDir::cleanPath(path) == QDir::cleanPath(start + QStringLiteral("/") + gProjectName + QStringLiteral(".sym")))
        msgBox(LNG_Get_Text(870), P::OkOnly | P::Information, title);
    // 7.
    SymExportFolder = folderOf(path);
    // 8. format
    const std::optional<int16_t> format = kiv::candb::askSymFormat();
    if (!format)
        return;
    // 9. writing
    if (ExportSymFile(path, *format) != 0) {
        msgBox(LNG_Get_Text(850), P::OkOnly | P::Critical, QStringLiteral("cdSymExport_Click"));
        return;
    }
    // 10. the swap through an intermediate file
    int16_t result = 0;
    if (swap)
        result = kiv::candb::swapDirections(path);
    // 11.
    if (result == 0)
        msgBox(LNG_Get_Text(851) + path + LNG_Get_Text(852), P::OkOnly | P::Information, QStringLiteral("cdSymExport_Click"));
    else
        msgBox(LNG_Get_Text(871) + path + LNG_Get_Text(872), P::OkOnly | P::Information, QStringLiteral("cdSymExport_Click"));
}

void frmDB_Edit::cdSymImport_Click()
{
    const QString title = QStringLiteral("cdSymImport");
    // 1. open dialog
    kiv::candb::SymFileChoice choice{LNG_Get_Text(855), LNG_Get_Text(854), QStringLiteral("sym"),
                                     startFolder(SymImportFolder), QString()};
    const auto dialogs = kiv::candb::dbEditDialogs();
    const std::optional<QString> chosen = dialogs.openFile ? dialogs.openFile(choice) : std::nullopt;
    if (!chosen || chosen->isEmpty())
        return;
    const QString path = *chosen;
    // 2.
    QApplication::processEvents();
    // 3.-4. enumerations
    if (kiv::candb::symFileHasEnumSection(path) &&
        msgBox(LNG_Get_Text(878), P::YesNo | P::DefaultButton2, title) == P::Yes) {
        gCANDP_Enum_Read_Active = 1;
        gCANDP_Enum_Prefix = msgBox(LNG_Get_Text(877), P::YesNo | P::DefaultButton2, title) == P::Yes ? 1 : 0;
    } else {
        gCANDP_Enum_Read_Active = 0;
    }
    // 5.-7.
    Close_Delay();
    QApplication::processEvents();
    SymImportFolder = folderOf(path);
    // 8.-9. reading and saving: the database and the tables stay as they were on a failure
    if (kiv::candb::importSymFile(path, gProjectFolder) != 0) {
        cbClose->setText(LNG_Get_Text(853));
        return;
    }
    // 10. loading anew binds the grids to the new tables; they are not checked yet
    m_changedUnchecked = true;
    reload();
}

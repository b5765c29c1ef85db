/*
 * Supplies the file operations and program services that project creation works with, as two
 * tables of replaceable functions. The builders fill the tables with thin forwards to the graph,
 * project database and shell layers, fixing some arguments on the way. Two slots hold the tables
 * in use; callers fetch them by reference, and can put in another table or reset both.
 */
#include "projects/newproject/new_project_ports.h"

#include "platform/state/port.h"

#include "graph/eagle_module.h"
#include "graph/eagle_port.h"
#include "graph/eagle_session.h"
#include "graph/file_services.h"
#include "graph/graph_globals.h"
#include "graph/project/copy_project_files.h"
#include "graph/project/project_file_ops.h"
#include "graph/project/project_update_port.h"
#include "graph/controller/graph_window_api.h"
#include "projectdb/FKT_DB/fkt_db.h"
#include "projectdb/io_def_variant.h"
#include "projectdb/module_types.h"
#include "shell/helpers/file_helpers.h"
#include "shell/settings/settings_file.h"

#include <QDir>

namespace kiv::newproject {

NewProjectFilePort fileSystemProjectFiles()
{
    // The entries taken from base are copied as function objects, so they stay valid after this
    // local table is gone.
    const kiv::graph::ProjectFilePort base = kiv::graph::fileSystemOps();
    NewProjectFilePort f;
    f.folderExists = [](const QString& p) { return Folder_Exists(p); };
    f.fileExists = [](const QString& p) { return File_Exists(p); };
    f.copyFolder = [](const QString& s, const QString& t) { return kiv::graph::copyFolderTree(s, t); };
    // Moving is the graph layer's rename, so what happens with an existing target is decided
    // there.
    f.moveFile = base.renameFile;
    f.deleteFile = base.removeFile;
    f.copyFile = base.copyFile;
    f.deleteFolder = base.removeTree;
    // Returns bare names without the folder, hidden files included, sorted without regard to case;
    // a folder that does not exist gives an empty list.
    f.listFiles = [](const QString& folder) {
        return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name | QDir::IgnoreCase);
    };
    return f;
}

NewProjectServicePort programProjectServices()
{
    NewProjectServicePort s;
    // Revisions and family are non-const references, through which the database call can hand back
    // values besides its return code.
    s.productInfo = [](const QString& path, QString& revisions, int16_t& family, const QString& number,
                       const QString& revision) { return DB_ADO_Get_IO_DEF_ProdInfo(path, revisions, family, number, revision); };
    // The third argument of Copy_Project_Files is fixed to false here; callers of the port choose
    // only the other four.
    s.copyProjectFiles = [](const QString& folder, uint8_t mode, bool familyChanged, bool useChosen) {
        return Copy_Project_Files(folder, mode, false, familyChanged, useChosen);
    };
    s.fileMd5 = [](const QString& path, QString& digest) { return Get_File_MD5(path, digest); };
    s.backupRestoreIoArrays = [](int16_t mode) { return Backup_Restore_IO_Arrays(mode); };
    s.createVariant = [](const QString& db, const QString& sums, const QString& number, const QString& revision) {
        return DB_ADO_Create_IO_DEF_Variant(db, sums, number, revision);
    };
    s.takeOverUserData = [](const QString& db) { return kiv::projectdb::takeOverUserPinData(db); };
    s.readProductList = [] { return Read_Product_List(1); };
    s.findEagle = [] { return Find_Eagle(); };
    // The callback is moved on to the closing function; this entry does not call it itself.
    s.closeEagle = [](std::function<void(int16_t)> done) { return Close_Eagle_TaskID(std::move(done)); };
    s.eagleCleanup = [] { return Eagle_Cleanup(); };
    s.saveSetting = [](const QString& key) { return Save_Config_INI(key, 0); };
    s.browseForFolder = [](const QString& prompt, const QString& start) {
        QString title = prompt;
        return Browse_For_Folder(title, start);
    };
    // Reads the global at the time of the call, not when the table is built, and only the value 1
    // counts as loaded.
    s.graphWindowLoaded = [] { return gGraphWindowOpen == 1; };
    // The handler is looked up on each call, so one installed after this table was built still
    // takes effect. Without a handler the line is dropped.
    s.appendStatusLine = [](const QString& line) {
        if (auto& f = kiv::graph::projectUpdatePort().appendStatusLine)
            f(line);
    };
    // Same late lookup as for the status line: with no handler set, the request has no effect.
    s.setCloseEagleEnabled = [](bool enabled) {
        if (auto& f = kiv::graph::eaglePort().setCloseEagleEnabled)
            f(enabled);
    };
    // through the graphical-programming window
    s.closeProject = [] { kiv::graphwin::cbClose_Click(); };
    s.openProject = [](const QString& name) { kiv::graphwin::OpenProject(name); };
    return s;
}

namespace {
using FileSlot = kiv::state::PortSlot<NewProjectFilePort, fileSystemProjectFiles>;
using ServiceSlot = kiv::state::PortSlot<NewProjectServicePort, programProjectServices>;
} // namespace

NewProjectFilePort& newProjectFilePort() { return FileSlot::get(); }

void setNewProjectFilePort(NewProjectFilePort files) { FileSlot::set(std::move(files)); }

NewProjectServicePort& newProjectServicePort() { return ServiceSlot::get(); }

void setNewProjectServicePort(NewProjectServicePort services) { ServiceSlot::set(std::move(services)); }

// Resets both slots together, so that a replaced file table does not stay in use beside the
// standard services, or the other way round.
void resetNewProjectPorts()
{
    FileSlot::reset();
    ServiceSlot::reset();
}

} // namespace kiv::newproject

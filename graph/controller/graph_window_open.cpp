// Opening a project: the schematic's name, the EAGLE installation, the databases (Access files
// offered for conversion), the library update, the symbol-file import, the checks, the five
// sources (only when every check passed), the recent list.
#include "graph/controller/graph_window_controller.h"

#include "codegen/checks/can_db_check.h"
#include "codegen/checks/io_checks.h"
#include "graph/editors/candb/candb_globals.h"
#include "graph/editors/candb/candb_sym.h"
#include "graph/editors/sym/sym_globals.h"
#include "graph/editors/sym/sym_import.h"
#include "flasher/protocol/protocol_globals.h"
#include "graph/eagle_module.h"
#include "graph/file_services.h"
#include "graph/graph_globals.h"
#include "graph/project/library_check.h"
#include "graph/project/project_file_ops.h"
#include "graph/project/project_globals.h"
#include "graph/s0_check_update.h"
#include "graph/controller/graph_window_api.h"
#include "graph/controller/graph_window_port.h"
#include "graph/controller/open_rules.h"
#include "projectdb/FKT_DB/fkt_db.h"
#include "projectdb/can_db.h"
#include "projectdb/dbaccess/db_connection.h"
#include "projectdb/dbaccess/db_fields.h"
#include "projectdb/project_db.h"
#include "projectdb/project_load.h"
#include "projectdb/project_recordsets.h"
#include "records/service_window_flags.h"
#include "shell/dialogs/frm_log_window.h"
#include "shell/helpers/file_helpers.h"
#include "shell/helpers/main_services.h"
#include "shell/helpers/path_helpers.h"
#include "shell/prompt/msg_box.h"
#include "shell/prompt/prompt.h"
#include "shell/settings/settings_file.h"
#include "shell/settings/settings_eagle.h"
#include "shell/texts/lng.h"
#include "shell/windows/window_list.h"
#include "shell/windows/window_registry.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace kiv::graphwin {

namespace P = kiv::prompt;

namespace {

const QString kOpenTitle = QStringLiteral("OpenProject");
const QString kCrLf = QStringLiteral("\r\n");

// Reads gProjectFolder at call time, so it gives the new project's path only after chooseProject
// has set that folder.
QString projectFile(const QString& name) { return kiv::graph::resolvedPath(gProjectFolder + u'/' + name); }

// The project's databases (CAN_DP.mdb, IO_DEF_<type>.MDB) that are Access files.
QStringList projectJetFiles(const QString& folder)
{
    QStringList found;
    const QDir dir(folder);
    for (const QString& f : dir.entryList(QDir::Files, QDir::Name | QDir::IgnoreCase)) {
        // The CAN database must match by its whole name, the IO databases by prefix and ending:
        // "io_def_x.mdb" is taken, "IO_DEF_x.mdb.bak" is not.
        const bool database = f.compare(QLatin1String("CAN_DP.mdb"), Qt::CaseInsensitive) == 0
                              || (f.startsWith(QLatin1String("IO_DEF_"), Qt::CaseInsensitive)
                                  && f.endsWith(QLatin1String(".MDB"), Qt::CaseInsensitive));
        // The name alone is not enough; a database of another kind under the same name is left out
        // and never offered for conversion.
        if (database && kiv::db::fileKind(dir.filePath(f)) == kiv::db::FileKind::Jet)
            found << dir.filePath(f);
    }
    return found;
}

// Access databases can only be read; offers to convert them (originals kept as .mdb.bak).
// A refused or failed conversion leaves the project to open read-only as before.
void offerJetConversion(const QString& folder)
{
    const QStringList files = projectJetFiles(folder);
    if (files.isEmpty())
        return;
    QString list;
    for (const QString& f : files)
        list += QFileInfo(f).fileName() + kCrLf;
    if (P::msgBox(LNG_Get_Text(3690) + kCrLf + kCrLf + list + kCrLf + LNG_Get_Text(3691), P::YesNo | P::Question,
                  kOpenTitle)
        != P::Yes)
        return;
    // Each file is converted on its own: a failure is reported and the loop goes on, so one
    // project may end with some files converted and others not.
    for (const QString& f : files) {
        QString error;
        if (!kiv::db::convertJetToSqlite(f, error))
            P::msgBox(LNG_Get_Text(3692) + QFileInfo(f).fileName() + kCrLf + error + kCrLf + LNG_Get_Text(3693),
                      P::Critical, kOpenTitle);
    }
}

// The shared CAN tables a symbol import replaces, to put back when its save fails.
kiv::sym::SymTables currentSymTables(QString& enumsText)
{
    // gCANDP_Enums is not part of SymTables, so it leaves through enumsText and the caller has to
    // restore it separately.
    kiv::sym::SymTables t;
    t.blocks = gCAN_Block;
    t.dps = gCAN_DP;
    t.enums = gEnum_List;
    t.changeDate = gCANDP_Sym_ChangeDate;
    t.format50 = gSymFormat50;
    enumsText = gCANDP_Enums;
    return t;
}

} // namespace

void GraphWindowController::cbOpenProject_Click() { OpenProject(QString()); }

// Turns the argument into gProjectFolder, gProjectPath and gProjectName. An empty name asks with
// the open dialog, a text with a slash is a folder or a schematic file, and a bare name is a
// folder below gProjectPath. Returns kStopped when the user cancels or refuses, or when a file
// operation fails, else kOpened.
int16_t GraphWindowController::chooseProject(const QString& projectName)
{
    QString chosen; // a schematic the user (or the caller) named
    if (projectName.isEmpty()) {
        SchematicChoice c;
        c.title = LNG_Get_Text(1153);
        c.filter = QStringLiteral("Sheet (*.sch) | *.sch");
        c.defaultExt = QStringLiteral("sch");
        c.startFolder = gProjectPath;
        c.fileName = QStringLiteral("*.sch");
        m_dialogShowing = true;
        // A port without chooseSchematic counts as a cancelled dialog. The flag around the call is
        // cleared before the result is looked at, so the cancel path leaves it false too.
        const std::optional<QString> file =
            graphWindowPort().chooseSchematic ? graphWindowPort().chooseSchematic(c) : std::nullopt;
        m_dialogShowing = false;
        if (!file || file->isEmpty())
            return kStopped;
        chosen = Convert_Path_Slashes(*file);
    } else if (projectName.contains(u'/') || projectName.contains(u'\\')) {
        const QString path = Convert_Path_Slashes(projectName);
        if (QFileInfo(path).isDir()) {
            // cleanPath drops a trailing slash; without that, "C:/work/demo/" would have no last
            // part to use as the project name "demo".
            QString folder = QDir::cleanPath(path);
            gProjectFolder = folder;
            gProjectPath = Get_Path_Folder(folder);
            gProjectName = Get_Path_Name(folder);
        } else {
            chosen = path;
        }
    } else {
        gProjectName = projectName;
        gProjectFolder = gProjectPath + u'/' + projectName;
    }
    // Only a schematic file goes on to the name check. A folder or bare name has already set the
    // three globals, and ProjectPath is not saved for it.
    if (chosen.isEmpty())
        return kOpened;

    // Must come before the comparison below, which needs gProjectName to belong to the chosen
    // file.
    Set_Project_Paths(chosen);
    const QString fileName = Get_Path_Name(chosen);
    // Drops the four characters of ".sch", so "demo.sch" gives "demo". The comparison ignores
    // case: "Demo.sch" in project "demo" raises no question.
    const QString base = fileName.left(fileName.size() - 4);
    if (base.compare(gProjectName, Qt::CaseInsensitive) != 0) {
        const QString ask = LNG_Get_Text(1115) + kCrLf + fileName + QStringLiteral(" <-> ") + gProjectName + kCrLf
                            + LNG_Get_Text(1116) + fileName + LNG_Get_Text(1117) + gProjectName + LNG_Get_Text(1118);
        if (P::msgBox(ask, P::YesNo | P::Question | P::DefaultButton2, kOpenTitle) != P::Yes)
            return kStopped;
        // The schematic has to bear the project's name, because later steps build its path from
        // gProjectName. A chosen "demo_v2.sch" in project "demo" is therefore renamed to
        // "demo.sch", and a file already there is removed first, after a second question.
        const QString target = gProjectFolder + u'/' + gProjectName + QStringLiteral(".sch");
        const QString existing = kiv::graph::resolvedPath(target);
        if (QFileInfo(existing).exists()) {
            if (P::msgBox(LNG_Get_Text(1119) + gProjectName + QStringLiteral(".sch") + LNG_Get_Text(1120),
                          P::YesNoCancel | P::Question, kOpenTitle)
                != P::Yes)
                return kStopped;
            if (!kiv::graph::projectFilePort().removeFile(existing)) {
                P::msgBox(QStringLiteral("ERROR: \"") + existing + u'"', P::Critical, kOpenTitle);
                return kStopped;
            }
        }
        if (!kiv::graph::projectFilePort().renameFile(chosen, target)) {
            P::msgBox(QStringLiteral("ERROR: \"") + chosen + QStringLiteral(" -> ") + target + u'"', P::Critical, kOpenTitle);
            return kStopped;
        }
    }
    // Reached only when the name matched or the rename succeeded, so a refused choice is not
    // remembered.
    Save_Config_INI(QStringLiteral("ProjectPath"));
    return kOpened;
}

// Selects the EAGLE installation that fits the schematic. With a locked version the user's
// selected index decides; otherwise the version read from the file does. With fewer than two
// installations there is nothing to choose.
void GraphWindowController::chooseEagleForSchematic()
{
    if (gEagleInstallCount < 2)
        return;
    // Index, path and version are changed together so that they describe the same installation.
    // The caller must pass an index inside gEagleInstallations.
    auto take = [](int i) {
        gEagleInstallIndex = int16_t(i);
        gEaglePath = gEagleInstallations[size_t(i)].Path;
        gEagleVersionSet = gEagleInstallations[size_t(i)].Version;
    };
    // The counter is limited to the array's size, since it bounds every index used below.
    const int count = std::min<int>(gEagleInstallCount, int(gEagleInstallations.size()));
    if (gEagleVersionLocked) {
        if (m_s.eagleIndex >= 0 && m_s.eagleIndex < count)
            take(m_s.eagleIndex);
        return;
    }
    const QString sch = projectFile(gProjectName + QStringLiteral(".sch"));
    // The -1 values appear in the message if the version could not be read.
    int16_t major = -1, minor = -1;
    const int16_t r = Get_Sch_Eagle_Version(sch, major, minor);
    // Major versions 4 to 19 are accepted; outside that range, or after a read error, the present
    // selection stays.
    if (r != 0 || major < 4 || major > 19) {
        P::msgBox(LNG_Get_Text(1108) + kCrLf + LNG_Get_Text(1109) + sch + kCrLf + QStringLiteral("Major: ")
                      + QString::number(major) + QStringLiteral(", Minor: ") + QString::number(minor),
                  P::Critical, kOpenTitle);
    } else {
        // An exact match wins, then the first installation with the same major version. For a 7.5
        // schematic with 6.1, 7.2 and 7.7 installed, the first loop finds nothing and the second
        // takes 7.2. With no match found stays -1 and nothing is switched.
        int found = -1;
        for (int i = 0; i < count && found < 0; ++i)
            if (gEagleInstallations[size_t(i)].Version == major && gEagleInstallations[size_t(i)].SubVersion == minor)
                found = i;
        for (int i = 0; i < count && found < 0; ++i)
            if (gEagleInstallations[size_t(i)].Version == major)
                found = i;
        if (found >= 0) {
            take(found);
            Set_Eagle_Combo_Index(int16_t(found));
        }
    }
    Save_Config_INI(QStringLiteral("EaglePath"));
    Save_Config_INI(QStringLiteral("EagleVersionSet"));
}

// Runs the whole opening in a fixed order: the paths come first because every later step builds on
// them, then the databases are loaded, and only then can their contents be checked and generated
// from. A failed load ends it with kStopped or kFailed. Failed checks do not: they only suppress
// writing the sources, and the project still opens.
int16_t GraphWindowController::OpenProject(const QString& projectName)
{
    if (gModtestActive == 1)
        kiv::windows::unloadWindow(kiv::windows::Window::frmModultestEdit);
    if (gProjectOpen)
        Set_Buttons_State(false);

    const int16_t chosen = chooseProject(projectName);
    if (chosen != kOpened)
        return chosen;
    const QString p = gProjectFolder;
    const QString n = gProjectName;
    m_s.projectLabel = n;
    refresh();

    chooseEagleForSchematic();

    // Has to come before the load, which would otherwise open the files in their old form.
    // Clearing the tables follows so that the load starts without the previous project's data.
    offerJetConversion(p);
    Clear_Project_Tables();
    const int16_t r = DB_ADO_Load_Project_DB(p);
    if (r != 0) {
        // Code 7 is reported as a stop and gets no message here; any other nonzero code shows an
        // error and returns kFailed. Both empty the project label.
        if (r != 7)
            P::msgBox(LNG_Get_Text(1062), P::Critical, kOpenTitle);
        m_s.projectLabel.clear();
        refresh();
        return r == 7 ? kStopped : kFailed;
    }

    // Reset before the library check, because the question about Update_Changes.txt further down
    // appears only while this is still 0.
    gProjectUpdated = 0;
    int16_t forced = 0;
    Check_Library_Version(p, forced);
    const QString notes = Show_Usercode_Update_Info(0);
    if (!notes.isEmpty())
        P::msgBox(notes, P::Information, kOpenTitle);

    // Databases below version 3 use at most nine baud rates: a version of 2 with 12 definitions is
    // cut to 9, and the list built next shows those nine.
    if (kiv::db::leadingNumber(gCANDP_DB_Version) < 3 && gCAN_BAUDRATEN_DEF_Count > 9)
        gCAN_BAUDRATEN_DEF_Count = 9;
    m_s.baudItems.clear();
    for (int i = 0; i < gCAN_BAUDRATEN_DEF_Count && i < int(gCAN_BAUDRATEN_DEF.size()); ++i)
        m_s.baudItems << gCAN_BAUDRATEN_DEF[size_t(i)].Baudrate;
    // No entry is selected, since an index from the previous project's list would not fit the new
    // one.
    m_s.baudIndex = -1;

    Init_Project_CAN_Buses();

    const QString sym = projectFile(n + QStringLiteral(".sym"));
    const QFileInfo symInfo(sym);
    if (symInfo.isFile()) {
        // The symbol file is imported only if its time differs from the stored import date. An
        // empty or unreadable date counts as different, so a file without a recorded import is
        // offered too.
        if (symDateDiffers(gCANDP_Sym_ChangeDate, symInfo.lastModified()))
            Read_Sym_File(sym);
        else
            appendStatus(LNG_Get_Text(1065));
    } else {
        appendStatus(LNG_Get_Text(1059));
    }

    // The text number serves two purposes: it is the status message for a failure and tells the
    // loop which database the check belongs to.
    struct Check {
        int16_t text;
        std::function<int16_t(QString&)> run;
    };
    const Check checks[] = {
        {1081, [](QString& t) { return Validate_CAN_DP(t); }},
        {1082, [](QString& t) { return Validate_ANALOG_PIN_DEF(t); }},
        {1083, [](QString& t) { return Validate_PORT_PIN_DEF(t); }},
        {1084, [](QString& t) { return Validate_PWM_PIN_DEF(t); }},
        {1085, [](QString& t) { return Validate_Name_List(gUSERVAR_INDEX_Names, gUSERVAR_INDEX_Count, t); }},
        {1086, [](QString& t) { return Validate_Name_List(gEEPROM_INDEX_Names, gEEPROM_INDEX_Count, t); }},
    };
    QString findings;
    int16_t firstFailed = 0;
    // Both marks are cleared first because the loop only sets them; a later check that passes
    // therefore cannot hide an earlier failure in the same database.
    setCheckOpen(ProjectDb::Can, false);
    setCheckOpen(ProjectDb::Io, false);
    // All six checks run even after a failure, so each database gets its mark, while the status
    // names just the first. If 1082 and 1085 fail, Io is marked and text 1082 is shown.
    for (const Check& c : checks)
        if (c.run(findings) != 0) {
            if (firstFailed == 0)
                firstFailed = c.text;
            setCheckOpen(c.text == 1081 ? ProjectDb::Can : ProjectDb::Io, true);
        }
    if (firstFailed != 0)
        appendStatus(LNG_Get_Text(firstFailed));

    resetStatusColours();
    refresh();
    // As the editors' check and close: tables that failed their check are not written.
    if (firstFailed == 0)
        writeFiveSources(kOpenTitle);
    else
        appendStatus(LNG_Get_Text(4107));

    const QString updateNotes = projectFile(QStringLiteral("Update_Changes.txt"));
    // Button 1 shows the notes and button 3 deletes them. Any other answer keeps the file, so the
    // question returns at a later opening.
    if (gProjectUpdated == 0 && QFileInfo(updateNotes).isFile()) {
        int32_t def = 2;
        const int32_t b = frmMsgBox::MsgCstm(LNG_Get_Text(1091), kOpenTitle, 4, def, false, false, QString(), false,
                                             {LNG_Get_Text(1112), LNG_Get_Text(1113), LNG_Get_Text(1114)});
        if (b == 1) {
            // An open log window is unloaded first, so the notes appear in a fresh one.
            if (gLogWindowOpen == 1)
                frmLogWindow::unload();
            if (graphWindowPort().showLog)
                graphWindowPort().showLog(updateNotes);
        } else if (b == 3) {
            kiv::graph::projectFilePort().removeFile(updateNotes);
        }
    }

    Check_Update_bak_Folder(p);

    // These marks belong to the previous project and must not carry over to this one.
    gProjectOpenedForS19 = -1;
    mManualCompileConfirmed = false;
    Set_Buttons_State(true);
    m_s.projectLabel = n;

    if (gFlasherVisible == 1 && graphWindowPort().clearReflashFile)
        graphWindowPort().clearReflashFile();
    SymExportFolder.clear();
    SymImportFolder.clear();

    Refresh_Compile_Button();
    // The texts are trimmed, so one holding only blanks does not bring up the panel's mode 1.
    const bool texts = !gMCU_HW_DEF.Project_User_Text.trimmed().isEmpty()
                       || !gMCU_HW_DEF.Project_Script_Text.trimmed().isEmpty();
    Show_Info_Panel(texts ? 1 : 0);

    // Depends on the load above having filled gMCU_HW_DEF.
    gZNR = gMCU_HW_DEF.Project_ZNR;
    mWarningShown = false;
    if (graphWindowPort().refreshMainCaption)
        graphWindowPort().refreshMainCaption();

    // With a maximum below 1 the list is neither changed nor saved. The entry is compared exactly,
    // so the same project reached with other letter case in its path gets a second entry.
    if (gMaxLastProjects >= 1) {
        updateRecentProjects(gLastProjects, p + u'/' + n + QStringLiteral(".sch"), gMaxLastProjects);
        if (graphWindowPort().updateLastProjectsMenu)
            graphWindowPort().updateLastProjectsMenu();
        Save_Config_INI(QStringLiteral("LastProjects"));
    }

    refresh();
    logProjectOpened();
    if (m_view.focusEagleStart)
        m_view.focusEagleStart();
    return kOpened;
}

// Records the opening as an event and adds a screenshot if the view supplies a widget; without one
// the event stands alone.
void GraphWindowController::logProjectOpened()
{
    // state 1, type 80, failures not shown
    kiv::shell::EventRow row;
    row.type = 80;
    row.title = QStringLiteral("Projekt geladen: ") + gProjectName;
    row.text = QStringLiteral("Pfad: ") + gProjectFolder;
    row.silent = true;
    kiv::shell::mainServices().logEvent(row);
    if (QWidget* w = m_view.widget ? m_view.widget() : nullptr)
        kiv::shell::mainServices().logScreenshot(w);
}

// Imports the symbol file in stages: ask, parse into a separate set, swap it into the shared
// tables, save, then read back from the database. Declining or failing before the swap leaves the
// shared tables as they were, and a failed save swaps the old ones back.
void GraphWindowController::Read_Sym_File(const QString& symPath)
{
    // A message box is already showing, so the import is skipped with a status line instead of
    // opening a second one.
    if (frmMsgBox::Visible()) {
        appendStatus(LNG_Get_Text(1125));
        return;
    }
    int32_t def = 2;
    const int32_t button = frmMsgBox::MsgCstm(
        LNG_Get_Text(1123) + symPath + LNG_Get_Text(1057) + kCrLf + LNG_Get_Text(1124), QStringLiteral("CAN-DP Import"), 4,
        def, true, gCANDP_Enum_Read_Active == 1, LNG_Get_Text(1072), false, {LNG_Get_Text(1073), LNG_Get_Text(1074)});
    // Stored before the button is examined, so the tick is kept even when the import is declined.
    gCANDP_Enum_Read_Active = frmMsgBox::MsgDontAsk ? 1 : 0;
    if (button != 1) {
        appendStatus(LNG_Get_Text(1107));
        return;
    }
    // Parsed into tables of our own first: a failed read changes nothing.
    kiv::sym::SymTables read;
    if (kiv::sym::loadSymTables(symPath, read) != 0) {
        gProjectOpen = false;
        P::msgBox(LNG_Get_Text(1075) + symPath + LNG_Get_Text(1076), P::Critical, QStringLiteral("Read_Sym_File"));
        return;
    }
    QString enumsBefore;
    // The copy has to be taken before takeSymTables replaces the shared tables; afterwards the old
    // contents could not be restored.
    kiv::sym::SymTables before = currentSymTables(enumsBefore);
    // Kept aside because read is moved from on the next line, and the closing status still needs
    // the format.
    const int16_t format50 = read.format50;
    // The new tables must be in place before the save, which is given only the project folder and
    // no tables.
    kiv::sym::takeSymTables(std::move(read));

    // Data points, blocks and the symbol data in one transaction; any failure rolls all back.
    const int16_t status = kiv::candb::saveSymTables(gProjectFolder);
    if (status != 0) {
        kiv::sym::takeSymTables(std::move(before));
        gCANDP_Enums = enumsBefore;
        appendStatus(LNG_Get_Text(1107));
        return;
    }
    appendStatus(LNG_Get_Text(1058) + gProjectName + LNG_Get_Text(1066)
                 + (format50 == 1 ? QStringLiteral(" Format: 5.0") : QStringLiteral(" Format: 3.1")));
    // Reads blocks and data points again so that memory follows what the database now holds. Data
    // points are read only if the blocks were, and the close runs in either case.
    DB_ADO_Open_CANDP_IODEF(gProjectFolder);
    if (gConn_CANDP.isOpen() && DB_ADO_Read_CAN_BLOCK_STR() == 0)
        DB_ADO_Read_CAN_DP_STR();
    DB_ADO_Close_CANDP_IODEF();
}

} // namespace kiv::graphwin

// The menu's hosts filled with the program's variables, openers and services.
#include "shell/main/menu_wiring.h"

#include "can/batch_exit.h"
#include "codegen/codegen_globals.h"
#include "codegen/table_writers.h"
#include "factorydb/factorydb_services.h"
#include "flasher/system_window_services.h"
#include "graph/eagle_module.h"
#include "graph/graph_globals.h"
#include "production/production_log.h"
#include "production/production_windows.h"
#include "projectdb/FKT_DB/fkt_db.h"
#include "projectdb/product_list.h"
#include "projects/project_windows.h"
#include "service/service_windows.h"
#include "shell/dialogs/frm_impressum.h"
#include "shell/helpers/db_locations.h"
#include "shell/helpers/file_helpers.h"
#include "shell/main/main_caption.h"
#include "shell/main/menu_handlers.h"
#include "shell/main/terminate_signal.h"
#include "shell/prompt/dialog_handler.h"
#include "shell/prompt/prompt.h"
#include "shell/settings/settings.h"
#include "shell/shell_globals.h"

#include <QDesktopServices>
#include <QMainWindow>
#include <QPointer>
#include <QProcess>
#include <QTimer>
#include <QUrl>
#include <functional>
#include <map>
#include <string>

namespace kiv::menu {
namespace {

// A guarded pointer that turns null when the window is destroyed. The host functions read it at
// each call instead of keeping a copy, so they can test for a window that is gone.
QPointer<QMainWindow>& mainWindowRef()
{
    static QPointer<QMainWindow> w;
    return w;
}

// Variables no subsystem holds yet live here until their owners take them over.
std::map<std::string, int>& pending()
{
    static std::map<std::string, int> v;
    return v;
}

// Maps names to the addresses of the program's own 16-bit variables, so the menu and the other
// subsystems work on the same values. A name missing here is not an error: getVar and setVar then
// use pending().
const std::map<std::string, int16_t*>& numbers()
{
    static const std::map<std::string, int16_t*> table = {
        {"gFlasherOld", &gFlasherOld}, {"gFlasherVisible", &gFlasherVisible},
        {"gFlasherOldOption", &gFlasherOldOption}, {"gModuldatenOpen", &gModuldatenOpen},
        {"gWerksdatenOpen", &gWerksdatenOpen}, {"gUpdateZNROpen", &gUpdateZNROpen},
        {"gLogDbMssql", &gLogDbMssql}, {"gProjectNameOpen", &gProjectNameOpen},
        {"gGrafikOpen", &gGrafikOpen}, {"gEagleInstallCount", &gEagleInstallCount},
        {"gEagleInstallIndex", &gEagleInstallIndex}, {"gEagleVersionSet", &gEagleVersionSet},
        {"gEagleVersionLocked", &gEagleVersionLocked}, {"gKivMode", &gKivMode},
        {"gStartMode", &gStartMode}, {"gFlashCmdMode", &gFlashCmdMode},
        {"gMcuFamilyIndex", &gMcuFamilyIndex}, {"gProduct_Count", &gProduct_Count},
        {"gSilentMode", &gSilentMode}, {"gLoginOpen", &gLoginOpen}, {"gProjectLibVersion", &gProjectLibVersion},
    };
    return table;
}

const std::map<std::string, QString*>& texts()
{
    static const std::map<std::string, QString*> table = {
        {"gProjectPath", &gProjectPath}, {"gProjectFolder", &gProjectFolder}, {"gEaglePath", &gEaglePath},
        {"gManualPath", &gManualPath}, {"gAppPath", &gAppPath}, {"gMainCaptionPrefix", &gMainCaptionPrefix},
    };
    return table;
}

const std::map<std::string, bool*>& flags()
{
    static const std::map<std::string, bool*> table = {
        {"gProjectOpen", &gProjectOpen}, {"gWerksdatenbank_OK", &gWerksdatenbank_OK},
        {"gLogdatenbank_OK", &gLogdatenbank_OK}, {"gLogdatenbankOldPath_OK", &gLogdatenbankOldPath_OK},
    };
    return table;
}

// Looks in flags, then numbers, then pending(). A set flag reads as -1, not 1, so callers should
// compare with zero.
int getVar(const char* name)
{
    if (auto f = flags().find(name); f != flags().end())
        return *f->second ? -1 : 0;
    auto it = numbers().find(name);
    if (it != numbers().end())
        return *it->second;
    // The index operator creates an entry of 0 for a new name, so a misspelt name reads as 0
    // without any message.
    return pending()[name];
}

// Searches in the same order as getVar, so a value is read back from where it was put. Any
// non-zero value sets a flag: 2 written to one reads back as -1. Values for the numbers table must
// fit 16 bits, as the cast keeps no more.
void setVar(const char* name, int value)
{
    if (auto f = flags().find(name); f != flags().end()) {
        *f->second = value != 0;
        return;
    }
    auto it = numbers().find(name);
    if (it != numbers().end())
        *it->second = int16_t(value);
    else
        pending()[name] = value;
}

// A name outside the table is taken as a key of the "General" section of the settings, with an
// empty text as the default.
QString getText(const char* name)
{
    auto it = texts().find(name);
    if (it != texts().end())
        return *it->second;
    // Installation settings: where the manuals, the remote-support program and updates are.
    return INI_Read_Key("General", name, QString());
}

// Changes table variables only; for another name nothing happens, and the setting that getText
// would read stays as it is.
void setText(const char* name, const QString& value)
{
    auto it = texts().find(name);
    if (it != texts().end())
        *it->second = value;
}

// Maps window names to the functions that show them. The entry for frmUpdateProjects needs an
// argument and fetches it when called: the variable "frmUpdateProjects.FirstStart" has to be set
// through setVar beforehand, else it is 0.
const std::map<std::string, std::function<void()>>& openers()
{
    static const std::map<std::string, std::function<void()>> table = {
        {"frmSystem", frmSystem_Show}, {"frmModuldaten", frmModuldaten_Show},
        {"frmModuldatenDB", frmModuldatenDB_Show}, {"frmModultestEdit", frmModultestEdit_Show},
        {"frmEEPROMValues", frmEEPROMValues_Show}, {"frmAddOnVelk", frmAddOnVelk_Show},
        {"frmAddOnORN", frmAddOnORN_Show}, {"frmAddOnBurnIn", frmAddOnBurnIn_Show},
        {"frmUpdateZNR", frmUpdateZNR_Show}, {"frmProjectName", frmProjectName_Show},
        {"frmSetupDB", frmSetupDB_Show}, {"Netz_Form", Netz_Form_Show}, {"frmLogin", frmLogin_Show},
        {"frmImpressum", frmImpressum_Show},
        {"frmUpdateProjects", [] { frmUpdateProjects_Show(int16_t(getVar("frmUpdateProjects.FirstStart"))); }},
    };
    return table;
}

} // namespace

// Passed on as a function and not as a value, so a mode set after installation, or a later request
// to end, still counts.
bool batchModeActive()
{
    // Once the process is asked to end, no box may hold it: their texts go to standard error.
    return gFlashCmdMode == 1 || gGenerateS0Mode == 1 || gSilentMode == 1 || kiv::startup::terminateRequested();
}

// Fills the menu's and the tools' host tables, through which the handlers reach the program
// without knowing its subsystems. Most entries are thin lambdas that fit a program function to the
// type of the host's field.
void installProgramHosts()
{
    MenuHost& h = menuHost();
    h.mainWindow = [] { return static_cast<QWidget*>(mainWindowRef().data()); };
    h.get = getVar;
    h.set = setVar;
    h.getText = getText;
    h.setText = setText;
    h.show = [](const char* window) {
        auto it = openers().find(window);
        // A window name without an opener is ignored.
        if (it != openers().end())
            it->second();
    };
    h.unload = [](const char* window) {
        // Converted to std::string because comparing two char pointers would compare addresses,
        // not text. Names other than these two do nothing.
        if (std::string(window) == "frmSystem")
            frmSystem_Unload();
        else if (std::string(window) == "frmProduktion")
            frmProduktion_Unload();
    };
    h.unloadMain = [] {
        // Goes through close(), so the window's close event can still refuse; without a window
        // nothing happens.
        if (mainWindowRef())
            mainWindowRef()->close();
    };
    h.findEagle = [] { return Find_Eagle(); };
    h.locateDatabases = [](QString& report) { return Locate_Databases(report); };
    h.openFileWithProgram = [](const QString& path) { open_file_with_program(path); };
    // A plain folder path has to become a file URL before the desktop can open it.
    h.openFolder = [](const QString& folder) { QDesktopServices::openUrl(QUrl::fromLocalFile(folder)); };
    h.startProgram = [](const QString& program) { QProcess::startDetached(program, {}); };
    // The download runs on QtNetwork, which is always there.
    h.socketAvailable = [] { return true; };
    // Finds the timer by its object name among the window's children, so renaming the timer breaks
    // the link without a compile error. The result is null without a window or such a timer, and
    // callers must test it.
    h.downloadCheckTimer = []() -> QTimer* {
        return mainWindowRef() ? mainWindowRef()->findChild<QTimer*>("tiDownloadCheckDelay") : nullptr;
    };
    h.productionLog = [](const QString& title, const QString& text, bool writeRow, bool suppress) {
        PRODUCTION_LOG_STR rec;
        Production_Log_Fill(rec, 0, 1, 1, QString());
        // Title and text are set after the fill, so the fill cannot overwrite them.
        rec.log_title = title;
        rec.log_text = text;
        int16_t row = writeRow ? 1 : 0;
        int16_t quiet = suppress ? 1 : 0;
        Production_Log_DB_Status(rec, row, quiet);
    };

    ToolHost& t = toolHost();
    // Replaces the whole table and therefore comes first: the assignments below override single
    // defaults, and moved above this line they would be lost. Fields not set below keep their
    // default.
    t = defaultToolHost();
    t.checkDll = [](const QString& library) { return int(Check_Dll(library)); };
    // A result that is not a number becomes 0 here, as in the next entry.
    t.checkWerksdatenbank = [](const QString& path) { return DB_ADO_Check_Werksdatenbank(path).toInt(); };
    t.checkIdnrVerwaltung = [](const QString& path) { return DB_ADO_Check_IDNrVerwaltung(path).toInt(); };
    t.kwCodeConvert = [](QString& entry) { return KW_Code_Convert(entry); };
    // Chooses the writer by the exact, case-sensitive table file name and hands it the path. For
    // an unlisted name nothing is written, and the writer's return value is not passed on.
    t.saveTableFile = [](const QString& file, const QString& path) {
        static const std::map<QString, int16_t (*)(const QString&)> writers = {
            {"can_db_tables.c", save_CAN_DB_TABLES_C_File}, {"can_db_tables.h", save_CAN_DB_TABLES_H_File},
            {"os_io_tables.c", save_OS_IO_TABLES_C_File}, {"os_io_tables.h", save_OS_IO_TABLES_H_File},
            {"modulhardwarecode.c", save_modulhardwarecode_C_File},
        };
        auto it = writers.find(file);
        if (it != writers.end())
            it->second(path);
    };
}

} // namespace kiv::menu

// The window is stored, not owned. Hosts, dialogs and the batch test are set up before the menu is
// connected, so that an action finds them ready; connecting first could let a handler meet empty
// host functions.
void Install_Main_Menu(QMainWindow* mainWindow)
{
    kiv::menu::mainWindowRef() = mainWindow;
    kiv::menu::installProgramHosts();
    kiv::prompt::installDialogs();
    kiv::prompt::setBatchPredicate(kiv::menu::batchModeActive);
    kiv::menu::connectMainMenu(mainWindow);
}

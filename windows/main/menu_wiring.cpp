// The menu's ports filled with the program's variables, openers and services.
#include "windows/main/menu_wiring.h"

#include "shell/helpers/batch_exit.h"
#include "codegen/codegen_globals.h"
#include "codegen/table_writers.h"
#include "factorydb/factorydb_services.h"
#include "windows/system/frm_system_show.h"
#include "graph/toolchain/specific_device.h"
#include "graph/eagle_module.h"
#include "graph/graph_globals.h"
#include "codegen/shared_conversions.h"
#include "production/production_log.h"
#include "production/production_windows.h"
#include "projectdb/FKT_DB/fkt_db.h"
#include "projectdb/product_list.h"
#include "projects/project_windows.h"
#include "scripts/eeprom_db_script.h"
#include "service/service_windows.h"
#include "shell/dialogs/frm_impressum.h"
#include "shell/helpers/db_locations.h"
#include "shell/helpers/file_helpers.h"
#include "windows/main/main_caption.h"
#include "windows/main/menu_handlers.h"
#include "windows/main/menu_vars.h"
#include "shell/windows/window_list.h"
#include "shell/windows/window_registry.h"
#include "windows/main/terminate_signal.h"
#include "shell/prompt/dialog_handler.h"
#include "shell/prompt/prompt.h"
#include "shell/settings/settings_file.h"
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

// A QPointer becomes null by itself when the window is destroyed, so the port's lambdas can test
// it instead of holding a dangling pointer.
QPointer<QMainWindow>& mainWindowRef()
{
    static QPointer<QMainWindow> w;
    return w;
}

// The lists expand to one case per variable, each returning the global of the same name. A set
// flag comes out as -1, so callers compare with 0 and not with 1; None gives 0.
int getVar(MenuVar v)
{
    switch (v) {
#define KIV_NUMBER_(name) case MenuVar::name: return name;
#define KIV_FLAG_(name) case MenuVar::name: return name ? -1 : 0;
    KIV_MENU_NUMBER_VARS(KIV_NUMBER_)
    KIV_MENU_FLAG_VARS(KIV_FLAG_)
#undef KIV_NUMBER_
#undef KIV_FLAG_
    case MenuVar::None: break;
    }
    return 0;
}

void setVar(MenuVar v, int value)
{
    switch (v) {
// Numbers are cut to 16 bits: 40000 would be stored as -25536.
#define KIV_NUMBER_(name) case MenuVar::name: name = int16_t(value); break;
// Any nonzero value sets the flag, so the -1 that getVar returns can be written back unchanged.
#define KIV_FLAG_(name) case MenuVar::name: name = value != 0; break;
    KIV_MENU_NUMBER_VARS(KIV_NUMBER_)
    KIV_MENU_FLAG_VARS(KIV_FLAG_)
#undef KIV_NUMBER_
#undef KIV_FLAG_
    case MenuVar::None: break;
    }
}

QString getText(MenuText t)
{
    switch (t) {
#define KIV_TEXT_(name) case MenuText::name: return name;
// A setting goes through INI_Read_Key on each call, under its key and not its enum name:
// cdlEEPROM_DB_InitDir is looked up as cdlEEPROM_DB.InitDir.
#define KIV_SETTING_(name, key) case MenuText::name: return INI_Read_Key("General", key, QString());
    KIV_MENU_TEXT_VARS(KIV_TEXT_)
    KIV_MENU_SETTING_TEXTS(KIV_SETTING_)
#undef KIV_TEXT_
#undef KIV_SETTING_
    case MenuText::None: break;
    }
    return {};
}

// Settings are not written through the menu's text access.
void setText(MenuText t, const QString& value)
{
    // A setting or None lands in default, where the value is dropped without a sign to the caller.
    switch (t) {
#define KIV_TEXT_(name) case MenuText::name: name = value; break;
    KIV_MENU_TEXT_VARS(KIV_TEXT_)
#undef KIV_TEXT_
    default: break;
    }
}

} // namespace

// Handed to the prompt as a function and not as a value, so a mode change or a request to end
// during the run counts from the next time it is asked. One of the three conditions is enough.
bool batchModeActive()
{
    // Once the process is asked to end, no box may hold it: their texts go to standard error.
    // The production window's silent mode silences module commands and the CAN layer only.
    return gFlashCmdMode == 1 || gGenerateS0Mode == 1 || kiv::startup::terminateRequested();
}

void installProgramPorts()
{
    // Starts from a copy of the port in use, so members not assigned below, such as delegate,
    // openProject and downloadFile, carry over what was set before.
    MenuPort h = menuPort();
    h.mainWindow = [] { return static_cast<QWidget*>(mainWindowRef().data()); };
    h.get = getVar;
    h.set = setVar;
    h.getText = getText;
    h.setText = setText;
    // gUpdateProjectsFirstStart is read at the moment of showing, so a caller has to set it before
    // it calls show.
    h.show = [](kiv::windows::Window w) {
        // the update window takes the menu's first-start flag with it
        if (w == kiv::windows::Window::frmUpdateProjects)
            frmUpdateProjects_Show(gUpdateProjectsFirstStart);
        else
            kiv::windows::showWindow(w);
    };
    h.unload = kiv::windows::unloadWindow;
    // close() first sends a close event, which the window may ignore; it then stays open.
    h.unloadMain = [] {
        if (mainWindowRef())
            mainWindowRef()->close();
    };
    h.findEagle = [] { return Find_Eagle(); };
    h.locateDatabases = [](QString& report) { return Locate_Databases(report); };
    h.openFileWithProgram = [](const QString& path) { open_file_with_program(path); };
    h.openFolder = [](const QString& folder) { QDesktopServices::openUrl(QUrl::fromLocalFile(folder)); };
    // The string is taken as the program alone, with an empty argument list: a path with spaces
    // needs no quotes, and arguments written into it would not be split off. The started process
    // outlives this one.
    h.startProgram = [](const QString& program) { QProcess::startDetached(program, {}); };
    // The download runs on QtNetwork, which is always there.
    h.socketAvailable = [] { return true; };
    // Finds the timer by its objectName. The result is null when the main window is gone or has no
    // such child, so callers check it before use.
    h.downloadCheckTimer = []() -> QTimer* {
        return mainWindowRef() ? mainWindowRef()->findChild<QTimer*>("tiDownloadCheckDelay") : nullptr;
    };
    h.productionLog = [](const QString& title, const QString& text, bool writeRow, bool suppress) {
        PRODUCTION_LOG_STR rec;
        Production_Log_Fill(rec, 0, 1, 1, QString());
        // Title and text are set after Production_Log_Fill, so they stand whatever the fill put
        // into the record.
        rec.log_title = title;
        rec.log_text = text;
        int16_t row = writeRow ? 1 : 0;
        int16_t quiet = suppress ? 1 : 0;
        Production_Log_DB_Status(rec, row, quiet);
    };
    setMenuPort(std::move(h));

    // Unlike the menu port, this one starts from the defaults and not from the port in use, so
    // members set earlier are not picked up here.
    ToolPort t = defaultToolPort();
    t.checkDll = [](const QString& library) { return int(Check_Dll(library)); };
    t.checkWerksdatenbank = [](const QString& path) { return DB_ADO_Check_Werksdatenbank(path).toInt(); };
    t.checkIdnrVerwaltung = [](const QString& path) { return DB_ADO_Check_IDNrVerwaltung(path).toInt(); };
    t.kwCodeConvert = [](QString& entry) { return KW_Code_Convert(entry); };
    t.generateSpecificDevice = [](const QString& graphCode) { generate_code_specific_device(graphCode); };
    t.eepromDbString = [](const QString& path, QString& script) { return int(DB_ADO_Get_EEPROM_DB_String(path, script)); };
    // Chooses the writer by the exact, case-sensitive file name and passes it the path; a writer's
    // 0 means success. On failure why holds the reason: for a name without a writer, such as
    // modulhardwarecode.h, the name itself, otherwise the writer's error text.
    t.saveTableFile = [](const QString& file, const QString& path, QString& why) {
        static const std::map<QString, int16_t (*)(const QString&)> writers = {
            {"can_db_tables.c", save_CAN_DB_TABLES_C_File}, {"can_db_tables.h", save_CAN_DB_TABLES_H_File},
            {"os_io_tables.c", save_OS_IO_TABLES_C_File}, {"os_io_tables.h", save_OS_IO_TABLES_H_File},
            {"modulhardwarecode.c", save_modulhardwarecode_C_File},
        };
        auto it = writers.find(file);
        if (it == writers.end()) {
            why = file;
            return false;
        }
        if (it->second(path) == 0)
            return true;
        why = kiv::codegen::lastWriterReport().error;
        return false;
    };
    setToolPort(std::move(t));
}

} // namespace kiv::menu

// The window is stored and the ports are filled before connectMainMenu, so whatever that call or a
// clicked handler reads through the port finds these members set. The window is only watched
// through the QPointer, not owned, and its lifetime stays with the caller.
void Install_Main_Menu(QMainWindow* mainWindow)
{
    kiv::menu::mainWindowRef() = mainWindow;
    kiv::menu::installProgramPorts();
    kiv::prompt::installDialogs();
    kiv::prompt::setBatchPredicate(kiv::menu::batchModeActive);
    kiv::menu::connectMainMenu(mainWindow);
}

#include "shell/main/menu_wiring.h"

#include "codegen/codegen_globals.h"
#include "factorydb/factorydb_services.h"
#include "flasher/system_window_services.h"
#include "graph/eagle_module.h"
#include "graph/graph_globals.h"
#include "production/production_log.h"
#include "production/production_windows.h"
#include "projectdb/FKT_DB/fkt_db.h"
#include "projects/project_windows.h"
#include "service/service_windows.h"
#include "shell/helpers/db_locations.h"
#include "shell/helpers/file_helpers.h"
#include "shell/menu/menu_handlers.h"
#include "shell/shell_globals.h"

#include <QDesktopServices>
#include <QHash>
#include <QPointer>
#include <QProcess>
#include <QTimer>
#include <QUrl>
#include <QWidget>
#include <functional>

namespace kiv::startup {
namespace {

struct IntVar {
    std::function<int()> get;
    std::function<void(int)> set;
};

template <class T>
IntVar bind(T& v)
{
    return {[&v] { return int(v); }, [&v](int x) { v = T(x); }};
}

IntVar bindBool(bool& v)
{
    return {[&v] { return v ? -1 : 0; }, [&v](int x) { v = x != 0; }};
}

const QHash<QString, IntVar>& intVars()
{
    static const QHash<QString, IntVar> vars = {
        {"gEagleInstallCount", bind(gEagleInstallCount)},
        {"gEagleInstallIndex", bind(gEagleInstallIndex)},
        {"gEagleVersionLocked", bind(gEagleVersionLocked)},
        {"gEagleVersionSet", bind(gEagleVersionSet)},
        {"gFlashCmdMode", bind(gFlashCmdMode)},
        {"gFlasherOldOption", bind(gFlasherOldOption)},
        {"gFlasherVisible", bind(gFlasherVisible)},
        {"gFlasherOld", bind(gFlasherOld)},
        {"gGrafikOpen", bind(gGrafikOpen)},
        {"gKivMode", bind(gKivMode)},
        {"gLibVersion", bind(gLibVersion)},
        {"gLogDbMssql", bind(gLogDbMssql)},
        {"gWerksdatenbank_OK", bindBool(gWerksdatenbank_OK)},
        {"gLogdatenbank_OK", bindBool(gLogdatenbank_OK)},
        {"gLogdatenbankOldPath_OK", bindBool(gLogdatenbankOldPath_OK)},
        {"gLoginOpen", bind(gLoginOpen)},
        {"gMcuFamilyIndex", bind(gMcuFamilyIndex)},
        {"gProduct_Count", bind(gProduct_Count)},
        {"gProjectOpen", bindBool(gProjectOpen)},
        {"gSilentMode", bind(gSilentMode)},
        {"gStartMode", bind(gStartMode)},
        {"gUpdateZNROpen", bind(gUpdateZNROpen)},
        {"gUpdateCheckAsked", bind(gUpdateCheckAsked)},
        {"gWerksdatenOpen", bind(gWerksdatenOpen)},
        {"gModuldatenOpen", bind(gModuldatenOpen)},
        {"gProjectNameOpen", bind(gProjectNameOpen)},
    };
    return vars;
}

QString* textVar(const QString& name)
{
    static const QHash<QString, QString*> vars = {
        {"gEaglePath", &gEaglePath},       {"gProjectPath", &gProjectPath},
        {"gProjectFolder", &gProjectFolder}, {"gAppPath", &gAppPath},
        {"gMainCaptionPrefix", &gMainCaptionPrefix}, {"gManualPath", &gManualPath},
    };
    return vars.value(name);
}

// Windows of other subsystems by name; a window not built yet is not in the table.
const QHash<QString, std::function<void()>>& openers()
{
    static const QHash<QString, std::function<void()>> table = {
        {"frmSystem", [] { frmSystem_Show(); }},
        {"frmModuldaten", [] { frmModuldaten_Show(); }},
        {"frmModultestEdit", [] { frmModultestEdit_Show(); }},
        {"frmEEPROMValues", [] { frmEEPROMValues_Show(); }},
        {"frmAddOnVelk", [] { frmAddOnVelk_Show(); }},
        {"frmAddOnORN", [] { frmAddOnORN_Show(); }},
        {"frmAddOnBurnIn", [] { frmAddOnBurnIn_Show(); }},
        {"frmModuldatenDB", [] { frmModuldatenDB_Show(); }},
        {"frmUpdateZNR", [] { frmUpdateZNR_Show(); }},
        {"frmProjectName", [] { frmProjectName_Show(); }},
        {"frmSetupDB", [] { frmSetupDB_Show(); }},
        {"Netz_Form", [] { Netz_Form_Show(); }},
        {"frmLogin", [] { frmLogin_Show(); }},
    };
    return table;
}

int16_t& updateProjectsFlag()
{
    static int16_t flag = 0;
    return flag;
}

} // namespace

void wireMenuHost(QWidget* mainWindow)
{
    kiv::menu::MenuHost& h = kiv::menu::menuHost();
    QPointer<QWidget> window(mainWindow);
    h.mainWindow = [window]() -> QWidget* { return window.data(); };
    h.get = [](const char* name) {
        if (QString(name) == QLatin1String("frmUpdateProjects.FirstStart"))
            return int(updateProjectsFlag());
        auto it = intVars().constFind(QString::fromLatin1(name));
        return it == intVars().constEnd() ? 0 : it->get();
    };
    h.set = [](const char* name, int value) {
        if (QString(name) == QLatin1String("frmUpdateProjects.FirstStart")) {
            updateProjectsFlag() = int16_t(value);
            return;
        }
        auto it = intVars().constFind(QString::fromLatin1(name));
        if (it != intVars().constEnd())
            it->set(value);
    };
    h.getText = [](const char* name) {
        const QString* v = textVar(QString::fromLatin1(name));
        return v ? *v : QString();
    };
    h.setText = [](const char* name, const QString& value) {
        if (QString* v = textVar(QString::fromLatin1(name)))
            *v = value;
    };
    h.show = [](const char* name) {
        const QString n = QString::fromLatin1(name);
        if (n == QLatin1String("frmUpdateProjects")) {
            frmUpdateProjects_Show(updateProjectsFlag());
            return;
        }
        auto it = openers().constFind(n);
        if (it != openers().constEnd())
            (*it)();
    };
    h.unload = [](const char* name) {
        if (QString(name) == QLatin1String("frmSystem"))
            frmSystem_Unload();
        else if (QString(name) == QLatin1String("frmProduktion"))
            frmProduktion_Unload();
    };
    h.unloadMain = [window] {
        if (window)
            window->close();
    };
    h.findEagle = [] { return Find_Eagle(); };
    h.locateDatabases = [](QString& message) { return Locate_Databases(message); };
    h.openFileWithProgram = [](const QString& path) { open_file_with_program(path); };
    h.openFolder = [](const QString& folder) { QDesktopServices::openUrl(QUrl::fromLocalFile(folder)); };
    h.startProgram = [](const QString& program) { QProcess::startDetached(program, {}); };
    h.socketAvailable = [] { return true; };
    h.downloadCheckTimer = [window]() -> QTimer* {
        return window ? window->findChild<QTimer*>(QStringLiteral("tiDownloadCheckDelay")) : nullptr;
    };
    h.productionLog = [](const QString& title, const QString& text, bool writeRow, bool suppressError) {
        PRODUCTION_LOG_STR rec;
        Production_Log_Fill(rec, 0, 1, 1, QString());
        rec.log_title = title;
        rec.log_text = text;
        int16_t w = writeRow ? -1 : 0, s = suppressError ? -1 : 0;
        Production_Log_DB_Status(rec, w, s);
    };
}

} // namespace kiv::startup

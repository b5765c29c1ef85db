// The EAGLE run and the build watch: start, close and manual compile, the 500 ms tick that
// turns each result of the watch into the status display, the memory line, the first error
// or warning, the S0 records and the appended script.
#include "graph/controller/graph_window_controller.h"

#include "graph/toolchain/build_globals.h"
#include "graph/toolchain/watch_eagle.h"
#include "graph/eagle_module.h"
#include "graph/eagle_session.h"
#include "graph/graph_globals.h"
#include "graph/project/project_file_ops.h"
#include "graph/s0_project.h"
#include "graph/controller/build_log_readers.h"
#include "graph/controller/graph_window_port.h"
#include "projectdb/FKT_DB/fkt_db.h"
#include "scripts/script_append_s19.h"
#include "scripts/script_parser.h"
#include "shell/dialogs/frm_log_window.h"
#include "shell/helpers/file_helpers.h"
#include "shell/prompt/prompt.h"
#include "shell/shell_globals.h"
#include "shell/texts/lng.h"

#include <QFile>
#include <QFileInfo>
#include <QTime>

namespace kiv::graphwin {

namespace P = kiv::prompt;

namespace {

const QString kCrLf = QStringLiteral("\r\n");

QString projectFile(const QString& name) { return kiv::graph::resolvedPath(gProjectFolder + u'/' + name); }

QString timeText() { return QTime::currentTime().toString(QStringLiteral("hh:mm:ss")); }

// The flash maximum (with and without the tool chain's licence) and the RAM maximum.
bool familyMemory(int16_t family, QString& licence, int32_t& flash, int32_t& ram)
{
    const QString bin = gGraphBasePath + QStringLiteral("/_code/bin/");
    // Sets all three outputs or, for an unknown family, none of them. The flash value applies only
    // when the licence file exists; Show_Memory_Usage makes that test.
    switch (family) {
    case 2:
        licence = bin + QStringLiteral("license.dat");
        flash = gProjectLibVersion < 59 ? 39933 : 42237;
        ram = 3968;
        return true;
    case 6:
        licence = bin + QStringLiteral("license.dat");
        flash = 65536;
        ram = 5888;
        return true;
    case 3:
        licence = bin + QStringLiteral("bin12xeq/license.dat");
        flash = 524288;
        ram = 20480;
        return true;
    case 4:
        licence = bin + QStringLiteral("bin12xeq/license.dat");
        flash = 384000;
        ram = 20480;
        return true;
    case 5:
        licence = bin + QStringLiteral("bin12xeq/license.dat");
        flash = 128000;
        ram = 8192;
        return true;
    default:
        return false;
    }
}

} // namespace

// Hides the memory line, because its numbers belong to the build before; Show_Memory_Usage brings
// it back after a result.
void GraphWindowController::showBuildRunning()
{
    m_s.status = LNG_Get_Text(261) + kCrLf;
    m_s.statusColour = StatusColour::Building;
    m_s.memoryVisible = false;
    refresh();
}

void GraphWindowController::setCloseEagleEnabled(bool on)
{
    m_s.closeEagleEnabled = on;
    refresh();
}

void GraphWindowController::cbEagle_Start_Click()
{
    // Without an open project or with timing values that fail their check, EAGLE is not started.
    if (!gProjectOpen || Check_Timing_Parameters() != 0)
        return;
    if (Check_Eagle_Path() != 0) {
        P::msgBox(LNG_Get_Text(4575), P::Information, QStringLiteral("cbEagle_Start_Click"));
        // The start goes on only when a program was selected; a missing port function counts as no
        // selection.
        if (!graphWindowPort().selectEagleExe || graphWindowPort().selectEagleExe() != 0)
            return;
    }
    // The typed bus timing is saved only after a successful start and only for a user-defined
    // rate.
    if (StartEagle() == 0 && baudIsUser()) {
        Read_Baudrate_Parameters(Selected_CAN_Bus);
        Save_Config_CAN_Baudrate();
    }
    refresh();
}

void GraphWindowController::cb_close_eagle_Click()
{
    // The button is off while closing runs, so a second click cannot start another close. Both
    // failure paths below turn it on again; after success it stays off.
    m_s.closeEagleEnabled = false;
    refresh();
    if (!closeEagleNow()) {
        m_s.closeEagleEnabled = true;
        refresh();
        return;
    }
    if (Eagle_Cleanup() != 0) {
        m_s.closeEagleEnabled = true;
        refresh();
    }
}

void GraphWindowController::cdCompile_Click()
{
    // This question comes only while EAGLE is active, and one Yes is remembered in
    // mManualCompileConfirmed. The question about open tables below is not remembered and returns
    // with each click while tables are open.
    if (gEagleActive != 0 && !mManualCompileConfirmed) {
        if (P::msgBox(LNG_Get_Text(1111), P::YesNo | P::Question | P::DefaultButton2, QStringLiteral("cdCompile")) != P::Yes)
            return;
        mManualCompileConfirmed = true;
    }
    // tables that a failed check kept from being written are not compiled without a word
    const QString open = checkOpenFiles();
    if (!open.isEmpty()
        && P::msgBox(LNG_Get_Text(kCompileCheckOpenText).arg(open), P::YesNo | P::Exclamation | P::DefaultButton2,
                     QStringLiteral("cdCompile"))
               != P::Yes) {
        // Refusing leaves a note in the status text, so that the user still sees which tables held
        // the build back.
        appendStatus(LNG_Get_Text(kNotCompiledCheckOpenText).arg(open));
        return;
    }
    // Both files must exist before the build is requested. A missing one is created empty, an
    // existing one keeps its content, and a failed creation ends the command with no request made.
    for (const char* name : {"finished_manuell.txt", "finished.txt"}) {
        const QString path = gProjectFolder + u'/' + QLatin1String(name);
        if (!QFileInfo::exists(projectFile(QLatin1String(name)))) {
            QFile f(path);
            if (!f.open(QIODevice::WriteOnly)) {
                P::msgBox(QStringLiteral("ERROR: \"") + path + QStringLiteral("\" ") + f.errorString(), P::Critical,
                          QStringLiteral("cdCompile"));
                return;
            }
        }
    }
    // Set last, after all questions and files are settled. The next tick passes its idle test
    // because of it, and clears it after WatchEagle has run.
    gManualCompile = -1;
}

void GraphWindowController::cbShowLog_Click()
{
    if (graphWindowPort().showLog)
        graphWindowPort().showLog(projectFile(QStringLiteral("log.txt")));
}

// Returns 0 when the script was read and appended, 1 when it could not be read and 2 when
// appending failed. An appendText of 0 suppresses only the message for the second failure.
int16_t GraphWindowController::readScriptAndAppend(const QString& title, int16_t syntaxText, int16_t appendText)
{
    QString s19 = projectFile(gProjectName + QStringLiteral(".s19"));
    int16_t silent = -1, mode = 1;
    // Works on a copy, so the project's stored script text cannot change during parsing.
    QString script = gMCU_HW_DEF.Project_Script_Text;
    QString error;
    if (Read_Script_File(s19, silent, script, mode, error) != 0) {
        P::msgBox(LNG_Get_Text(syntaxText) + kCrLf + kCrLf + error, P::Critical, title);
        return 1;
    }
    int16_t quiet = 1, skip = 0;
    // Reached only after the script was read without error, so a faulty script never gets as far
    // as the append.
    if (Script_Automat_Append_S19(s19, quiet, skip) != 0) {
        if (appendText != 0)
            P::msgBox(LNG_Get_Text(appendText) + gProjectName + QStringLiteral(".s19!"), P::Critical, title);
        return 2;
    }
    return 0;
}

// With EAGLE inactive, the tick returns at once unless a manual build is requested, running or
// waiting to deliver its result. Otherwise it asks the watch once and turns the answer into the
// display: 3 is a finished build, 4 a failed one, 7 a refused one. Other answers leave the status
// text alone, except 5 and 6, which have their own texts.
void GraphWindowController::tWatchStates_500ms_Timer()
{
    kiv::graph::EagleWatch& watch = kiv::graph::eagleWatch();
    // A build started by the watch delivers its result on a later tick, also without EAGLE.
    if (gEagleActive == 0 && gManualCompile == 0 && !watch.building() && !watch.resultPending())
        return;
    const int16_t r = WatchEagle();
    Refresh_Compile_Button();
    // Cleared only after the watch has run, so one click is a request for exactly one tick.
    gManualCompile = 0;
    const bool logShown = gLogWindowOpen == 1;
    const QString log = projectFile(QStringLiteral("log.txt"));
    switch (r) {
    case 0:
        // The close button goes off only when the cleanup succeeded; otherwise the user can still
        // try to close.
        if (Eagle_Cleanup() == 0)
            m_s.closeEagleEnabled = false;
        break;
    case 3: {
        const int16_t w = Read_Warning_from_log_txt();
        // With gKivMode 0 warnings are read but the build is still shown as plainly built.
        // Clearing mWarningShown here lets the next build with warnings open its box again.
        if (w == 0 || gKivMode == 0) {
            m_s.status = LNG_Get_Text(1060) + kCrLf;
            m_s.statusColour = StatusColour::Built;
            Show_Memory_Usage(0);
            mWarningShown = false;
        } else {
            m_s.status = LNG_Get_Text(1140) + kCrLf;
            m_s.statusColour = StatusColour::Warnings;
            Show_Memory_Usage(2);
        }
        refresh();
        // These steps work on the built .s19 file, so they belong to the finished build only. The
        // result of the script call is not used: its messages have already told the user, and the
        // status stays as set above.
        S19_Set_S0_Line_Project(projectFile(gProjectName + QStringLiteral(".s19")), 0);
        if (!gMCU_HW_DEF.Project_Script_Text.isEmpty() && gMCU_HW_DEF.Project_Script_Text_Active != 0)
            readScriptAndAppend(QStringLiteral("tWatchStates_500ms_Timer"), 1101, 1146);
        // Only a log window that was already open gets the new log; a closed one is not opened.
        if (logShown && graphWindowPort().showLog)
            graphWindowPort().showLog(log);
        break;
    }
    case 4: {
        QString suffix;
        if (gCompileOptionsFromFile == 1)
            suffix = QStringLiteral("  |  ")
                     + ((gMcuFamilyIndex == 2 || gMcuFamilyIndex == 6) ? mCompileChangedText : mCompileChangedShortText);
        m_s.status = LNG_Get_Text(1061) + suffix + kCrLf;
        m_s.statusColour = StatusColour::Failed;
        m_s.memoryVisible = false;
        refresh();
        // Read_Error_from_log_txt gives 0 for an overflow or licence error with an explanation,
        // where the memory numbers help. For other errors found in the log it gives 4 and the
        // memory line stays hidden.
        if (Read_Error_from_log_txt() == 0)
            Show_Memory_Usage(1);
        if (logShown && graphWindowPort().showLog)
            graphWindowPort().showLog(log);
        mWarningShown = false;
        break;
    }
    case 7: {
        // The build never started: the one reason its box gave, no log or map to read.
        const QString& why = kiv::graph::eagleWatch().refusal();
        m_s.status = (why.isEmpty() ? LNG_Get_Text(1061) : why) + kCrLf;
        m_s.statusColour = StatusColour::Failed;
        m_s.memoryVisible = false;
        mWarningShown = false;
        break;
    }
    case 5:
    case 6:
        m_s.status = LNG_Get_Text(r == 5 ? 1079 : 1080) + kCrLf;
        m_s.statusColour = StatusColour::Normal;
        m_s.memoryVisible = false;
        break;
    default:
        break;
    }
    // a build that EAGLE started is not asked first: its result says which tables it took
    if (r == 3 || r == 4) {
        // Added after the switch, because the cases assign the status text anew and would
        // overwrite it.
        const QString open = checkOpenFiles();
        if (!open.isEmpty())
            m_s.status += LNG_Get_Text(kBuiltWithCheckOpenText).arg(open) + kCrLf;
    }
    // Needed for the cases that change the display without a refresh of their own, such as 0, 5, 6
    // and 7.
    refresh();
}

void GraphWindowController::Show_Memory_Usage(uint8_t mode)
{
    QString licence;
    int32_t flashWithLicence = 0, ramMax = 0;
    // For a family without known limits the memory line stays exactly as it was.
    if (!familyMemory(gMcuFamilyIndex, licence, flashWithLicence, ramMax))
        return;
    QString rom, ram;
    int16_t status = 4;
    Get_Map_File_Data(projectFile(gProjectName + QStringLiteral(".map")), rom, ram, status);
    QString line;
    // Without a map file the line says so and names the file; the time shows which build it
    // belongs to.
    if (status != 0) {
        line = LNG_Get_Text(1144) + gProjectName + LNG_Get_Text(1145) + timeText();
    } else {
        // Without the licence file the limit is 32768 for every family, whatever familyMemory
        // returned.
        const int32_t flash = File_Exists(kiv::graph::resolvedPath(licence)) ? flashWithLicence : 32768;
        line = QStringLiteral("Flash: ") + rom + QStringLiteral(" / ") + QString::number(flash)
               + QStringLiteral(" Bytes   |   RAM: ") + ram + QStringLiteral(" / ") + QString::number(ramMax) + LNG_Get_Text(1088)
               + timeText();
        if (gCompileOptionsFromFile == 1)
            line += QStringLiteral("  |  ")
                    + ((gMcuFamilyIndex == 2 || gMcuFamilyIndex == 6) ? mCompileChangedText : mCompileChangedShortText);
    }
    m_s.memory = line;
    m_s.memoryVisible = true;
    // Mode 0 colours the line as built and 2 as built with warnings; any other value means failed.
    m_s.memoryColour = mode == 0 ? StatusColour::Built : mode == 2 ? StatusColour::Warnings : StatusColour::Failed;
    refresh();
}

int16_t GraphWindowController::Read_Error_from_log_txt()
{
    const QString log = projectFile(QStringLiteral("log.txt"));
    if (!QFileInfo(log).isFile()) {
        P::msgBox(LNG_Get_Text(1077) + log + LNG_Get_Text(1078), P::Critical, QStringLiteral("Read_Error_from_log_txt"));
        return 0;
    }
    ErrorScanContext c;
    c.family = gMcuFamilyIndex;
    c.libraryVersion = gProjectLibVersion;
    c.text = [](int16_t id) { return LNG_Get_Text(id); };
    // The scan calls these functions only when it meets a line that needs them, so the parameter
    // and map files are not read for other errors. A missing parameter file leaves the stack at
    // 512.
    c.stackSize = [] {
        int32_t stack = 512;
        int16_t status = 0;
        Get_Prm_File_Data(projectFile(QStringLiteral("prm/Project.prm")), stack, status);
        return stack;
    };
    // Reads project.map, while Show_Memory_Usage reads the map named after the project.
    c.projectMapRom = [](QString& used) {
        QString ram;
        int16_t status = 4;
        Get_Map_File_Data(projectFile(QStringLiteral("project.map")), used, ram, status);
        return status == 0;
    };
    c.projectMapLack = [](int32_t& missing) {
        int16_t status = 4;
        Get_Map_File_ROM_Lack(projectFile(QStringLiteral("project.map")), missing, status);
        return status == 0;
    };
    LogScan scan;
    {
        // The inner block closes the log before it is opened again below. When it cannot be
        // opened, the scan keeps its defaults and the result is 0.
        QFile f(log);
        if (f.open(QIODevice::ReadOnly))
            scan = scanLogError(f, c);
    }
    // No message without a found line, yet the result can still be 4 when the log held only "ERROR
    // MSGBOX" lines.
    if (scan.found.isEmpty())
        return scan.result;
    P::msgBox(scan.found + scan.explanation + kCrLf + kCrLf + LNG_Get_Text(1063), P::Critical, LNG_Get_Text(1087));
    if (!scan.explanation.isEmpty()) {
        // The whole log stays: the explanation goes in after its line.
        QFile f(log);
        // The bytes are read again in full, because the scan kept only the found text and the
        // offset for the insertion. A log that cannot be opened is never written.
        const bool written = f.open(QIODevice::ReadOnly)
                             && kiv::graph::projectFilePort().writeFile(log, logWithExplanation(f.readAll(), scan));
        if (!written)
            P::msgBox(QStringLiteral("ERROR: \"") + log + u'"', P::Critical, QStringLiteral("Read_Error_from_log_txt"));
    }
    return scan.result;
}

int16_t GraphWindowController::Read_Warning_from_log_txt()
{
    const QString log = projectFile(QStringLiteral("log.txt"));
    if (!QFileInfo(log).isFile()) {
        P::msgBox(LNG_Get_Text(1138) + log + LNG_Get_Text(1139), P::Critical, QStringLiteral("Read_Warning_from_log_txt"));
        return 0;
    }
    LogScan scan;
    {
        QFile f(log);
        if (f.open(QIODevice::ReadOnly))
            scan = scanLogWarning(f);
    }
    // The box appears once for a run of builds with warnings. mWarningShown is cleared by a build
    // shown as clean, a failed or a refused one, after which the next warning is reported again.
    if (scan.result != 0 && gKivMode == 1 && !mWarningShown) {
        P::msgBox(LNG_Get_Text(1135) + kCrLf + kCrLf + scan.found + kCrLf + kCrLf + LNG_Get_Text(1136), P::Information,
                  LNG_Get_Text(1137));
        mWarningShown = true;
    }
    return scan.result;
}

} // namespace kiv::graphwin

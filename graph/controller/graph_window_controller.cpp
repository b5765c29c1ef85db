// The window frame: load and unload, the open and closed states, the EAGLE installation
// list and the project commands.
#include "graph/controller/graph_window_controller.h"

#include "can/calculator/frm_baud_calculator.h"
#include "codegen/table_writers.h"
#include "graph/editors/candb/candb_globals.h"
#include "graph/editors/iodef/iodef_globals.h"
#include "graph/eagle_module.h"
#include "graph/eagle_session.h"
#include "graph/graph_globals.h"
#include "graph/project/encrypted_check.h"
#include "graph/project/library_check.h"
#include "graph/project/project_file_ops.h"
#include "graph/controller/graph_window_port.h"
#include "projectdb/FKT_DB/fkt_db.h"
#include "shell/helpers/file_helpers.h"
#include "shell/prompt/prompt.h"
#include "shell/settings/settings_file.h"
#include "shell/texts/lng.h"
#include "platform/state/reset_registry.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

namespace kiv::graphwin {

namespace P = kiv::prompt;

// The result tells whether the text colour was set, which is so for Failed alone. Normal leaves
// both arguments untouched and the other states set just the background, so the caller must fill
// in its defaults first.
bool statusColours(StatusColour c, Rgb& background, Rgb& text)
{
    const Rgb white{255, 255, 255};
    switch (c) {
    case StatusColour::Normal:
        return false;
    case StatusColour::Building:
        background = {255, 255, 0};
        return false;
    case StatusColour::Built:
        background = {0, 192, 0};
        return false;
    case StatusColour::Warnings:
        background = {51, 255, 204};
        return false;
    case StatusColour::Failed:
        background = {192, 0, 0};
        text = white;
        return true;
    }
    return false;
}

// The local static is built on the first call, so it also exists for code that runs during static
// initialisation, whatever the order of the source files.
GraphWindowController& graphWindow()
{
    static GraphWindowController c;
    return c;
}

namespace {
void resetGraphWindow() { graphWindow().reset(); }
} // namespace
KIV_REGISTER_RESET(Stores, resetGraphWindow)

void GraphWindowController::setView(GraphWindowView view) { m_view = std::move(view); }
void GraphWindowController::clearView() { m_view = GraphWindowView{}; }

// An empty callback means no window is attached. The state can therefore be changed before setView
// and after clearView without any special handling.
void GraphWindowController::refresh()
{
    if (m_view.refresh)
        m_view.refresh();
}

// Assigning a fresh object also drops the view callbacks and the loaded flag, so a window still in
// use has to call setView again.
void GraphWindowController::reset()
{
    *this = GraphWindowController{};
}

void GraphWindowController::appendStatus(const QString& line)
{
    m_s.status += line + QStringLiteral("\r\n");
    refresh();
}

// Slot 0 is the CAN database and slot 1 the IO database; checkOpen uses the same mapping.
void GraphWindowController::setCheckOpen(ProjectDb db, bool open) { m_checkOpen[db == ProjectDb::Can ? 0 : 1] = open; }

// With both checks open the result reads like "CAN_DP.MDB, IO_DEF_X.MDB" for product "X". The
// second name depends on the selected product.
QString GraphWindowController::checkOpenFiles() const
{
    QStringList files;
    if (checkOpen(ProjectDb::Can))
        files << QStringLiteral("CAN_DP.MDB");
    if (checkOpen(ProjectDb::Io))
        files << QFileInfo(ioDefPath()).fileName();
    return files.join(QStringLiteral(", "));
}

// Changes the state without redrawing; the caller has to refresh.
void GraphWindowController::resetStatusColours()
{
    m_s.statusColour = StatusColour::Normal;
    m_s.memoryVisible = false;
}

void GraphWindowController::LngPtrn_NewConst_frmGrafikprogrammierung()
{
    mCompileChangedText = LNG_Get_Text(1142);
    mCompileChangedShortText = LNG_Get_Text(1143);
}

// Brings the window into its state without a project. Set_Eagle_Combo_Index reads the installation
// globals, so Find_Eagle comes before it.
void GraphWindowController::Form_Load()
{
    m_loaded = true;
    LngPtrn_NewConst_frmGrafikprogrammierung();
    if (graphWindowPort().refreshMainCaption)
        graphWindowPort().refreshMainCaption();
    Show_Info_Panel(0);
    Find_Eagle();
    Set_Eagle_Combo_Index(gEagleInstallIndex);
    Clear_Project_Tables();
    Set_Buttons_State(false);
    gGraphWindowOpen = 1;
    refresh();
}

bool GraphWindowController::Form_QueryUnload()
{
    // EAGLE refusing to close keeps the window as well as a failed clean-up does.
    const bool cancel = gEagleActive != 0 && (!closeEagleNow() || Eagle_Cleanup() != 0);
    if (graphWindowPort().unloadEditors)
        graphWindowPort().unloadEditors();
    return cancel;
}

void GraphWindowController::Form_Unload()
{
    // Cleared before the caption is refreshed, so that the caption is built with the project
    // already marked closed.
    gProjectOpen = false;
    if (graphWindowPort().refreshMainCaption)
        graphWindowPort().refreshMainCaption();
    gGraphWindowOpen = 0;
    m_loaded = false;
    // Comes last, so that later state changes no longer call into the unloaded window.
    clearView();
}

// Vectors and counters are separate globals and must be reset together, since loops elsewhere take
// their limits from the counters. A new table needs both of its lines here.
void GraphWindowController::Clear_Project_Tables()
{
    gMCU_HW_DEF = MCU_HW_DEF_STR{};
    gPORT_PIN_DEF.clear();
    gPORT_PIN_DEF_Count = 0;
    gPORT_INPUT_PIN_Count = 0;
    gANALOG_PIN_DEF.clear();
    gANALOG_PIN_DEF_Count = 0;
    gPWM_PIN_DEF.clear();
    gPWM_PIN_DEF_Count = 0;
    gCOMMON_PIN_DEF.clear();
    gCOMMON_PIN_DEF_Count = 0;
    gVARIANTEN_DEF.clear();
    gVARIANTEN_DEF_Count = 0;
    gEEPROM_INDEX_Names.clear();
    gEEPROM_INDEX_Count = 0;
    gUSERVAR_INDEX_Names.clear();
    gUSERVAR_INDEX_Count = 0;
    gCAN_BAUDRATEN_DEF.clear();
    gCAN_BAUDRATEN_DEF_Count = 0;
    gProject_CAN_Baudrate.clear();
    gProject_CAN_Baudrate_Count = 0;
}

void GraphWindowController::Set_Eagle_Combo_Index(int16_t index)
{
    // The list is rebuilt when its length differs from the number of installations. With three
    // found and an empty list, 0 against 3 builds it; the next call finds 3 against 3 and just
    // moves the selection. The second condition lets the case of no installation through once,
    // since 0 equals 0 there.
    const bool rebuild = m_s.eagleItems.size() != gEagleInstallCount || (gEagleInstallCount == 0 && !m_eagleListHandled);
    if (rebuild) {
        if (gEagleInstallCount >= 2) {
            m_s.eagleItems.clear();
            for (int i = 0; i < gEagleInstallCount && i < int(gEagleInstallations.size()); ++i)
                m_s.eagleItems << gEagleInstallations[size_t(i)].Version_Text;
            m_s.eagleFrameVisible = true;
            m_s.eagleIndex = index;
        } else {
            // With fewer than two installations there is nothing to choose, so the frame is
            // hidden.
            m_s.eagleFrameVisible = false;
            m_eagleListHandled = true;
        }
    } else if (gEagleInstallCount >= 2) {
        m_s.eagleIndex = index;
    }
    refresh();
}

// Opening just enables the commands. Closing is a whole sequence: offer to save the text, empty
// the panel, unload the editors and clear the tables. The order matters, because saving still
// needs the tables.
void GraphWindowController::Set_Buttons_State(bool open)
{
    m_s.projectOpen = open;
    m_s.closeEnabled = open;
    m_s.compileEnabled = open;
    // The info panel needs database version 22 or later. An empty or non-numeric version converts
    // to 0 and keeps the button disabled.
    m_s.infoEnabled = open && gMCU_HW_DEF.DB_Version.trimmed().toDouble() >= 22;
    gProjectOpen = open;
    if (open) {
        if (graphWindowPort().refreshMainCaption)
            graphWindowPort().refreshMainCaption();
        refresh();
        return;
    }
    m_s.busListEnabled = false;
    m_s.status.clear();
    m_s.projectLabel.clear();
    resetStatusColours();
    const bool script = m_s.textChoice == 1;
    const QString& stored = script ? gMCU_HW_DEF.Project_Script_Text : gMCU_HW_DEF.Project_User_Text;
    // Unsaved text is recognised by comparing the box with the stored text of the current kind.
    // This has to happen before infoText and the tables are cleared, because Save_Project_Info
    // reads both.
    if (m_s.infoText != stored) {
        // Shows the disabled buttons before the question box holds up the rest of the sequence.
        refresh();
        if (P::msgBox(LNG_Get_Text(1104) + (script ? QStringLiteral("Script") : LNG_Get_Text(1097)) + LNG_Get_Text(1105),
                      P::YesNo | P::Question, QStringLiteral("Set_Buttons_State"))
            == P::Yes)
            Save_Project_Info();
    }
    m_s.infoText.clear();
    Show_Info_Panel(0);
    m_s.closeEagleEnabled = false;
    m_s.calcBaudVisible = false;
    if (graphWindowPort().unloadEditors)
        graphWindowPort().unloadEditors();
    // A closed project leaves nothing behind for the next one to inherit.
    m_checkOpen = {false, false};
    Clear_Project_Tables();
    if (graphWindowPort().refreshMainCaption)
        graphWindowPort().refreshMainCaption();
    refresh();
}

// Compiling needs an open project with a src/graph_code.c. The window is redrawn only when the
// answer changes, so repeated calls do not cause needless redraws.
void GraphWindowController::Refresh_Compile_Button()
{
    const bool exists = gProjectOpen
                        && File_Exists(kiv::graph::resolvedPath(gProjectFolder + QStringLiteral("/src/graph_code.c")));
    if (m_s.compileEnabled != exists) {
        m_s.compileEnabled = exists;
        refresh();
    }
}

// Closes the EAGLE this program started and waits for the close sequence's end while window
// events run: true when EAGLE is gone.
bool GraphWindowController::closeEagleNow()
{
    // -1 stands for "not finished yet"; the callback replaces it with the final result, which the
    // loop below waits for.
    int16_t result = -1;
    const int16_t r = Close_Eagle_TaskID([&result](int16_t s) { result = s; });
    // 3 means the close sequence is still running. Any other value is final at once, and 0 alone
    // means success.
    if (r != 3)
        return r == 0;
    QElapsedTimer t;
    t.start();
    // The sequence takes about 3.4 s; past 10 s its timer is not running (stopped clock).
    while (result < 0 && kiv::graph::eagleCloseRunning() && t.elapsed() < 10000) {
        // The close sequence depends on a timer, so events must be handled here or the wait could
        // not end by itself. The short sleep below keeps the loop from using a full processor
        // core.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        if (result < 0)
            QThread::msleep(1);
    }
    // If no result arrived, the process itself decides: still running gives 6, which here just
    // counts as not closed, and gone gives 0.
    if (result < 0)
        result = Is_Process_Running(gEaglePID) ? 6 : 0;
    return result == 0;
}

// Closes EAGLE first, then cleans up, and closes the project only if both worked. The result is
// true when no project is open afterwards.
bool GraphWindowController::cbClose_Click()
{
    // Disabled before closeEagleNow, which handles window events while it waits and could
    // otherwise let a second click start the same sequence again.
    m_s.closeEnabled = false;
    refresh();
    // Copied before the close, so that the check at the end gets the folder of the project that
    // was open on entry.
    const QString folder = gProjectFolder;
    if (gEagleActive == 0) {
        Set_Buttons_State(false);
    } else if (!closeEagleNow()) {
        m_s.closeEnabled = gProjectOpen;
        refresh();
    } else if (Eagle_Cleanup() != 0) {
        m_s.closeEnabled = gProjectOpen;
        refresh();
    } else {
        Set_Buttons_State(false);
    }
    Check_Data_Enrypted(folder);
    return !gProjectOpen;
}

void GraphWindowController::cbeagle_Click(int index)
{
    const QString title = QStringLiteral("cbEagle");
    // The list has already moved to the clicked entry, so each refusal must set it back to the
    // installation still in use.
    auto restore = [this] {
        m_s.eagleIndex = gEagleInstallIndex;
        refresh();
    };
    if (index < 0 || index >= int(gEagleInstallations.size())) {
        restore();
        return;
    }
    const EAGLE_VERSION_STR& e = gEagleInstallations[size_t(index)];
    if (!File_Exists(e.Path)) {
        P::msgBox(LNG_Get_Text(1093) + e.Path + LNG_Get_Text(1094), P::Critical, title);
        restore();
        return;
    }
    // A locked version is given up only on Yes; No and Cancel both restore the old selection. The
    // unlocking is saved at once, so the question does not come again for the next change.
    if (gEagleVersionLocked == 1) {
        QString current;
        if (gEagleInstallIndex >= 0 && gEagleInstallIndex < int(gEagleInstallations.size()))
            current = gEagleInstallations[size_t(gEagleInstallIndex)].Path;
        if (P::msgBox(LNG_Get_Text(1121) + QStringLiteral("\r\n") + current + QStringLiteral("\r\n") + LNG_Get_Text(1122),
                      P::YesNoCancel | P::Question, title)
            != P::Yes) {
            restore();
            return;
        }
        gEagleVersionLocked = 0;
        Save_Config_INI(QStringLiteral("EagleVersionLocked"));
        if (graphWindowPort().refreshMainCaption)
            graphWindowPort().refreshMainCaption();
    }
    // Save_Config_INI receives just the name of a setting, so the globals must hold the new values
    // before it is called.
    gEagleInstallIndex = int16_t(index);
    gEaglePath = e.Path;
    gEagleVersionSet = e.Version;
    Save_Config_INI(QStringLiteral("EaglePath"));
    Save_Config_INI(QStringLiteral("EagleVersionSet"));
    m_s.eagleIndex = index;
    refresh();
}

void GraphWindowController::cbNewProject_Click()
{
    if (graphWindowPort().updateZnrWindowOpen && graphWindowPort().updateZnrWindowOpen()) {
        P::msgBox(QStringLiteral("Schließen Sie zuerst das Fenster ZNR_Aktualisieren!"), P::Critical,
                  QStringLiteral("cb_Save_Project"));
        return;
    }
    if (graphWindowPort().showProjectName)
        graphWindowPort().showProjectName(false, QString(), QString());
}

// An index outside the list, such as -1, gives an empty name. ioDefPath and the preset of the save
// dialog are both built on this result.
QString GraphWindowController::productName() const
{
    if (gProduct_Index >= 0 && gProduct_Index < int(gProduct_List.size()))
        return gProduct_List[size_t(gProduct_Index)].Product_Name;
    return {};
}

void GraphWindowController::cb_Save_Project_Click()
{
    if (graphWindowPort().updateZnrWindowOpen && graphWindowPort().updateZnrWindowOpen()) {
        P::msgBox(QStringLiteral("Schließen Sie zuerst das Fenster ZNR_Aktualisieren!"), P::Critical,
                  QStringLiteral("cb_Save_Project"));
        return;
    }
    const QString product = productName();
    // Takes the part after the product name and one separator character: product "ABC" and project
    // "ABC_Test" give mid(4), which is "Test". A project name no longer than the product name
    // gives an empty preset.
    const QString preset = gProjectName.size() > product.size() ? gProjectName.mid(product.size() + 1) : QString();
    if (graphWindowPort().showProjectName)
        graphWindowPort().showProjectName(true, LNG_Get_Text(1092), preset);
}

// Each writer runs even if an earlier one failed, and each failure gets its own message with the
// writer's name as title.
void GraphWindowController::writeFiveSources(const QString&)
{
    struct Writer {
        const char* name;
        const char* file;
        int16_t (*write)(const QString&);
    };
    static const Writer writers[] = {
        {"save_CAN_DB_TABLES_C_File", "can_db_tables.c", save_CAN_DB_TABLES_C_File},
        {"save_CAN_DB_TABLES_H_File", "can_db_tables.h", save_CAN_DB_TABLES_H_File},
        {"save_OS_IO_TABLES_C_File", "os_io_tables.c", save_OS_IO_TABLES_C_File},
        {"save_OS_IO_TABLES_H_File", "os_io_tables.h", save_OS_IO_TABLES_H_File},
        {"save_modulhardwarecode_C_File", "modulhardwarecode.c", save_modulhardwarecode_C_File},
    };
    const QString src = gProjectFolder + QStringLiteral("/src/");
    for (const Writer& w : writers) {
        const QString path = kiv::graph::resolvedPath(src + QLatin1String(w.file));
        if (w.write(path) != 0)
            P::msgBox(QStringLiteral("ERROR: \"") + kiv::codegen::lastWriterReport().error + u'"', P::Critical,
                      QLatin1String(w.name));
    }
}

void GraphWindowController::cb_update_project_Click()
{
    const QString title = QStringLiteral("cb_update_project_Click");
    // The sources are generated from the project's tables, so both editors must be closed before
    // the update starts.
    if (gDBEditOpen == 1) {
        P::msgBox(LNG_Get_Text(1102), P::Critical, title);
        return;
    }
    if (gIOEditOpen == 1) {
        P::msgBox(LNG_Get_Text(1103), P::Critical, title);
        return;
    }
    int16_t forced = 1;
    // A non-zero result ends the update before any source file is written.
    if (Check_Library_Version(gProjectFolder, forced) != 0)
        return;
    writeFiveSources(title);
    // Looks for graph_code.c again, so that the compile button matches the src folder after the
    // update.
    m_s.compileEnabled = File_Exists(kiv::graph::resolvedPath(gProjectFolder + QStringLiteral("/src/graph_code.c")));
    refresh();
    P::msgBox(LNG_Get_Text(1141) + Show_Usercode_Update_Info(-1), P::Information, title);
}

void GraphWindowController::cdDB_Edit_Click()
{
    // Calling an empty std::function throws, so the port's entries are tested before use. With no
    // handler set, the button does nothing.
    if (graphWindowPort().showDbEdit)
        graphWindowPort().showDbEdit();
}

void GraphWindowController::cdIO_Edit_Click()
{
    if (graphWindowPort().showIoEdit)
        graphWindowPort().showIoEdit();
}

void GraphWindowController::cbListeIO_Click()
{
    if (graphWindowPort().showListeIO)
        graphWindowPort().showListeIO();
}

void GraphWindowController::cdCalcBaudrate_Click()
{
    frmBaudCalculator_Show();
}

} // namespace kiv::graphwin

// Binds the script runs to the system window, the download and the command line.
#include "windows/main/wiring.h"

#include "can/can_baud_table.h"
#include "flasher/download/download_port.h"
#include "flasher/s19/s19_readers.h"
#include "flasher/selection/module_selection.h"
#include "windows/system/frm_system.h"
#include "windows/system/reflash.h"
#include "windows/system/frm_system_show.h"
#include "scripts/script_automaton.h"
#include "scripts/script_log_port.h"
#include "scripts/script_parser.h"
#include "scripts/script_run_port.h"
#include "scripts/script_window_services.h"
#include "windows/scripts/frm_scripts.h"
#include "shell/command_line/command_line.h"
#include "shell/shell_globals.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QTimer>

namespace kiv::wiring {

namespace {

// The identifier editor of the system window as plain data, and back.
BlIdControls idEditorOf(const frmSystem& w)
{
    // Copies the eight digit fields and both format buttons. In format, index 1 is the extended
    // flag, which idEditorTo relies on when it writes the data back.
    BlIdControls c;
    for (int i = 0; i < 8; ++i)
        c.digits[i] = w.tbCanID[size_t(i)]->text();
    c.format = {w.obCanEXT[0]->isChecked(), w.obCanEXT[1]->isChecked()};
    return c;
}

// Only format[1] decides the layout; format[0] is not read. With it false, fields 3 to 7 and the
// labels are hidden and three digits remain, enough for an 11-bit identifier. With it true all
// eight show, as a 29-bit identifier needs.
void idEditorTo(frmSystem& w, const BlIdControls& c)
{
    const int ext = c.format[1] ? 1 : 0;
    {
        // Checking one radio button can uncheck the other, so both are blocked to keep their
        // handlers from reacting. That is why the visibility of fields and labels is set by hand
        // afterwards.
        const QSignalBlocker block0(w.obCanEXT[0]);
        const QSignalBlocker block1(w.obCanEXT[1]);
        w.obCanEXT[size_t(ext)]->setChecked(true);
    }
    for (int i = 3; i < 8; ++i)
        w.tbCanID[size_t(i)]->setVisible(ext == 1);
    for (QLabel* l : w.Label9)
        l->setVisible(ext == 1);
    // Stops at the shorter of the two lengths: with five digits, fields 5 to 7 keep their old
    // text.
    for (int i = 0; i < 8 && i < c.digits.size(); ++i)
        w.tbCanID[size_t(i)]->setText(c.digits[i]);
}

// Looks the system window up on each call and skips the function when it is not open. Callers that
// return something must therefore set their result beforehand, as blIdFromControls does with ok =
// false.
template <typename F>
void withWindow(F f)
{
    if (frmSystem* w = kiv::flasher::systemWindow())
        f(*w);
}

void setTimer(QTimer* t, bool on)
{
    if (on)
        t->start();
    else
        t->stop();
}

} // namespace

// Script runs reach the system window, the download and the command line.
void wireScriptLog() { kiv::scripts::setScriptLogPort({[](const QString& text) { frmSystem_tbLog_Append(text); }}); }

void wireScripts()
{
    ScriptRunPort port;
    port.loadSystemWindow = [] { frmSystem_Show(); };
    port.blIdToControls = [](const QString& hex, int16_t extended, int16_t nibble) {
        withWindow([&](frmSystem& w) {
            BlIdControls c;
            // A positive extended value becomes message type 2, anything else 0: 1 gives 2, while
            // 0 and -1 give 0.
            int32_t msgType = extended > 0 ? 2 : 0;
            int32_t n = nibble;
            BL_ID_To_Controls(c, hex, msgType, n);
            idEditorTo(w, c);
        });
    };
    port.blIdFromControls = [](int16_t& msgType, QString& hex, int16_t& nibble) {
        bool ok = false;
        withWindow([&](frmSystem& w) {
            BlIdControls c = idEditorOf(w);
            int32_t mt = 0;
            int32_t n = 0;
            // Message type and nibble are written only when the conversion returns 0. The caller's
            // hex string is passed in directly, so it should not be relied on after a false
            // result. False also means that the system window is not open.
            if (BL_ID_From_Controls(c, hex, mt, n) == 0) {
                msgType = int16_t(mt);
                nibble = int16_t(n);
                ok = true;
            }
        });
        return ok;
    };
    port.selectBaudNr = [](int16_t nr) {
        QString refused;
        withWindow([&](frmSystem& w) {
            // The first take discards a refusal left by an earlier selection, so the text returned
            // belongs to this one. The order take, select, take has to stay.
            w.takeBaudRefusal();
            w.selectBaudRow(kiv::can::baudRowOfNr(nr));
            refused = w.takeBaudRefusal();
        });
        return refused;
    };
    port.selectBaudCode = [](int32_t code) {
        QString refused;
        withWindow([&](frmSystem& w) {
            QVariant value = int(code);
            QString err = QStringLiteral(" ");
            int16_t user = 0;
            w.takeBaudRefusal();
            // The register code is first translated to a combo box row, and a result that is not a
            // number becomes row 0. The old refusal is dropped before the selection, as in
            // selectBaudNr.
            w.selectBaudRow(Combobox_CAN_Get(CAN_BAUD_REG_TO_NR_INTERN, value, err, user).toInt());
            refused = w.takeBaudRefusal();
        });
        return refused;
    };
    port.scanClick = [] { withWindow([](frmSystem& w) { w.cbScan_Click(); }); };
    port.selectModuleRow = [](int row) {
        withWindow([&](frmSystem& w) {
            // setCurrentRow signals nothing when the row is already current, so the module
            // selection is called explicitly and runs in that case too.
            w.lbTeilnehmer->setCurrentRow(row);
            w.Teilnehmer_Select_Module();
        });
    };
    port.setCanPoll = [](bool on) { withWindow([&](frmSystem& w) { setTimer(w.tiCanPoll, on); }); };
    port.setScriptTimer = [](bool on) { withWindow([&](frmSystem& w) { w.setScriptTimer(on); }); };
    // The flag is passed on as it stands, with no inversion between the port and the window.
    port.disableAllElements = [](bool enable) { withWindow([&](frmSystem& w) { w.Disable_All_Elements(enable); }); };
    port.clearLog = [] { withWindow([](frmSystem& w) { w.tbLog->clear(); }); };
    setScriptRunPort(std::move(port));

    // a download whose S19 file carries a script runs the script
    kiv::s19::setScriptReader([](const QString& path, QString& errText) -> int {
        QString file = path;
        int16_t silent = 0;
        QString text;
        int16_t fromS19 = 0;
        // Only the return code and errText reach the download. The script text and the fromS19
        // flag are local and are dropped here.
        return Read_Script_File(file, silent, text, fromS19, errText);
    });
    // Extends the port that wireDownload set, so updateS0Check and screenshot stay bound.
    // wireDownload builds its port anew and would remove these two script entries if it ran later.
    kiv::download::DownloadPort download = kiv::download::downloadPort();
    download.scriptStart = [] { Script_Automat_Start(); };
    download.scriptSetDownloadResult = [](int16_t result) { Script_Set_Download_Result(result); };
    kiv::download::setDownloadPort(std::move(download));

    // the command-line script runs headless; otherwise the script window opens
    kiv::scripts::ScriptWindowPort hooks;
    hooks.show = [] {
        // Both conditions are needed: in command-line mode 1 without a script file, the script
        // window still opens.
        if (gFlashCmdMode == 1 && !gCmdScriptFile.isEmpty())
            kiv::scripts::startCommandLineScriptRun();
        else
            kiv::scripts::showScriptsWindow();
    };
    hooks.unload = [] { kiv::scripts::unloadScriptsWindow(); };
    // This hook and the three after it look the script window up on each call and do nothing while
    // it is closed, so a log line written then is not shown later.
    hooks.startLocal = [] {
        if (frmScripts* w = kiv::scripts::scriptsWindow())
            w->Script_Automat_Start_Local();
    };
    hooks.finishedLocal = [](bool ok) {
        if (frmScripts* w = kiv::scripts::scriptsWindow())
            w->Script_Automat_Finished_Local(ok);
    };
    hooks.writeLog = [](const QString& text, int32_t colour, bool bold) {
        if (frmScripts* w = kiv::scripts::scriptsWindow())
            w->Write_Log(text, colour, bold);
    };
    hooks.showTable = [] {
        if (frmScripts* w = kiv::scripts::scriptsWindow())
            w->Read_In_File_Local();
    };
    kiv::scripts::setScriptWindowPort(std::move(hooks));
    // Reported as available only after the hooks, the headless start among them, are installed.
    kiv::flasher::setCommandLineScriptRunAvailable(true);
}

} // namespace kiv::wiring

// The flasher's ports bound to the adapter layer, the shell, the system window's routines
// and the S19 reader.
#include "windows/main/wiring.h"

#include "can/can_access.h"
#include "can/can_globals.h"
#include "can/can_status.h"
#include "flasher/automaton/automaton_port.h"
#include "flasher/download/download_globals.h"
#include "flasher/download/download_port.h"
#include "flasher/download/flasher_window.h"
#include "flasher/s19/s0_header.h"
#include "flasher/s19/s19_readers.h"
#include "flasher/selection/module_selection.h"
#include "windows/system/frm_system.h"
#include "windows/system/frm_system_show.h"
#include "graph/s0_check_update.h"
#include "production/production_log.h"
#include "production/screenshot/production_screenshot.h"
#include "shell/command_line/command_line.h"
#include "shell/helpers/batch_exit.h"
#include "shell/helpers/general_helpers.h"
#include "shell/helpers/path_helpers.h"
#include "shell/prompt/msg_box.h"
#include "shell/shell_globals.h"

#include <cstdio>

namespace kiv::wiring {

void wireAutomaton()
{
    kiv::automaton::AutomatonPort p;
    p.silentMode = [] { return gSilentMode != 0; };
    p.flashCmdMode = [] { return gFlashCmdMode != 0; };
    p.cmdScriptGiven = [] { return !gCmdScriptFile.isEmpty(); };
    p.channelOpen = [](int16_t ch) { return ch >= 0 && ch < kCanChannelCount && gCanChannelOpen[size_t(ch)] != 0; };
    p.statusReset = [](int16_t ch, QString& text) { return CAN_Interface_Status_Reset(ch, text); };
    p.resetComplete = [](int16_t ch) {
        QString err;
        CAN_Interface_Reset_Complete(ch, err);
    };
    p.preExitProcess = [](int16_t code, const QString& text) { PreExitProcess(code, text); };
    p.stopStatusText = [](uint8_t s) { return Stop_Status_Text(s); };
    p.scanListUpdate = [](int16_t n) { Scan_List_Update(n); };
    p.writeLog = [](const QString& t) { Flasher_Write_Log(t); };
    p.statusText = [](const QString& t) { Flasher_Status_Text(t); };
    p.scanStatusText = [] { return Scan_Status_Text(); };
    p.listScroll = [] { Flasher_List_Scroll(); };
    p.selectFirstListLine = [] { return false; }; // the system window binds it while loaded
    p.moduleTestReceive = [](const CAN_Message&) {}; // wireFlasherTools binds the receiver
    kiv::automaton::setAutomatonPort(std::move(p));
}

void wireDownload()
{
    using namespace kiv::download;
    DownloadPort p;
    p.openS19File = [](QString& path, int16_t& scriptFlag, QString& errText, int16_t silent, QString& baudErr) {
        if (path.isEmpty())
            path = S19_File_Choose();
        int flag = scriptFlag;
        const int r = kiv::s19::openS19File(gModController, gFlashSector, path, flag, errText, silent, baudErr);
        scriptFlag = int16_t(flag);
        if (r == 0)
            takeReaderResults();
        return int16_t(r);
    };
    p.scriptStart = [] {};
    p.scriptSetDownloadResult = [](int16_t) {};
    p.hwRevisionCheckS0 = [](const QStringList& list, const QString& value, const QString& label,
                             const QStringList& revisions, const QString& moduleRevisions, QString& errText,
                             QString& infoText, QString& missing) {
        return HW_Revision_Check_S0(list, value, label, revisions, moduleRevisions, errText, infoText, missing);
    };
    p.updateS0Check = [](const QString& s19Path, const QString& partNumber, const QString& hwVersion) {
        return Update_S0_Check_Teilenummer(s19Path, partNumber, hwVersion);
    };
    // 1 after a download that went well, 2 after one that failed
    p.playSound = [](int16_t sound) {
        int32_t index = sound;
        Play_System_Sound(index);
    };
    // "s19-Datei geflasht": state 1, a notice of type 90, with its row, failures not shown
    p.productionLog = [](const QString& title, const QString& text) {
        PRODUCTION_LOG_STR rec;
        Production_Log_Fill(rec, 0, 1, 90, QString());
        rec.log_title = title;
        rec.log_text = text;
        int16_t writeRow = 1;
        int16_t silent = 1;
        Production_Log_DB_Status(rec, writeRow, silent);
    };
    p.screenshot = [] {
        if (frmSystem* w = kiv::flasher::systemWindow())
            Production_Log_Screenshot(w);
    };
    p.ignoreModuleCheck = [] { return gIgnoreModuleCheck; };
    p.messageBoxBusy = [] { return frmMsgBox::Visible(); };
    p.flashPassword = [] { return flashPasswordSetting(); };
    setDownloadPort(std::move(p));
    // The readers' reports (ignored address ranges) go to the flasher's status line, and in
    // command-line flashing, which has no status line, to standard error.
    kiv::s19::setStatusSink([](const QString& text) {
        Flasher_Status_Text(text);
        if (gFlashCmdMode == 1 && !text.isEmpty()) {
            std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
            std::fflush(stderr);
        }
    });
}

void wireSystemWindow() { kiv::flasher::installSystemWindow(); }

} // namespace kiv::wiring

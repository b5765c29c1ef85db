// The download's port bound to what lies above the flasher: the production event row, the
// system window's screenshot and the S0 check update; the readers' status line.
#include "windows/main/wiring.h"

#include "flasher/download/download_port.h"
#include "flasher/download/flasher_window.h"
#include "flasher/s19/s19_readers.h"
#include "windows/system/frm_system.h"
#include "windows/system/frm_system_show.h"
#include "graph/s0_check_update.h"
#include "production/production_log.h"
#include "production/screenshot/production_screenshot.h"
#include "shell/shell_globals.h"

#include <cstdio>

namespace kiv::wiring {

void wireDownload()
{
    using namespace kiv::download;
    // The reader, the S0 check, the sound, the message box and the command-line flag are the
    // port's defaults; bound here is what lies above the flasher.
    DownloadPort p;
    p.updateS0Check = [](const QString& s19Path, const QString& partNumber, const QString& hwVersion) {
        return Update_S0_Check_Teilenummer(s19Path, partNumber, hwVersion);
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

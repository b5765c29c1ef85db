/*
 * Supplies the default members of the download port and keeps the port in one slot that can be
 * replaced or reset. Some defaults forward to the S19 reader, the S0 check, the sound, the event
 * log and the settings; others do nothing. Callers fetch the port through downloadPort() and call
 * its members, so replacing the port redirects them without a change on their side.
 */
#include "flasher/download/download_port.h"

#include "platform/state/port.h"

#include "flasher/download/download_globals.h"
#include "flasher/download/flasher_window.h"
#include "flasher/s19/s0_header.h"
#include "flasher/s19/s19_readers.h"
#include "flasher/selection/selection_globals.h"
#include "shell/command_line/command_line.h"
#include "shell/helpers/general_helpers.h"
#include "shell/helpers/main_services.h"
#include "shell/prompt/msg_box.h"
#include "shell/settings/settings_file.h"

namespace kiv::download {

namespace {

DownloadPort defaults()
{
    DownloadPort p;
    p.openS19File = [](QString& path, int16_t& scriptFlag, QString& errText, int16_t silent, QString& baudErr) {
        // Noted before the dialog fills path, since afterwards a chosen file looks the same as one
        // the caller named.
        const bool chosen = path.isEmpty();
        if (chosen)
            path = S19_File_Choose();
        // The reader works on an int, so the 16-bit flag goes through a local and is copied back
        // even when the file is refused.
        int flag = scriptFlag;
        const int r = kiv::s19::openS19File(gModController, gFlashSector, path, flag, errText, silent, baudErr);
        scriptFlag = int16_t(flag);
        // only a file the reader took is offered again as the last one (not one refused
        // as being for another family)
        if (chosen && r == 0 && !path.isEmpty())
            flasherWindowPort().setReFlashText(path);
        return int16_t(r);
    };
    p.scriptStart = [] {};
    p.scriptSetDownloadResult = [](int16_t) {};
    p.hwRevisionCheckS0 = [](const QStringList& list, const QString& value, const QString& label,
                             const QStringList& revisions, const QString& moduleRevisions, QString& errText,
                             QString& infoText, QString& missing) {
        return HW_Revision_Check_S0(list, value, label, revisions, moduleRevisions, errText, infoText, missing);
    };
    // Answers 6, not rewritten, until another implementation is set.
    p.updateS0Check = [](const QString&, const QString&, const QString&) { return int16_t(6); };
    // 1 after a download that went well, 2 after one that failed
    p.playSound = [](int16_t sound) {
        int32_t index = sound;
        Play_System_Sound(index);
    };
    // "s19-Datei geflasht": state 1, a notice of type 90, with its row, failures not shown
    p.productionLog = [](const QString& title, const QString& text) {
        kiv::shell::EventRow row;
        row.type = 90;
        row.title = title;
        row.text = text;
        row.silent = true;
        kiv::shell::mainServices().logEvent(row);
    };
    p.screenshot = [] {};
    p.ignoreModuleCheck = [] { return gIgnoreModuleCheck; };
    p.messageBoxBusy = [] { return frmMsgBox::Visible(); };
    p.flashPassword = [] { return flashPasswordSetting(); };
    return p;
}

using Slot = kiv::state::PortSlot<DownloadPort, defaults>;

} // namespace

DownloadPort& downloadPort() { return Slot::get(); }

void setDownloadPort(DownloadPort port) { Slot::set(std::move(port)); }

void resetDownloadPort() { Slot::reset(); }

QString flashPasswordSetting()
{
    return INI_Read_Key(QStringLiteral("Flasher"), QStringLiteral("FlashPassword"), QStringLiteral("7418"));
}

bool sameSecret(const QString& a, const QString& b)
{
    const QByteArray x = a.toUtf8();
    const QByteArray y = b.toUtf8();
    const qsizetype n = std::max(x.size(), y.size());
    // The length difference is put in first because missing bytes count as 0 below. Without it
    // "ab" and "ab" plus a zero byte would compare equal; here 2 ^ 3 = 1 already marks them as
    // different.
    unsigned diff = unsigned(x.size() ^ y.size());
    for (qsizetype i = 0; i < n; ++i) {
        const unsigned cx = i < x.size() ? uint8_t(x[i]) : 0u;
        const unsigned cy = i < y.size() ? uint8_t(y[i]) : 0u;
        // Differences are only collected, with no early exit, so the loop runs over the longer
        // text wherever the first mismatch lies.
        diff |= cx ^ cy;
    }
    return diff == 0;
}

} // namespace kiv::download

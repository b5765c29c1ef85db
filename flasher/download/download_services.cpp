/*
 * Holds one set of replaceable download services and copies the S19 reader's results into the
 * download's own file record. The default open service runs the reader and makes that copy after a
 * success, so the download can work from its record afterwards. Sound, log, screenshot and script
 * members do nothing by default.
 */
#include "flasher/download/download_services.h"

#include "flasher/download/download_globals.h"
#include "flasher/download/flasher_window.h"
#include "flasher/s19/s0_header.h"
#include "flasher/s19/s19_readers.h"
#include "flasher/selection/module_selection.h"
#include "shell/command_line/command_line.h"
#include "shell/settings/settings.h"

namespace kiv::download {

namespace {

DownloadServices defaults()
{
    DownloadServices s;
    s.openS19File = [](QString& path, int16_t& scriptFlag, QString& errText, int16_t silent, QString& baudErr) {
        if (path.isEmpty())
            path = S19_File_Choose();
        int flag = scriptFlag;
        const int r = kiv::s19::openS19File(gModController, gFlashSector, path, flag, errText, silent, baudErr);
        scriptFlag = int16_t(flag);
        // A refused file skips the copy, so the record keeps the contents of the last file
        // accepted through this service.
        if (r == 0)
            takeReaderResults();
        return int16_t(r);
    };
    s.scriptStart = [] {};
    s.scriptSetDownloadResult = [](int16_t) {};
    s.hwRevisionCheckS0 = [](const QStringList& list, const QString& value, const QString& label,
                             const QStringList& revisions, const QString& moduleRevisions, QString& errText,
                             QString& infoText, QString& missing) {
        return HW_Revision_Check_S0(list, value, label, revisions, moduleRevisions, errText, infoText, missing);
    };
    s.playSound = [](int16_t) {};
    s.productionLog = [](const QString&, const QString&) {};
    s.screenshot = [] {};
    s.ignoreModuleCheck = [] { return gIgnoreModuleCheck; };
    s.messageBoxBusy = [] { return false; };
    s.flashPassword = [] { return flashPasswordSetting(); };
    return s;
}

DownloadServices& storage()
{
    // Built on first use. A reset assigns new members to this same object, so references handed
    // out earlier stay valid but see the defaults.
    static DownloadServices s = defaults();
    return s;
}

} // namespace

void takeReaderResults()
{
    DownloadFile& f = downloadFile();
    // The blocks are copied element by element into the record's own container, replacing what it
    // held. The fields below must come from the same reader run, or the count and S0 data would
    // not match the blocks.
    f.blocks.assign(gS19Blocks.begin(), gS19Blocks.end());
    f.blockCount = gS19BlockCount;
    f.fileName = gS19FileName;
    f.lowFlash = gS19LowFlash;
    f.s0Znr = gS0Znr;
    f.s0Tnr = gS0Tnr;
    f.s0HwRev = gS0HwRev;
    f.s0ProgBaud = gS0ProgBaud;
}

DownloadServices& downloadServices() { return storage(); }

void resetDownloadServices() { storage() = defaults(); }

QString flashPasswordSetting()
{
    return INI_Read_Key(QStringLiteral("Flasher"), QStringLiteral("FlashPassword"), QStringLiteral("7418"));
}

bool sameSecret(const QString& a, const QString& b)
{
    const QByteArray x = a.toUtf8();
    const QByteArray y = b.toUtf8();
    const qsizetype n = std::max(x.size(), y.size());
    // Starts non-zero when the lengths differ; the loop can only add bits, so unequal lengths can
    // never end as equal.
    unsigned diff = unsigned(x.size() ^ y.size());
    for (qsizetype i = 0; i < n; ++i) {
        // The uint8_t cast keeps bytes above 127 from being sign-extended, and the index test
        // stops reads past the shorter text.
        const unsigned cx = i < x.size() ? uint8_t(x[i]) : 0u;
        const unsigned cy = i < y.size() ? uint8_t(y[i]) : 0u;
        diff |= cx ^ cy;
    }
    return diff == 0;
}

} // namespace kiv::download

#include "flasher/download/download_port.h"

#include "platform/state/port.h"

#include "flasher/download/download_globals.h"
#include "flasher/s19/s0_header.h"
#include "flasher/s19/s19_readers.h"
#include "shell/settings/settings.h"

namespace kiv::download {

namespace {

DownloadPort defaults()
{
    DownloadPort p;
    p.openS19File = [](QString&, int16_t&, QString& errText, int16_t, QString&) {
        errText = QStringLiteral("not connected");
        return int16_t(4);
    };
    p.scriptStart = [] {};
    p.scriptSetDownloadResult = [](int16_t) {};
    p.hwRevisionCheckS0 = [](const QStringList&, const QString&, const QString&, const QStringList&,
                             const QString&, QString&, QString&, QString&) { return 0; };
    p.updateS0Check = [](const QString&, const QString&, const QString&) { return int16_t(6); };
    p.playSound = [](int16_t) {};
    p.productionLog = [](const QString&, const QString&) {};
    p.screenshot = [] {};
    p.ignoreModuleCheck = [] { return false; };
    p.messageBoxBusy = [] { return false; };
    p.flashPassword = [] { return flashPasswordSetting(); };
    return p;
}

using Slot = kiv::state::PortSlot<DownloadPort, defaults>;

} // namespace

void takeReaderResults()
{
    DownloadFile& f = downloadFile();
    f.blocks.assign(gS19Blocks.begin(), gS19Blocks.end());
    f.blockCount = gS19BlockCount;
    f.fileName = gS19FileName;
    f.lowFlash = gS19LowFlash;
    f.s0Znr = gS0Znr;
    f.s0Tnr = gS0Tnr;
    f.s0HwRev = gS0HwRev;
    f.s0ProgBaud = gS0ProgBaud;
}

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
    unsigned diff = unsigned(x.size() ^ y.size());
    for (qsizetype i = 0; i < n; ++i) {
        const unsigned cx = i < x.size() ? uint8_t(x[i]) : 0u;
        const unsigned cy = i < y.size() ? uint8_t(y[i]) : 0u;
        diff |= cx ^ cy;
    }
    return diff == 0;
}

} // namespace kiv::download

#include "flasher/download/download_services.h"

#include "shell/settings/settings.h"

namespace kiv::download {

namespace {

DownloadServices defaults()
{
    DownloadServices s;
    s.openS19File = [](QString&, int16_t&, QString& errText, int16_t, QString&) {
        errText = QStringLiteral("Open_s19_File: no S19 reader in this build");
        return int16_t(4);
    };
    s.scriptStart = [] {};
    s.scriptSetDownloadResult = [](int16_t) {};
    s.hwRevisionCheckS0 = [](const QStringList&, const QString&, const QString&, const QStringList&,
                             const QString&, QString& errText, QString&, QString&) {
        errText = QStringLiteral("HW_Revision_Check_S0: not in this build");
        return 6;
    };
    s.playSound = [](int16_t) {};
    s.productionLog = [](const QString&, const QString&) {};
    s.screenshot = [] {};
    s.ignoreModuleCheck = [] { return false; };
    s.messageBoxBusy = [] { return false; };
    s.flashPassword = [] { return flashPasswordSetting(); };
    return s;
}

DownloadServices& storage()
{
    static DownloadServices s = defaults();
    return s;
}

} // namespace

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
    unsigned diff = unsigned(x.size() ^ y.size());
    for (qsizetype i = 0; i < n; ++i) {
        const unsigned cx = i < x.size() ? uint8_t(x[i]) : 0u;
        const unsigned cy = i < y.size() ? uint8_t(y[i]) : 0u;
        diff |= cx ^ cy;
    }
    return diff == 0;
}

} // namespace kiv::download

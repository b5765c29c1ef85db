// The update port's defaults.
#include "shell/update/update_port.h"

#include "shell/settings/settings.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QThread>
#include <algorithm>

namespace kiv::update {
namespace {

UpdatePort defaults()
{
    UpdatePort p;
    p.showUpdateDialog = [](const UpdateOffer&) {};
    p.showProgress = [](const QString&, const QString&) {};
    p.progressCounter = [] { return 100; };
    p.saveUpdaterEntry = [](const QString&, const QString&) { return 1; };
    p.productionEvent = [](int16_t, int16_t, int16_t, const QString&, const QString&, const QString&) {};
    p.startProgram = [](const QString&, const QStringList&) { return false; };
    p.arguments = [] { return QCoreApplication::arguments().mid(1); };
    p.unloadMain = [] {};
    p.openProductionLogin = [] {};
    p.wait = [](int ms) {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < ms) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            QThread::msleep(std::min<qint64>(5, std::max<qint64>(0, ms - t.elapsed())));
        }
    };
    p.shareFolder = [] { return INI_Read_Key(QStringLiteral("General"), QStringLiteral("ProductionShareFolder"), QString()); };
    p.publicKey = [] { return INI_Read_Key(QStringLiteral("General"), QStringLiteral("UpdatePublicKey"), QString()); };
    return p;
}

template <class F>
void fill(F& member, const F& fallback)
{
    if (!member)
        member = fallback;
}

} // namespace

UpdatePort& updatePort()
{
    static UpdatePort port = defaults();
    return port;
}

void setUpdatePort(UpdatePort port)
{
    const UpdatePort d = defaults();
    fill(port.showUpdateDialog, d.showUpdateDialog);
    fill(port.showProgress, d.showProgress);
    fill(port.progressCounter, d.progressCounter);
    fill(port.saveUpdaterEntry, d.saveUpdaterEntry);
    fill(port.productionEvent, d.productionEvent);
    fill(port.startProgram, d.startProgram);
    fill(port.arguments, d.arguments);
    fill(port.unloadMain, d.unloadMain);
    fill(port.openProductionLogin, d.openProductionLogin);
    fill(port.wait, d.wait);
    fill(port.shareFolder, d.shareFolder);
    fill(port.publicKey, d.publicKey);
    updatePort() = std::move(port);
}

} // namespace kiv::update

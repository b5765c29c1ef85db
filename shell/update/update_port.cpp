// The update port's defaults.
#include "shell/update/update_port.h"
#include "shell/command_line/process_arguments.h"

#include "platform/state/port.h"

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
    p.arguments = [] { return kiv::cmdline::processArguments(); };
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

using Slot = kiv::state::PortSlot<UpdatePort, defaults>;

} // namespace

UpdatePort& updatePort() { return Slot::get(); }

void setUpdatePort(UpdatePort port) { Slot::set(std::move(port)); }

} // namespace kiv::update

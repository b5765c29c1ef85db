// The update port's defaults.
#include "shell/update/update_port.h"
#include "shell/command_line/process_arguments.h"

#include "platform/state/port.h"

#include "shell/helpers/main_services.h"
#include "shell/settings/settings_file.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QThread>
#include <algorithm>

namespace kiv::update {
namespace {

// Every member gets a function, because calling an empty std::function throws; callers therefore
// invoke them without a test.
UpdatePort defaults()
{
    UpdatePort p;
    p.showUpdateDialog = [](const UpdateOffer&) {};
    p.showProgress = [](const QString&, const QString&) {};
    // 100 means finished, so the updater's wait for the progress window ends at once.
    p.progressCounter = [] { return 100; };
    // Anything but 0 means not stored, so with this default each line of the update log carries
    // text 27.
    p.saveUpdaterEntry = [](const QString&, const QString&) { return 1; };
    // failures not shown
    p.productionEvent = [](int16_t category, int16_t state, int16_t type, const QString& userText,
                           const QString& title, const QString& text) {
        kiv::shell::mainServices().logEvent({category, state, type, userText, title, text, true});
    };
    p.startProgram = [](const QString& program, const QStringList& arguments) {
        // The program's own folder becomes its working directory, whatever the current one is.
        return QProcess::startDetached(program, arguments, QFileInfo(program).absolutePath());
    };
    p.arguments = [] { return kiv::cmdline::processArguments(); };
    p.unloadMain = [] {};
    p.openProductionLogin = [] {};
    p.wait = [](int ms) {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < ms) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            // Sleeps for the remaining time but at most 5 ms, so events are handled often. Event
            // handling may overrun the deadline; the lower bound of 0 keeps a negative rest from
            // becoming a huge unsigned sleep.
            QThread::msleep(std::min<qint64>(5, std::max<qint64>(0, ms - t.elapsed())));
        }
    };
    // The setting is read at each call, not once when the port is built.
    p.shareFolder = [] { return INI_Read_Key(QStringLiteral("General"), QStringLiteral("ProductionShareFolder"), QString()); };
    p.publicKey = [] { return INI_Read_Key(QStringLiteral("General"), QStringLiteral("UpdatePublicKey"), QString()); };
    return p;
}

using Slot = kiv::state::PortSlot<UpdatePort, defaults>;

} // namespace

UpdatePort& updatePort() { return Slot::get(); }

void setUpdatePort(UpdatePort port) { Slot::set(std::move(port)); }

} // namespace kiv::update

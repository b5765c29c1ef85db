/*
 * Gives the factory data window one object through which it reaches the connected module: the
 * state comes from the flasher's globals, the commands go to the protocol functions. Calls that
 * concern the system window go through a port instead, which keeps this code free of that window.
 * The window gets the object from werksdatenModuleAccess, where another one can be put in its
 * place.
 */
#include "factorydb/window/werksdaten_module_access.h"
#include "factorydb/window/werksdaten_system_window_port.h"

#include "can/can_access.h"
#include "can/can_globals.h"
#include "flasher/automaton/automaton_globals.h"
#include "flasher/module_data/module_data.h"
#include "flasher/protocol/command_table.h"
#include "flasher/protocol/module_commands.h"
#include "flasher/protocol/protocol_globals.h"
#include "flasher/selection/module_selection.h"
#include "records/production_globals.h"
#include "shell/settings/settings.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

namespace kiv::factorydb::window {

namespace {
// Returns the pointer by reference, so that the setter can assign through it. Null means that no
// replacement is set.
WerksdatenModuleAccess*& current()
{
    static WerksdatenModuleAccess* a = nullptr;
    return a;
}
} // namespace

bool WerksdatenModuleAccess::channelOpen() const { return gCanChannelOpen[0] != 0; }
bool WerksdatenModuleAccess::productionDownload() const { return gProductionDownloadActive == 1; }
int16_t WerksdatenModuleAccess::modulesFound() const { return gModCount; }
bool WerksdatenModuleAccess::moduleSelected() const { return gModSelectFlag == 1; }
QString WerksdatenModuleAccess::selectionKey() const
{
    // The slash keeps the two numbers apart: 1 and 23 give "1/23", 12 and 3 give "12/3". The text
    // changes as soon as either one does, so comparing two keys shows a new selection.
    return QStringLiteral("%1/%2").arg(gModSelected).arg(gMsgAddress.ID);
}
bool WerksdatenModuleAccess::systemWindowLoaded() const { return gFlasherVisible == 1; }
void WerksdatenModuleAccess::setCanPollEnabled(bool on) { werksdatenSystemWindowPort().setCanPollEnabled(on); }
void WerksdatenModuleAccess::followSystemBaud(int16_t baud) { werksdatenSystemWindowPort().followSystemBaud(baud); }

int16_t WerksdatenModuleAccess::address(QString& err) { return Modul_adressieren(gMsgAddress, 1, 0, err); }
int32_t WerksdatenModuleAccess::read(WERKSDATEN_STR& rec, int16_t quiet, QString& err)
{
    return Modul_Daten_Read(rec, 1, quiet, err);
}
int32_t WerksdatenModuleAccess::write(WERKSDATEN_STR& rec, QString& err) { return Modul_Daten_Write(rec, 2, 0, err); }
int16_t WerksdatenModuleAccess::kivStart(QString& err) { return Modul_Cmd_KIV_Start(1, err); }
int16_t WerksdatenModuleAccess::userStart(QString& err) { return Modul_Cmd_User_Start(1, err); }
int16_t WerksdatenModuleAccess::kivStop(QString& err) { return Modul_Cmd_KIV_Stop(1, err); }
int16_t WerksdatenModuleAccess::userStop(QString& err) { return Modul_Cmd_User_Stop(1, err); }
int16_t WerksdatenModuleAccess::restart(QString& err) { return Modul_Cmd_Restart(1, err); }
int16_t WerksdatenModuleAccess::stopCheckBaudrate(int16_t& baud) { return Modul_Cmd_Stop_Check_Baudrate(baud); }

void WerksdatenModuleAccess::releaseLockAndScan()
{
    // The identifiers are set before the unlock message is sent, and the scan setting with the
    // same three values comes after it.
    SetBootloaderIDs(gBootloaderID, gBlMsgType, gBootloaderNibble);
    int16_t budget = 1;
    CAN_Send_Wait(gMsgSecurityUnlock, 0, budget);
    SetBootloaderIDs_Scan(gBootloaderID, gBlMsgType, gBootloaderNibble);
}

// Waits while events go on being handled, so timers and clicks can run code in the middle of the
// caller. With 0 or less it returns at once and handles none.
void WerksdatenModuleAccess::pause(int ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        // The short sleep keeps the loop from taking a whole processor core.
        QThread::msleep(2);
    }
}

WerksdatenModuleAccess& werksdatenModuleAccess()
{
    static WerksdatenModuleAccess protocol;
    return current() ? *current() : protocol;
}
// The object is not owned here: it must outlive its use, and passing null brings back the built-in
// one.
void setWerksdatenModuleAccess(WerksdatenModuleAccess* access) { current() = access; }

} // namespace kiv::factorydb::window

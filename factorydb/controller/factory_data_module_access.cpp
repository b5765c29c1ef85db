/*
 * Answers the factory data window's questions from global flasher and CAN state and passes its
 * commands to the Modul_ routines with fixed arguments. Poll and baud changes go to the system
 * window port instead. Callers fetch the object through factoryDataModuleAccess(), so a
 * replacement set beforehand receives their virtual calls; without one, a built-in static object
 * serves.
 */
#include "factorydb/controller/factory_data_module_access.h"
#include "factorydb/controller/factory_data_system_window_port.h"

#include "can/can_access.h"
#include "can/can_globals.h"
#include "flasher/automaton/automaton_globals.h"
#include "flasher/module_data/module_data.h"
#include "flasher/protocol/command_table.h"
#include "flasher/protocol/module_commands.h"
#include "flasher/protocol/protocol_globals.h"
#include "flasher/selection/module_selection.h"
#include "records/production_globals.h"
#include "shell/settings/settings_flasher.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

namespace kiv::factorydb::window {

namespace {
FactoryDataModuleAccess*& current()
{
    static FactoryDataModuleAccess* a = nullptr;
    return a;
}
} // namespace

bool FactoryDataModuleAccess::channelOpen() const { return gCanChannelOpen[0] != 0; }
bool FactoryDataModuleAccess::productionDownload() const { return gProductionDownloadActive == 1; }
int16_t FactoryDataModuleAccess::modulesFound() const { return gModCount; }
bool FactoryDataModuleAccess::moduleSelected() const { return gModSelectFlag == 1; }
// The slash keeps different pairs apart: 1 and 23 give "1/23", while 12 and 3 give "12/3".
QString FactoryDataModuleAccess::selectionKey() const
{
    return QStringLiteral("%1/%2").arg(gModSelected).arg(gMsgAddress.ID);
}
bool FactoryDataModuleAccess::systemWindowLoaded() const { return gFlasherVisible == 1; }
void FactoryDataModuleAccess::setCanPollEnabled(bool on) { factoryDataSystemWindowPort().setCanPollEnabled(on); }
void FactoryDataModuleAccess::followSystemBaud(int16_t baud) { factoryDataSystemWindowPort().followSystemBaud(baud); }

int16_t FactoryDataModuleAccess::address(QString& err) { return Modul_adressieren(gMsgAddress, 1, 0, err); }
int32_t FactoryDataModuleAccess::read(WERKSDATEN_STR& rec, int16_t quiet, QString& err)
{
    return Modul_Daten_Read(rec, 1, quiet, err);
}
int32_t FactoryDataModuleAccess::write(WERKSDATEN_STR& rec, QString& err) { return Modul_Daten_Write(rec, 2, 0, err); }
int16_t FactoryDataModuleAccess::kivStart(QString& err) { return Modul_Cmd_KIV_Start(1, err); }
int16_t FactoryDataModuleAccess::userStart(QString& err) { return Modul_Cmd_User_Start(1, err); }
int16_t FactoryDataModuleAccess::kivStop(QString& err) { return Modul_Cmd_KIV_Stop(1, err); }
int16_t FactoryDataModuleAccess::userStop(QString& err) { return Modul_Cmd_User_Stop(1, err); }
int16_t FactoryDataModuleAccess::restart(QString& err) { return Modul_Cmd_Restart(1, err); }
int16_t FactoryDataModuleAccess::stopCheckBaudrate(int16_t& baud) { return Modul_Cmd_Stop_Check_Baudrate(baud); }

// The unlock message goes out between the two ID set-ups, and the scan set-up follows whatever the
// send returns.
void FactoryDataModuleAccess::releaseLockAndScan()
{
    SetBootloaderIDs(gBootloaderID, gBlMsgType, gBootloaderNibble);
    int16_t budget = 1;
    CAN_Send_Wait(gMsgSecurityUnlock, 0, budget);
    SetBootloaderIDs_Scan(gBootloaderID, gBlMsgType, gBootloaderNibble);
}

// Alternates event handling, limited to about 5 ms, with a 2 ms sleep that spares the processor.
// Handlers can run inside this call, so state may have changed when it returns. With 0 or less it
// returns without handling events, and the last round can overrun the time.
void FactoryDataModuleAccess::pause(int ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(2);
    }
}

FactoryDataModuleAccess& factoryDataModuleAccess()
{
    static FactoryDataModuleAccess protocol;
    return current() ? *current() : protocol;
}
// Only the pointer is kept: the caller owns the object and must set null before destroying it.
void setFactoryDataModuleAccess(FactoryDataModuleAccess* access) { current() = access; }

} // namespace kiv::factorydb::window

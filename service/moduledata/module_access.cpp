/*
 * Maps the module operations of the service windows onto the protocol routines, filling in the
 * global address, a single try and the byte order where the caller gives none. Callers fetch the
 * current object through moduleAccess, so a replacement set by setModuleAccess takes effect at the
 * next fetch. User questions take a separate path through messageSink, whose two functions can be
 * exchanged independently of the access object.
 */
#include "service/moduledata/module_access.h"

#include "can/can_access.h"
#include "can/can_globals.h"
#include "flasher/automaton/automaton_globals.h"
#include "flasher/module_data/module_data.h"
#include "flasher/protocol/command_table.h"
#include "flasher/protocol/eeprom_access.h"
#include "flasher/protocol/module_commands.h"
#include "flasher/protocol/protocol_globals.h"
#include "flasher/selection/module_selection.h"
#include "flasher/selection/selection_globals.h"
#include "shell/prompt/password_prompt.h"
#include "shell/prompt/prompt.h"
#include "shell/settings/settings_flasher.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

namespace kiv::service {

namespace {
constexpr int16_t kOneTry = 1;
// The two ordered variants further down take this value from the caller instead.
constexpr int16_t kMsbFirst = 0;

ModuleAccess*& current()
{
    static ModuleAccess* a = nullptr;
    return a;
}
} // namespace

bool ModuleAccess::channelOpen() const { return gCanChannelOpen[0] != 0; }
bool ModuleAccess::moduleSelected() const { return gModSelectFlag == 1; }
int16_t ModuleAccess::controllerFamily() const { return gModController; }
int16_t ModuleAccess::modulesFound() const { return gModCount; }
bool ModuleAccess::systemWindowLoaded() const { return gFlasherVisible == 1; }

int16_t ModuleAccess::address(int16_t silent, QString& err)
{
    return Modul_adressieren(gMsgAddress, kOneTry, silent, err);
}

int32_t ModuleAccess::readDataBlock(WERKSDATEN_STR& rec, int16_t silent, QString& err)
{
    return Modul_Daten_Read(rec, 1, silent, err);
}

int16_t ModuleAccess::readValue(int32_t at, int32_t& value, const QString& type, int16_t silent, QString& err)
{
    return read_Modul_Value(at, value, type, kOneTry, silent, err, kMsbFirst);
}

int16_t ModuleAccess::writeValue(int32_t at, int32_t value, const QString& type, int16_t area, int16_t silent,
                                 QString& err)
{
    // The routine takes a double, which represents every 32-bit integer exactly, so nothing is
    // lost in the conversion.
    return save_Modul_Value(at, double(value), type, area, kOneTry, silent, err, kMsbFirst);
}

int16_t ModuleAccess::readBytes(int32_t at, std::vector<uint8_t>& data, int32_t count, int16_t silent,
                                QString& err)
{
    return read_HCS08_EEPromdaten_Bytefeld(at, data, count, kOneTry, silent, err);
}

int16_t ModuleAccess::readBytesTries(int32_t at, std::vector<uint8_t>& data, int32_t count, int16_t tries,
                                     int16_t silent, QString& err)
{
    return read_HCS08_EEPromdaten_Bytefeld(at, data, count, tries, silent, err);
}

int16_t ModuleAccess::readValueOrdered(int32_t at, int32_t& value, const QString& type, int16_t byteOrder,
                                       int16_t silent, QString& err)
{
    return read_Modul_Value(at, value, type, kOneTry, silent, err, byteOrder);
}

int16_t ModuleAccess::writeValueOrdered(int32_t at, int32_t value, const QString& type, int16_t area,
                                        int16_t byteOrder, int16_t silent, QString& err)
{
    return save_Modul_Value(at, double(value), type, area, kOneTry, silent, err, byteOrder);
}

int16_t ModuleAccess::kivStop(int16_t quiet, QString& err) { return Modul_Cmd_KIV_Stop(quiet, err); }
int16_t ModuleAccess::kivStart(int16_t quiet, QString& err) { return Modul_Cmd_KIV_Start(quiet, err); }

int16_t ModuleAccess::writeBytes(int32_t at, const std::vector<uint8_t>& data, int16_t area, int16_t silent,
                                 QString& err)
{
    // The length comes from the vector itself, so the caller decides the written range by its
    // size; writeText takes a separate count instead.
    return save_HCS08_EEPromdaten_Bytefeld(at, data, int32_t(data.size()), area, kOneTry, silent, err);
}

int16_t ModuleAccess::writeText(int32_t at, const QString& text, int32_t count, int16_t area, int16_t silent,
                                QString& err)
{
    return save_HCS08_EEPromdaten(at, text, count, area, kOneTry, silent, err);
}

int16_t ModuleAccess::userStart(QString& err) { return Modul_Cmd_User_Start(1, err); }
int16_t ModuleAccess::userStop(QString& err) { return Modul_Cmd_User_Stop(1, err); }
int16_t ModuleAccess::restart(QString& err) { return Modul_Cmd_Restart(1, err); }
int16_t ModuleAccess::stopCheckBaudrate(int16_t& baud) { return Modul_Cmd_Stop_Check_Baudrate(baud); }

void ModuleAccess::releaseLockAndScan()
{
    // The configured identifiers must be in place before the release is sent. The scan comes last,
    // and the result of the send is not examined, so it starts in either case.
    SetBootloaderIDs(gBootloaderID, gBlMsgType, gBootloaderNibble);
    int16_t budget = 1;
    CAN_Send_Wait(gMsgSecurityUnlock, 0, budget);
    SetBootloaderIDs_Scan(gBootloaderID, gBlMsgType, gBootloaderNibble);
}

void ModuleAccess::pause(int ms)
{
    QElapsedTimer t;
    t.start();
    // Events are handled in slices of up to 5 ms, followed by a short sleep that keeps the loop
    // from occupying the processor. The wait can therefore run somewhat over, and a value of 0 or
    // less returns without handling events. Handlers run inside this call, so callers must
    // tolerate being entered again.
    while (t.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(2);
    }
}

ModuleAccess& moduleAccess()
{
    // The default object is created at the first call and kept, even while a replacement is
    // active.
    static ModuleAccess protocol;
    return current() ? *current() : protocol;
}

// Ownership stays with the caller, who must keep the object alive until another one or null is
// set.
void setModuleAccess(ModuleAccess* access) { current() = access; }

// Returns the one shared sink by reference, so assigning to its members changes it for all later
// callers. Both members must hold a function, since calling an empty std::function throws.
MessageSink& messageSink()
{
    static MessageSink sink{
        [](const QString& text, int style, const QString& title) { return kiv::prompt::msgBox(text, style, title); },
        [](const QString& prompt, const QString& title) -> std::optional<QString> {
            QString answer;
            // Any nonzero result counts as cancelled. An empty answer with result 0 is still
            // returned as a value, so callers can tell the two apart.
            if (frmPassword::ShowMe(prompt, title, QString(), answer) != 0)
                return std::nullopt;
            return answer;
        }};
    return sink;
}

// The box is looked up at each call, so an exchanged function applies at once.
int sinkBox(const QString& text, int style, const QString& title) { return messageSink().box(text, style, title); }

} // namespace kiv::service

// States 50, 51 and 60 of a sales-order item: the download of the article's S19 file with
// its time-outs, progress and LED, then the way back to a module that can be found again.
#include "production/sequencer/va_states.h"

#include "can/can_baud_table.h"
#include "flasher/download/download_globals.h"
#include "flasher/download/flash_start.h"
#include "flasher/protocol/protocol_globals.h"
#include "flasher/selection/module_selection.h"
#include "flasher/selection/selection_globals.h"
#include "production/bridge/production_ext.h"
#include "production/canopen_heartbeat.h"
#include "records/production_globals.h"
#include "production/production_log.h"
#include "production/sequencer/produktion_automatic.h"
#include "production/station/production_station.h"
#include "shell/settings/settings_flasher.h"

#include <QVariant>

namespace kiv::production {

namespace {

const QString kCrLf = QStringLiteral("\r\n");
using A = ProduktionAutomatic;

enum PowerMode : int16_t { RM_RESTART = 3, RM_LED_STAT_ON = 5, RM_LED_STAT_OFF = 6 };

// Both the restarts and the LED switching of the download states pass through here, so they share
// gFA.Baudrate as the baud.
int16_t powerAction(int16_t mode, int16_t flag, const QString& prompt, QString& err)
{
    return Production_Ext_Power_Action(mode, flag, prompt, err, gFA.Baudrate);
}

// The bus baud as a module baud number.
int16_t busBaudNumber()
{
    // gPeakBaudRate holds a register code, while the article's baud is a table number; the two can
    // be compared only after this lookup.
    QVariant code(gPeakBaudRate);
    QString err = QStringLiteral(" ");
    int16_t user = 1;
    return int16_t(Combobox_CAN_Get(CAN_BAUD_REG_TO_NR, code, err, user).toInt());
}

// The CANopen heartbeat after a download; false with the error line logged and state 73.
bool heartbeat()
{
    QString err;
    int32_t id = 0;
    if (Wait_CANopen_Heartbeat(err, gVA.Programm_Baudrate, id) != 0) {
        A::fail(err);
        return false;
    }
    // The ID is shown as unsigned hexadecimal, so 1793 is logged as 0x701. The error text is
    // appended even on success, in case the wait left a remark in it.
    A::infoLine(QStringLiteral("CANopen Heartbeat 0x") + QString::number(uint32_t(id), 16).toUpper() +
                QStringLiteral(" 7F empfangen") + err);
    return true;
}

bool restart(int16_t flag, const QString& prompt)
{
    QString err;
    if (powerAction(RM_RESTART, flag, prompt, err) != 0) {
        A::fail(err);
        return false;
    }
    return true;
}

} // namespace

void stateDownloadStart(ProduktionAutomatic& a)
{
    auto& st = productionStation();
    auto& v = a.values();
    // Forgets the modules of the last scan, since the module has to be found again after the
    // download.
    gModCount = 0;
    HCS12_Selected();
    // With programming disabled the download is skipped, but the restart state still runs because
    // the new parameters may need a power cycle.
    if (gVA.Programm_Disable == 1) {
        A::infoLine(QStringLiteral("Keine Programmierung - nur Parametrierung"));
        st.gAutomatState = PA_DOWNLOAD_RESTART;
        return;
    }
    QString file = articleS19Path(gVA.Programmcode_Pfad, gVA.Programmcode_Name).replace(QLatin1Char('\\'), QLatin1Char('/'));
    int16_t script = 0;
    QString err, s0;
    // The empty path is tested first, so the flash start is not called without a file.
    if (file.isEmpty() || Flash_Start_File(file, script, err, 1, s0) != 0) {
        A::fail(QStringLiteral("s19-Datei nicht gefunden oder ungültig: ") + gVA.Programmcode_Name + kCrLf + err);
        return;
    }
    A::infoLine(QStringLiteral("Start download: ") + gVA.Programmcode_Name);
    // no line break: "Flashvorgang läuft..." continues this line
    int16_t bold = 0;
    QVariant size(int16_t(9));
    QVariant clear(false);
    Production_Ext_Log(QStringLiteral("Flash-Speicher wird gelöscht... "), 0, bold, size, clear);
    // The wait state measures its time-outs from this zero, so it must be set before the state
    // changes.
    v.ElapsedMs = 0;
    v.FlashRunningLogged = 0;
    gProductionDownloadActive = 1;
    Production_Ext_CanPoll_Enable(1);
    st.gAutomatState = PA_DOWNLOAD_WAIT;
}

void stateDownloadWait(ProduktionAutomatic& a)
{
    auto& st = productionStation();
    auto& v = a.values();
    // Runs once per sequencer tick. A result of 1 is success and 0 is failure; with other values
    // the download is still running and the time-outs below apply.
    if (gDownloadResult == 1) {
        gProductionDownloadActive = 0;
        A::infoLine(QStringLiteral("Download => Erfolgreich beendet"));
        Production_Ext_CanPoll_Enable(0);
        st.gAutomatState = PA_DOWNLOAD_RESTART;
        return;
    }
    if (gDownloadResult == 0) {
        gProductionDownloadActive = 0;
        A::fail(QStringLiteral("Download => Nicht beendet"));
        return;
    }
    const bool noProgress = gFlashProgress <= 0;
    // Time allowed until the first progress: 5 seconds for controller 2, 15 for 3 and 6. For the
    // others 0 switches this limit off and only the 60 seconds for the whole download count, which
    // also end a download that is making progress.
    const int32_t firstLimit = gModController == 2 ? 5000 : (gModController == 3 || gModController == 6) ? 15000 : 0;
    if (v.ElapsedMs > 60000 || (noProgress && firstLimit > 0 && v.ElapsedMs > firstLimit)) {
        // the automaton gives the download up as well
        gCanState = 0;
        gProductionDownloadActive = 0;
        A::fail(QStringLiteral("Download => Timeout"));
        return;
    }
    if (noProgress)
        return;
    if (v.FlashRunningLogged == 0) {
        A::infoLine(QStringLiteral("Flashvorgang läuft..."));
        v.FlashRunningLogged = 1;
    }
    // Time is gathered in slices of at least 2 seconds so that the remaining-time display is not
    // restarted on every tick. With a tick of 300 ms the seventh tick reaches 2100, and all 2100
    // are added to the total.
    v.DownloadSliceMs += st.gAutomatTick;
    if (v.DownloadSliceMs >= 2000) {
        v.DownloadTimeMs += v.DownloadSliceMs;
        v.DownloadSliceMs = 0;
        Production_Ext_Restzeit_Start(v.DownloadTimeMs);
    }
    // The LED changes state at the first tick that reaches 100 ms, and the surplus is dropped:
    // with a 60 ms tick it toggles every 120 ms.
    v.BlinkMs = int16_t(v.BlinkMs + st.gAutomatTick);
    if (v.BlinkMs >= 100) {
        v.BlinkMs = 0;
        v.LedOn = v.LedOn == 1 ? 0 : 1;
        QString err;
        if (powerAction(v.LedOn == 1 ? RM_LED_STAT_ON : RM_LED_STAT_OFF, 0, QString(), err) != 0) {
            A::fail(err);
            return;
        }
    }
    Production_Ext_Set_Progress(gFlashProgress);
}

void stateDownloadRestart(ProduktionAutomatic& a)
{
    auto& st = productionStation();
    auto& v = a.values();
    if (v.HwBlPinArticle == 1) {
        // Controllers 2 and 6 skip this first restart; the others are restarted with the
        // bootloader pin at 0. The heartbeat is awaited before the second restart below, which
        // sets the pin again.
        if (gModController != 2 && gModController != 6 &&
            !restart(0, QStringLiteral("HCS12: Setzen Sie den Bootloader Pin auf 0 ohne die Versorgungsspannung zu "
                                       "trennen.")))
            return;
        a.wait(500);
        if (gVA.CANopen_Active == 1 && !heartbeat())
            return;
        if (!restart(v.HwBlPinArticle, QStringLiteral("Trennen Sie kurz die Versorgung des Moduls und schalten Sie es "
                                                      "wieder ein. Der Bootloader Pin muss gesetzt sein! Drücken Sie "
                                                      "erst danach OK.")))
            return;
    } else if (gVA.Programm_Disable == 1) {
        // Without a download a restart is needed only when the bus runs at another baud than the
        // article's, which the module has been given as a parameter.
        if (busBaudNumber() != gVA.Programm_Baudrate &&
            !restart(0, QStringLiteral("Trennen Sie die Versorgung des Moduls und schalten Sie es wieder ein. Drücken "
                                       "Sie erst danach OK.")))
            return;
    } else {
        // Without a bootloader pin, the restart is needed only for CANopen articles, and only
        // after their heartbeat has been received; others go straight to the search.
        a.wait(1000);
        if (gVA.CANopen_Active == 1) {
            if (!heartbeat())
                return;
            if (!restart(0, QStringLiteral("Trennen Sie kurz die Versorgung des Moduls und schalten Sie es wieder ein. "
                                           "Drücken Sie innerhalb der ersten Sekunde nach Einschalten OK.")))
                return;
        }
    }
    // The search starts with a fresh retry count, and PA_VERIFY is stored as the state to enter
    // once the module is found.
    v.RescanRetries = 0;
    st.gAutomatFoundState = PA_VERIFY;
    st.gAutomatState = PA_RESCAN_VA_FINISH;
}

} // namespace kiv::production

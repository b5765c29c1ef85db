/*
 * Keeps the two CAN channels in step with the window's CAN and programming-box check boxes, hands
 * the relay buttons to the power action and works out the text of the program-baud combo. Channel
 * 0 is the main channel, channel 1 belongs to the box, and gProductionProgBoxActive decides
 * whether channel 1 is opened along with channel 0. The two click handlers run nested inside one
 * another, because setting a check box from code fires its handler at once. Flags therefore have
 * to be set before the check box that depends on them.
 */
#include "production/relaymatrix/progbox_switch.h"

#include "can/adapters/driver_library.h"
#include "can/adapters/pcan_basic/pcan_basic_backend.h"
#include "can/can_access.h"
#include "can/can_baud_table.h"
#include "can/can_bittiming.h"
#include "can/can_globals.h"
#include "production/bridge/production_ext.h"
#include "records/production_globals.h"
#include "production/production_log.h"
#include "shell/helpers/batch_exit.h"
#include "shell/prompt/prompt.h"
#include "shell/settings/settings_file.h"
#include "shell/settings/settings_flasher.h"
#include "shell/settings/settings_production.h"
#include "shell/shell_globals.h"

namespace kiv::production {

namespace {

// Used twice: as the code channel 1 is opened with, and as the start value offered when no
// user-defined register has been entered yet.
constexpr int32_t kBoxBaudCode = 0x031C;
constexpr uint16_t kUsbBus1 = 0x51, kUsbBus2 = 0x52;
const QString kBoxLibrary = QStringLiteral("PCANBasic.dll");

void errorBox(const QString& text, const QString& title) { kiv::prompt::msgBox(text, kiv::prompt::Critical, title); }

bool orderLoaded()
{
    if (gFA_Mode == 0)
        return !gVA.VA_Artikelnummer.isEmpty() && gVA.Auftrag.MENG >= 1;
    return !gFA.Teilenummer.isEmpty() && gFA.Stueck >= 1;
}

// The box's checks before it is switched on; false after its message.
bool boxPresent()
{
    // The family's driver library stands for the library the operator installs.
    if (Check_Dll(kiv::can::DriverLibrary::pathOf(kiv::can::driverLibraryName(kiv::can::kPcanBasic))) == 0) {
        errorBox(kBoxLibrary + QStringLiteral(" wurde nicht gefunden. Installieren Sie zuerst diese dll-Datei"),
                 QStringLiteral("chProgBox"));
        return false;
    }
    // The box works through PCAN-Basic, so another selected interface is replaced here and the
    // choice saved, even if one of the later checks fails.
    if (gCanInterface != kiv::can::kPcanBasic) {
        gCanInterface = kiv::can::kPcanBasic;
        Save_Config_INI(QStringLiteral("CanInterface"), 1);
    }
    int16_t count = 0;
    QVector<CAN_Baud_Entry> list;
    QString err;
    if (PCAN_Basic_List_Channels(count, list, err) != 0) {
        errorBox(QStringLiteral("Fehler beim Auslesen der PCAN-Basic Schnittstellen: ") + err, QStringLiteral("chProgBox"));
        return false;
    }
    if (count < 2) {
        errorBox(QStringLiteral("Ist die Box wirklich angeschlossen und angeschaltet? Es wurden keine 2 CAN-Schnittstellen gefunden!"),
                 QStringLiteral("chProgBox"));
        return false;
    }
    if (count > 2)
        kiv::prompt::msgBox(QStringLiteral("Es wurden mehr als 2 CAN-Schnittstellen gefunden. Daher kann es sein, dass die "
                                           "Programmierbox nicht richtig erkannt wird."),
                            kiv::prompt::Information, gProgramTitle);
    // The total alone is not enough: two channels of which one has another number than 0x51 or
    // 0x52 pass the count above and still fail here.
    int usb = 0;
    for (const CAN_Baud_Entry& e : list)
        if (e.Nr == kUsbBus1 || e.Nr == kUsbBus2)
            ++usb;
    if (usb < 2) {
        errorBox(QStringLiteral("Die 2 USB-CAN-Schnittstellen wurden nicht erkannt. Schließen Sie die Programmierbox an "
                                "und schalten Sie sie an."),
                 QStringLiteral("chProgBox"));
        return false;
    }
    return true;
}

} // namespace

void chCANAktiv_Click(ProgBoxView& view)
{
    // Switching off closes channel 0 and leaves channel 1 open; chProgBox_Click closes that one.
    if (!view.canChecked()) {
        view.setCanLook(true);
        int16_t channel = 0;
        CAN_Interface_Close(channel);
        view.resetLogoutCounter();
        return;
    }
    view.setCanLook(false);
    bool mainOpen = gCanChannelOpen[0] != 0;
    if (!mainOpen) {
        int16_t channel = 0;
        QString err;
        int32_t actual = 0;
        if (CAN_Interface_Start(gPeakBaudRate, channel, err, actual) != 0) {
            // Clearing the check box runs this handler again, nested, which closes channel 0 and
            // sets the look. mainOpen stays false, so the box's channel is skipped afterwards.
            view.setCanChecked(false);
            errorBox(err, QStringLiteral("chCANAktiv_Click"));
        } else {
            mainOpen = true;
            if (gCanApiClients[0].BasicChannelChosen != 0) {
                gCanApiClients[0].BasicChannelChosen = 0;
                Save_Config_INI(QStringLiteral("PcanBasicHandle"), 1);
            }
            if (!err.isEmpty())
                kiv::prompt::msgBox(err, kiv::prompt::Information, QStringLiteral("chCANAktiv_Click"));
        }
    }
    // Without the main channel the box's channel stays closed too.
    if (mainOpen && gCanChannelOpen[1] == 0 && gProductionProgBoxActive == 1) {
        int16_t channel = 1;
        QString err;
        int32_t actual = 0;
        if (CAN_Interface_Start(kBoxBaudCode, channel, err, actual) != 0) {
            // The box must end up switched off. If its check box is already clear, setting it
            // again would fire nothing, so the handler is called directly; otherwise clearing it
            // runs the same switch-off path.
            if (!view.boxChecked())
                chProgBox_Click(view);
            else
                view.setBoxChecked(false);
            errorBox(QStringLiteral("Zweiter PCAN-Kanal für Programmierbox nicht gefunden. Wurde die Programmierbox seit dem "
                                    "letzten Mal abgesteckt und ist jetzt nicht mehr angeschlossen?"),
                     QStringLiteral("chCANAktiv"));
        }
    }
    view.resetLogoutCounter();
}

void chProgBox_Click(ProgBoxView& view)
{
    auto finish = [&] {
        Save_Config_INI(QStringLiteral("ProductionProgBoxActive"), 1);
        view.resetLogoutCounter();
    };
    if (!view.boxChecked()) {
        gProductionProgBoxActive = 0;
        // The box's channel closes with the box (state "main CAN": channel 0 only).
        if (gCanChannelOpen[1] != 0) {
            int16_t channel = 1;
            CAN_Interface_Close(channel);
        }
        view.setBoxLook(false);
        view.unlockAuthority();
        finish();
        return;
    }
    // Drops the main channel first, so that ticking the CAN box again further down is a real
    // change and runs chCANAktiv_Click.
    view.setCanChecked(false);
    if (!boxPresent()) {
        // Clearing the box comes before ticking CAN: its nested handler sets
        // gProductionProgBoxActive to 0, so the CAN handler then reopens channel 0 without trying
        // channel 1.
        view.setBoxChecked(false);
        view.setBoxLook(false);
        view.setCanChecked(true);
        view.unlockAuthority();
        finish();
        return;
    }
    // Must be set before the CAN box is ticked, since chCANAktiv_Click opens channel 1 only when
    // it finds 1 here.
    gProductionProgBoxActive = 1;
    view.setCanChecked(true);
    // The box's channel may have failed inside: the box is off again then.
    if (gProductionProgBoxActive != 1 || !view.boxChecked()) {
        finish();
        return;
    }
    view.setBoxLook(true);
    view.unlockAuthority();
    // A failed adapter setup is reported, but the box stays on.
    if (orderLoaded() && !gFA.RelMatrix_Adapter.isEmpty()) {
        QString err;
        if (Production_Ext_RelaisMatrix_Init(err) != 0)
            errorBox(QStringLiteral("Fehler beim Initialisieren des Adapters: \r\n") + err, QStringLiteral("chProgBox"));
    }
    finish();
}

void relayButtonClick(int16_t mode, bool hwBootloader)
{
    if (gProductionProgBoxActive != 1)
        return;
    QString err;
    if (Production_Ext_Power_Action(mode, hwBootloader ? 1 : 0, QString(), err, 0) != 0) {
        int16_t bold = 0;
        QVariant size(9);
        QVariant clear(false);
        Production_Ext_Log(err + QStringLiteral("\r\n"), 255, bold, size, clear);
    }
}

QString userBaudText(int32_t reg)
{
    // The mask keeps the low 16 bits and the digits are not padded, so 0x031C reads "[31Ch]". The
    // name comes from the baud table, which cbBaudrateClick initialises beforehand.
    return gCanBaudTable[kCanBaudUserRow].Name + QStringLiteral(" [")
           + QString::number(uint32_t(reg) & 0xFFFFu, 16).toUpper() + QStringLiteral("h]");
}

BaudClick cbBaudrateClick(const QString& tag, int nr, int32_t& userBaudRegister,
                          const std::function<bool(int32_t& reg, int32_t start)>& ask)
{
    BaudClick out;
    if (tag == QLatin1String("X")) {
        out.ignored = true;
        return out;
    }
    CAN_Baud_Table_Init();
    if (nr != 99) {
        // An ordinary baud number leaves the item's text alone and clears the tooltip, because
        // toolTip is still empty.
        out.setToolTip = true;
        return out;
    }
    bool ok = false;
    int32_t reg = tag.trimmed().toInt(&ok);
    // A decimal number in the tag is taken as the register without asking: "796" gives 0x31C. Any
    // other tag leads to the question, and cancelling it returns with no flag set and
    // userBaudRegister unchanged.
    if (!ok || tag.trimmed().isEmpty()) {
        int32_t start = userBaudRegister != 0 ? userBaudRegister : kBoxBaudCode;
        reg = start;
        if (!ask(reg, start))
            return out;
        userBaudRegister = reg;
    }
    out.setText = true;
    out.text = userBaudText(reg);
    out.setToolTip = true;
    out.toolTip = QString::number(CAN_Reg_To_kBaud(int16_t(reg))) + QStringLiteral("k");
    return out;
}

} // namespace kiv::production

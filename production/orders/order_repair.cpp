// The repair path of an AE order and the manual input of an order found nowhere.
#include "production/orders/order_intake.h"

#include "production/orders/order_store.h"
#include "records/production_globals.h"
#include "production/production_port.h"
#include "shell/prompt/msg_box.h"
#include "shell/prompt/prompt.h"

namespace kiv::production {
namespace {
const QString kCrLf = QStringLiteral("\r\n");
const QString kTitle = QStringLiteral("Load_Auftrag");

// Without an extLog function set, the line is dropped.
void redLine(const QString& text)
{
    if (productionPort().shared.extLog)
        productionPort().shared.extLog(text + kCrLf, 255, true, 9, false);
}
} // namespace

// The outcome is left in Auftrag_OK: 1 to go on, 2 when the input was cancelled or the log could
// not be read. The return value only says whether Load_Auftrag has already run again for this
// order, so false is no sign of failure.
bool OrderIntake::repairBranch(const QString& order)
{
    auto& a = gVA.Auftrag;
    a.AE_Auftrag = order;
    a.AE_Flag = 0;
    if (manual::Manual_Repair_Input(Manual) != 0) {
        a.Auftrag_OK = 2;
        return false;
    }
    // readVaLog gets the whole gVA as its record, so the serial number is put there before the
    // call.
    gVA.Modul_Seriennummer = a.Seriennummer;
    QString err;
    if (orderStore().readVaLog(5, gVA, a.Teilenummer, err) != 0) {
        redLine(QStringLiteral("Fehler bei der Verbindung zur Logdatenbank"));
        a.Auftrag_OK = 2;
        return false;
    }
    // a refers into gVA, so whatever the log read stored there is visible here; with 1 the
    // operator need not be asked.
    if (a.Auftrag_OK == 1)
        return false;
    int32_t def = 3;
    const int32_t button = frmMsgBox::MsgCstm(
        QStringLiteral("Es wurde kein Verkaufsartikel in den Logdaten für TNR ") + a.Teilenummer + QStringLiteral(" S/N ") +
            QString::number(a.Seriennummer) +
            QStringLiteral(" gefunden. Möchten Sie den Verkaufsartikel selbst eingeben oder sollen die Werksdaten mit ") +
            order + QStringLiteral(" neu geschrieben und geloggt werden?"),
        kTitle, 4, def, false, false, QString(), true,
        {QStringLiteral("VA selbst eingeben"), order + QStringLiteral(" Werksdaten schreiben"), QStringLiteral("Abbrechen")});
    if (button == 1) {
        // Cleared first, so that leaving the loop by a cancel does not keep an older sales
        // article. Only a non-empty entry sets MNR and Auftrag_OK 1; a cancelled box ends at once,
        // an empty entry asks whether to retry.
        a.MNR.clear();
        for (;;) {
            const auto entry = kiv::prompt::inputBox(QStringLiteral("Verkaufsartikel der Reparatur:"),
                                                     QStringLiteral("Infor-Verkaufsartikel"), QString());
            if (!entry) {
                a.Auftrag_OK = 2;
                return false;
            }
            if (!entry->isEmpty()) {
                a.MNR = *entry;
                a.Auftrag_OK = 1;
                return false;
            }
            if (kiv::prompt::msgBox(QStringLiteral("Sie haben nichts eingegeben, nochmals versuchen?"),
                                    kiv::prompt::RetryCancel, kiv::prompt::programTitle()) != kiv::prompt::Retry) {
                a.Auftrag_OK = 2;
                return false;
            }
        }
    }
    if (button == 2) {
        // Has to be set before the mode switch and the reload: Check_Auftragsnummer accepts an AE
        // number in FA mode only while its aeAsFaOrder is 1, and otherwise asks for mode 0 again.
        AE_As_FA_Order = 1;
        m_view.selectModeByProgram(1);
        m_view.setOrderText(order);
        const int16_t r = Load_Auftrag(order, false);
        // Load_Auftrag reports success as 0, Auftrag_OK as 1, so the value is turned round. A
        // failed reload gives 0, not the 2 of a cancelled input.
        gVA.Auftrag.Auftrag_OK = r == 0 ? 1 : 0;
        return true;
    }
    // Any button other than 1 and 2 counts as a cancel.
    a.Auftrag_OK = 2;
    return false;
}

// Answers through Auftrag_OK only. Yes leads to 1 or 2 depending on the manual input and No to 2,
// while Cancel changes nothing, so the value from before the call stays.
void OrderIntake::offerManualInput(const QString& order)
{
    auto& a = gVA.Auftrag;
    const int answer = kiv::prompt::msgBox(QStringLiteral("Auftrag ") + order +
                                               QStringLiteral(" wurde nicht gefunden. Möchten Sie die Auftragsdaten "
                                                              "manuell eingeben?"),
                                           kiv::prompt::YesNoCancel | kiv::prompt::Question, kTitle);
    if (answer == kiv::prompt::Yes) {
        if (manual::Manual_Order_Input(Manual) == 0) {
            a.Auftrag_OK = 1;
            // The order number is stored only once the manual input has succeeded.
            a.ANR = order;
        } else {
            a.Auftrag_OK = 2;
        }
    } else if (answer == kiv::prompt::No) {
        a.Auftrag_OK = 2;
    }
}

} // namespace kiv::production

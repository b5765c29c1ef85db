/*
 * Reprints the labels of the order's last module and prints a centering cross, both through
 * Production_Ext_Label_Print. A reprint first settles the serial number, then checks the
 * label-count box, then fixes the copies for each type, and only then prints. Every step can end
 * it early; status and error text sit in shared locals and are reported once at the end.
 */
#include "production/printer/label_buttons.h"

#include "production/bridge/production_ext.h"
#include "production/bridge/production_view.h"
#include "production/printer/label_job.h"
#include "production/orders/order_store.h"
#include "production/production_log.h"
#include "records/production_globals.h"
#include "records/user_str.h"
#include "records/werksdaten.h"
#include "shell/texts/lng.h"

#include <QVariant>

namespace kiv::production {
namespace {

// The serial number of the order's last logged module (by test date), 0 for none.
int32_t lastLoggedSerial()
{
    if (gFA.Fertigungsauftrag.isEmpty() || gFA.Teilenummer.isEmpty())
        return 0;
    // The read works on a copy, so whatever it writes into the record does not reach gFA.
    WERKSDATEN_STR rec = gFA;
    int32_t value = 0;
    QString err;
    if (orderStore().readFaLog(4, rec, gFA.Teilenummer, value, err) != 0)
        return 0;
    // Entries are split at commas and their fields at tabs, the serial number first:
    // "11<tab>x,12<tab>y," yields 12, because the empty part after the last comma is skipped.
    const QStringList entries = rec.Log_Liste.split(QLatin1Char(','), Qt::SkipEmptyParts);
    if (entries.isEmpty())
        return 0;
    bool ok = false;
    const int32_t serial = entries.constLast().section(QLatin1Char('\t'), 0, 0).trimmed().toInt(&ok);
    return ok ? serial : 0;
}

} // namespace

void Label_Reprint(ReprintMemory& memory, int16_t& labelCountEdited, const QString& labelCountText)
{
    QString errText;
    int16_t status = 0;
    // The steps run in a lambda so that each early return still reaches the error line and the
    // counter reset below it.
    [&] {
        int32_t serial = gFA.Seriennummer_Geschrieben;
        QString why;
        if (serial == 0) {
            // the order loaded again: its last module is in the log
            if (const int32_t logged = lastLoggedSerial(); logged > 0) {
                serial = logged;
                why = LNG_Get_Text(4407).arg(serial);
            }
        }
        // This return leaves status at 0, so the line written here is the only message. MASTER
        // goes on, and a serial of 0 is then replaced by gFA.Seriennummer.
        if (serial <= 0 && gUser.Berechtigung != MASTER) {
            paneLine(QStringLiteral("Es wurden noch keine Werksdaten in das Modul geschrieben!"), 255);
            return;
        }
        if (serial == 0) {
            serial = gFA.Seriennummer;
            why = LNG_Get_Text(4408).arg(serial);
        }
        if (!why.isEmpty())
            paneLine(why, 0);
        Check_Label_Count(labelCountEdited, labelCountText, errText, status);
        if (status != 0)
            return;
        std::vector<int32_t> types;
        if (Get_Label_Arr(gFA.Label_Typ, QStringLiteral(";"), types, errText, status) != 0)
            return;
        QString counts = QStringLiteral("1");
        // A single type prints one copy without asking. The dialog answers with commas while label
        // jobs split at semicolons, so "2,1" becomes "2;1".
        if (types.size() >= 2) {
            Label_Reprint_Dialog(memory, types, counts, status);
            if (status != 0)
                return;
            counts.replace(QLatin1Char(','), QLatin1Char(';'));
        }
        status = Production_Ext_Label_Print(gFA.Label_Typ, gFA.Teilenummer, gFA.HW_Version, gFA.Fertigungsauftrag,
                                            serial, counts, errText);
        if (status == 0)
            paneLine(QStringLiteral("Label mit S/N ") + QString::number(serial) + QStringLiteral(" wurde nachgedruckt."),
                     65280);
    }();
    // A cancelled dialog sets status 6 but no text, so it ends without a line in the pane.
    if (status != 0 && !errText.isEmpty())
        paneLine(errText, 255);
    resetLogoutCounter();
}

void Label_Centering_Cross()
{
    QString errText;
    const QString zero = QStringLiteral("0");
    const int16_t status = Production_Ext_Label_Print(zero, zero, zero, zero, 0, QStringLiteral("1"), errText);
    if (status == 0)
        paneLine(QStringLiteral("Zentrierungskreuz wurde gedruckt"), 49152);
    else
        paneLine(errText, 255);
}

} // namespace kiv::production

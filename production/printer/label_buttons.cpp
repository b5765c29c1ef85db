#include "production/printer/label_buttons.h"

#include "production/bridge/production_ext.h"
#include "production/bridge/production_view.h"
#include "production/printer/label_job.h"
#include "production/production_log.h"
#include "records/production_globals.h"
#include "records/user_str.h"

#include <QVariant>

namespace kiv::production {

void Label_Reprint(ReprintMemory& memory, int16_t& labelCountEdited, const QString& labelCountText)
{
    QString errText;
    int16_t status = 0;
    [&] {
        int32_t serial = gFA.Seriennummer_Geschrieben;
        if (serial <= 0 && gUser.Berechtigung != MASTER) {
            paneLine(QStringLiteral("Es wurden noch keine Werksdaten in das Modul geschrieben!"), 255);
            return;
        }
        if (serial == 0)
            serial = gFA.Seriennummer;
        Check_Label_Count(labelCountEdited, labelCountText, errText, status);
        if (status != 0)
            return;
        std::vector<int32_t> types;
        if (Get_Label_Arr(gFA.Label_Typ, QStringLiteral(";"), types, errText, status) != 0)
            return;
        QString counts = QStringLiteral("1");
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

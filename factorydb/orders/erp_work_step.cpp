/*
 * Reads two values for a material from the ERP table INFOR.RELAB: the work step, matched against
 * two configured work-plan materials, and the plate text, matched against the configured plate
 * material. The plate text passes through Check_Klischee_Text, and a malformed one goes to the
 * production log through reportPlate. That does not change the result, so the caller sees only an
 * emptied text.
 */
#include "factorydb/orders/erp_work_step.h"

#include "codegen/shared_conversions.h"
#include "factorydb/store/field_values.h"
#include "factorydb/store/station_info.h"
#include "records/production_globals.h"
#include "factorydb/factory_production_port.h"
#include "shell/settings/settings_production.h"
#include "shell/settings/settings_stores.h"

using namespace kiv::factorydb::store;

namespace {

constexpr int32_t kBlue = 0xFF0000;

void reportPlate(const QString& mnr, const QString& message)
{
    // Without the loaded production window nothing is logged, and the bad plate text is dropped
    // silently.
    if (gSilentMode != 1)
        return;
    FactoryProductionPort& port = factoryProductionPort();
    PRODUCTION_LOG_STR rec;
    port.logFill(rec, 1, 3, 32, gUser.Name);
    const QString report = QStringLiteral("Fehler Klischeetext bei TNR=") + mnr + QStringLiteral(": \r\n") + message +
                           QStringLiteral("\r\n");
    // With the production log switched off, the report still goes out as a text line, but no
    // status record is written.
    if (gProductionLogOff != 0) {
        port.extLog(QStringLiteral("\r\n") + report, 0, true, 9, false);
        return;
    }
    port.logDbStatus(rec, true, false);
    port.extLog(QStringLiteral("\r\n") + report, kBlue, false, 9, false);
}

} // namespace

int16_t DB_ADO_ERP_Read_AP_Klischee(ScopedConnection& erp, const QString& mnr, QString& ap, QString& klischee,
                                    QString& info, QString* queryError)
{
    const QString first = gErpWorkPlanMaterial1.trimmed();
    const QString second = gErpWorkPlanMaterial2.trimmed();
    const QueryResult steps = erp.query(
        QStringLiteral("SELECT MNR FROM INFOR.RELAB WHERE (MNR = ? OR MNR = ?) AND UTNR = ?"), {first, second, mnr});
    if (!steps.ok) {
        if (queryError)
            *queryError = steps.error;
        return 3;
    }
    if (!steps.rows.empty()) {
        // the result has no order: the first work-plan material wins over the second
        QString chosen = fieldText(steps.rows.values.front().value(0));
        // If the materials are A and B and the rows come as B, A, this picks A; if only B is
        // there, the first row stands.
        for (const QVariantList& row : steps.rows.values)
            if (fieldText(row.value(0)) == first) {
                chosen = first;
                break;
            }
        ap = chosen;
    }
    const QueryResult plates = erp.query(QStringLiteral("SELECT KTXT FROM INFOR.RELAB WHERE MNR = ? AND UTNR = ?"),
                                         {gErpPlateMaterial.trimmed(), mnr});
    // A failure here returns 3 after ap may already have been set, so callers should not use the
    // outputs on a non-zero result.
    if (!plates.ok) {
        if (queryError)
            *queryError = plates.error;
        return 3;
    }
    if (!plates.rows.empty()) {
        klischee = fieldText(plates.rows.values.front().value(0));
        QString message;
        if (Check_Klischee_Text(klischee, message) != 0)
            reportPlate(mnr, message);
    }
    info = station().stationText();
    return 0;
}

/*
 * Moves the PWM outputs between PWM_PIN_DEF and gPWM_PIN_DEF through the shared readRows and
 * saveRows patterns, one row per element. Both directions need gDB_Open at 1, then ask whether the
 * file's version has the table, and touch version-dependent columns only where the version has
 * them. Reading puts a customer name in the place of the output's name, and writing separates the
 * two again. An empty list is stored as a single marker row, which reading turns back into a count
 * of 0.
 */
#include "projectdb/pwm_pin_def.h"

#include "projectdb/FKT_DB/fkt_db.h"
#include "projectdb/pin_fields.h"
#include "projectdb/project_recordsets.h"
#include "projectdb/table_pattern.h"
#include "projectdb/dbaccess/db_catalogue.h"
#include "shell/helpers/path_helpers.h"

#include <iterator>

using kiv::db::DbFailure;
using kiv::db::Recordset;
using kiv::projectdb::ioDefVersionF;
using kiv::projectdb::setField;
using kiv::projectdb::setText;
using kiv::projectdb::trimmedField;

namespace {

using W = PWM_PIN_DEF_STR;

// Whether a file of version v has the column (the column catalogue's versions).
bool has(double v, const char* column) { return kiv::db::hasColumn(kiv::db::DbKind::IoDef, "PWM_PIN_DEF", column, v); }

const char* const kMarker = "OS_PWM_PIN_MAX";

// Paired by position with kPlainMembers: entry 3, "adc_active", belongs to &W::adc_active. The
// loops run over the length of this list, so a column added here needs its member at the same
// place there.
const char* const kPlain[] = {"timer_channel", "pulse_type",   "init",        "adc_active",    "adc_channel", "adc_max_volt",
                              "adc_filter",    "adc_startbed", "digout_vorw", "digout_rueckw", "current_max"};
QString W::*const kPlainMembers[] = {&W::timer_channel, &W::pulse_type,   &W::init,        &W::adc_active,
                                     &W::adc_channel,   &W::adc_max_volt, &W::adc_filter,  &W::adc_startbed,
                                     &W::digout_vorw,   &W::digout_rueckw, &W::current_max};

void readRow(Recordset& rs, W& r)
{
    const double v = ioDefVersionF();
    r = W{};
    r.name = trimmedField(rs, "name");
    for (size_t k = 0; k < std::size(kPlain); ++k)
        r.*(kPlainMembers[k]) = trimmedField(rs, kPlain[k]);
    if (has(v, "Bezeichnung_Kunde")) {
        const QString customer = trimmedField(rs, "Bezeichnung_Kunde");
        // With name "PWM_1" and customer name "Pump" the row gets base_name "PWM_1" and name
        // "Pump". Without a customer name base_name stays empty, which later marks the row as
        // having none.
        if (!customer.isEmpty()) {
            r.base_name = r.name;
            r.name = customer;
            r.Bezeichnung_Kunde = customer;
        }
        r.comment = trimmedField(rs, "comment");
    }
    // A missing column and an empty field both end as "0".
    r.digout_index = has(v, "digout_index") ? trimmedField(rs, "digout_index") : QString();
    if (r.digout_index.isEmpty())
        r.digout_index = QStringLiteral("0");
    // A file without the column gives -1, a set flag, and not 0.
    r.visible = has(v, "visible") ? kiv::projectdb::flagOf(trimmedField(rs, "visible"), "visible") : int16_t(-1);
}

void writeRow(Recordset& rs, W& r)
{
    const double v = ioDefVersionF();
    for (size_t k = 0; k < std::size(kPlain); ++k)
        setText(rs, kPlain[k], r.*(kPlainMembers[k]));
    if (!has(v, "Bezeichnung_Kunde")) {
        setText(rs, "name", r.name);
    } else {
        // Undoes the swap of readRow: base_name "PWM_1" and customer name "Pump" go back to their
        // own columns, and r.name is not stored. If either is blank, r.name is written as the name
        // and the customer column is not set.
        if (!kiv::helpers::trimBlanks(r.base_name).isEmpty() && !kiv::helpers::trimBlanks(r.Bezeichnung_Kunde).isEmpty()) {
            setText(rs, "name", r.base_name);
            setText(rs, "Bezeichnung_kunde", r.Bezeichnung_Kunde);
        } else {
            setText(rs, "name", r.name);
        }
        setText(rs, "comment", r.comment);
    }
    if (has(v, "digout_index"))
        setText(rs, "digout_index", r.digout_index);
    if (has(v, "visible"))
        setField(rs, "visible", kiv::projectdb::flagToStore(r.visible));
}

// The version gate of the table; false (count 0 on reading) for a file without it.
bool tableExists(const QString& proc, int16_t& status)
{
    // Status 0 means the table is there, 1 that the version has none, 3 that the version could not
    // be used (reported). Both 1 and 3 return false, so callers must look at the status.
    try {
        status = kiv::db::hasTable(kiv::db::DbKind::IoDef, "PWM_PIN_DEF", ioDefVersionF()) ? 0 : 1;
    } catch (const DbFailure& f) {
        kiv::db::reportProcedureError(proc, f.error.text);
        status = 3;
    }
    return status == 0;
}

} // namespace

int16_t DB_ADO_Read_PWM_PIN_DEF_STR()
{
    const QString proc = QStringLiteral("DB_ADO_Read_PWM_PIN_DEF_STR");
    if (gDB_Open != 1)
        return 3;
    int16_t gate = 0;
    if (!tableExists(proc, gate)) {
        if (gate == 3)
            return 3;
        // Only the count is reset; the array keeps its old elements, so users must go by the
        // count.
        gPWM_PIN_DEF_Count = 0;
        return 0;
    }
    // A table without rows leaves the rows and the count of the earlier read.
    bool rows = false;
    const int16_t status = kiv::projectdb::readRows<W>(
        proc, gRS_PWM_PIN_DEF, gPWM_PIN_DEF, gPWM_PIN_DEF_Count,
        [&rows](Recordset& rs, W& r) {
            // Set by the callback, so the marker test below applies to rows of this read and not
            // to rows kept from an earlier one.
            rows = true;
            readRow(rs, r);
        },
        kiv::projectdb::EmptyTable::KeepRows);
    // The marker counts only when it stands alone; next to other rows it would stay an ordinary
    // element.
    if (status == 0 && rows && gPWM_PIN_DEF_Count == 1 && gPWM_PIN_DEF[0].name == QLatin1String(kMarker))
        gPWM_PIN_DEF_Count = 0;
    return status;
}

int16_t DB_ADO_Save_PWM_PIN_DEF_STR()
{
    const QString proc = QStringLiteral("DB_ADO_Save_PWM_PIN_DEF_STR");
    if (gDB_Open != 1)
        return 3;
    int16_t gate = 0;
    // A file whose version has no such table has nothing to store, which is a success.
    if (!tableExists(proc, gate))
        return gate == 3 ? int16_t(3) : int16_t(0);
    if (gPWM_PIN_DEF_Count < 1) {
        // saveRows refuses a count beyond the array's size, so one dummy element is passed; the
        // callback ignores it and writes the marker's values.
        std::vector<W> marker(1);
        return kiv::projectdb::saveRows<W>(proc, gConn_IODEF, gRS_PWM_PIN_DEF, marker, 1, [](Recordset& rs, W&) {
            setText(rs, "name", QString::fromLatin1(kMarker));
            setField(rs, "init", 0);
            if (has(ioDefVersionF(), "visible"))
                setField(rs, "visible", kiv::projectdb::flagToStore(0));
        });
    }
    return kiv::projectdb::saveRows<W>(proc, gConn_IODEF, gRS_PWM_PIN_DEF, gPWM_PIN_DEF, gPWM_PIN_DEF_Count, writeRow);
}

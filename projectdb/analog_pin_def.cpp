/*
 * Moves the rows of ANALOG_PIN_DEF between the I/O definition recordset and gANALOG_PIN_DEF.
 * readRow and writeRow map one row each and are handed to the shared readRows and saveRows. Both
 * ask the column catalogue about the file's version before they touch a column that came later, so
 * an old file gets defaults on reading and is not sent columns it lacks. The read ends with a pass
 * over the whole array that marks duplicates, which needs the rows to be filled first.
 */
#include "projectdb/analog_pin_def.h"

#include "projectdb/FKT_DB/fkt_db.h"
#include "projectdb/dbaccess/db_fields.h"
#include "projectdb/pin_fields.h"
#include "projectdb/project_recordsets.h"
#include "projectdb/table_pattern.h"
#include "projectdb/dbaccess/db_catalogue.h"
#include "shell/helpers/path_helpers.h"

#include <algorithm>
#include <iterator>

using kiv::db::Recordset;
using kiv::projectdb::flagOf;
using kiv::projectdb::ioDefVersionF;
using kiv::projectdb::numberField;
using kiv::projectdb::setField;
using kiv::projectdb::setText;
using kiv::projectdb::strippedField;
using kiv::projectdb::trimmedField;

namespace {

using A = ANALOG_PIN_DEF_STR;

// Whether a file of version v has the column (the column catalogue's versions).
bool has(double v, const char* column) { return kiv::db::hasColumn(kiv::db::DbKind::IoDef, "ANALOG_PIN_DEF", column, v); }

// Columns used without a version check. Entry k belongs to entry k of kPlainMembers, so both lists
// must keep the same order and length.
const char* const kPlain[] = {"adc_channel", "direction", "value", "min", "max", "error_filter", "entprell_cnt"};
QString A::*const kPlainMembers[] = {&A::adc_channel, &A::direction, &A::value,       &A::min,
                                     &A::max,         &A::error_filter, &A::entprell_cnt};

// Text columns from the version the catalogue gives each: through the comment cut or not.
struct Gated {
    const char* column;
    QString A::*member;
    // Counts for reading only; writeRow stores the member as it stands.
    bool strip;
};
const Gated kLater[] = {
    {"Steckerpin", &A::Steckerpin, true},       {"Nadeladapter", &A::Nadeladapter, true},
    {"Compare_Value", &A::Compare_Value, true}, {"adc_unit", &A::adc_unit, false},
    {"Poti_Value", &A::Poti_Value, true},       {"Delay_Time", &A::Delay_Time, true},
    {"Supply_Voltage", &A::Supply_Voltage, true}, {"Tester_Comment", &A::Tester_Comment, false},
    {"Second_Pin", &A::Second_Pin, true},
};

void readRow(Recordset& rs, A& r)
{
    const double v = ioDefVersionF();
    // Starts from defaults, so a column the version lacks cannot leave a value of an earlier row
    // behind.
    r = A{};
    r.name = trimmedField(rs, "Bezeichnung");
    for (size_t k = 0; k < std::size(kPlain); ++k)
        r.*(kPlainMembers[k]) = trimmedField(rs, kPlain[k]);
    // The test for "comment" stands for "visible" too. Without these columns a pin counts as
    // visible (-1).
    if (!has(v, "comment")) {
        r.visible = -1;
    } else {
        r.comment = trimmedField(rs, "comment");
        r.visible = flagOf(trimmedField(rs, "visible"), "visible");
    }
    if (has(v, "adc_max")) {
        const QString t = trimmedField(rs, "adc_max");
        r.adc_max = kiv::projectdb::int32FromText(t.isEmpty() ? QStringLiteral("0") : t, "adc_max");
    }
    // "multiplex" also decides about Bezeichnung_Kunde, multiplex_type and both parameters.
    if (!has(v, "multiplex")) {
        r.multiplex_type = r.parameter_1 = r.parameter_2 = QStringLiteral("0");
    } else {
        const QString customer = trimmedField(rs, "Bezeichnung_Kunde");
        // The customer's name takes the place of the pin name. "AN1" with customer name "Oil"
        // gives name "Oil" and base_name "AN1"; without a customer name, name stays "AN1" and
        // base_name is not set, by which writeRow tells the two cases apart.
        if (!customer.isEmpty()) {
            r.base_name = r.name;
            r.name = customer;
            r.Bezeichnung_Kunde = customer;
        }
        r.multiplex = flagOf(trimmedField(rs, "multiplex"), "multiplex");
        r.multiplex_type = numberField(rs, "multiplex_type");
        r.parameter_1 = numberField(rs, "parameter_1");
        r.parameter_2 = numberField(rs, "parameter_2");
    }
    r.samples = has(v, "samples") ? numberField(rs, "samples") : QStringLiteral("0");
    r.Toleranz = has(v, "Toleranz") ? kiv::projectdb::int16FromText(strippedField(rs, "Toleranz"), "Toleranz") : int16_t(10);
    for (const Gated& g : kLater)
        if (has(v, g.column))
            r.*(g.member) = g.strip ? strippedField(rs, g.column) : trimmedField(rs, g.column);
}

void writeRow(Recordset& rs, A& r)
{
    const double v = ioDefVersionF();
    for (size_t k = 0; k < std::size(kPlain); ++k)
        setText(rs, kPlain[k], r.*(kPlainMembers[k]));
    if (has(v, "comment")) {
        setText(rs, "comment", r.comment);
        setField(rs, "visible", kiv::projectdb::flagToStore(r.visible));
    }
    if (has(v, "adc_max"))
        setField(rs, "adc_max", r.adc_max);
    if (!has(v, "multiplex")) {
        setText(rs, "Bezeichnung", r.name);
    } else {
        setField(rs, "multiplex", kiv::projectdb::flagToStore(r.multiplex));
        setText(rs, "multiplex_type", r.multiplex_type);
        setText(rs, "parameter_1", r.parameter_1);
        setText(rs, "parameter_2", r.parameter_2);
        // Undoes the swap made by readRow: the base name goes back to Bezeichnung, as writing
        // r.name there would replace it with the customer's name. r.name itself is not stored in
        // this case, so a changed customer name has to be in Bezeichnung_Kunde.
        if (!kiv::helpers::trimBlanks(r.base_name).isEmpty() && !kiv::helpers::trimBlanks(r.Bezeichnung_Kunde).isEmpty()) {
            setText(rs, "Bezeichnung", r.base_name);
            setText(rs, "Bezeichnung_Kunde", r.Bezeichnung_Kunde);
        } else {
            setText(rs, "Bezeichnung", r.name);
        }
    }
    if (has(v, "samples"))
        setText(rs, "samples", r.samples);
    if (has(v, "Toleranz"))
        setField(rs, "Toleranz", int(r.Toleranz));
    for (const Gated& g : kLater)
        if (has(v, g.column))
            setText(rs, g.column, r.*(g.member));
}

} // namespace

int16_t DB_ADO_Read_ANALOG_PIN_DEF_STR()
{
    if (gDB_Open != 1)
        return 3;
    // Rows read by this call. At 0 the marking below is skipped and the duplicate marks of the
    // rows kept stay as they were.
    int filled = 0;
    const int16_t status = kiv::projectdb::readRows<A>(QStringLiteral("DB_ADO_Read_ANALOG_PIN_DEF_STR"), gRS_ANALOG_PIN_DEF,
                                                        gANALOG_PIN_DEF, gANALOG_PIN_DEF_Count, [&](Recordset& rs, A& r) {
                                                            readRow(rs, r);
                                                            ++filled;
                                                        },
                                                        kiv::projectdb::EmptyTable::KeepRows);
    // A table without rows leaves the rows of the earlier read.
    const int n = std::min<int>(gANALOG_PIN_DEF_Count, int(gANALOG_PIN_DEF.size()));
    for (int i = 0; i < n && filled > 0; ++i) {
        A& b = gANALOG_PIN_DEF[size_t(i)];
        b.duplicate = 0;
        // Only earlier rows are compared, so the order in the table matters. If row 0 is visible
        // (-1) and row 1 is hidden (0) with the same channel and direction, row 1 gets -1; with
        // the hidden row first, neither is marked. Rows with multiplex set are left out on both
        // sides.
        for (int j = 0; j < i; ++j) {
            const A& a = gANALOG_PIN_DEF[size_t(j)];
            if (a.adc_channel == b.adc_channel && a.direction == b.direction && a.multiplex == 0 && b.multiplex == 0 &&
                a.visible == -1 && b.visible == 0) {
                b.duplicate = -1;
                break;
            }
        }
    }
    return status;
}

int16_t DB_ADO_Save_ANALOG_PIN_DEF_STR()
{
    return kiv::projectdb::saveRows<A>(QStringLiteral("DB_ADO_Save_ANALOG_PIN_DEF_STR"), gConn_IODEF, gRS_ANALOG_PIN_DEF,
                                       gANALOG_PIN_DEF, gANALOG_PIN_DEF_Count, writeRow);
}

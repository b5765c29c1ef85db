/*
 * Moves the port pin rows between the PORT_PIN_DEF table and gPORT_PIN_DEF. readRow and writeRow
 * handle one row each and ask the column catalogue, by the file's version, which columns exist, so
 * both must keep the same conditions. The shared readRows and saveRows do the work around them.
 * After a read, the number of input pins is derived and hidden rows that repeat a visible pin are
 * marked.
 */
#include "projectdb/port_pin_def.h"

#include "projectdb/FKT_DB/fkt_db.h"
#include "projectdb/pin_fields.h"
#include "projectdb/project_recordsets.h"
#include "projectdb/table_pattern.h"
#include "projectdb/dbaccess/db_fields.h"
#include "projectdb/dbaccess/db_catalogue.h"
#include "shell/helpers/path_helpers.h"

#include <algorithm>
#include <iterator>

using kiv::db::Recordset;
using kiv::projectdb::ioDefVersionF;
using kiv::projectdb::setField;
using kiv::projectdb::setText;
using kiv::projectdb::strippedField;
using kiv::projectdb::trimmedField;

namespace {

using P = PORT_PIN_DEF_STR;

// Whether a file of version v has the column (the column catalogue's versions).
bool has(double v, const char* column) { return kiv::db::hasColumn(kiv::db::DbKind::IoDef, "PORT_PIN_DEF", column, v); }

// The test-adapter columns, each from the version the catalogue gives it.
struct Gated {
    const char* column;
    QString P::*member;
};
// Every column is checked on its own, so the order here is free. readRow and writeRow both walk
// this table, and a new entry is thereby read and saved.
const Gated kTestAdapter[] = {
    {"Steckerpin", &P::Steckerpin},         {"Nadeladapter", &P::Nadeladapter},
    {"Voltage_LH", &P::Voltage_LH},         {"Voltage_HL", &P::Voltage_HL},
    {"Compare_Value", &P::Compare_Value},   {"Kal_ADC_Name", &P::Kal_ADC_Name},
    {"Kal_Current_Values", &P::Kal_Current_Values}, {"Kal_EEPROM_Index", &P::Kal_EEPROM_Index},
    {"Stromsenke_Kanal", &P::Stromsenke_Kanal}, {"Invert_OC", &P::Invert_OC},
    {"Voltage_ON", &P::Voltage_ON},         {"Voltage_OFF", &P::Voltage_OFF},
    {"Stromsenke_Rueckkanal", &P::Stromsenke_Rueckkanal},
    {"Delay_Time", &P::Delay_Time},         {"Second_Pin", &P::Second_Pin},
    {"Supply_Voltage", &P::Supply_Voltage},
};

// Paired by index with kPlainMembers below: both arrays need the same length and order, or a
// column's text lands in the wrong member. These columns are read and written without a version
// check.
const char* const kPlain[] = {"pullup", "pull_enable", "int_edge", "int_enable", "value", "hi_entprell_cnt", "lo_entprell_cnt"};
QString P::*const kPlainMembers[] = {&P::pullup, &P::pull_enable, &P::int_edge, &P::int_enable,
                                     &P::value, &P::hi_entprell_cnt, &P::lo_entprell_cnt};

void readRow(Recordset& rs, P& r)
{
    const double v = ioDefVersionF();
    // Clears what an earlier read left, so columns this version lacks hold their initial values.
    r = P{};
    r.name = trimmedField(rs, "Bezeichnung");
    r.port = trimmedField(rs, "port");
    if (r.port.isEmpty())
        r.port = QStringLiteral("PORT_A");
    r.bit = trimmedField(rs, "bit");
    if (r.bit.isEmpty())
        r.bit = QStringLiteral("0");
    r.direction = trimmedField(rs, "direction");
    for (size_t k = 0; k < std::size(kPlain); ++k)
        r.*(kPlainMembers[k]) = trimmedField(rs, kPlain[k]);
    // The check for "comment" also stands for "visible": a file without the first is not asked for
    // the second, and all its pins count as visible.
    if (!has(v, "comment")) {
        r.visible = -1;
    } else {
        r.comment = trimmedField(rs, "comment");
        r.visible = kiv::projectdb::flagOf(trimmedField(rs, "visible"), "visible");
    }
    // A customer name replaces the shown name and the original moves to base_name: "DI1" with
    // customer name "Door" gives name "Door" and base_name "DI1". writeRow undoes this exchange.
    if (has(v, "Bezeichnung_Kunde")) {
        const QString customer = trimmedField(rs, "Bezeichnung_Kunde");
        if (!customer.isEmpty()) {
            r.base_name = r.name;
            r.name = customer;
            r.Bezeichnung_Kunde = customer;
        }
    }
    if (has(v, "multiplex"))
        r.multiplex = kiv::projectdb::storedFlag(kiv::projectdb::field(rs, "multiplex"), "multiplex");
    if (has(v, "inverted")) {
        const auto n = kiv::db::roundToInt16(kiv::db::leadingNumber(trimmedField(rs, "inverted")));
        if (!n)
            throw kiv::db::DbFailure(QStringLiteral("Overflow: inverted"));
        // Positive numbers are reduced to 1, while 0 and negative ones are kept: 5 becomes 1, -1
        // stays -1.
        r.inverted = *n > 0 ? int16_t(1) : *n;
    }
    // Comments are cut from these texts, so a later save writes them back without their comments.
    for (const Gated& g : kTestAdapter)
        if (has(v, g.column))
            r.*(g.member) = strippedField(rs, g.column);
    r.multiplex_type = has(v, "multiplex_type") ? kiv::projectdb::numberField(rs, "multiplex_type") : QStringLiteral("0");
    if (has(v, "Tester_Comment"))
        r.Tester_Comment = trimmedField(rs, "Tester_Comment");
}

void writeRow(Recordset& rs, P& r)
{
    const double v = ioDefVersionF();
    setText(rs, "port", r.port);
    setText(rs, "bit", r.bit);
    setText(rs, "direction", r.direction);
    for (size_t k = 0; k < std::size(kPlain); ++k)
        setText(rs, kPlain[k], r.*(kPlainMembers[k]));
    if (has(v, "comment")) {
        setText(rs, "comment", r.comment);
        setField(rs, "visible", kiv::projectdb::flagToStore(r.visible));
    }
    // With both base_name and a customer name filled, each goes back to its own column, so the
    // customer name does not overwrite the original one. Otherwise name is the original and the
    // customer column is not written.
    if (!has(v, "Bezeichnung_Kunde")) {
        setText(rs, "Bezeichnung", r.name);
    } else if (!kiv::helpers::trimBlanks(r.base_name).isEmpty() && !kiv::helpers::trimBlanks(r.Bezeichnung_Kunde).isEmpty()) {
        setText(rs, "Bezeichnung", r.base_name);
        setText(rs, "Bezeichnung_Kunde", r.Bezeichnung_Kunde);
    } else {
        setText(rs, "Bezeichnung", r.name);
    }
    if (has(v, "multiplex"))
        setField(rs, "multiplex", kiv::projectdb::flagToStore(r.multiplex));
    if (has(v, "inverted"))
        setField(rs, "inverted", int(r.inverted));
    for (const Gated& g : kTestAdapter)
        if (has(v, g.column))
            setText(rs, g.column, r.*(g.member));
    if (has(v, "multiplex_type"))
        setText(rs, "multiplex_type", r.multiplex_type);
    if (has(v, "Tester_Comment"))
        setText(rs, "Tester_Comment", r.Tester_Comment);
}

} // namespace

int16_t DB_ADO_Read_PORT_PIN_DEF_STR()
{
    if (gDB_Open != 1)
        return 3;
    int filled = 0;
    // Index of the last PD_IN row, -1 if there is none; filled is the index of the row being read
    // and so must be raised after the comparison.
    int lastInput = -1;
    const int16_t status = kiv::projectdb::readRows<P>(
        QStringLiteral("DB_ADO_Read_PORT_PIN_DEF_STR"), gRS_PORT_PIN_DEF, gPORT_PIN_DEF, gPORT_PIN_DEF_Count,
        [&](Recordset& rs, P& r) {
            readRow(rs, r);
            if (r.direction == QLatin1String("PD_IN"))
                lastInput = filled;
            ++filled;
        },
        kiv::projectdb::EmptyTable::KeepRows);
    // A table without rows leaves the rows and both counts of the earlier read.
    if (filled > 0)
        gPORT_INPUT_PIN_Count = int16_t(lastInput + 1);
    const int n = std::min<int>(gPORT_PIN_DEF_Count, int(gPORT_PIN_DEF.size()));
    for (int i = 0; i < n && filled > 0; ++i) {
        P& b = gPORT_PIN_DEF[size_t(i)];
        // A row is a duplicate if it is hidden and an earlier visible row has the same port, bit
        // and direction, neither being multiplexed. Only earlier rows are compared, so a hidden
        // row standing before its visible twin is not marked.
        b.duplicate = 0;
        for (int j = 0; j < i; ++j) {
            const P& a = gPORT_PIN_DEF[size_t(j)];
            if (a.port == b.port && a.bit == b.bit && a.direction == b.direction && a.multiplex == 0 && b.multiplex == 0 &&
                a.visible == -1 && b.visible == 0) {
                b.duplicate = -1;
                break;
            }
        }
    }
    return status;
}

// writeRow supplies the columns of each row; a column added to readRow needs its counterpart there
// under the same version check.
int16_t DB_ADO_Save_PORT_PIN_DEF_STR()
{
    return kiv::projectdb::saveRows<P>(QStringLiteral("DB_ADO_Save_PORT_PIN_DEF_STR"), gConn_IODEF, gRS_PORT_PIN_DEF,
                                       gPORT_PIN_DEF, gPORT_PIN_DEF_Count, writeRow);
}

/*
 * Keeps the variant rules of part numbers and carries them out on the pin tables and gMCU_HW_DEF
 * in memory. Reading and saving move rows between the database and gVARIANTEN_DEF; the check then
 * walks those rows twice, first for references to other part numbers, then for the rules
 * themselves, and calls itself for the references it follows. Later rules see what earlier ones
 * changed, so row order counts, and a rule that fails ends the run with the changes made so far
 * still in the tables. The nested calls share chainInWork(), which stops references that lead in a
 * circle.
 */
#include "projectdb/varianten_def.h"

#include "projectdb/FKT_DB/fkt_db.h"
#include "projectdb/pin_fields.h"
#include "projectdb/project_recordsets.h"
#include "projectdb/table_pattern.h"
#include "projectdb/dbaccess/db_catalogue.h"
#include "shell/prompt/prompt.h"
#include "shell/texts/lng.h"

#include <QRegularExpression>
#include <algorithm>

using kiv::db::DbFailure;
using kiv::db::Recordset;
using kiv::projectdb::setField;
using kiv::projectdb::setText;
using kiv::projectdb::trimmedField;

namespace {

using V = VARIANTEN_DEF_STR;

// Whether a file of version v has the column (the column catalogue's versions).
bool has(double v, const char* column) { return kiv::db::hasColumn(kiv::db::DbKind::IoDef, "VARIANTEN_DEF", column, v); }

// Beschreibung is read only where the catalogue lists it for the file's version and is otherwise
// set to empty, so no text of an earlier read stays in the record.
void readRow(Recordset& rs, V& r)
{
    const double v = kiv::projectdb::ioDefVersionF();
    r.TNR = trimmedField(rs, "TNR");
    r.Tabelle = trimmedField(rs, "Tabelle");
    r.Zeile = trimmedField(rs, "Zeile");
    r.Spalte = trimmedField(rs, "Spalte");
    r.Wert = trimmedField(rs, "Wert");
    r.Beschreibung = has(v, "Beschreibung") ? trimmedField(rs, "Beschreibung") : QString();
}

void writeRow(Recordset& rs, V& r)
{
    const double v = kiv::projectdb::ioDefVersionF();
    setText(rs, "TNR", r.TNR);
    setText(rs, "Tabelle", r.Tabelle);
    setText(rs, "Zeile", r.Zeile);
    setText(rs, "Spalte", r.Spalte);
    setText(rs, "Wert", r.Wert);
    if (has(v, "Beschreibung"))
        setText(rs, "Beschreibung", r.Beschreibung);
}

// True means the caller must stop and return status: 0 when the file's version has no
// VARIANTEN_DEF table, 3 when the lookup threw and was reported. False leaves status at 0 and lets
// the caller go on.
bool below16(const QString& proc, int16_t& status)
{
    try {
        status = 0;
        return !kiv::db::hasTable(kiv::db::DbKind::IoDef, "VARIANTEN_DEF", kiv::projectdb::ioDefVersionF());
    } catch (const DbFailure& f) {
        kiv::db::reportProcedureError(proc, f.error.text);
        status = 3;
        return true;
    }
}

// The part numbers whose rules are being applied, outermost first.
std::vector<QString>& chainInWork()
{
    // One chain for the whole process, since the nested calls of DB_ADO_Check_VARIANTEN_DEF have
    // no parameter for it. It is empty again once the outermost call has returned.
    static std::vector<QString> chain;
    return chain;
}

// Holds a part number in the chain for the length of a scope. The destructor also runs on an early
// return or an exception, so push and pop stay paired; a copy would pop twice, hence no copying.
struct ChainEntry {
    explicit ChainEntry(const QString& p) { chainInWork().push_back(p); }
    ~ChainEntry() { chainInWork().pop_back(); }
    ChainEntry(const ChainEntry&) = delete;
    ChainEntry& operator=(const ChainEntry&) = delete;
};

// A pin table by number, with its name field.
template <class R>
struct PinTable {
    // References to the global vector and its count, so a PinTable passed by value still changes
    // the real table. The vector may hold more rows than count; those past count do not belong to
    // the table.
    std::vector<R>& rows;
    int16_t& count;
    QString R::*name;
    const R& defaults;
};

PinTable<ANALOG_PIN_DEF_STR> analogTable()
{
    return {gANALOG_PIN_DEF, gANALOG_PIN_DEF_Count, &ANALOG_PIN_DEF_STR::name, gANALOG_PIN_DEF_Default};
}
PinTable<PORT_PIN_DEF_STR> portTable() { return {gPORT_PIN_DEF, gPORT_PIN_DEF_Count, &PORT_PIN_DEF_STR::name, gPORT_PIN_DEF_Default}; }
PinTable<COMMON_PIN_DEF_STR> commonTable()
{
    return {gCOMMON_PIN_DEF, gCOMMON_PIN_DEF_Count, &COMMON_PIN_DEF_STR::Pin_Type_Name, gCOMMON_PIN_DEF_Default};
}

// Compares with case and stops at the first match, so of two rows with the same name only the
// upper one is found. The smaller of count and vector size bounds the search, which leaves out
// rows that a delete left behind the end.
template <class R>
int findRow(const PinTable<R>& t, const QString& name)
{
    const int n = std::min<int>(t.count, int(t.rows.size()));
    for (int i = 0; i < n; ++i)
        if (t.rows[size_t(i)].*(t.name) == name)
            return i;
    return -1;
}

// Carries out one row command: a prefix, matched with case, followed by a row name, while value
// holds the second name. NL_INSERT_P1 with value P2 puts a new row P2 below P1, DL_DELETE_P1
// removes P1, and CL_COPY_P1 with value P2 copies P1's record over the existing row P2. A result
// of 3 comes with a message and leaves the table unchanged.
template <class R>
int16_t rowCommand(PinTable<R> t, int16_t table, const QString& command, const QString& value, QString& message)
{
    static const QString kInsert = QStringLiteral("NL_INSERT_");
    static const QString kDelete = QStringLiteral("DL_DELETE_");
    static const QString kCopy = QStringLiteral("CL_COPY_");
    const int count = std::min<int>(t.count, int(t.rows.size()));
    if (command.startsWith(kInsert)) {
        if (value.isEmpty()) {
            message = LNG_Get_Text(550) + command + LNG_Get_Text(551);
            return 3;
        }
        // An anchor that is not found is no error: the new row then goes to the end.
        const int anchor = findRow(t, command.mid(kInsert.size()));
        const int pos = anchor >= 0 ? anchor + 1 : count;
        t.rows.resize(std::max(t.rows.size(), size_t(count)) + 1);
        // Runs from the end downwards so that no row is overwritten before it has moved: with
        // count 5 and pos 2, rows 4, 3 and 2 go to 5, 4 and 3.
        for (int k = count; k > pos; --k)
            t.rows[size_t(k)] = t.rows[size_t(k - 1)];
        t.count = int16_t(count + 1);
        // The slot may still hold the row that just moved down or one left behind by a delete, so
        // it is reset to the default record. The name has to be set afterwards, since this
        // overwrites the whole record.
        DB_ADO_Check_VARIANTEN_DEF_Default_Values(table, pos);
        t.rows[size_t(pos)].*(t.name) = value;
        return 0;
    }
    if (command.startsWith(kDelete)) {
        const QString name = command.mid(kDelete.size());
        const int row = findRow(t, name);
        if (row < 0) {
            message = LNG_Get_Text(553) + name + LNG_Get_Text(554);
            return 3;
        }
        // With 5 rows and row 1 deleted, rows 2 to 4 move to 1 to 3. The vector keeps its size;
        // only count drops.
        for (int k = row; k < count - 1; ++k)
            t.rows[size_t(k)] = t.rows[size_t(k + 1)];
        t.count = int16_t(count - 1);
        return 0;
    }
    if (command.startsWith(kCopy)) {
        const QString source = command.mid(kCopy.size());
        const int from = findRow(t, source);
        if (from < 0) {
            message = LNG_Get_Text(561) + source + LNG_Get_Text(562);
            return 3;
        }
        if (value.isEmpty()) {
            message = LNG_Get_Text(558) + command + LNG_Get_Text(559) + source + LNG_Get_Text(560);
            return 3;
        }
        const int to = findRow(t, value);
        if (to < 0) {
            message = LNG_Get_Text(556) + value + LNG_Get_Text(557);
            return 3;
        }
        // The record copy takes the source's name along, so the target's name is saved and put
        // back; otherwise two rows would answer to one name.
        const QString keep = t.rows[size_t(to)].*(t.name);
        t.rows[size_t(to)] = t.rows[size_t(from)];
        t.rows[size_t(to)].*(t.name) = keep;
        return 0;
    }
    message = LNG_Get_Text(563) + command;
    return 3;
}

bool isRevisionCode(const QString& tnr) { return tnr.size() == 1 || tnr.size() == 2; }

// Whether a rule row is for the part number or the revision.
bool applies(const V& row, const QString& part, int16_t revision)
{
    // A TNR of three or more characters is a part number. The argument part must come in upper
    // case, as only the row's side is converted here.
    if (row.TNR.size() > 2)
        return row.TNR.toUpper() == part;
    // Revisions add up: for B1, number 11, the rows for A (0), A1 (1), B (10) and B1 apply, those
    // for B2 (12) do not. With -1, meaning no revision was given, no revision row applies.
    if (isRevisionCode(row.TNR) && revision >= 0) {
        const int16_t r = Revision_To_Number(row.TNR);
        return r >= 0 && r <= revision;
    }
    return false;
}

// Applies the rules once the revision is known; DbFailure for conversions that fail.
int16_t applyRules(const QString& part, const QString& revision, int16_t revNumber, QString& message, bool mustExist,
                   bool withTesterRows, const QString& filter)
{
    const int n = std::min<int>(gVARIANTEN_DEF_Count, int(gVARIANTEN_DEF.size()));
    // First pass: the references.
    QString references;
    int referenceCount = 0;
    for (int i = 0; i < n; ++i) {
        const V row = gVARIANTEN_DEF[size_t(i)];
        // A one- or two-character TNR that is no valid code ends the run for whatever part number
        // is being checked, even if the row would not apply to it. Row codes are not converted to
        // upper case, so "a1" is refused too.
        if (isRevisionCode(row.TNR) && Revision_To_Number(row.TNR) == -1) {
            message = LNG_Get_Text(525) + row.TNR + LNG_Get_Text(526) + part + LNG_Get_Text(527);
            return 3;
        }
        if (!applies(row, part, revNumber) || row.Tabelle != QLatin1String("REFERENCE"))
            continue;
        if (row.Wert.isEmpty()) {
            message = LNG_Get_Text(528) + row.TNR + u' ' + QStringLiteral("REFERENCE") + LNG_Get_Text(529);
            return 3;
        }
        // References of five or more characters are carried out before the second pass, so the
        // part's own rules can override what they bring. The call passes no revision, so revision
        // rows do not take effect for the referenced part, and mustExist is true, so a reference
        // to a part number without rows fails.
        if (row.Wert.size() >= 5) {
            const int16_t s = DB_ADO_Check_VARIANTEN_DEF(row.Wert, QString(), message, true, withTesterRows, filter);
            if (s != 0)
                return s;
        }
        if (!references.isEmpty())
            references += u',';
        references += row.Wert;
        ++referenceCount;
    }
    // Several references are allowed: the text is a notice and the run goes on, so message can be
    // filled although the result is 0.
    if (referenceCount > 1)
        message = LNG_Get_Text(530) + part + LNG_Get_Text(531) + references + u'.';

    // Second pass: the rules.
    bool found = false;
    for (int i = 0; i < n && i < int(gVARIANTEN_DEF.size()); ++i) {
        const V row = gVARIANTEN_DEF[size_t(i)];
        if (isRevisionCode(row.TNR) && Revision_To_Number(row.TNR) == -1) {
            message = LNG_Get_Text(532) + row.TNR + LNG_Get_Text(533) + part + LNG_Get_Text(534);
            return 3;
        }
        // Rows marked TESTER join in for whatever part is being checked, but only when the caller
        // asks for them. They count as found like the part's own rows.
        const bool tester = withTesterRows && row.TNR.toUpper() == QLatin1String("TESTER");
        if (!applies(row, part, revNumber) && !tester)
            continue;
        // Set before the filter is tested: mustExist asks whether the part has rows at all, not
        // whether the filter left one.
        found = true;
        const QString& value = row.Wert;
        const QString table = row.Tabelle.toUpper();
        if (!filter.isEmpty() && table != filter.toUpper())
            continue;
        if (table == QLatin1String("ANALOG_PIN_DEF") || table == QLatin1String("PORT_PIN_DEF")) {
            const bool port = table == QLatin1String("PORT_PIN_DEF");
            const int16_t number = port ? 1 : 0;
            // Zeile is first taken as a pin name; only if no pin has it is it read as a row
            // command. The index is looked up afresh for each rule, because earlier inserts,
            // deletes and renames may have moved or renamed the row.
            const int r = Find_IO_DEF_Row(number, row.Zeile);
            if (r < 0) {
                QString m;
                if (DB_ADO_Check_VARIANTEN_NL_DL_CL(row.Zeile, value, number, m) != 0) {
                    message = m;
                    return 3;
                }
                continue;
            }
            if (port) {
                const auto* c = kiv::projectdb::findColumn(kiv::projectdb::portColumns(), row.Spalte, kiv::projectdb::kRule);
                if (!c) {
                    message = LNG_Get_Text(537) + row.Spalte + LNG_Get_Text(538);
                    return 3;
                }
                PORT_PIN_DEF_STR& pin = gPORT_PIN_DEF[size_t(r)];
                // Renaming a port pin also changes its name in the five hardware code texts. This
                // must come before pin.name is set, because the old name is the search word. Rules
                // further down have to address the pin by its new name.
                if (row.Spalte == QLatin1String("Bezeichnung")) {
                    MCU_HW_DEF_STR& m = gMCU_HW_DEF;
                    for (QString* code : {&m.Modulhardwarecode, &m.Modulhardwarecode_ADC_Multiplex, &m.Modulhardwarecode_Timer,
                                          &m.Modulhardwarecode_Sleep, &m.Modulhardwarecode_Init})
                        RegExp_Replace_Word(*code, pin.name, value);
                    pin.name = value;
                } else {
                    kiv::projectdb::setFieldFromText(pin, *c, value, kiv::projectdb::TextSource::Rule);
                }
            } else {
                const auto* c = kiv::projectdb::findColumn(kiv::projectdb::analogColumns(), row.Spalte, kiv::projectdb::kRule);
                if (!c) {
                    message = LNG_Get_Text(535) + row.Spalte + LNG_Get_Text(536);
                    return 3;
                }
                // A text that cannot be converted leaves this function as a DbFailure, which
                // DB_ADO_Check_VARIANTEN_DEF turns into 3 and a message.
                kiv::projectdb::setFieldFromText(gANALOG_PIN_DEF[size_t(r)], *c, value, kiv::projectdb::TextSource::Rule);
            }
        } else if (table == QLatin1String("COMMON_PIN_DEF")) {
            const int r = Find_IO_DEF_Row(2, row.Zeile);
            if (r < 0) {
                QString m;
                if (DB_ADO_Check_VARIANTEN_NL_DL_CL(row.Zeile, value, 2, m) != 0) {
                    message = m;
                    return 3;
                }
                continue;
            }
            const auto* c = kiv::projectdb::findColumn(kiv::projectdb::commonColumns(), row.Spalte, kiv::projectdb::kRule);
            if (!c) {
                message = LNG_Get_Text(539) + row.Spalte + LNG_Get_Text(540);
                return 3;
            }
            QString resolved;
            QString m;
            // Resolved into a local first, so a failure leaves the pin's field as it was. The 5 of
            // a failed link becomes 3 here.
            if (Variant_Resolve_Link(2, resolved, value, row.Spalte, m) != 0) {
                message = m;
                return 3;
            }
            gCOMMON_PIN_DEF[size_t(r)].*(c->text) = resolved;
        } else if (table == QLatin1String("MCU_HW_DEF")) {
            QString* target = kiv::projectdb::mcuRuleField(gMCU_HW_DEF, row.Spalte);
            if (!target) {
                message = LNG_Get_Text(541) + row.Spalte + LNG_Get_Text(542);
                return 3;
            }
            QString resolved;
            QString m;
            // Find_IO_DEF_Row knows no table 3, so a value starting with LINK_ fails here, while
            // other values pass through as they are.
            if (Variant_Resolve_Link(3, resolved, value, row.Spalte, m) != 0) {
                message = m;
                return 3;
            }
            *target = resolved;
        } else if (table == QLatin1String("REFERENCE")) {
            // References of up to four characters run here, in row order among the other rules,
            // and unlike the longer ones they take the revision along.
            if (value.size() < 5) {
                const int16_t s = DB_ADO_Check_VARIANTEN_DEF(value, revision, message, true, withTesterRows, filter);
                if (s != 0)
                    return s;
            }
        } else {
            message = LNG_Get_Text(543) + row.Tabelle + LNG_Get_Text(544);
            return 3;
        }
    }
    if (mustExist && !found) {
        message = LNG_Get_Text(545) + part + LNG_Get_Text(546);
        return 3;
    }
    return 0;
}

} // namespace

int16_t DB_ADO_Read_VARIANTEN_DEF_STR()
{
    const QString proc = QStringLiteral("DB_ADO_Read_VARIANTEN_DEF_STR");
    if (gDB_Open != 1)
        return 3;
    int16_t status = 0;
    // A version without the table has no rules, so the count goes to 0. After a failed lookup the
    // count stays as it was.
    if (below16(proc, status)) {
        if (status == 0)
            gVARIANTEN_DEF_Count = 0;
        return status;
    }
    return kiv::projectdb::readRows<V>(proc, gRS_VARIANTEN_DEF, gVARIANTEN_DEF, gVARIANTEN_DEF_Count, readRow);
}

int16_t DB_ADO_Save_VARIANTEN_DEF_STR()
{
    const QString proc = QStringLiteral("DB_ADO_Save_VARIANTEN_DEF_STR");
    if (gDB_Open != 1)
        return 3;
    int16_t status = 0;
    // Without the table nothing is written and the result is 0, even if rules are held in memory.
    if (below16(proc, status))
        return status;
    return kiv::projectdb::saveRows<V>(proc, gConn_IODEF, gRS_VARIANTEN_DEF, gVARIANTEN_DEF, gVARIANTEN_DEF_Count, writeRow);
}

// Entry point for callers and, through applyRules, for nested references. It brings part number
// and revision into upper case, which applyRules and applies rely on, and turns a DbFailure into 3
// with a message, so an outer run only has to pass the status on.
int16_t DB_ADO_Check_VARIANTEN_DEF(const QString& partNumber, const QString& revision, QString& message, bool mustExist,
                                   bool withTesterRows, const QString& tableFilter)
{
    const QString proc = QStringLiteral("DB_ADO_Check_VARIANTEN_DEF");
    const QString part = partNumber.toUpper();
    QString rev;
    int16_t revNumber = -1;
    if (!revision.isEmpty()) {
        rev = revision.toUpper();
        revNumber = Revision_To_Number(rev);
        if (revNumber == -1) {
            message = LNG_Get_Text(522) + rev + LNG_Get_Text(523) + part + LNG_Get_Text(524);
            return 3;
        }
    }
    // A reference that leads back to a part number in work would never end.
    std::vector<QString>& chain = chainInWork();
    // The part is compared without its revision. If 10001 refers to 10002 and that back to 10001,
    // the message shows 10001 -> 10002 -> 10001. A part reached twice on separate branches is
    // allowed, as its entry is gone once its run ends.
    if (std::find(chain.begin(), chain.end(), part) != chain.end()) {
        QStringList names;
        for (const QString& p : chain)
            names << p;
        names << part;
        message = LNG_Get_Text(547) + names.join(QStringLiteral(" -> "));
        return 3;
    }
    // Entered after the search above, or the part would find itself.
    ChainEntry entry(part);
    try {
        return applyRules(part, rev, revNumber, message, mustExist, withTesterRows, tableFilter);
    } catch (const DbFailure& f) {
        kiv::db::reportProcedureError(proc, f.error.text);
        message = kiv::db::commonErrorText(f.error.text);
        return 3;
    }
}

int16_t DB_ADO_Check_VARIANTEN_NL_DL_CL(const QString& command, const QString& name, int16_t table, QString& message)
{
    switch (table) {
    case 0: return rowCommand(analogTable(), table, command, name, message);
    case 1: return rowCommand(portTable(), table, command, name, message);
    case 2: return rowCommand(commonTable(), table, command, name, message);
    default: message = LNG_Get_Text(563) + command; return 3;
    }
}

int16_t DB_ADO_Check_VARIANTEN_DEF_Default_Values(int16_t table, int row)
{
    // A row outside the array is refused (the row commands never ask for one).
    const auto put = [row](auto& rows, const auto& defaults) -> int16_t {
        if (row < 0 || size_t(row) >= rows.size())
            return 3;
        rows[size_t(row)] = defaults;
        return 0;
    };
    switch (table) {
    case 0: return put(gANALOG_PIN_DEF, gANALOG_PIN_DEF_Default);
    case 1: return put(gPORT_PIN_DEF, gPORT_PIN_DEF_Default);
    case 2: return put(gCOMMON_PIN_DEF, gCOMMON_PIN_DEF_Default);
    default: return 0;
    }
}

// Ten numbers per letter keep the codes in order: C4 gives 10 * 2 + 4 = 24. A letter alone counts
// as digit 0, so "A" and "A0" are equal. Lower case yields -1, so callers convert first where it
// should be accepted.
int16_t Revision_To_Number(const QString& revision)
{
    if (revision.size() < 1 || revision.size() > 2)
        return -1;
    const char16_t letter = revision.at(0).unicode();
    if (letter < u'A' || letter > u'Z')
        return -1;
    int digit = 0;
    if (revision.size() == 2) {
        const char16_t d = revision.at(1).unicode();
        if (d < u'0' || d > u'9')
            return -1;
        digit = d - u'0';
    }
    return int16_t(10 * (letter - u'A') + digit);
}

int Find_IO_DEF_Row(int16_t table, const QString& name)
{
    switch (table) {
    case 0: return findRow(analogTable(), name);
    case 1: return findRow(portTable(), name);
    case 2: return findRow(commonTable(), name);
    default: return -1;
    }
}

int16_t Variant_Resolve_Link(int16_t table, QString& field, const QString& value, const QString& column, QString& message)
{
    static const QString kLink = QStringLiteral("LINK_");
    if (!value.startsWith(kLink)) {
        field = value;
        return 0;
    }
    // LINK_P7 in a rule for some column yields what common pin P7 holds in that column at this
    // moment, including changes made by earlier rules.
    const int row = Find_IO_DEF_Row(table, value.mid(kLink.size()));
    if (row < 0) {
        message = LNG_Get_Text(578) + value + LNG_Get_Text(579);
        return 5;
    }
    // Only the common pins can be the source of a link, and only in columns that findColumn
    // accepts for kiv::projectdb::kLink, which is not the local prefix text of the same name. On
    // both failures field stays untouched.
    const auto* c = table == 2 ? kiv::projectdb::findColumn(kiv::projectdb::commonColumns(), column, kiv::projectdb::kLink) : nullptr;
    if (!c) {
        message = LNG_Get_Text(575) + column + LNG_Get_Text(576) + value + LNG_Get_Text(577);
        return 5;
    }
    field = gCOMMON_PIN_DEF[size_t(row)].*(c->text);
    return 0;
}

// Builds the result aside from matches in the unchanged text, so a replacement that contains the
// word is not replaced again. With PB1 to LED, "PB1 pb1 PB10 PB1_X" becomes "LED LED PB10 PB1_X",
// since digits and the underscore count as word characters.
void RegExp_Replace_Word(QString& text, const QString& word, const QString& replacement)
{
    // The word is taken literally; the replacement too (no back references).
    const QRegularExpression rx(QStringLiteral("\\b") + QRegularExpression::escape(word) + QStringLiteral("\\b"),
                                QRegularExpression::CaseInsensitiveOption);
    QString out;
    qsizetype last = 0;
    auto it = rx.globalMatch(text);
    while (it.hasNext()) {
        const auto m = it.next();
        out += QStringView(text).mid(last, m.capturedStart() - last);
        out += replacement;
        last = m.capturedEnd();
    }
    out += QStringView(text).mid(last);
    text = out;
}

// Uses the first entry of gZNR_TNR with this drawing number and ignores further ones. An empty or
// unlisted number gives 0, and so does a part without rules, because mustExist is false. Tester
// rows are left out.
int16_t DB_ADO_Apply_ZNR_Variant(const QString& drawingNumber, const QString& revision, const QString& tableFilter)
{
    if (drawingNumber.isEmpty())
        return 0;
    const int n = std::min<int>(gZNR_TNR_Count, int(gZNR_TNR.size()));
    for (int i = 0; i < n; ++i) {
        const ZNR_TNR_DEF_STR& z = gZNR_TNR[size_t(i)];
        if (z.ZNR != drawingNumber)
            continue;
        const QString tnr = z.TNR;
        QString message;
        const int16_t status = DB_ADO_Check_VARIANTEN_DEF(tnr, revision, message, false, false, tableFilter);
        // The status decides whether the box appears, not message, which can hold a notice after a
        // success.
        if (status != 0)
            kiv::prompt::msgBox(QStringLiteral("Fehler beim Verarbeiten der Variante ") + drawingNumber + QStringLiteral(" (") + tnr +
                                    QStringLiteral("):\r\n") + message,
                                kiv::prompt::OkOnly);
        return status;
    }
    return 0;
}

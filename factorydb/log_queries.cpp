/*
 * Answers questions about logged test and programming runs: counts, next serial, histories, trace
 * numbers and earlier orders. Both entry points check the mode, then hand runQuery a lambda that
 * holds the statements of each mode. runQuery calls it on the central log store and, when it
 * returns false and an old file exists, once more on that file, whose table and columns differ.
 * Results gather in a copy of the caller's record, which replaces the record only after a run
 * without error. Helpers report trouble by throwing FieldError, which runQuery turns into return
 * code 3.
 */
#include "factorydb/log_queries.h"

#include "factorydb/logdb/run_log.h"
#include "factorydb/store/field_values.h"
#include "factorydb/store/store_reports.h"
#include "shell/helpers/file_helpers.h"
#include "shell/settings/settings_stores.h"

#include <QDateTime>
#include <limits>
#include <optional>
#include <set>

using namespace kiv::factorydb::store;
using namespace kiv::factorydb::logdb;

namespace kiv::factorydb::logq {

// Gives 0 when the layout fits, otherwise 6. HWDaten may be a table or a view, the other two
// required names must be tables. A table named VA_Baugruppen or VA_SWDaten rules the store out
// even if the rest is present, so Baugruppen, SWDaten, HWDaten and VA_SWDaten together give 6.
int16_t checkLogStructure(const StoreTables& t)
{
    const auto has = [](const QStringList& l, const char* n) { return l.contains(QLatin1String(n), Qt::CaseSensitive); };
    const bool ok = has(t.tables, "Baugruppen") && has(t.tables, "SWDaten") &&
                    (has(t.tables, "HWDaten") || has(t.views, "HWDaten")) && !has(t.tables, "VA_Baugruppen") &&
                    !has(t.tables, "VA_SWDaten");
    return ok ? 0 : 6;
}

namespace {

const QString kRead = QStringLiteral("DB_ADO_Read_Logdaten");
const QString kReadProd = QStringLiteral("DB_ADO_Read_Logdaten_Produktion");

// ---- dialect pieces ----

// The statement limited to its first row.
QString firstRow(const ScopedConnection& c, const QString& select)
{
    // The statement must begin with exactly "SELECT ", because the SQL Server branch cuts those 7
    // characters and puts its own start before the rest. The other branches append at the end, so
    // an ORDER BY has to be in the text already.
    switch (c.dialect()) {
    case QSqlDriver::MSSqlServer: return QStringLiteral("SELECT TOP 1 ") + select.mid(7);
    case QSqlDriver::Oracle:
    case QSqlDriver::DB2: return select + QStringLiteral(" FETCH FIRST 1 ROWS ONLY");
    default: return select + QStringLiteral(" LIMIT 1");
    }
}

// A date column's value as a time (SQLite keeps sortable text).
std::optional<QDateTime> timeOf(const QVariant& v)
{
    if (v.isNull())
        return std::nullopt;
    if (v.typeId() == QMetaType::QDateTime || v.typeId() == QMetaType::QDate)
        return v.toDateTime();
    // Text of 10 characters such as 2024-03-07 becomes midnight of that day, and text of 19
    // characters such as 2024-03-07 10:15:00 keeps its time. Other lengths, for instance with
    // milliseconds, and impossible dates go on to the format list below.
    const QString s = v.toString().trimmed();
    // the sortable text of SQLite stores, read without the slower format parser
    if (s.size() >= 10 && s.at(4) == QLatin1Char('-') && s.at(7) == QLatin1Char('-')) {
        const QDate d(s.mid(0, 4).toInt(), s.mid(5, 2).toInt(), s.mid(8, 2).toInt());
        if (d.isValid() && s.size() == 10)
            return QDateTime(d, QTime(0, 0));
        if (d.isValid() && s.size() == 19 && (s.at(10) == QLatin1Char(' ') || s.at(10) == QLatin1Char('T'))) {
            const QTime t(s.mid(11, 2).toInt(), s.mid(14, 2).toInt(), s.mid(17, 2).toInt());
            if (t.isValid())
                return QDateTime(d, t);
        }
    }
    for (const char* f : {"yyyy-MM-dd HH:mm:ss", "yyyy-MM-ddTHH:mm:ss", "yyyy-MM-dd HH:mm:ss.zzz", "yyyy-MM-dd",
                          "dd.MM.yyyy HH:mm:ss", "dd.MM.yyyy"}) {
        const QDateTime t = QDateTime::fromString(s, QLatin1String(f));
        if (t.isValid())
            return t;
    }
    return std::nullopt;
}

// A value that can't be read as a time is shown as its stored text, so an odd date doesn't drop an
// entry from a list.
QString dateText(const QVariant& v, const char* format)
{
    const std::optional<QDateTime> t = timeOf(v);
    return t ? t->toString(QLatin1String(format)) : fieldText(v);
}

// ---- statements ----

struct Q {
    // Only a reference: copies of this struct share the connection and must not outlive it. The
    // lambdas get it by value inside the scope where runQuery holds the connection open.
    ScopedConnection& c;
    QString id(const char* n) const { return c.ident(QLatin1String(n)); }
    Rows rows(const QString& sql, const QVariantList& binds = {})
    {
        // Turns a failed statement into an exception, so callers can read the rows without
        // checking and one catch in runQuery ends the whole call.
        QueryResult r = c.query(sql, binds);
        if (!r.ok)
            throw FieldError{r.error};
        return std::move(r.rows);
    }
    int64_t count(const QString& sql, const QVariantList& binds = {})
    {
        const Rows r = rows(sql, binds);
        return r.empty() ? 0 : fieldInteger(r.values[0][0], 0, std::numeric_limits<int64_t>::max(), QStringLiteral("COUNT"));
    }
    // TestArt IN ('Manuell', 'VXT_ICT')
    QString counted() const { return id("TestArt") + QStringLiteral(" IN (?, ?)"); }
};

// Fills the two placeholders of counted(). Statements with counted() have it after their other
// placeholders, so these two values are appended last to the bind list; a new placeholder behind
// counted() would break that pairing.
const QVariantList kCountedKinds = {QStringLiteral("Manuell"), QStringLiteral("VXT_ICT")};

// Narrows to the field's type or throws, so a number too large isn't cut silently. With int16_t,
// 40000 ends the call with "Overflow (Retest = 40000)" instead of storing a negative count.
template <class T>
T fitted(int64_t v, const QString& what)
{
    if (v < int64_t(std::numeric_limits<T>::min()) || v > int64_t(std::numeric_limits<T>::max()))
        throw FieldError{QStringLiteral("Overflow (%1 = %2)").arg(what).arg(v)};
    return T(v);
}

// Integer variants are taken directly; other types, such as numbers a driver delivers as text, go
// through fieldInteger. The halved 64-bit bounds leave room for the + 1 that the next-serial
// functions add.
int64_t number(const QVariant& v, const QString& column)
{
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::Short:
        return v.toLongLong();
    default: break;
    }
    return fieldInteger(v, std::numeric_limits<int64_t>::min() / 2, std::numeric_limits<int64_t>::max() / 2, column);
}

// One open store for a call: the log store, reopened on the old per-part file on a fallback.
struct Stores {
    LogStores choice;
    QString oldPath;
};

// ---- the modes of the module record ----

struct NextSerial {
    // These start values are the answer of mode 1 when no log has a run: serial 1001, a
    // placeholder order and a quantity of 20.
    int32_t serial = 1001;
    QString order = QStringLiteral("FAxxxxxx");
    int32_t quantity = 20;
    int32_t logged = 0;
};

// Groups the part's runs by order and takes the order with the highest serial; the order number
// breaks ties. If order A reaches 1050 and order B 1100, the answer is B with serial 1101. Retests
// count for the maximum, but not for the logged quantity below.
std::optional<NextSerial> nextSerialCentral(Q q, const QString& p)
{
    const QString sel = QStringLiteral("SELECT %1, MAX(%2) AS mx, MAX(%3) AS st FROM %4 WHERE %5 = ? AND %6 GROUP BY %1 "
                                       "ORDER BY MAX(%2) DESC, %1")
                            .arg(q.id("ANR"), q.id("IDNR"), q.id("Stueck"), q.id("Baugruppen"), q.id("TNR"), q.counted());
    const Rows g = q.rows(firstRow(q.c, sel), QVariantList{p} + kCountedKinds);
    if (g.empty())
        return std::nullopt;
    NextSerial n;
    n.order = fieldText(g.values[0][0]);
    n.serial = fitted<int32_t>(number(g.values[0][1], QStringLiteral("IDNR")) + 1, QStringLiteral("IDNR + 1"));
    n.quantity = fitted<int32_t>(number(g.values[0][2], QStringLiteral("Stueck")), QStringLiteral("Stueck"));
    // DISTINCT counts a serial once however many first runs it has. The order is bound as it was
    // read, not as converted text, so it compares equal to the stored value.
    n.logged = fitted<int32_t>(
        q.count(QStringLiteral("SELECT COUNT(*) FROM (SELECT DISTINCT %1 FROM %2 WHERE %3 = ? AND %4 = ? AND %5 AND %6 = 0) d")
                    .arg(q.id("IDNR"), q.id("Baugruppen"), q.id("TNR"), q.id("ANR"), q.counted(), q.id("Retest")),
                QVariantList{p, g.values[0][0]} + kCountedKinds),
        QStringLiteral("Stueck_Geloggt"));
    return n;
}

// Same search on the old table. It takes no part number and filters neither by test kind nor by
// retest, since the file belongs to one part, and the logged quantity is simply its distinct
// serials for the order.
std::optional<NextSerial> nextSerialOld(Q q)
{
    const QString sel = QStringLiteral("SELECT %1, MAX(%2) AS mx, MAX(%3) AS st FROM %4 GROUP BY %1 ORDER BY MAX(%2) DESC, %1")
                            .arg(q.id("Fertigungsauftrag"), q.id("Seriennummer"), q.id("Stueck"), q.id("WerksdatenLog"));
    const Rows g = q.rows(firstRow(q.c, sel));
    if (g.empty())
        return std::nullopt;
    NextSerial n;
    n.order = fieldText(g.values[0][0]);
    n.serial = fitted<int32_t>(number(g.values[0][1], QStringLiteral("Seriennummer")) + 1, QStringLiteral("Seriennummer + 1"));
    n.quantity = fitted<int32_t>(number(g.values[0][2], QStringLiteral("Stueck")), QStringLiteral("Stueck"));
    n.logged = fitted<int32_t>(q.count(QStringLiteral("SELECT COUNT(*) FROM (SELECT DISTINCT %1 FROM %2 WHERE %3 = ?) d")
                                           .arg(q.id("Seriennummer"), q.id("WerksdatenLog"), q.id("Fertigungsauftrag")),
                                       {g.values[0][0]}),
                               QStringLiteral("Stueck_Geloggt"));
    return n;
}

// Counted first runs of an order, ascending by date: serial and date.
Rows orderRuns(Q q, const QString& p, const QString& a)
{
    // One row for each run, not for each serial: a serial with two first runs appears twice here
    // and counts twice in modes 0 and 4, while mode 1 counts it once.
    return q.rows(QStringLiteral("SELECT %1, %2 FROM %3 WHERE %4 = ? AND %5 = ? AND %6 AND %7 = 0 ORDER BY %2, %1")
                      .arg(q.id("IDNR"), q.id("Pruefdatum"), q.id("Baugruppen"), q.id("TNR"), q.id("ANR"), q.counted(),
                           q.id("Retest")),
                  QVariantList{p, a} + kCountedKinds);
}

Rows oldOrderRows(Q q, const QString& a)
{
    // Without ORDER BY the serials come in whatever order the database delivers them.
    return q.rows(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?")
                      .arg(q.id("Seriennummer"), q.id("WerksdatenLog"), q.id("Fertigungsauftrag")),
                  {a});
}

// Groups of one key by order: count, quantity of the last row and date of the first (by
// insertion on SQLite; by date and serial on servers), in order of the order number.
struct OrderGroup {
    QString anr;
    int64_t count = 0;
    int64_t quantity = 0;
    QVariant firstDate;
};

std::vector<OrderGroup> orderGroups(Q q, const QString& key)
{
    std::vector<OrderGroup> out;
    const QString bg = q.id("Baugruppen"), anr = q.id("ANR"), tnr = q.id("TNR");
    // SQLite can use the rowid as insertion order. For an order with rowids 3, 7 and 9, the count
    // is 3, the date comes from row 3 and the quantity from row 9. All runs of the key count here,
    // retests and other test kinds included.
    if (q.c.isSqlite()) {
        const Rows r = q.rows(
            QStringLiteral("SELECT g.a, g.n, l.%1, f.%2 FROM (SELECT %3 AS a, COUNT(*) AS n, MIN(rowid) AS fr, MAX(rowid) AS lr "
                           "FROM %4 WHERE %5 = ? GROUP BY %3) g JOIN %4 f ON f.rowid = g.fr JOIN %4 l ON l.rowid = g.lr "
                           "ORDER BY g.a")
                .arg(q.id("Stueck"), q.id("Pruefdatum"), anr, bg, tnr),
            {key});
        for (const QVariantList& v : r.values)
            out.push_back({fieldText(v[0]), number(v[1], QStringLiteral("COUNT")), number(v[2], QStringLiteral("Stueck")), v[3]});
        return out;
    }
    const QString pd = q.id("Pruefdatum"), idnr = q.id("IDNR");
    // Servers have no common rowid, so window functions do the same by date and serial. The row
    // numbered 1 is the earliest and supplies the date; FIRST_VALUE over the descending order
    // fetches the quantity of the latest run into that same row.
    const Rows r = q.rows(
        QStringLiteral("SELECT a, n, st, pd FROM (SELECT %1 AS a, COUNT(*) OVER (PARTITION BY %1) AS n, "
                       "ROW_NUMBER() OVER (PARTITION BY %1 ORDER BY %2, %3) AS rf, "
                       "FIRST_VALUE(%4) OVER (PARTITION BY %1 ORDER BY %2 DESC, %3 DESC) AS st, %2 AS pd "
                       "FROM %5 WHERE %6 = ?) x WHERE rf = 1 ORDER BY a")
            .arg(anr, pd, idnr, q.id("Stueck"), bg, tnr),
        {key});
    for (const QVariantList& v : r.values)
        out.push_back({fieldText(v[0]), number(v[1], QStringLiteral("COUNT")), number(v[2], QStringLiteral("Stueck")), v[3]});
    return out;
}

QString orderSummary(const std::vector<OrderGroup>& groups);

// The order summary of one key: on PostgreSQL the server joins the entries (one row back
// instead of one per order); elsewhere the groups are joined here.
QString orderSummaryOf(Q q, const QString& key)
{
    if (q.c.dialect() != QSqlDriver::PostgreSQL)
        return orderSummary(orderGroups(q, key));
    const QString anr = q.id("ANR"), pd = q.id("Pruefdatum"), idnr = q.id("IDNR");
    // Builds the same text as orderSummary, so a change of layout has to be made in both. The
    // COALESCE calls matter: joining with NULL gives NULL, and string_agg skips NULL entries,
    // which would lose the whole order. Each entry carries its own comma, so the separator is
    // empty and the last comma stays.
    const Rows r = q.rows(
        QStringLiteral("SELECT string_agg(COALESCE(a, '') || chr(9) || n || ' / ' || COALESCE(st, 0) || ' BGs' || chr(9) || "
                       "COALESCE(to_char(pd, 'DD.MM.YYYY'), '') || ',', '' ORDER BY a) FROM (SELECT %1 AS a, "
                       "COUNT(*) OVER (PARTITION BY %1) AS n, ROW_NUMBER() OVER (PARTITION BY %1 ORDER BY %2, %3) AS rf, "
                       "FIRST_VALUE(%4) OVER (PARTITION BY %1 ORDER BY %2 DESC, %3 DESC) AS st, %2 AS pd "
                       "FROM %5 WHERE %6 = ?) x WHERE rf = 1")
            .arg(anr, pd, idnr, q.id("Stueck"), q.id("Baugruppen"), q.id("TNR")),
        {key});
    return r.empty() ? QString() : fieldText(r.values[0][0]);
}

// An entry reads order, tab, "3 / 20 BGs", tab, date, comma: 3 logged runs out of a quantity of
// 20. The closing comma of the last entry is kept.
QString orderSummary(const std::vector<OrderGroup>& groups)
{
    QString list;
    for (const OrderGroup& g : groups)
        list += g.anr + QLatin1Char('\t') + QString::number(g.count) + QStringLiteral(" / ") + QString::number(g.quantity) +
                QStringLiteral(" BGs\t") + dateText(g.firstDate, "dd.MM.yyyy") + QLatin1Char(',');
    return list;
}

// A whole number of 32 bits from the text of modes 7..9.
std::optional<int32_t> wholeNumber(const QString& text)
{
    // Blanks around the number are accepted; an empty text, "12.5" or 3000000000, which exceeds 32
    // bits, gives no value.
    bool ok = false;
    const qlonglong v = text.trimmed().toLongLong(&ok);
    if (!ok || v < INT32_MIN || v > INT32_MAX)
        return std::nullopt;
    return int32_t(v);
}

QString chopComma(QString s)
{
    // Takes off one comma at most, so an empty list stays empty.
    if (s.endsWith(QLatin1Char(',')))
        s.chop(1);
    return s;
}

// Runs one call: opens the log store, runs the work, falls back to the old file when asked.
// The work gets the connection and whether it is the old file.
template <class Work>
int16_t runQuery(const QString& title, QString& errText, const QString& oldPath, bool oldExists, Work work)
{
    // Returns 3 with an error text when the central store is missing or a FieldError is thrown,
    // and 0 otherwise, also when nothing was found. Exceptions of another type pass through to the
    // caller.
    const LogStores stores = chooseLogStores();
    if (!stores.centralExists) {
        errText = centralMissingText();
        return 3;
    }
    try {
        bool fallBack = false;
        {
            // The inner block closes the central connection before the old file is opened. The
            // flag is carried out of it because the second run must not happen while the first
            // connection is in use.
            ScopedConnection c(stores.log);
            if (!c.isOpen())
                throw FieldError{c.error()};
            fallBack = !work(Q{c}, false) && oldExists;
        }
        if (fallBack) {
            ScopedConnection old(StoreSpec::fromSetting(QStringLiteral("sqlite:") + oldPath));
            if (!old.isOpen())
                throw FieldError{old.error()};
            // The result is ignored, as there is no further store to try. Both runs write to the
            // same captured record, so whatever the first one set and the second doesn't overwrite
            // remains.
            work(Q{old}, true);
        }
    } catch (const FieldError& e) {
        reportCaught(title, e.description, &errText);
        return 3;
    }
    return 0;
}

} // namespace

StoreTables storeTables(ScopedConnection& c)
{
    StoreTables t;
    if (c.dialect() == QSqlDriver::PostgreSQL) {
        // One catalog query delivers names and types together, limited to the current schema so
        // that equal names in other schemas don't count. Whatever isn't a plain view, such as a
        // foreign table, is listed as a table.
        const QueryResult r = c.query(QStringLiteral("SELECT table_name, table_type FROM information_schema.tables "
                                                     "WHERE table_schema = current_schema()"));
        if (!r.ok)
            throw FieldError{r.error};
        for (const QVariantList& v : r.rows.values)
            (v[1].toString() == QLatin1String("VIEW") ? t.views : t.tables) << v[0].toString();
        return t;
    }
    t.tables = c.database().tables(QSql::Tables);
    t.views = c.database().tables(QSql::Views);
    return t;
}

} // namespace kiv::factorydb::logq

using namespace kiv::factorydb::logq;

QVariant DB_ADO_Read_Logdaten(int16_t mode, WERKSDATEN_STR& rec, const QString& text, int32_t& value, QString& errText)
{
    const QString oldPath = oldLogFilePath(text);
    // These two flags go straight into the caller's record, before any check, so they are set even
    // when the call returns 3. Everything else waits in the copy.
    rec.Logdaten_Alt_Existiert = File_Exists(oldPath) ? 1 : 0;
    rec.Logdaten_Alt_Benutzt = 0;
    static const std::set<int16_t> modes = {0, 1, 3, 4, 7, 8, 9, 11};
    if (!modes.count(mode))
        return 3;
    std::optional<int32_t> number7;
    // For modes 7 to 9 the text is the number to look up. It is checked before a store is opened,
    // and the lambda relies on this check when it reads number7 without asking again.
    if (mode >= 7 && mode <= 9) {
        number7 = wholeNumber(text);
        if (!number7) {
            errText = QStringLiteral("Keine ganze Zahl: \"") + text + QLatin1Char('"');
            return 3;
        }
    }
    if (!chooseLogStores().centralExists) {
        errText = centralMissingText();
        return 3;
    }
    const bool oldExists = rec.Logdaten_Alt_Existiert == 1;
    const QString p = text;
    const QString a = rec.Fertigungsauftrag;
    WERKSDATEN_STR out = rec;  // answers go into the record only when the whole query ran
    int32_t outValue = value;
    // Returning true ends the query, false asks runQuery for the old file. Search values come from
    // rec, which stays unchanged during the run, and answers go to out; reading a search value
    // from out could pick up an answer of the first run.
    const int16_t r = runQuery(kRead, errText, oldPath, oldExists, [&](Q q, bool oldFile) -> bool {
        if (oldFile)
            out.Logdaten_Alt_Benutzt = 1;
        switch (mode) {
        case 0:
        case 4: {
            if (!oldFile) {
                // Mode 0 only counts; mode 4 also lists each run as serial, tab, date and time.
                // With no central run the count is set to 0 and the old file is asked; if there is
                // none, that 0 is the answer.
                const Rows runs = orderRuns(q, p, a);
                out.Stueck_Geloggt = fitted<int32_t>(int64_t(runs.size()), QStringLiteral("Stueck_Geloggt"));
                if (mode == 4) {
                    QString list;
                    for (const QVariantList& v : runs.values)
                        list += QString::number(number(v[0], QStringLiteral("IDNR"))) + QLatin1Char('\t') +
                                dateText(v[1], "dd.MM.yyyy HH:mm:ss") + QLatin1Char(',');
                    out.Log_Liste = chopComma(list);
                }
                return !runs.empty();
            }
            // Entries from the old file hold only the serial, without tab and date, so a reader of
            // Log_Liste has to cope with both forms.
            const Rows rows = oldOrderRows(q, a);
            out.Stueck_Geloggt = fitted<int32_t>(int64_t(rows.size()), QStringLiteral("Stueck_Geloggt"));
            if (mode == 4) {
                QString list;
                for (const QVariantList& v : rows.values)
                    list += QString::number(number(v[0], QStringLiteral("Seriennummer"))) + QLatin1Char(',');
                out.Log_Liste = chopComma(list);
            }
            return true;
        }
        case 1: {
            std::optional<NextSerial> n = oldFile ? nextSerialOld(q) : nextSerialCentral(q, p);
            // This test comes before any field is written. Without an old file the function goes
            // on and fills in the start values, so mode 1 always has a serial to offer when it
            // succeeds.
            if (!n && !oldFile && oldExists)
                return false;
            const NextSerial v = n.value_or(NextSerial{});
            out.Seriennummer = v.serial;
            out.Fertigungsauftrag = v.order;
            out.Stueck = v.quantity;
            out.Stueck_Geloggt = v.logged;
            out.Seriennummer_Alt = 0;
            out.Seriennummer_Geschrieben = 0;
            return true;
        }
        case 3: {
            // Counts how often the serial was logged already: after one earlier first run Retest
            // becomes 1. The central store is searched by part number and serial, the old file by
            // order and serial, and a central 0 leads to the old file.
            int64_t n = 0;
            if (!oldFile)
                n = q.count(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 = ? AND %3 = ? AND %4 AND %5 = 0")
                                .arg(q.id("Baugruppen"), q.id("TNR"), q.id("IDNR"), q.counted(), q.id("Retest")),
                            QVariantList{p, rec.Seriennummer} + kCountedKinds);
            else
                n = q.count(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 = ? AND %3 = ?")
                                .arg(q.id("WerksdatenLog"), q.id("Fertigungsauftrag"), q.id("Seriennummer")),
                            {a, rec.Seriennummer});
            out.Retest = fitted<int16_t>(n, QStringLiteral("Retest"));
            return n != 0;
        }
        case 7: {
            // Checks a pairing instead of looking one up: the answer is the given trace number
            // itself if it is logged for this part and serial, otherwise 0. Text "55" thus gives
            // 55 or 0.
            const Rows r = q.rows(firstRow(q.c, QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ? AND %4 = ? AND %1 = ? AND %5 = 0")
                                                    .arg(q.id("TraceID"), q.id("Baugruppen"), q.id("TNR"), q.id("IDNR"),
                                                         q.id("Retest"))),
                                  {rec.Teilenummer, rec.Seriennummer, *number7});
            outValue = r.empty() ? 0 : fitted<int32_t>(number(r.values[0][0], QStringLiteral("TraceID")), QStringLiteral("TraceID"));
            return true;
        }
        case 8:
        case 9: {
            // The two modes are mirror images: 8 finds the serial for a trace number, 9 the trace
            // number for a serial, both within the part and order. Not found is -1 here, unlike
            // the 0 of mode 7, and the old file isn't asked.
            const char* answer = mode == 8 ? "IDNR" : "TraceID";
            const char* match = mode == 8 ? "TraceID" : "IDNR";
            const Rows r = q.rows(firstRow(q.c, QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ? AND %4 = ? AND %5 = ? AND %6 = 0")
                                                    .arg(q.id(answer), q.id("Baugruppen"), q.id("TNR"), q.id("ANR"),
                                                         q.id(match), q.id("Retest"))),
                                  {rec.Teilenummer, a, *number7});
            outValue = r.empty() ? -1
                                 : fitted<int32_t>(number(r.values[0][0], QLatin1String(answer)), QLatin1String(answer));
            return true;
        }
        case 11:
            // Unlike the list of mode 4, this one keeps its final comma, and an empty result
            // doesn't lead to the old file.
            out.Log_Liste = orderSummaryOf(q, p);
            return true;
        }
        return true;
    });
    // After an error the caller keeps its record, apart from the two flags set at the start, and
    // its former value.
    if (r == 0) {
        rec = std::move(out);
        value = outValue;
    }
    return r;
}

QVariant DB_ADO_Read_Logdaten_Produktion(int16_t mode, VERKAUFSARTIKEL_STR& rec, const QString& text, QString& errText)
{
    const QString oldPath = oldLogFilePath(text);
    // As in the function above, both flags reach the caller even when the call fails; the
    // remaining answers are held back in out.
    rec.Old_Log_Exists = File_Exists(oldPath) ? 1 : 0;
    rec.Old_Log_DB = 0;
    static const std::set<int16_t> modes = {0, 3, 4, 5, 10, 11, 12, 13, 14};
    if (!modes.count(mode))
        return 3;
    if (!chooseLogStores().centralExists) {
        errText = centralMissingText();
        return 3;
    }
    const bool oldExists = rec.Old_Log_Exists == 1;
    const QString v = text;
    const QString o = rec.Auftrag.ANR;
    const int32_t s = rec.Modul_Seriennummer;
    VERKAUFSARTIKEL_STR out = rec;
    const QVariant prog = QStringLiteral("Programmieren");
    const int16_t r = runQuery(kReadProd, errText, oldPath, oldExists, [&](Q q, bool oldFile) -> bool {
        if (oldFile)
            out.Old_Log_DB = 1;
        switch (mode) {
        case 0:
        case 4: {
            QString list;
            int64_t n = 0;
            if (!oldFile) {
                // Grouping makes a serial that was programmed several times count once, with its
                // latest date. If 1001 was programmed twice and 1002 once, the count is 2, and the
                // list is sorted by those latest dates.
                const Rows runs = q.rows(QStringLiteral("SELECT %1, MAX(%2) AS Pruefdatum_Max FROM %3 WHERE %4 = ? AND %5 = ? "
                                                        "AND %6 = ? GROUP BY %1 ORDER BY MAX(%2), %1")
                                             .arg(q.id("IDNR"), q.id("Pruefdatum"), q.id("Baugruppen"), q.id("TNR"),
                                                  q.id("ANR"), q.id("TestArt")),
                                         {v, o, prog});
                n = int64_t(runs.size());
                for (const QVariantList& x : runs.values)
                    list += QString::number(number(x[0], QStringLiteral("IDNR"))) + QLatin1Char('\t') +
                            dateText(x[1], "dd.MM.yyyy HH:mm:ss") + QLatin1Char(',');
            } else {
                const QString retestPart = gOldLogRetestPartNumber.trimmed();
                // Only for the one configured part number does the old file's retest mark matter;
                // for other parts every row counts, and the column needn't exist. An empty setting
                // switches the filter off.
                const bool retestOnly = !retestPart.isEmpty() && rec.Teilenummer.trimmed() == retestPart;
                // SQLite would take a missing quoted column for a text: ask for it first
                if (retestOnly &&
                    q.rows(QStringLiteral("SELECT * FROM %1 WHERE 0 = 1").arg(q.id("WerksdatenLog"))).column(QStringLiteral("Retest")) < 0)
                    throw FieldError{QStringLiteral("Spalte Retest fehlt in ") + oldPath};
                // The old rows aren't grouped, so a serial programmed twice counts twice. They are
                // sorted by serial, and the date is passed on as stored. The optional filter is
                // joined directly behind the placeholder and brings its own leading blank.
                const Rows rows = q.rows(QStringLiteral("SELECT %1, %2 FROM %3 WHERE %4 = ?%5 ORDER BY %1")
                                             .arg(q.id("Seriennummer"), q.id("Pruefdatum"), q.id("WerksdatenLog"),
                                                  q.id("VA_Auftragsnummer"),
                                                  retestOnly ? QStringLiteral(" AND ") + q.id("Retest") + QStringLiteral(" = 0")
                                                             : QString()),
                                         {o});
                n = int64_t(rows.size());
                for (const QVariantList& x : rows.values)
                    list += QString::number(number(x[0], QStringLiteral("Seriennummer"))) + QLatin1Char('\t') +
                            fieldText(x[1]) + QLatin1Char(',');
            }
            out.Programmed_Count = fitted<int32_t>(n, QStringLiteral("Programmed_Count"));
            if (mode == 4)
                out.Prog_History = chopComma(list);
            return n != 0;
        }
        case 3: {
            // DISTINCT on the very column that is compared makes the central answer 0 or 1,
            // whereas the old file counts each matching row.
            int64_t n = 0;
            if (!oldFile)
                n = q.count(QStringLiteral("SELECT COUNT(*) FROM (SELECT DISTINCT %1 FROM %2 WHERE %3 = ? AND %4 = ? AND %5 = ? "
                                           "AND %1 = ?) d")
                                .arg(q.id("IDNR"), q.id("Baugruppen"), q.id("TNR"), q.id("ANR"), q.id("TestArt")),
                            {v, o, prog, s});
            else
                n = q.count(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 = ? AND %3 = ?")
                                .arg(q.id("WerksdatenLog"), q.id("VA_Auftragsnummer"), q.id("Seriennummer")),
                            {o, s});
            out.Prog_Count_Before = fitted<int32_t>(n, QStringLiteral("Prog_Count_Before"));
            return n != 0;
        }
        case 5: {
            // The old table names the sales article in the row itself, so one look-up is enough.
            // Without a match the fields stay as the central run left them, cleared and with
            // Auftrag_OK 0.
            if (oldFile) {
                const Rows r = q.rows(firstRow(q.c, QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ? AND %4 = ?")
                                                        .arg(q.id("VA_Artikelnummer"), q.id("WerksdatenLog"),
                                                             q.id("Teilenummer"), q.id("Seriennummer"))),
                                      {v, s});
                if (!r.empty()) {
                    out.Auftrag.Auftrag_OK = 1;
                    out.Auftrag.MNR = fieldText(r.values[0][0]);
                }
                return true;
            }
            out.Auftrag.MNR = QString(QLatin1String(""));
            out.Auftrag.Auftrag_OK = 0;
            // The central store needs two steps: first the articles whose software data names this
            // part as FA_Artikelnummer, then the runs of each such article with the wanted serial.
            const Rows cands = q.rows(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ? AND %4 = ?")
                                          .arg(q.id("TNR"), q.id("SWDaten"), q.id("WertName"), q.id("Wert")),
                                      {QStringLiteral("FA_Artikelnummer"), v});
            std::set<QString> seen;
            for (const QVariantList& x : cands.values) {
                const QString tnr = fieldText(x[0]);
                // An article has one software row for each programmed unit or order, so the same
                // number can come back often; the set saves repeating the run query for it.
                if (!seen.insert(tnr).second)
                    continue;
                const Rows runs = q.rows(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ? AND %4 = ?")
                                             .arg(q.id("ANR"), q.id("Baugruppen"), q.id("TNR"), q.id("IDNR")),
                                         {tnr, s});
                // The first run whose order begins with "VA" decides and ends the search. The
                // comparison is case-sensitive on every database, which SQL's LIKE would not be.
                for (const QVariantList& run : runs.values)
                    if (fieldText(run[0]).startsWith(QLatin1String("VA"))) {
                        out.Auftrag.Auftrag_OK = 1;
                        out.Auftrag.MNR = tnr;
                        return true;
                    }
            }
            return false;
        }
        case 10: {
            // Starts from the order alone: the most recently changed Modulname row gives the
            // article and the comment. If there is none, the order fields stay as the caller
            // passed them, Auftrag_OK included.
            const Rows sw = q.rows(firstRow(q.c, QStringLiteral("SELECT %1, %2 FROM %3 WHERE %4 = ? AND %5 = ? ORDER BY %6 DESC")
                                                     .arg(q.id("TNR"), q.id("Wert"), q.id("SWDaten"), q.id("ANR"),
                                                          q.id("WertName"), q.id("Aenderung"))),
                                   {o, QStringLiteral("Modulname")});
            if (sw.empty())
                return true;
            const QString mnr = fieldText(sw.values[0][0]);
            const QString komm = fieldText(sw.values[0][1]);
            // The quantity is read from the run with the highest serial of that article and order.
            // Auftrag_OK is set only if such a run exists; article and comment are filled in
            // either way.
            const Rows bg = q.rows(firstRow(q.c, QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ? AND %4 = ? ORDER BY %5 DESC")
                                                     .arg(q.id("Stueck"), q.id("Baugruppen"), q.id("TNR"), q.id("ANR"),
                                                          q.id("IDNR"))),
                                   {mnr, o});
            out.Auftrag.MNR = mnr;
            out.Auftrag.KOMM = komm;
            if (!bg.empty()) {
                using Meng = decltype(out.Auftrag.MENG);
                // The target type is taken from the field, so the overflow check follows if MENG
                // changes its width.
                out.Auftrag.MENG = fitted<Meng>(number(bg.values[0][0], QStringLiteral("Stueck")), QStringLiteral("Stueck"));
                out.Auftrag.Auftrag_OK = 1;
            }
            return true;
        }
        case 11:
            out.Prog_History = orderSummaryOf(q, v);
            return true;
        case 12:
            // A null string is swapped for a non-null one before binding, because Qt would send it
            // as SQL NULL, and a comparison with NULL matches no row.
            out.Program_Used_Before =
                q.rows(firstRow(q.c, QStringLiteral("SELECT %1 FROM %2 WHERE %1 = ? AND %3 = ? AND %4 = ?")
                                         .arg(q.id("TNR"), q.id("SWDaten"), q.id("WertName"), q.id("Wert"))),
                       {v, QStringLiteral("Programmcode_DateTime"), rec.Programmcode_DateTime.isNull() ? QString(QLatin1String("")) : rec.Programmcode_DateTime})
                        .empty()
                    ? 0
                    : 1;
            return true;
        case 13:
        case 14: {
            out.Other_VA = QString(QLatin1String(""));
            out.Last_VA_Baudrate = QString(QLatin1String(""));
            // Collects the articles that contain this part, each with the date of its newest
            // software row, and then looks for the one in which the serial was run last.
            const Rows cands = q.rows(QStringLiteral("SELECT %1, MAX(%2) AS C_Date FROM %3 WHERE %4 = ? AND %5 = ? GROUP BY %1")
                                          .arg(q.id("TNR"), q.id("Datum"), q.id("SWDaten"), q.id("WertName"), q.id("Wert")),
                                      {QStringLiteral("FA_Artikelnummer"), v});
            std::optional<QDateTime> best;
            QString bestAnr;
            for (const QVariantList& x : cands.values) {
                const QString tnr = fieldText(x[0]);
                // Mode 13 wants a different article, so the current one is left out; mode 14 lets
                // it compete with the others.
                if (mode == 13 && tnr == rec.VA_Artikelnummer)
                    continue;
                const std::optional<QDateTime> cDate = timeOf(x[1]);
                if (!cDate)
                    continue;
                // Takes the article's latest run of this serial that lies before the software date
                // plus 14 days. With a software date of 1 March 2024, 10:00, runs count up to but
                // not including 15 March, 10:00.
                const Rows run = q.rows(
                    firstRow(q.c, QStringLiteral("SELECT %1, %2 FROM %3 WHERE %4 = ? AND %5 = ? AND %2 < ? ORDER BY %2 DESC")
                                      .arg(q.id("ANR"), q.id("Pruefdatum"), q.id("Baugruppen"), q.id("IDNR"), q.id("TNR"))),
                    {s, tnr, q.c.dateValue(cDate->addDays(14))});
                if (run.empty())
                    continue;
                const std::optional<QDateTime> when = timeOf(run.values[0][1]);
                // The first candidate with a run is accepted even if its date is unreadable; it is
                // then held as an invalid time, which Qt sorts before valid ones, so any readable
                // date replaces it. On equal dates the earlier candidate stays.
                if (!best || (when && *when > *best)) {
                    best = when ? when : std::optional<QDateTime>(QDateTime());
                    out.Other_VA = tnr;
                    bestAnr = fieldText(run.values[0][0]);
                }
            }
            // The baud rate belongs to the exact run found above, so both its article and its
            // order must be known. The newest entry by Datum is used; otherwise the field stays
            // cleared.
            if (mode == 14 && !out.Other_VA.isEmpty() && !bestAnr.isEmpty()) {
                const Rows b = q.rows(firstRow(q.c, QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ? AND %4 = ? AND %5 = ? "
                                                                   "ORDER BY %6 DESC")
                                                        .arg(q.id("Wert"), q.id("SWDaten"), q.id("TNR"), q.id("ANR"),
                                                             q.id("WertName"), q.id("Datum"))),
                                      {out.Other_VA, bestAnr, QStringLiteral("Programm_Baudrate")});
                if (!b.empty())
                    out.Last_VA_Baudrate = fieldText(b.values[0][0]);
            }
            return true;
        }
        }
        return true;
    });
    // Runs only after success; on an error the caller's record keeps its old contents except for
    // the two flags.
    if (r == 0)
        rec = std::move(out);
    return r;
}

/*
 * Resolves an order number to its article, quantity, work step and plate text, and keeps the cache
 * table behind it up to date. lookUpOrder runs lookUp, which opens the cache first and goes on to
 * the ERP only when the cached row is missing or too old, or the cache is out of reach. The
 * helpers signal a failed query or an unusable value by throwing LookupError, which lookUpOrder
 * turns into NotDone and a reported text; a store that does not open is handled through its
 * OpenedStore instead. The stores, the clock and the version come in through OrderLookupEnv.
 */
#include "factorydb/orders/order_lookup.h"

#include "factorydb/orders/erp_work_step.h"
#include "factorydb/store/field_values.h"
#include "factorydb/store/station_info.h"
#include "factorydb/store/store_spec.h"
#include "factorydb/factory_production_port.h"
#include "shell/prompt/prompt.h"
#include "shell/settings/settings_stores.h"
#include "shell/shell_globals.h"
#include "shell/texts/lng.h"

#include <QRegularExpression>
#include <optional>

using namespace kiv::factorydb::store;

namespace kiv::factorydb::orders {
namespace {

const QString kTitle = QStringLiteral("DB_ADO_Produktion_Read_Verkaufsartikel");
constexpr int32_t kRed = 255;

struct LookupError {
    QString description;
};

// Stops at the first obstacle: an empty setting, a store that does not exist, a connection that
// does not open. In the first two cases connection stays null, in the third it is set but not
// open, so callers must ask isOpen() before they use the pointer. notSet marks just the empty
// setting, which erpOpenFailed and readErpDirectly tell apart from a failure.
OpenedStore openSpec(const StoreSpec& spec, const QString& settingName)
{
    OpenedStore o;
    o.shown = spec.displayText();
    if (spec.target.isEmpty()) {
        o.error = LNG_Get_Text(4353).arg(settingName);
        o.notSet = true;
        return o;
    }
    if (!storeExists(spec)) {
        o.error = spec.kind == StoreKind::Odbc ? LNG_Get_Text(4352) : LNG_Get_Text(4350).arg(spec.target);
        return o;
    }
    o.connection = std::make_unique<ScopedConnection>(spec);
    if (!o.connection->isOpen())
        o.error = maskSecrets(o.connection->error());
    return o;
}

// Applied to KOMM from the cache and from the ERP alike, so that lookUp compares both in the same
// form: A'1 from the ERP equals a cached A1.
QString noApostrophes(const QString& t)
{
    QString s = t;
    s.remove(QLatin1Char('\''));
    return s;
}

void productionLine(const QString& text, int32_t colour)
{
    if (gSilentMode == 1)
        factoryProductionPort().extLog(text, colour, true, 9, false);
}

// errText is filled even when the message box is switched off, so the caller can still tell what
// happened. The hint for ORA-06413 goes into the box only, not into errText.
void report(const QString& description, QString& errText)
{
    const QString d = maskSecrets(description);
    errText = d;
    if (!gErrorHandlersOn)
        return;
    QString text = QStringLiteral("ERROR: \"") + d + QLatin1Char('"');
    if (d.contains(QLatin1String("ORA-06413")))
        text += QStringLiteral("\r\nHinweis: Führen Sie die ") + gExeName +
                QStringLiteral(".exe in einem Pfad ohne Klammer auf \"(\" oder zu \")\" aus!");
    kiv::prompt::msgBox(text, kiv::prompt::Critical, kTitle);
}

// Accepts a real date-time, a plain date (taken as midnight) or a text in one of the listed
// layouts, whichever the column delivers. Null becomes an empty text that fits no layout, so a
// cache row without a date ends the look-up with LookupError instead of counting as outdated.
QDateTime dateOf(const QVariant& v)
{
    if (v.metaType().id() == QMetaType::QDateTime && v.toDateTime().isValid())
        return v.toDateTime();
    if (v.metaType().id() == QMetaType::QDate && v.toDate().isValid())
        return QDateTime(v.toDate(), QTime(0, 0));
    const QString t = v.isNull() ? QString() : v.toString().trimmed();
    for (const char* f : {"yyyy-MM-dd HH:mm:ss", "yyyy-MM-dd HH:mm:ss.zzz", "yyyy-MM-ddTHH:mm:ss",
                          "yyyy-MM-ddTHH:mm:ss.zzz", "dd.MM.yyyy HH:mm:ss"}) {
        const QDateTime d = QDateTime::fromString(t, QString::fromLatin1(f));
        if (d.isValid())
            return d;
    }
    throw LookupError{QStringLiteral("Type mismatch (Datum: %1)").arg(v.isNull() ? QStringLiteral("Null") : t)};
}

// The order fields of one cache row.
struct CacheRow {
    QString komm, mnr, ktxt, ap, klischee;
    int32_t meng = 0;
    QVariant datum;
};

QueryResult mustQuery(ScopedConnection& c, const QString& sql, const QVariantList& binds)
{
    QueryResult q = c.query(sql, binds);
    if (!q.ok)
        throw LookupError{q.error};
    return q;
}

void mustExec(ScopedConnection& c, const QString& sql, const QVariantList& binds)
{
    const ExecResult r = c.exec(sql, binds);
    if (!r.ok)
        throw LookupError{r.error};
}

// No row gives nullopt, which lookUp treats as not cached; a failed query or an unreadable field
// throws. With several rows for one order the first one counts.
std::optional<CacheRow> readCacheRow(ScopedConnection& c, const QString& anr)
{
    const QueryResult q = mustQuery(
        c, QStringLiteral("SELECT * FROM %1 WHERE %2 = ?").arg(c.ident(QStringLiteral("tb_TEVARIN")), c.ident(QStringLiteral("ANR"))),
        {anr});
    if (q.rows.empty())
        return std::nullopt;
    try {
        const RowReader f(q.rows, 0);
        CacheRow r;
        r.komm = noApostrophes(f.text(QStringLiteral("KOMM")));
        r.meng = f.int32(QStringLiteral("MENG_1"));
        r.mnr = f.text(QStringLiteral("MNR"));
        r.ktxt = f.text(QStringLiteral("KTXT"));
        r.ap = f.text(QStringLiteral("AP"));
        r.klischee = f.text(QStringLiteral("Klischee"));
        r.datum = f.value(QStringLiteral("Datum"));
        return r;
    } catch (const FieldError& e) {
        // Translated because lookUpOrder catches LookupError alone; a FieldError would pass
        // through it to the caller.
        throw LookupError{e.description};
    }
}

// One ERP order row.
struct ErpOrder {
    QString komm, mnr, ktxt;
    int32_t meng = 0;
};

// The quantity name is put into the SQL text as a column and then used again to read the field, so
// it must be a column name fixed in the code. The order number is bound as a value.
std::optional<ErpOrder> readErpOrder(ScopedConnection& erp, const QString& anr, const char* quantity, bool withSaext)
{
    const QString sql = QStringLiteral("SELECT MNR, ANR, %1, KOMM, KTXT%2 FROM INFOR.RELDB WHERE SAEXT = ? AND ANR = ?")
                            .arg(QLatin1String(quantity), withSaext ? QStringLiteral(", SAEXT") : QString());
    const QueryResult q = mustQuery(erp, sql, {QStringLiteral("H"), anr});
    if (q.rows.empty())
        return std::nullopt;
    try {
        const RowReader f(q.rows, 0);
        ErpOrder o;
        o.komm = noApostrophes(f.text(QStringLiteral("KOMM")));
        o.meng = f.int32(QLatin1String(quantity));
        o.mnr = f.text(QStringLiteral("MNR"));
        o.ktxt = f.text(QStringLiteral("KTXT"));
        return o;
    } catch (const FieldError& e) {
        throw LookupError{e.description};
    }
}

void workStep(ScopedConnection& erp, const QString& mnr, QString& ap, QString& klischee, QString& info)
{
    QString error;
    if (DB_ADO_ERP_Read_AP_Klischee(erp, mnr, ap, klischee, info, &error) != 0)
        throw LookupError{error};
}

// The ERP open failure: 7 for an Oracle error, else 3; reported either way.
OrderLookupStatus erpOpenFailed(const OpenedStore& erp, QString& errText)
{
    if (erp.notSet) {
        // a station without an ERP: said in the program's language, not as a connection error
        errText = LNG_Get_Text(3840);
        if (gErrorHandlersOn)
            kiv::prompt::msgBox(errText, kiv::prompt::Information, kTitle);
        return OrderLookupStatus::ErpNotSet;
    }
    const OrderLookupStatus s =
        erp.error.contains(QLatin1String("ORA-")) ? OrderLookupStatus::ErpOracleError : OrderLookupStatus::NotDone;
    report(erp.error, errText);
    return s;
}

// The record keeps the quantity as a 16-bit number: a larger one fails the look-up.
int32_t recordQuantity(int32_t meng)
{
    // Both ends of the range pass: 32767 is returned unchanged, while 32768 throws and the look-up
    // ends as NotDone.
    if (meng < INT16_MIN || meng > INT16_MAX)
        throw LookupError{QStringLiteral("Überlauf: Auftragsmenge ") + QString::number(meng)};
    return meng;
}

QString nowText(const OrderLookupEnv& env) { return env.now().toString(QStringLiteral("dd.MM.yyyy HH:mm:ss")); }

// The cache could not be reached: the ERP directly.
OrderLookupStatus readErpDirectly(AUFTRAG_STR& a, const OrderLookupEnv& env, const OpenedStore& cache, QString& errText)
{
    // Logged before the ERP is tried, so the reason the cache failed is on record even if the ERP
    // does not open either.
    productionLine(QStringLiteral("\r\n") + LNG_Get_Text(521) + cache.error + QStringLiteral("\r\nConnectionstring=") +
                       maskSecrets(cache.shown) + QStringLiteral("\r\n") + LNG_Get_Text(5011) + QStringLiteral("\r\n"),
                   kRed);
    const OpenedStore erp = env.openErp();
    if (!erp.isOpen()) {
        const OrderLookupStatus s = erpOpenFailed(erp, errText);
        // no ERP behind an unreachable cache: no store answered, the look-up failed; with
        // neither store set there is nothing to ask again, only a setting to make
        return s == OrderLookupStatus::ErpNotSet && !cache.notSet ? OrderLookupStatus::NotDone : s;
    }
    // An order unknown to the ERP leaves Auftrag_OK at 0 but still gives ErpDirect: the status
    // tells which store answered, not whether the order exists. workStep fills local texts first,
    // so when it throws, a.AP and a.Klischee stay as lookUp cleared them.
    if (const auto o = readErpOrder(*erp.connection, a.ANR, "MENG_3", true)) {
        a.KOMM = o->komm;
        a.MENG = recordQuantity(o->meng);
        a.MNR = o->mnr;
        a.KTXT = o->ktxt;
        QString ap, klischee, info;
        workStep(*erp.connection, o->mnr, ap, klischee, info);
        a.AP = ap;
        a.Klischee = klischee;
        a.Auftrag_OK = 1;
    }
    a.Abfrage_Zeit = nowText(env);
    return OrderLookupStatus::ErpDirect;
}

OrderLookupStatus lookUp(AUFTRAG_STR& a, const OrderLookupEnv& env, QString& errText)
{
    // The record may still hold an earlier order. Without this reset a look-up that fails early
    // would leave that order's quantity and an Auftrag_OK of 1 standing.
    a.KOMM.clear();
    a.MNR.clear();
    a.AP.clear();
    a.Klischee.clear();
    a.MENG = 0;
    a.Auftrag_OK = 0;
    enum class CacheState { Current, Outdated, NotCached } state = CacheState::Current;

    const OpenedStore cache = env.openCache();
    if (!cache.isOpen())
        return readErpDirectly(a, env, cache, errText);
    ScopedConnection& c = *cache.connection;

    const std::optional<CacheRow> cached = readCacheRow(c, a.ANR);
    if (cached) {
        // The fields are copied before the age is checked. If the row is outdated and the ERP then
        // does not open or does not have the order, the old values stay in the record, with
        // Auftrag_OK at 0 to mark them as unconfirmed.
        a.KOMM = cached->komm;
        a.MENG = recordQuantity(cached->meng);
        a.MNR = cached->mnr;
        a.KTXT = cached->ktxt.isEmpty() ? QStringLiteral("n/a") : cached->ktxt;
        a.AP = cached->ap;
        a.Klischee = cached->klischee;
        // Minute boundaries are counted, not elapsed time: a row stamped 10:00:59 is outdated at
        // 10:05:00 (5 boundaries in just over four minutes), while one stamped 10:00:00 is still
        // current at 10:04:59 (4 boundaries).
        if (minuteBoundaries(dateOf(cached->datum), env.now()) < kCacheMinutes)
            a.Auftrag_OK = 1;
        else
            state = CacheState::Outdated;
    } else {
        state = CacheState::NotCached;
    }
    if (state == CacheState::Current) {
        a.Abfrage_Zeit = nowText(env);
        return OrderLookupStatus::CacheReached;
    }

    productionLine((state == CacheState::Outdated ? LNG_Get_Text(5012) : LNG_Get_Text(5013)) + QStringLiteral("\r\n"), 0);
    const OpenedStore erp = env.openErp();
    if (!erp.isOpen())
        return erpOpenFailed(erp, errText);

    const QString table = c.ident(QStringLiteral("tb_TEVARIN"));
    auto col = [&](const char* n) { return c.ident(QLatin1String(n)); };
    const QDateTime now = env.now();
    const std::optional<ErpOrder> o = readErpOrder(*erp.connection, a.ANR, "MENG_4", false);
    if (o) {
        // The ERP reads are finished before the cache transaction begins, so a failing ERP query
        // leaves the cache row untouched.
        QString ap, klischee, info;
        workStep(*erp.connection, o->mnr, ap, klischee, info);
        Transaction t(c);
        if (!t.isActive())
            throw LookupError{t.error()};
        if (state == CacheState::Outdated) {
            // When these five values agree, only the date, the version and the station text are
            // rewritten, which makes the row current again for the next look-ups. Otherwise the
            // order fields are written as well.
            const bool same = cached->komm == o->komm && cached->meng == o->meng && cached->mnr == o->mnr &&
                              cached->ap == ap && cached->klischee == klischee;
            if (same)
                mustExec(c, QStringLiteral("UPDATE %1 SET %2 = ?, %3 = ?, %4 = ? WHERE %5 = ?")
                                .arg(table, col("Datum"), col("Version"), col("Info"), col("ANR")),
                         {c.dateValue(now), env.version, info, a.ANR});
            else
                mustExec(c,
                         QStringLiteral("UPDATE %1 SET %2 = ?, %3 = ?, %4 = ?, %5 = ?, %6 = ?, %7 = ?, %8 = ?, %9 = ?, %10 = ? "
                                        "WHERE %11 = ?")
                             .arg(table, col("MNR"), col("MENG_1"), col("KOMM"), col("Datum"), col("KTXT"), col("AP"),
                                  col("Klischee"), col("Version"))
                             .arg(col("Info"), col("ANR")),
                         {o->mnr, o->meng, o->komm, c.dateValue(now), o->ktxt, ap, klischee, env.version, info, a.ANR});
        } else {
            // The delete comes first so that a row stored by another station since readCacheRow
            // ran is replaced and not doubled. Both statements belong to one transaction.
            mustExec(c, QStringLiteral("DELETE FROM %1 WHERE %2 = ?").arg(table, col("ANR")), {a.ANR});
            // The first arg call fills %1 to %9 and the second %10 and %11. The bound values
            // follow the column order, so a new column has to go into the text, the argument lists
            // and the values at matching places.
            mustExec(c,
                     QStringLiteral("INSERT INTO %1 (%2, %3, %4, %5, %6, %7, %8, %9, %10, %11) "
                                    "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)")
                         .arg(table, col("MNR"), col("ANR"), col("MENG_1"), col("KOMM"), col("Datum"), col("KTXT"),
                              col("AP"), col("Klischee"))
                         .arg(col("Version"), col("Info")),
                     {o->mnr, a.ANR, o->meng, o->komm, c.dateValue(now), o->ktxt, ap, klischee, env.version, info});
        }
        if (!t.commit())
            throw LookupError{t.error()};
        // Reading the row back makes the record show what the cache really holds, so this look-up
        // and the next one served from the cache agree.
        const std::optional<CacheRow> fresh = readCacheRow(c, a.ANR);
        if (!fresh)
            throw LookupError{QStringLiteral("order ") + a.ANR + QStringLiteral(" missing in the order cache after its update")};
        a.KOMM = fresh->komm;
        a.MENG = recordQuantity(fresh->meng);
        a.MNR = fresh->mnr;
        a.KTXT = fresh->ktxt;
        a.AP = fresh->ap;
        a.Klischee = fresh->klischee;
        a.Auftrag_OK = 1;
    } else {
        // Without an ERP order the work step is read for the cached material number, which is
        // empty when nothing was cached. Auftrag_OK stays 0 while the result is still
        // CacheReached, so callers have to look at Auftrag_OK too.
        QString ap, klischee, info;
        workStep(*erp.connection, a.MNR, ap, klischee, info);
        if (state == CacheState::Outdated && ap != cached->ap && klischee != cached->klischee)
            mustExec(c, QStringLiteral("UPDATE %1 SET %2 = ?, %3 = ?, %4 = ?, %5 = ?, %6 = ? WHERE %7 = ?")
                            .arg(table, col("Datum"), col("AP"), col("Klischee"), col("Version"), col("Info"), col("ANR")),
                     {c.dateValue(now), ap, klischee, env.version, info, a.ANR});
    }
    a.Abfrage_Zeit = nowText(env);
    return OrderLookupStatus::CacheReached;
}

} // namespace

int64_t minuteBoundaries(const QDateTime& from, const QDateTime& to)
{
    // Seconds are dropped and the day number carries the count over midnight: from 23:59:30 to
    // 00:00:10 of the next day is 1. A `to` before `from` gives a negative number.
    auto minutes = [](const QDateTime& t) {
        return int64_t(t.date().toJulianDay()) * 1440 + t.time().hour() * 60 + t.time().minute();
    };
    return minutes(to) - minutes(from);
}

StoreSpec erpSpec(const QString& setting, const QString& password)
{
    StoreSpec spec = StoreSpec::fromSetting(setting);
    if (spec.kind != StoreKind::Odbc || spec.target.isEmpty() || password.isEmpty())
        return spec;
    // A setting with its own password key is left as it is. The key counts in upper or lower case,
    // at the start or after a semicolon: UID=x;Pwd=y matches, MYPWD=y does not.
    static const QRegularExpression hasPwd(QStringLiteral(R"((^|;)\s*(PWD|PASSWORD)\s*=)"),
                                           QRegularExpression::CaseInsensitiveOption);
    if (spec.target.contains(hasPwd))
        return spec;
    QString value = password;
    // Braces keep a value with a semicolon, a brace or outer blanks in one piece within an ODBC
    // connection string. A closing brace inside is doubled, so a;b} becomes {a;b}}}.
    if (value.contains(QLatin1Char(';')) || value.contains(QLatin1Char('{')) || value.contains(QLatin1Char('}')) ||
        value != value.trimmed())
        value = QLatin1Char('{') + value.replace(QLatin1Char('}'), QStringLiteral("}}")) + QLatin1Char('}');
    if (!spec.target.endsWith(QLatin1Char(';')))
        spec.target += QLatin1Char(';');
    spec.target += QStringLiteral("PWD=") + value + QLatin1Char(';');
    return spec;
}

OrderLookupEnv defaultOrderLookupEnv()
{
    OrderLookupEnv env;
    // The openers read the settings when they are called, not when the environment is made, so a
    // kept environment follows later changes of the settings.
    env.openCache = [] { return openSpec(StoreSpec::fromSetting(gSqlServerKiv), QStringLiteral("SqlServerKiv")); };
    env.openErp = [] { return openSpec(erpSpec(gErpStore, gErpPassword), QStringLiteral("ErpStore")); };
    env.now = [] { return kiv::factorydb::store::now(); };
    env.version = QString::fromLatin1(kProgramVersion);
    return env;
}

OrderLookupStatus lookUpOrder(AUFTRAG_STR& a, const OrderLookupEnv& env, QString& errText)
{
    try {
        return lookUp(a, env, errText);
    } catch (const LookupError& e) {
        report(e.description, errText);
        return OrderLookupStatus::NotDone;
    }
}

} // namespace kiv::factorydb::orders

/*
 * Looks up drawing numbers and their parts in the ERP with two SELECT statements. The search runs
 * once per pattern, turns each result row into a ZNR_INFOR_STR, sorts that pass by a byte-code key
 * and appends it to the result. The part look-up takes the VA_Nr of such a row and picks one 'M'
 * row from its bill of material. Store and field errors go to reportCaught, whereas a missing or
 * ambiguous part is explained in errText; both give 3.
 */
#include "factorydb/znr/znr_infor.h"

#include "factorydb/orders/order_lookup.h"
#include "factorydb/store/field_values.h"
#include "factorydb/store/store_reports.h"

#include <algorithm>

using namespace kiv::factorydb::store;

namespace kiv::factorydb::znr {

// The backslash is escaped too, since the query names it as the escape character and a bare one
// would act on the sign after it. "A_1" becomes "A\_1%"; an empty prefix gives just "%", which
// matches any number.
QString likePrefix(const QString& prefix)
{
    QString p;
    p.reserve(prefix.size() + 4);
    for (QChar ch : prefix) {
        if (ch == QLatin1Char('\\') || ch == QLatin1Char('%') || ch == QLatin1Char('_'))
            p += QLatin1Char('\\');
        p += ch;
    }
    return p + QLatin1Char('%');
}

// The codes are neither padded nor separated, so the order of the keys is a text order: "d" gives
// "100" and "A" gives "65", and "d" therefore sorts first. The cast to uint8_t keeps bytes above
// 127 positive.
QString byteCodeKey(const QString& text)
{
    QString key;
    const QByteArray bytes = text.toUtf8();
    key.reserve(bytes.size() * 3);
    for (char b : bytes)
        key += QString::number(uint8_t(b));
    return key;
}

} // namespace kiv::factorydb::znr

namespace {

const QString kSearchTitle = QStringLiteral("DB_ADO_ZNR_Search");
const QString kLoadTitle = QStringLiteral("DB_ADO_ZNR_Load_MNR");

kiv::factorydb::orders::OpenedStore openErp() { return kiv::factorydb::orders::defaultOrderLookupEnv().openErp(); }

// Whole quantities lose their decimals, "2.00" reading "2" in the message; other text is only
// trimmed.
QString numberText(const QVariant& v)
{
    const QString t = fieldNumberText(v).trimmed();
    bool ok = false;
    const double d = t.toDouble(&ok);
    if (ok && d == double(int64_t(d)))
        return QString::number(int64_t(d));
    return t;
}

bool isOne(const QVariant& v)
{
    bool ok = false;
    const double d = fieldNumberText(v).trimmed().toDouble(&ok);
    return ok && d == 1.0;
}

} // namespace

int16_t DB_ADO_ZNR_Search(const QString& pattern1, const QString& pattern2, ZnrInforList& rows, int16_t& count)
{
    rows.assign(1, ZNR_INFOR_STR{});
    count = 0;
    auto erp = openErp();
    if (!erp.isOpen()) {
        reportCaught(kSearchTitle, erp.error);
        return 3;
    }
    ScopedConnection& c = *erp.connection;
    // An empty second pattern would become "%" and fetch the whole table, so it is left out; the
    // first is searched even when empty.
    QStringList patterns{pattern1};
    if (!pattern2.isEmpty())
        patterns << pattern2;
    ZnrInforList found;
    for (const QString& pattern : patterns) {
        const QueryResult q = c.query(QStringLiteral("SELECT ZCHNUMMER, MNR, KTXT, BEMERKUNG, AUSLAUFTEIL FROM INFOR.RELAC "
                                                     "WHERE ZCHNUMMER LIKE ? ESCAPE '\\'"),
                                      {kiv::factorydb::znr::likePrefix(pattern)});
        if (!q.ok) {
            // Rows of a finished first pass are handed over, but count is still 0, so the return
            // value decides whether the list may be used.
            rows = found.empty() ? ZnrInforList(1) : found;
            reportCaught(kSearchTitle, q.error);
            return 3;
        }
        struct Keyed {
            QString key;
            ZNR_INFOR_STR row;
        };
        std::vector<Keyed> pass;
        pass.reserve(q.rows.size());
        try {
            for (size_t i = 0; i < q.rows.size(); ++i) {
                const QVariantList& v = q.rows.values[i];
                Keyed k;
                k.row.ZNR = fieldText(v.value(0));
                k.row.VA_Nr = fieldText(v.value(1));
                k.row.Bezeichnung = fieldText(v.value(2));
                k.row.Bemerkung = fieldText(v.value(3));
                k.row.Auslaufteil = fieldInt16(v.value(4), QStringLiteral("AUSLAUFTEIL"));
                k.key = kiv::factorydb::znr::byteCodeKey(v.value(0).isNull() ? QString() : v.value(0).toString());
                pass.push_back(std::move(k));
            }
        } catch (const FieldError& e) {
            rows = found.empty() ? ZnrInforList(1) : found;
            reportCaught(kSearchTitle, e.description);
            return 3;
        }
        // Equal numbers keep the order the query gave them. The sort covers this pass alone, and a
        // number beginning with both patterns ends up in the list twice.
        std::stable_sort(pass.begin(), pass.end(), [](const Keyed& a, const Keyed& b) { return a.key < b.key; });
        // count is an int16_t, so the total is tested before the pass is added: 32767 rows still
        // fit, 32768 are refused.
        if (found.size() + pass.size() > size_t(INT16_MAX)) {
            rows = found.empty() ? ZnrInforList(1) : found;
            reportCaught(kSearchTitle, QStringLiteral("Overflow (%1 rows)").arg(found.size() + pass.size()));
            return 3;
        }
        for (Keyed& k : pass)
            found.push_back(std::move(k.row));
    }
    count = int16_t(found.size());
    if (!found.empty())
        rows = std::move(found);
    return 0;
}

int16_t DB_ADO_ZNR_Load_MNR(ZNR_INFOR_STR& row, QString& errText)
{
    if (row.VA_Nr.isEmpty()) {
        errText = QStringLiteral("Es wurde keine VA-Nr zum Suchen in Infor angegeben!");
        return 3;
    }
    auto erp = openErp();
    if (!erp.isOpen()) {
        reportCaught(kLoadTitle, erp.error);
        return 3;
    }
    const QueryResult q =
        erp.connection->query(QStringLiteral("SELECT MNR, KTXT, TE FROM INFOR.RELAB WHERE SAEXT = 'M' AND UTNR = ?"), {row.VA_Nr});
    if (!q.ok) {
        reportCaught(kLoadTitle, q.error);
        return 3;
    }
    const size_t n = q.rows.size();
    const QString va = row.VA_Nr;
    if (n == 0) {
        errText = QStringLiteral("Es wurden in der Stückliste keine Material 'M' - Datensätze gefunden für ") + va;
        return 3;
    }
    const auto mnr = [&](size_t i) { return fieldText(q.rows.values[i].value(0)); };
    const auto ktxt = [&](size_t i) { return fieldText(q.rows.values[i].value(1)); };
    const QVariant te0 = q.rows.values[0].value(2);
    // A single 'M' row is judged by its quantity alone; its short text is not examined.
    if (n == 1) {
        if (isOne(te0)) {
            row.TNR = mnr(0);
            row.Bezeichnung_TNR = ktxt(0);
            return 0;
        }
        errText = QStringLiteral("In der Stückliste von ") + va + QStringLiteral(" steht beim Material 'M  ") + mnr(0) +
                  QLatin1Char(' ') + ktxt(0) + QStringLiteral("' die Stückzahl ") + numberText(te0) +
                  QStringLiteral(". Diese muss aber auf 1 stehen!");
        return 3;
    }
    // With several rows, only those with quantity 1 count, and exactly one of them must carry a
    // marker for the complete assembly. A second one fails the look-up, though row already holds
    // the values of the first.
    bool found = false;
    int k = 0;
    for (size_t i = 0; i < n; ++i) {
        if (!isOne(q.rows.values[i].value(2)))
            continue;
        const QString text = ktxt(i).toUpper();
        const bool complete = text.contains(QLatin1String("KPLBEST")) || text.contains(QLatin1String("BEST.")) ||
                              text.contains(QLatin1String("KOMPL."));
        if (!complete) {
            ++k;
            continue;
        }
        if (found) {
            errText = QStringLiteral("Es wurden insgesamt ") + QString::number(n) +
                      QStringLiteral(" Einträge mit 'M' und der Stückzahl 1 in der Stückliste von ") + va +
                      QStringLiteral(" gefunden und in mehreren steht der Text 'Kompl-Best.'. Ich kann daher nicht "
                                     "unterscheiden, was der Richtige ist.");
            return 3;
        }
        found = true;
        row.TNR = mnr(i);
        row.Bezeichnung_TNR = ktxt(i);
    }
    if (found)
        return 0;
    // k counts the rows with quantity 1 but no marker. With three rows, one of them with quantity
    // 2, k is 2 and the first text is chosen; the second text needs quantity 1 in all rows.
    if (size_t(k) < n)
        errText = QStringLiteral("Es wurden insgesamt ") + QString::number(n) + QStringLiteral(" Einträge mit 'M' in der Stückliste von ") +
                  va + QStringLiteral(" gefunden aber in keinem steht die Stückzahl 1 und / oder das Kürzel 'Best', 'Kompl.' oder 'kplBest'.");
    else
        errText = QStringLiteral("Es wurden insgesamt ") + QString::number(k) +
                  QStringLiteral(" Einträge mit 'M' und der Stückzahl 1 in der Stückliste von ") + va +
                  QStringLiteral(" gefunden und in keinem steht der Kurztext 'Kompl-Best.'. Ich kann daher nicht "
                                 "unterscheiden, was der richtige ist.");
    return 3;
}

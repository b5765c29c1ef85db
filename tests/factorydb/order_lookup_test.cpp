// The order look-up over a real order cache (SQLite file or PostgreSQL) and a real ERP on
// PostgreSQL (schema infor): work step, plate report, ERP failures and the article reader's
// order mode. The cache states are the case table in order_cases_test.cpp.
#include "factorydb/verkaufsartikel_read.h"
#include "tests/factorydb/order_fixture.h"
#include "tests/common/recorders.h"
#include "shell/settings/settings_production.h"

namespace {

using namespace kivtest::orders;
using kivtest::factory::Backend;

// The Caches instantiation at the end runs each test body against the SQLite and the PostgreSQL
// cache, so an expectation added here has to hold for both.
class OrderLookup : public OrderFixture<Backend> {};

TEST_P(OrderLookup, OddOrderNumbersAreBoundAndFoundOrNot)
{
    // The four numbers are a text with a quote and the pattern characters % and _, an empty text,
    // 200 digits and a text that reads like SQL. Only the first gets an ERP row, so it must be
    // found as a plain value while the others stay unknown.
    const QString odd[] = {QStringLiteral("X'%_;"), QStringLiteral(""), QString(200, QLatin1Char('9')),
                           QStringLiteral("';DROP TABLE x;--")};
    erpOrder(odd[0], "100200", 2, "K");
    standardBom();
    // The status is CacheReached for a known and for an unknown order alike. Auftrag_OK tells the
    // two apart, so a caller has to look at both.
    EXPECT_EQ(lookUp(odd[0]), ord::OrderLookupStatus::CacheReached);
    EXPECT_EQ(order.Auftrag_OK, 1);
    EXPECT_TRUE(cached(odd[0]));
    for (const QString& anr : {odd[1], odd[2], odd[3]}) {
        EXPECT_EQ(lookUp(anr), ord::OrderLookupStatus::CacheReached) << anr.toStdString();
        EXPECT_EQ(order.Auftrag_OK, 0);
        EXPECT_FALSE(cached(anr));
    }
    EXPECT_TRUE(kivtest::promptHistory().empty());
}

TEST_P(OrderLookup, BothWorkPlanRowsGiveTheFirstMaterial)
{
    // AP-20 goes in ahead of AP-10, so taking the first inserted row would give the wrong material
    // and fail the test.
    bom(QStringLiteral("100200"), QStringLiteral("AP-20"));
    bom(QStringLiteral("100200"), QStringLiteral("AP-10"));
    erpOrder("A1", "100200", 2, "K");
    EXPECT_EQ(lookUp("A1"), ord::OrderLookupStatus::CacheReached);
    EXPECT_EQ(order.AP, "AP-10");
    // Both bom calls leave out the plate argument, so there is no plate text to take over.
    EXPECT_EQ(order.Klischee, "");
}

TEST_P(OrderLookup, MalformedPlateIsEmptiedAndReportedInProduction)
{
    // Eight characters pass the length check, so this text gets as far as the search for the
    // hyphen and fails there.
    bom(QStringLiteral("100200"), QStringLiteral("KL-1"), QStringLiteral("123456AB"));
    erpOrder("A1", "100200", 2, "K");
    gUser.Name = QStringLiteral("Eva Muster");
    EXPECT_EQ(lookUp("A1"), ord::OrderLookupStatus::CacheReached);
    EXPECT_EQ(order.Klischee, "");
    ASSERT_EQ(rec.events.size(), 1u);
    EXPECT_EQ(rec.events[0].prog_state, 3);
    EXPECT_EQ(rec.events[0].log_type, 32);
    EXPECT_EQ(rec.events[0].log_category, 1);
    EXPECT_EQ(rec.events[0].order_user, "Eva Muster");
    ASSERT_EQ(rec.lines.size(), 2u);
    // The report repeats the original text because the field itself has been emptied by then.
    EXPECT_EQ(rec.lines[1].first, "\r\nFehler Klischeetext bei TNR=100200: \r\nBindestrich im Klischeetext nicht gefunden: "
                                  "123456AB\r\n Originaltext = 123456AB\r\n");
    EXPECT_EQ(rec.lines[1].second, 0xFF0000);
    EXPECT_FALSE(rec.bold[1]);
}

TEST_P(OrderLookup, MalformedPlateWithLoggingOffIsOneBlackBoldLine)
{
    // Here the hyphen is present but nothing follows it, which gives the message about the missing
    // revision instead.
    bom(QStringLiteral("100200"), QStringLiteral("KL-1"), QStringLiteral("1234567-"));
    erpOrder("A1", "100200", 2, "K");
    // Switching the production log off drops the event but not the operator's line, which changes
    // from 0xFF0000 and not bold to 0 and bold.
    gProductionLogOff = 1;
    EXPECT_EQ(lookUp("A1"), ord::OrderLookupStatus::CacheReached);
    EXPECT_TRUE(rec.events.empty());
    ASSERT_EQ(rec.lines.size(), 2u);
    EXPECT_TRUE(rec.lines[1].first.contains("Revisionsangabe am Ende des Klischeetexts fehlt: 1234567-"));
    EXPECT_EQ(rec.lines[1].second, 0);
    EXPECT_TRUE(rec.bold[1]);
}

TEST_P(OrderLookup, MalformedPlateOutsideProductionIsSilent)
{
    // With gSilentMode at 0 the same malformed text leaves no line and no event, and the look-up
    // still returns CacheReached.
    gSilentMode = 0;
    bom(QStringLiteral("100200"), QStringLiteral("KL-1"), QStringLiteral("123456AB"));
    erpOrder("A1", "100200", 2, "K");
    EXPECT_EQ(lookUp("A1"), ord::OrderLookupStatus::CacheReached);
    EXPECT_TRUE(rec.lines.empty());
    EXPECT_TRUE(rec.events.empty());
}

struct ErpFailureCase {
    const char* error;
    ord::OrderLookupStatus status;
    bool hint;
};


TEST_P(OrderLookup, ErpOpenFailures)
{
    // An error text with an ORA- code gives ErpOracleError and one without gives NotDone. Of the
    // two ORA- codes only ORA-06413 adds the hint about parentheses in the program's path.
    const ErpFailureCase cases[] = {
        {"ORA-12541: TNS:no listener", ord::OrderLookupStatus::ErpOracleError, false},
        {"ORA-06413: Connection not open.", ord::OrderLookupStatus::ErpOracleError, true},
        {"login timeout expired", ord::OrderLookupStatus::NotDone, false},
    };
    for (const ErpFailureCase& c : cases) {
        SCOPED_TRACE(c.error);
        // The cases share one prompt history, so it is emptied per case to keep the expected size
        // at 1.
        kivtest::clearPromptHistory();
        // The replaced opener returns a store that carries just an error text, so no case depends
        // on a real ERP failing.
        env.openErp = [&] {
            ord::OpenedStore o;
            o.error = QString::fromLatin1(c.error);
            return o;
        };
        EXPECT_EQ(lookUp("A1"), c.status);
        EXPECT_EQ(errText, c.error);
        ASSERT_EQ(kivtest::promptHistory().size(), 1u);
        const QString box = kivtest::promptHistory()[0].text;
        EXPECT_TRUE(box.startsWith(QStringLiteral("ERROR: \"") + c.error + "\""));
        EXPECT_EQ(box.contains("\r\nHinweis: Führen Sie die KIV_Tevarin.exe in einem Pfad ohne Klammer auf \"(\" oder zu "
                               "\")\" aus!"),
                  c.hint);
    }
}

TEST_P(OrderLookup, ArticleReaderOrderModeChecksTheFactoryStoreFirst)
{
    VERKAUFSARTIKEL_STR va;
    va.Auftrag.ANR = QStringLiteral("A1");
    // A marker value: it must survive the first call, which ends at the missing factory store
    // before the order is filled.
    va.Auftrag.KOMM = QStringLiteral("stale");
    gWerksdatenbank_Path = dir.file("missing.db");
    QString err;
    EXPECT_EQ(DB_ADO_Produktion_Read_Verkaufsartikel(2, va, "0", err), 3);
    EXPECT_EQ(va.Auftrag.KOMM, "stale");
    ASSERT_EQ(kivtest::promptHistory().size(), 1u);
    EXPECT_TRUE(kivtest::promptHistory()[0].text.startsWith("Werksdatenbank nicht gefunden: "));

    QString e;
    ASSERT_TRUE(kivtest::factory::makeSqliteFile(dir.file("f.db"),
                                                 kivtest::factory::schemaScript("factory", Backend::Sqlite), e));
    gWerksdatenbank_Path = QStringLiteral("sqlite:") + dir.file("f.db");
    // This test gives the ERP no order, so the Komm expected below has to come from this cache row
    // and replace the marker.
    cacheRow("A1", "100200", 7, "Komm", dateValue(st::now()));
    EXPECT_EQ(DB_ADO_Produktion_Read_Verkaufsartikel(2, va, "0", err), 0);
    EXPECT_EQ(va.Auftrag.Auftrag_OK, 1);
    EXPECT_EQ(va.Auftrag.KOMM, "Komm");
}

INSTANTIATE_TEST_SUITE_P(Caches, OrderLookup, ::testing::Values(Backend::Sqlite, Backend::OdbcPostgres),
                         [](const auto& i) { return kivtest::factory::backendName(i.param); });

} // namespace

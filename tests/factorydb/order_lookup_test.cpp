// The order look-up over a real order cache (SQLite file or PostgreSQL) and a real ERP on
// PostgreSQL (schema infor); the clock is injected to step the minute boundaries.
#include "factorydb/orders/check_klischee_text.h"
#include "factorydb/orders/order_lookup.h"
#include "factorydb/store/station_info.h"
#include "factorydb/verkaufsartikel_read.h"
#include "production/production_globals.h"
#include "production/production_port.h"
#include "shell/prompt/prompt.h"
#include "shell/settings/settings.h"
#include "shell/shell_globals.h"
#include "tests/factorydb/erp_kit.h"
#include "tests/factorydb/factory_fixture.h"

#include <QTcpServer>
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <optional>
#include <sys/socket.h>
#include <unistd.h>

namespace ord = kiv::factorydb::orders;
namespace st = kiv::factorydb::store;
using kivtest::factory::Backend;

namespace {

QDateTime at(int h, int m, int s, int day = 9) { return QDateTime(QDate(2026, 3, day), QTime(h, m, s)); }

// What the look-up told production.
struct Recorder {
    std::vector<std::pair<QString, int32_t>> lines;  // text, colour
    std::vector<bool> bold;
    std::vector<PRODUCTION_LOG_STR> events;
    void install()
    {
        ProductionPort p;
        p.extLog = [this](const QString& t, int32_t colour, bool b, int16_t, bool) {
            lines.emplace_back(t, colour);
            bold.push_back(b);
        };
        p.logDbStatus = [this](PRODUCTION_LOG_STR& r, bool, bool) {
            events.push_back(r);
            return int16_t(0);
        };
        setProductionPort(p);
    }
    QString all() const
    {
        QString s;
        for (const auto& l : lines)
            s += l.first;
        return s;
    }
};

class OrderLookup : public ::testing::TestWithParam<Backend> {
protected:
    void SetUp() override
    {
        kiv::settings::resetSettings();
        kiv::factorydb::resetFactorydbGlobals();
        kiv::production::resetProductionGlobals();
        resetProductionPort();
        gSilentMode = 1;
        gErrorHandlersOn = true;
        gExeName = QStringLiteral("KIV_Tevarin");
        kivtest::factory::installFixedClockAndStation();
        kiv::prompt::clearHistory();
        kiv::prompt::setScriptedHandler([](const kiv::prompt::Request& r) { return kiv::prompt::defaultAnswer(r); });
        rec.install();
        QString err;
        ASSERT_TRUE(cache.create(GetParam(), dir, QStringLiteral("order_cache"), err)) << err.toStdString();
        ASSERT_TRUE(erp.create(err)) << err.toStdString();
        gSqlServerKiv = cache.setting();
        gErpStore = erp.setting();
        gErpPassword = erp.password();
        gErpWorkPlanMaterial1 = QStringLiteral("AP-10");
        gErpWorkPlanMaterial2 = QStringLiteral("AP-20");
        gErpPlateMaterial = QStringLiteral("KL-1");
        env = ord::defaultOrderLookupEnv();
        env.now = [this] { return now; };
        auto erpOpener = env.openErp;
        env.openErp = [this, erpOpener] {
            ++erpOpens;
            return erpOpener();
        };
    }
    void TearDown() override
    {
        for (const QString& secret : {cache.secret(), erp.password()}) {
            if (secret.isEmpty())
                continue;
            for (const auto& b : kiv::prompt::history())
                EXPECT_FALSE(b.text.contains(secret)) << "password in a box";
            EXPECT_FALSE(rec.all().contains(secret)) << "password in a log line";
            EXPECT_FALSE(errText.contains(secret)) << "password in the error text";
        }
        kiv::prompt::clearScriptedHandler();
        kiv::prompt::clearHistory();
        kivtest::factory::restoreClockAndStation();
        resetProductionPort();
        gSilentMode = 0;
        gErrorHandlersOn = false;
    }

    QVariant dateValue(const QDateTime& t) const
    {
        return GetParam() == Backend::OdbcPostgres ? QVariant(t) : QVariant(st::sortableDateText(t));
    }
    void cacheRow(const QString& anr, const QString& mnr, int meng, const QString& komm, const QVariant& datum,
                  const QString& ktxt = QStringLiteral("Kurz"), const QString& ap = QStringLiteral("AP-10"),
                  const QString& kl = QStringLiteral("123456-A"))
    {
        QString err;
        ASSERT_TRUE(cache.insert(QStringLiteral("tb_TEVARIN"),
                                 {{"MNR", mnr}, {"ANR", anr}, {"MENG_1", meng}, {"KOMM", komm}, {"Datum", datum},
                                  {"KTXT", ktxt}, {"AP", ap}, {"Klischee", kl}, {"Version", "V0"}, {"Info", "old"}},
                                 err))
            << err.toStdString();
    }
    void erpOrder(const QString& anr, const QString& mnr, qint64 meng4, const QString& komm,
                  const QString& ktxt = QStringLiteral("Kurz"), qint64 meng3 = 3, const QString& saext = QStringLiteral("H"))
    {
        QString err;
        ASSERT_TRUE(erp.insert(QStringLiteral("reldb"),
                               {{"mnr", mnr}, {"anr", anr}, {"meng_4", meng4}, {"meng_3", meng3}, {"komm", komm},
                                {"ktxt", ktxt}, {"saext", saext}},
                               err))
            << err.toStdString();
    }
    void bom(const QString& utnr, const QString& mnr, const QString& ktxt = {})
    {
        QString err;
        ASSERT_TRUE(erp.insert(QStringLiteral("relab"), {{"utnr", utnr}, {"mnr", mnr}, {"ktxt", ktxt}}, err))
            << err.toStdString();
    }
    // The ERP's work step and plate of material 100200.
    void standardBom()
    {
        bom(QStringLiteral("100200"), QStringLiteral("AP-10"));
        bom(QStringLiteral("100200"), QStringLiteral("KL-1"), QStringLiteral("123456-A"));
    }
    std::optional<QVariantMap> cached(const QString& anr)
    {
        st::ScopedConnection c(st::StoreSpec::fromSetting(cache.setting()));
        const st::QueryResult q = c.query(QStringLiteral("SELECT * FROM %1 WHERE %2 = ?")
                                              .arg(c.ident(QStringLiteral("tb_TEVARIN")), c.ident(QStringLiteral("ANR"))),
                                          {anr});
        EXPECT_TRUE(q.ok) << q.error.toStdString();
        if (q.rows.empty())
            return std::nullopt;
        EXPECT_EQ(q.rows.size(), 1u);
        QVariantMap m;
        for (int i = 0; i < q.rows.columns.size(); ++i)
            m[q.rows.columns[i]] = q.rows.values[0][i];
        return m;
    }
    QDateTime cachedDatum(const QString& anr)
    {
        const auto row = cached(anr);
        if (!row)
            return {};
        const QVariant v = row->value(QStringLiteral("Datum"));
        return v.metaType().id() == QMetaType::QDateTime ? v.toDateTime()
                                                         : QDateTime::fromString(v.toString(), "yyyy-MM-dd HH:mm:ss");
    }
    ord::OrderLookupStatus lookUp(const QString& anr)
    {
        order = AUFTRAG_STR{};
        order.ANR = anr;
        return ord::lookUpOrder(order, env, errText);
    }

    kivtest::ScratchDir dir;
    kivtest::factory::TestStore cache;
    kivtest::factory::TestErp erp;
    ord::OrderLookupEnv env;
    QDateTime now = at(12, 4, 58);
    int erpOpens = 0;
    Recorder rec;
    AUFTRAG_STR order;
    QString errText;
};

TEST_P(OrderLookup, CurrentRowBelowFiveBoundariesNeedsNoErp)
{
    cacheRow("A1", "100200", 7, "Komm", dateValue(at(12, 0, 59)));
    now = at(12, 4, 58);
    EXPECT_EQ(lookUp("A1"), ord::OrderLookupStatus::CacheReached);
    EXPECT_EQ(order.Auftrag_OK, 1);
    EXPECT_EQ(erpOpens, 0);
    EXPECT_EQ(order.MNR, "100200");
    EXPECT_EQ(order.MENG, 7);
    EXPECT_EQ(order.KTXT, "Kurz");
    EXPECT_EQ(order.AP, "AP-10");
    EXPECT_EQ(order.Klischee, "123456-A");
    EXPECT_EQ(order.Abfrage_Zeit, "09.03.2026 12:04:58");
    EXPECT_TRUE(rec.lines.empty());
}

TEST_P(OrderLookup, FiveBoundariesAreOutdatedAndUnchangedErpRefreshesOnlyDateVersionInfo)
{
    cacheRow("A1", "100200", 7, "Komm", dateValue(at(12, 0, 59)), "Alt");
    erpOrder("A1", "100200", 7, "Komm", "Neu");  // KTXT alone changed
    standardBom();
    now = at(12, 5, 0);
    EXPECT_EQ(lookUp("A1"), ord::OrderLookupStatus::CacheReached);
    EXPECT_EQ(erpOpens, 1);
    EXPECT_EQ(order.Auftrag_OK, 1);
    const auto row = cached("A1");
    ASSERT_TRUE(row);
    EXPECT_EQ(row->value("KTXT").toString(), "Alt");
    EXPECT_EQ(row->value("Version").toString(), "V1.39.1");
    EXPECT_EQ(row->value("Info").toString(), "PC-TEST; tester; LAB;");
    EXPECT_EQ(cachedDatum("A1"), at(12, 5, 0));
    EXPECT_EQ(order.KTXT, "Alt");
    ASSERT_FALSE(rec.lines.empty());
    EXPECT_EQ(rec.lines[0].first, "Auftrag in MSSQL veraltet, synchronisiere mit Infor...\r\n");
    EXPECT_EQ(rec.lines[0].second, 0);
}

TEST_P(OrderLookup, FutureDatumCountsAsCurrent)
{
    cacheRow("A1", "100200", 7, "Komm", dateValue(at(13, 30, 0)));
    now = at(12, 0, 0);
    EXPECT_EQ(lookUp("A1"), ord::OrderLookupStatus::CacheReached);
    EXPECT_EQ(order.Auftrag_OK, 1);
    EXPECT_EQ(erpOpens, 0);
}

TEST_P(OrderLookup, ChangedQuantityRewritesTheRow)
{
    cacheRow("A1", "100200", 7, "Komm", dateValue(at(11, 0, 0)), "Alt");
    erpOrder("A1", "100200", 40000, "Komm", "Neu");
    standardBom();
    now = at(12, 0, 0);
    EXPECT_EQ(lookUp("A1"), ord::OrderLookupStatus::CacheReached);
    EXPECT_EQ(order.MENG, 40000);
    EXPECT_EQ(order.KTXT, "Neu");
    const auto row = cached("A1");
    ASSERT_TRUE(row);
    EXPECT_EQ(row->value("MENG_1").toInt(), 40000);
    EXPECT_EQ(row->value("KTXT").toString(), "Neu");
}

TEST_P(OrderLookup, NewOrderIsInsertedWithoutApostrophesAndEmptyShortText)
{
    erpOrder("A'1;%_", "100200", 40000, "O'Brien's", "");
    standardBom();
    EXPECT_EQ(lookUp("A'1;%_"), ord::OrderLookupStatus::CacheReached);
    EXPECT_EQ(order.Auftrag_OK, 1);
    EXPECT_EQ(order.KOMM, "OBriens");
    EXPECT_EQ(order.MENG, 40000);
    EXPECT_EQ(order.KTXT, "");
    EXPECT_EQ(order.AP, "AP-10");
    EXPECT_EQ(order.Klischee, "123456-A");
    const auto row = cached("A'1;%_");
    ASSERT_TRUE(row);
    EXPECT_EQ(row->value("KOMM").toString(), "OBriens");
    EXPECT_EQ(row->value("MENG_1").toInt(), 40000);
    EXPECT_EQ(rec.lines.at(0).first, "Auftrag nicht in MSSQL gefunden, suche in Infor...\r\n");
}

TEST_P(OrderLookup, OrderNowhereIsNotFoundAndNothingInserted)
{
    for (const QString& anr : {QStringLiteral("X%"), QStringLiteral(""), QString(200, QLatin1Char('9')), QStringLiteral("';DROP")}) {
        EXPECT_EQ(lookUp(anr), ord::OrderLookupStatus::CacheReached) << anr.toStdString();
        EXPECT_EQ(order.Auftrag_OK, 0);
        EXPECT_EQ(order.MNR, "");
        EXPECT_EQ(order.KOMM, "");
        EXPECT_FALSE(cached(anr));
    }
    EXPECT_TRUE(kiv::prompt::history().empty());
}

TEST_P(OrderLookup, OrderThatLeftTheErpKeepsCachedValues)
{
    cacheRow("A1", "100200", 7, "Komm", dateValue(at(11, 0, 0)), "K", "AP-20", "654321-B");
    erpOrder("A1", "100200", 7, "Komm", "K", 3, "X");  // not "H"
    standardBom();  // both the work step and the plate differ from the cache
    now = at(12, 0, 0);
    EXPECT_EQ(lookUp("A1"), ord::OrderLookupStatus::CacheReached);
    EXPECT_EQ(order.Auftrag_OK, 0);
    EXPECT_EQ(order.AP, "AP-20");
    EXPECT_EQ(order.MNR, "100200");
    const auto row = cached("A1");
    ASSERT_TRUE(row);
    EXPECT_EQ(row->value("AP").toString(), "AP-10");
    EXPECT_EQ(row->value("Klischee").toString(), "123456-A");
    EXPECT_EQ(cachedDatum("A1"), at(12, 0, 0));
}

TEST_P(OrderLookup, OrderThatLeftTheErpWithOneChangeLeavesTheRow)
{
    cacheRow("A1", "100200", 7, "Komm", dateValue(at(11, 0, 0)), "K", "AP-10", "654321-B");
    standardBom();  // only the plate differs
    now = at(12, 0, 0);
    EXPECT_EQ(lookUp("A1"), ord::OrderLookupStatus::CacheReached);
    EXPECT_EQ(order.Auftrag_OK, 0);
    const auto row = cached("A1");
    ASSERT_TRUE(row);
    EXPECT_EQ(row->value("Klischee").toString(), "654321-B");
    EXPECT_EQ(cachedDatum("A1"), at(11, 0, 0));
}

TEST_P(OrderLookup, EmptyCachedShortTextReadsAsNa)
{
    cacheRow("A1", "100200", 7, "Komm", dateValue(at(12, 3, 0)), "");
    EXPECT_EQ(lookUp("A1"), ord::OrderLookupStatus::CacheReached);
    EXPECT_EQ(order.KTXT, "n/a");
}

TEST_P(OrderLookup, DatumWithoutADateFailsWithTheBox)
{
    cacheRow("A1", "100200", 7, "Komm", QVariant());
    EXPECT_EQ(lookUp("A1"), ord::OrderLookupStatus::NotDone);
    ASSERT_EQ(kiv::prompt::history().size(), 1u);
    EXPECT_EQ(kiv::prompt::history()[0].title, "DB_ADO_Produktion_Read_Verkaufsartikel");
    EXPECT_TRUE(kiv::prompt::history()[0].text.startsWith("ERROR: \""));
    if (GetParam() != Backend::OdbcPostgres) {
        cacheRow("A2", "100200", 7, "Komm", QStringLiteral("abc"));
        EXPECT_EQ(lookUp("A2"), ord::OrderLookupStatus::NotDone);
        EXPECT_EQ(kiv::prompt::history().size(), 2u);
    }
}

TEST_P(OrderLookup, BothWorkPlanRowsGiveTheFirstMaterial)
{
    bom(QStringLiteral("100200"), QStringLiteral("AP-20"));
    bom(QStringLiteral("100200"), QStringLiteral("AP-10"));
    erpOrder("A1", "100200", 2, "K");
    EXPECT_EQ(lookUp("A1"), ord::OrderLookupStatus::CacheReached);
    EXPECT_EQ(order.AP, "AP-10");
    EXPECT_EQ(order.Klischee, "");
}

TEST_P(OrderLookup, MalformedPlateIsEmptiedAndReportedInProduction)
{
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
    EXPECT_EQ(rec.lines[1].first, "\r\nFehler Klischeetext bei TNR=100200: \r\nBindestrich im Klischeetext nicht gefunden: "
                                  "123456AB\r\n Originaltext = 123456AB\r\n");
    EXPECT_EQ(rec.lines[1].second, 0xFF0000);
    EXPECT_FALSE(rec.bold[1]);
}

TEST_P(OrderLookup, MalformedPlateWithLoggingOffIsOneBlackBoldLine)
{
    bom(QStringLiteral("100200"), QStringLiteral("KL-1"), QStringLiteral("1234567-"));
    erpOrder("A1", "100200", 2, "K");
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
    const ErpFailureCase cases[] = {
        {"ORA-12541: TNS:no listener", ord::OrderLookupStatus::ErpOracleError, false},
        {"ORA-06413: Connection not open.", ord::OrderLookupStatus::ErpOracleError, true},
        {"login timeout expired", ord::OrderLookupStatus::NotDone, false},
    };
    for (const ErpFailureCase& c : cases) {
        SCOPED_TRACE(c.error);
        kiv::prompt::clearHistory();
        env.openErp = [&] {
            ord::OpenedStore o;
            o.error = QString::fromLatin1(c.error);
            return o;
        };
        EXPECT_EQ(lookUp("A1"), c.status);
        EXPECT_EQ(errText, c.error);
        ASSERT_EQ(kiv::prompt::history().size(), 1u);
        const QString box = kiv::prompt::history()[0].text;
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
    va.Auftrag.KOMM = QStringLiteral("stale");
    gWerksdatenbank_Path = dir.file("missing.db");
    QString err;
    EXPECT_EQ(DB_ADO_Produktion_Read_Verkaufsartikel(2, va, "0", err), 3);
    EXPECT_EQ(va.Auftrag.KOMM, "stale");
    ASSERT_EQ(kiv::prompt::history().size(), 1u);
    EXPECT_TRUE(kiv::prompt::history()[0].text.startsWith("Werksdatenbank nicht gefunden: "));

    QString e;
    ASSERT_TRUE(kivtest::factory::makeSqliteFile(dir.file("f.db"),
                                                 kivtest::factory::schemaScript("factory", Backend::Sqlite), e));
    gWerksdatenbank_Path = QStringLiteral("sqlite:") + dir.file("f.db");
    cacheRow("A1", "100200", 7, "Komm", dateValue(st::now()));
    EXPECT_EQ(DB_ADO_Produktion_Read_Verkaufsartikel(2, va, "0", err), 0);
    EXPECT_EQ(va.Auftrag.Auftrag_OK, 1);
    EXPECT_EQ(va.Auftrag.KOMM, "Komm");
}

INSTANTIATE_TEST_SUITE_P(Caches, OrderLookup, ::testing::Values(Backend::Sqlite, Backend::OdbcPostgres),
                         kivtest::factory::paramName);

} // namespace

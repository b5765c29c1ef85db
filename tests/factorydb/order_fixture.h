// The order look-up fixture: a fresh order cache (SQLite file or PostgreSQL) and a fresh ERP
// database on PostgreSQL per test, the settings pointing at them, production's seam
// recording, an injected clock, and every recorded text checked for the passwords.
#pragma once

#include "factorydb/orders/order_lookup.h"
#include "factorydb/store/station_info.h"
#include "factorydb/factorydb_globals.h"
#include "records/production_globals.h"
#include "production/production_port.h"
#include "factorydb/factory_production_port.h"
#include "windows/main/wiring.h"
#include "shell/prompt/prompt.h"
#include "tests/common/recorders.h"
#include "shell/settings/settings_file.h"
#include "shell/settings/settings_stores.h"
#include "shell/shell_globals.h"
#include "tests/factorydb/erp_kit.h"
#include "tests/factorydb/store_kit.h"

#include <gtest/gtest.h>
#include <optional>
#include <tuple>

namespace kivtest::orders {

namespace ord = kiv::factorydb::orders;
namespace st = kiv::factorydb::store;
using kivtest::factory::Backend;

// Builds the surroundings of an order look-up and records what it does, for tests that derive from
// the fixture with their own parameter type. SetUp resets the globals, installs the recorder,
// creates cache and ERP, and wraps the look-up's environment so that the clock is a member and ERP
// openings are counted. A test plants rows with the helpers, sets the clock, calls lookUp and
// reads the cache back through a new connection. TearDown searches boxes, log lines and error text
// for the passwords before it clears them.
inline QDateTime at(int h, int m, int s, int day = 9) { return QDateTime(QDate(2026, 3, day), QTime(h, m, s)); }
// Together with the overload below this lets a test use either a plain back-end or a tuple with
// the back-end in front as its parameter.
inline Backend backendOf(Backend b) { return b; }
template <class T>
Backend backendOf(const std::tuple<Backend, T>& p)
{
    return std::get<0>(p);
}

// What the look-up told production.
struct Recorder {
    std::vector<std::pair<QString, int32_t>> lines;  // text, colour
    std::vector<bool> bold;
    std::vector<PRODUCTION_LOG_STR> events;
    // The functions put into the port hold a pointer to this recorder, so the port must be reset
    // before the recorder goes away. Members not replaced here keep what was wired before.
    void install()
    {
        FactoryProductionPort p = factoryProductionPort();
        p.extLog = [this](const QString& t, int32_t colour, bool b, int16_t, bool) {
            lines.emplace_back(t, colour);
            bold.push_back(b);
        };
        p.logDbStatus = [this](PRODUCTION_LOG_STR& r, bool, bool) {
            // The record is copied because the reference belongs to the caller. The 0 returned
            // below is the result that the look-up sees.
            events.push_back(r);
            return int16_t(0);
        };
        setFactoryProductionPort(p);
    }
    QString all() const
    {
        QString s;
        for (const auto& l : lines)
            s += l.first;
        return s;
    }
};

template <class Param>
class OrderFixture : public ::testing::TestWithParam<Param> {
protected:
    // The base class depends on the template parameter, so GetParam is found only when it is named
    // through this.
    Backend backend() const { return backendOf(this->GetParam()); }
    void SetUp() override
    {
        kiv::settings::resetSettings();
        kiv::factorydb::resetFactorydbGlobals();
        kiv::production::resetProductionGlobals();
        // Reset and wiring come before rec.install(), which copies the current port and lays its
        // two functions over it. In the other order the recording would be lost.
        resetProductionPort();
        kiv::wiring::wireFactoryProduction();
        gSilentMode = 1;
        gErrorHandlersOn = true;
        gExeName = QStringLiteral("KIV_Tevarin");
        kivtest::factory::installFixedClockAndStation();
        kivtest::clearPromptHistory();
        kiv::prompt::setScriptedHandler([](const kiv::prompt::Request& r) { return kiv::prompt::defaultAnswer(r); });
        rec.install();
        QString err;
        // Each store is created before its setting is read. The ERP is on PostgreSQL even when the
        // cache is a SQLite file.
        ASSERT_TRUE(cache.create(backend(), dir, QStringLiteral("order_cache"), err)) << err.toStdString();
        ASSERT_TRUE(erp.create(err)) << err.toStdString();
        gSqlServerKiv = cache.setting();
        gErpStore = erp.setting();
        gErpPassword = erp.password();
        gErpWorkPlanMaterial1 = QStringLiteral("AP-10");
        gErpWorkPlanMaterial2 = QStringLiteral("AP-20");
        gErpPlateMaterial = QStringLiteral("KL-1");
        env = ord::defaultOrderLookupEnv();
        // The clock reads the member at each call, so a test can change now after SetUp and
        // between two look-ups.
        env.now = [this] { return now; };
        // The original opener is taken out first and captured by value. Calling env.openErp inside
        // the new function would make it call itself, and a reference to this local would dangle
        // after SetUp.
        auto erpOpener = env.openErp;
        env.openErp = [this, erpOpener] {
            ++erpOpens;
            return erpOpener();
        };
    }
    void TearDown() override
    {
        for (const QString& secret : {cache.secret(), erp.password()}) {
            // A store without a password gives an empty secret, and a search for an empty string
            // would hit in any text.
            if (secret.isEmpty())
                continue;
            for (const auto& b : kivtest::promptHistory())
                EXPECT_FALSE(b.text.contains(secret)) << "password in a box";
            EXPECT_FALSE(rec.all().contains(secret)) << "password in a log line";
            EXPECT_FALSE(errText.contains(secret)) << "password in the error text";
        }
        kiv::prompt::clearScriptedHandler();
        kivtest::clearPromptHistory();
        kivtest::factory::restoreClockAndStation();
        resetProductionPort();
        kiv::wiring::wireFactoryProduction();
        gSilentMode = 0;
        gErrorHandlersOn = false;
    }

    // The PostgreSQL cache takes a real date-time, SQLite gets text in the form that sorts by
    // time. Planting the wrong form would test a date that the look-up does not meet in use.
    QVariant dateValue(const QDateTime& t) const
    {
        return backend() == Backend::OdbcPostgres ? QVariant(t) : QVariant(st::sortableDateText(t));
    }
    // Version "V0" and info "old" mark the row as planted, so a test can tell whether the look-up
    // has rewritten it. An empty QVariant as datum stores NULL.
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
    // The two quantities are separate arguments with different values by default, which shows up a
    // mix-up of the columns.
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
    // Links a part or work step, mnr, to the material that uses it, utnr. The ktxt of a plate row
    // carries the plate number.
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
    // Gives the row as a map from column name to value, or nothing if the order is not cached.
    // More than one row for an order fails the test, so an insert beside an existing row is
    // noticed.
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
    // A missing row, a NULL date and text in another form all give an invalid QDateTime. Whoever
    // needs to tell them apart has to look at cached() itself.
    QDateTime cachedDatum(const QString& anr)
    {
        const auto row = cached(anr);
        if (!row)
            return {};
        const QVariant v = row->value(QStringLiteral("Datum"));
        // PostgreSQL may hand back a date-time and SQLite the stored text, so the type of the
        // value decides the conversion.
        return v.metaType().id() == QMetaType::QDateTime ? v.toDateTime()
                                                         : QDateTime::fromString(v.toString(), "yyyy-MM-dd HH:mm:ss");
    }
    ord::OrderLookupStatus lookUp(const QString& anr)
    {
        // A fresh record each time, so that fields from an earlier look-up cannot pass for results
        // of this one.
        order = AUFTRAG_STR{};
        order.ANR = anr;
        return ord::lookUpOrder(order, env, errText);
    }

    // Members are destroyed in reverse order, so the directory outlives the cache store that was
    // created in it.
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


} // namespace kivtest::orders

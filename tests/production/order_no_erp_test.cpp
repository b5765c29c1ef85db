// A station without an ERP: an order typed into the production window and not in the order
// cache says in the program's language that no ERP is set and is found in the real log store;
// a missing order leaves the cache asked by later loads, a cache that fails is skipped until
// the window is opened again, and the pane says so; a declined unknown order says it was not
// loaded and clears the article table.
#include "production/production_windows.h"
#include "production/station/production_station.h"
#include "windows/production/frm_produktion.h"
#include "windows/main/wiring.h"
#include "shell/texts/lng.h"
#include "tests/common/keyboard.h"
#include "tests/common/recorders.h"
#include "tests/factorydb/store_kit.h"
#include "factorydb/store/station_info.h"
#include "tests/production/login_fixture.h"
#include "tests/production/production_fixture.h"
#include "shell/settings/settings_production.h"
#include "shell/settings/settings_stores.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTableWidget>
#include <QTextEdit>

namespace {

using kivtest::factory::Backend;

class NoErpStation : public kivtest::production::ProductionStores {
protected:
    void SetUp() override
    {
        ProductionStores::SetUp();
        gKivMode = 1;
        gErrorHandlersOn = true;   // the station shows its errors in boxes
        kiv::wiring::wireProduction();
        kiv::wiring::wireOrders();
        makeEventStore();
        makeFactoryStore(2);
        ASSERT_TRUE(kivtest::production::runScript(factoryFile, kivtest::production::sourcePath("tests/production/empty.sql"),
                                                   {"UPDATE \"Verkaufsartikel\" SET \"HW_Version\" = 'A'"}));
        QString err;
        ASSERT_TRUE(log.create(Backend::Sqlite, scratch, QStringLiteral("log"), err)) << err.toStdString();
        gLogdatenbank_Path = log.setting();
        // the order cache exists, the ERP is not set
        ASSERT_TRUE(cache.create(Backend::Sqlite, scratch, QStringLiteral("order_cache"), err)) << err.toStdString();
        gSqlServerKiv = cache.setting();
        gErpStore.clear();
        // an order already produced: the log store knows its article and quantity
        ASSERT_TRUE(log.insert("SWDaten", {{"TNR", "VA500001"}, {"ANR", "VA260001"}, {"WertName", "Modulname"},
                                           {"Wert", "Kommission 1"}, {"Datum", "2026-12-01 10:00:00"}, {"Aenderung", 1},
                                           {"TestArt", "Programmieren"}},
                               err))
            << err.toStdString();
        ASSERT_TRUE(log.insert("Baugruppen", {{"TNR", "VA500001"}, {"ANR", "VA260001"}, {"IDNR", 1001}, {"Retest", 0},
                                              {"Stueck", 10}, {"TestArt", "Programmieren"},
                                              {"Pruefdatum", "2026-12-01 10:00:00"}, {"TraceID", 0}},
                               err))
            << err.toStdString();
    }
    void TearDown() override
    {
        frmProduktion_Unload();
        gErrorHandlersOn = false;
        ProductionStores::TearDown();
    }
    void type(frmProduktion* w, const QString& order)
    {
        auto* combo = w->findChild<QComboBox*>(QStringLiteral("cbAuftragNr"));
        ASSERT_TRUE(combo && combo->isEnabled());
        kivtest::typeIntoCombo(combo, order);
        kivtest::pressOnWindow(combo, Qt::Key_Return);
    }
    // the lines the last load logged
    QString pane(frmProduktion*) { return productionStation().gProdLogText; }
    // An order in the cache, current by the stores' clock.
    void cacheOrder(kivtest::factory::TestStore& store, const QString& anr, const QString& mnr, int meng)
    {
        QString err;
        ASSERT_TRUE(store.insert(QStringLiteral("tb_TEVARIN"),
                                 {{"MNR", mnr}, {"ANR", anr}, {"MENG_1", meng}, {"KOMM", "K1"},
                                  {"Datum", kiv::factorydb::store::now()}, {"KTXT", "Kurz"}, {"AP", "AP-10"},
                                  {"Klischee", ""}, {"Version", "V0"}, {"Info", ""}},
                                 err))
            << err.toStdString();
    }
    kivtest::ScratchDir scratch;
    kivtest::factory::TestStore log, cache;
};

TEST_F(NoErpStation, TheMissingErpIsNamedAndAMissingOrderLeavesTheCacheAskedByLaterLoads)
{
    frmProduktion* w = kivtest::production::openProductionAs(MASTER);
    ASSERT_NE(w, nullptr);
    type(w, QStringLiteral("VA260001"));
    QStringList texts;
    for (const auto& b : boxes())
        texts << b.text;
    ASSERT_EQ(texts.count(LNG_Get_Text(3840)), 1) << texts.join("\n").toStdString();
    EXPECT_TRUE(LNG_Get_Text(3840).contains("[Production]") && LNG_Get_Text(3840).contains("ErpStore"));
    for (const QString& t : texts)
        EXPECT_FALSE(t.contains("is empty")) << t.toStdString();
    QString p = pane(w);
    EXPECT_TRUE(p.contains(LNG_Get_Text(3851))) << p.toStdString();
    EXPECT_FALSE(p.contains("Fehler bei der Verbindung zum MSSQL- oder Inforserver")) << p.toStdString();
    EXPECT_FALSE(p.contains(LNG_Get_Text(3841)));
    EXPECT_EQ(gVA.VA_Artikelnummer, "VA500001") << "found in the log store";
    EXPECT_EQ(gVA.Auftrag.MENG, 10);
    EXPECT_EQ(gVA.Programmed_Count, 1);

    // the cache answered without the order: no failed query, the next load asks it again
    const size_t before = boxes().size();
    type(w, QStringLiteral("VA260001"));
    p = pane(w);
    EXPECT_FALSE(p.contains(LNG_Get_Text(3841))) << p.toStdString();
    EXPECT_TRUE(p.contains(LNG_Get_Text(3851))) << p.toStdString();
    EXPECT_EQ(boxes().size(), before + 1);
    EXPECT_EQ(gVA.VA_Artikelnummer, "VA500001");

    // so an order the cache holds is loaded from it
    cacheOrder(cache, QStringLiteral("VA260002"), QStringLiteral("VA500000"), 3);
    type(w, QStringLiteral("VA260002"));
    p = pane(w);
    EXPECT_FALSE(p.contains(LNG_Get_Text(3841))) << p.toStdString();
    EXPECT_FALSE(p.contains(LNG_Get_Text(3851))) << p.toStdString();
    EXPECT_EQ(gVA.VA_Artikelnummer, "VA500000") << p.toStdString();
    EXPECT_EQ(gVA.Auftrag.MENG, 3);
}

// A cache that cannot be opened is a failed query: later loads of the window skip it and the
// pane says how to have it asked again; a new window after a new login asks it.
TEST_F(NoErpStation, AFailedCacheIsSkippedUntilTheWindowIsOpenedAgain)
{
    const QString good = gSqlServerKiv;
    gSqlServerKiv = QStringLiteral("sqlite:") + scratch.file(QStringLiteral("no-such-folder/cache.db"));
    frmProduktion* w = kivtest::production::openProductionAs(MASTER);
    ASSERT_NE(w, nullptr);
    type(w, QStringLiteral("VA260001"));
    QString p = pane(w);
    EXPECT_TRUE(p.contains("Fehler bei der Verbindung zum MSSQL- oder Inforserver")) << p.toStdString();
    EXPECT_TRUE(p.contains(LNG_Get_Text(4405))) << p.toStdString();
    EXPECT_TRUE(LNG_Get_Text(4405).contains("Produktionsfenster") && LNG_Get_Text(4405).contains("melden Sie sich neu an"));
    EXPECT_EQ(gVA.VA_Artikelnummer, "VA500001") << "found in the log store";

    type(w, QStringLiteral("VA260001"));
    p = pane(w);
    EXPECT_TRUE(p.contains(LNG_Get_Text(3841))) << p.toStdString();
    EXPECT_TRUE(p.contains(LNG_Get_Text(4405))) << p.toStdString();
    EXPECT_FALSE(p.contains("Fehler bei der Verbindung zum MSSQL- oder Inforserver")) << p.toStdString();

    // the window closed and opened by a new login: the cache is asked again
    gSqlServerKiv = good;
    cacheOrder(cache, QStringLiteral("VA260002"), QStringLiteral("VA500000"), 3);
    frmProduktion_Unload();
    w = kivtest::production::openProductionAs(MASTER);
    ASSERT_NE(w, nullptr);
    type(w, QStringLiteral("VA260002"));
    p = pane(w);
    EXPECT_FALSE(p.contains(LNG_Get_Text(3841))) << p.toStdString();
    EXPECT_EQ(gVA.VA_Artikelnummer, "VA500000") << p.toStdString();
}

// An unknown order the operator declines to type in: the pane says it was not loaded and the
// article table shows none of the article loaded before.
TEST_F(NoErpStation, ADeclinedUnknownOrderSaysSoAndClearsTheArticleTable)
{
    frmProduktion* w = kivtest::production::openProductionAs(MASTER);
    ASSERT_NE(w, nullptr);
    type(w, QStringLiteral("VA260001"));
    ASSERT_EQ(gVA.VA_Artikelnummer, "VA500001");
    auto* grid = w->findChild<QTableWidget*>(QStringLiteral("FlexGridDaten"));
    ASSERT_TRUE(grid);
    auto values = [grid] {
        QStringList v;
        for (int r = 0; r < grid->rowCount(); ++r)
            if (grid->item(r, 1) && !grid->item(r, 1)->text().isEmpty())
                v << grid->item(r, 0)->text() + "=" + grid->item(r, 1)->text();
        return v;
    };
    ASSERT_FALSE(values().isEmpty());
    auto* steps = w->findChild<QLineEdit*>(QStringLiteral("tbEditVerkaufNr"));
    ASSERT_TRUE(steps);
    EXPECT_EQ(steps->text(), "VA500001");

    // "manuell eingeben?" answered No
    kiv::prompt::setScriptedHandler([](const kiv::prompt::Request& r) {
        kiv::prompt::Answer a = kiv::prompt::defaultAnswer(r);
        if (r.text.contains("manuell eingeben"))
            a.button = kiv::prompt::No;
        return a;
    });
    type(w, QStringLiteral("VA269999"));
    const QString shown = w->logPane()->toPlainText();
    EXPECT_TRUE(shown.contains("Der Auftrag VA269999 wurde nicht geladen.")) << shown.toStdString();
    EXPECT_TRUE(values().isEmpty()) << values().join(", ").toStdString();
    EXPECT_EQ(grid->item(0, 0)->text(), "Zeichnungsnummer") << "the titles stay";
    EXPECT_EQ(steps->text(), "");
    EXPECT_EQ(w->findChild<QComboBox*>(QStringLiteral("cbVerkaufsartikel"))->currentText(), "Bitte wählen...");
    EXPECT_EQ(w->findChild<QLabel*>(QStringLiteral("lbStueckzahl"))->text(), "0 / 0");
}

} // namespace

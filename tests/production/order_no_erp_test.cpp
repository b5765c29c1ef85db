// A station without an ERP: an order typed into the production window and not in the order
// cache says in the program's language that no ERP is set, is found in the real log store,
// and every later load says in the pane that it skips the order cache and the ERP.
#include "production/production_windows.h"
#include "production/station/production_station.h"
#include "windows/production/frm_produktion.h"
#include "windows/main/wiring.h"
#include "shell/texts/lng.h"
#include "tests/common/keyboard.h"
#include "tests/common/recorders.h"
#include "tests/factorydb/store_kit.h"
#include "tests/production/login_fixture.h"
#include "tests/production/production_fixture.h"

#include <QComboBox>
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
    kivtest::ScratchDir scratch;
    kivtest::factory::TestStore log, cache;
};

TEST_F(NoErpStation, TheMissingErpIsNamedAndLaterLoadsSayTheySkipIt)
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

    // the next load goes to the log store at once, and says so
    const size_t before = boxes().size();
    type(w, QStringLiteral("VA260001"));
    p = pane(w);
    EXPECT_TRUE(p.contains(LNG_Get_Text(3841))) << p.toStdString();
    EXPECT_FALSE(p.contains(LNG_Get_Text(3851))) << "no look-up, no new failure: " << p.toStdString();
    EXPECT_EQ(boxes().size(), before);
    EXPECT_EQ(gVA.VA_Artikelnummer, "VA500001");
}

} // namespace

// The station state's procedures: the article load from a factory store, the order reset
// and the S19 file-date rule.
#include "records/production_globals.h"
#include "production/station/article_data.h"
#include "production/station/production_station.h"
#include "tests/production/production_fixture.h"
#include "windows/main/wiring.h"
#include "shell/settings/settings_production.h"
#include "tests/factorydb/store_kit.h"
#include "production/orders/status_display.h"
#include "factorydb/store/store_spec.h"

#include <QFile>

namespace {

using kivtest::production::ProductionStores;

// Minutes and seconds are added up to one offset between the two dates. Expected is 0 when they
// count as the same and 6 when they do not.
struct DateCase {
    int minutes;
    int seconds;
    int16_t expected;
};
// GoogleTest finds this function by its name and the argument's namespace, and uses it to show the
// parameter in its output. It therefore has to stay in the namespace of DateCase.
void PrintTo(const DateCase& c, std::ostream* os) { *os << c.minutes << "min" << c.seconds << "s"; }
class FileDate : public ::testing::TestWithParam<DateCase> {};

TEST_P(FileDate, EqualOrExactlyOneHourApart)
{
    // On this date clocks in Central Europe go forward at 02:00. In that zone 01:30 plus one real
    // hour reads 03:30, so the table also runs across the change there.
    const QDateTime stored(QDate(2026, 3, 29), QTime(1, 30, 0));
    const QDateTime file = stored.addSecs(GetParam().minutes * 60 + GetParam().seconds);
    EXPECT_EQ(Compare_File_Date(stored, file), GetParam().expected);
}
// One hour of difference, the size of a daylight-saving shift, is accepted in both directions, but
// it must be exact: 59 minutes, 61 minutes and 60 minutes 1 second all give 6. So does a single
// second, and so do two hours.
INSTANTIATE_TEST_SUITE_P(Table, FileDate,
                         ::testing::Values(DateCase{0, 0, 0}, DateCase{59, 0, 6}, DateCase{60, 0, 0},
                                           DateCase{61, 0, 6}, DateCase{-60, 0, 0}, DateCase{60, 1, 6},
                                           DateCase{0, 1, 6}, DateCase{-120, 0, 6}));

class Station : public ProductionStores {};

TEST_F(Station, ResetClearsTheOrderFieldsOfTheCurrentMode)
{
    // The fields get values that differ from their defaults, so the checks after the reset cannot
    // pass by chance. The serial number 77 goes into the record of the other mode as a marker.
    gFA_Mode = 0;
    gVA.VA_Artikelnummer = "VA1";
    gVA.Programm_Baudrate = 9;
    gVA.Bootloader_ID = "123";
    gVA.Bootloader_ID_ext = 0;
    gFA.Seriennummer = 77;
    productionStation().gLastBaudChecked = -1;
    Reset_Order_Data();
    EXPECT_TRUE(gVA.VA_Artikelnummer.isEmpty());
    // A reset does not empty these fields but gives them their start values: baud rate 5, ID
    // 1FFFFFF0 and the extension setting 2.
    EXPECT_EQ(gVA.Programm_Baudrate, 5);
    EXPECT_EQ(gVA.Bootloader_ID, "1FFFFFF0");
    EXPECT_EQ(gVA.Bootloader_ID_ext, 2);
    EXPECT_EQ(productionStation().gLastBaudChecked, 0);
    EXPECT_EQ(gFA.Seriennummer, 77) << "the other mode's record stays";
    // The same call now works on the other record: gFA_Mode alone decides which one is reset, and
    // the marker 77 that survived before is now cleared.
    gFA_Mode = 1;
    gFA.Stueck = 10;
    gFA.Stueck_Geloggt = 4;
    gFA.Baudrate = 3;
    Reset_Order_Data();
    EXPECT_EQ(gFA.Seriennummer, 0);
    EXPECT_EQ(gFA.Stueck, 0);
    EXPECT_EQ(gFA.Stueck_Geloggt, 0);
    EXPECT_EQ(gFA.Baudrate, 5);
}

TEST_F(Station, FaLoadOfAMissingPartNumberKeepsTheOrder)
{
    makeFactoryStore(2);
    gFA.Fertigungsauftrag = "FA250007";
    gFA.Stueck = 12;
    QString err;
    // The part is looked up before the order is touched: status 7 leaves order number and quantity
    // as they were, so the operator's order survives a wrong part number.
    EXPECT_EQ(Load_Article_Data("999999", 1, err), 7);
    EXPECT_EQ(err, "Teilenummer 999999 nicht in der Werksdatenbank gefunden!");
    EXPECT_EQ(gFA.Fertigungsauftrag, "FA250007");
    EXPECT_EQ(gFA.Stueck, 12);
    // With an order number the load would also ask for the logged count. Emptying it lets the
    // second load succeed although this test sets up no log.
    gFA.Fertigungsauftrag.clear();
    EXPECT_EQ(Load_Article_Data("100001", 1, err), 0) << err.toStdString();
    EXPECT_EQ(gFA.Bezeichnung, "Platine 1");
    EXPECT_EQ(gFA.Stueck_Geloggt, 0) << "no order: no count asked";
}

TEST_F(Station, VaLoadTakesTheArticlesBootloaderWiringAndKeepsTheFactoryOnes)
{
    makeFactoryStore(2);
    // Gives the factory part and the article different wirings: pin 7 without ground for the part,
    // pin 12 with ground for the article, whose change flag is set. The range A-C is there to be
    // split up below.
    ASSERT_TRUE(kivtest::production::runScript(
        factoryFile, kivtest::production::sourcePath("tests/production/empty.sql"),
        {"UPDATE \"Werksdaten\" SET \"RelMatrix_P_HW_BL\" = '7', \"RelMatrix_P_HW_BL_GND\" = 0 WHERE \"Teilenummer\" = '100001'",
         "UPDATE \"Verkaufsartikel\" SET \"RM_HWBLChange\" = 1, \"RM_HWBLPin\" = '12', \"RM_HWBLGND\" = 1, "
         "\"HW_Version\" = 'A-C' WHERE \"VA_Artikelnummer\" = 'VA500001'"}));
    std::vector<int16_t> modes;
    ArticleLogPort p;
    p.readProductionLog = [&](int16_t mode, VERKAUFSARTIKEL_STR&, const QString&, QString&) {
        modes.push_back(mode);
        return int16_t(0);
    };
    setArticleLogPort(p);
    QString err;
    EXPECT_EQ(Load_Article_Data("VA500001", 0, err), 0) << err.toStdString();
    // The article's pin replaces the factory value in gFA, the record of the part. The factory pin
    // 7 is kept in gVA.RM_HWBLPin_Orig and can still be found there.
    EXPECT_EQ(gFA.RelMatrix_P_HW_BL, "12");
    EXPECT_EQ(gFA.RelMatrix_P_HW_BL_GND, 1);
    EXPECT_EQ(gVA.RM_HWBLPin_Orig, "7");
    // The stored range A-C is expanded to its single versions, including both ends.
    EXPECT_EQ(productionStation().gHWVersionList, (QStringList{"A", "B", "C"}));
    EXPECT_EQ(modes, (std::vector<int16_t>{11})) << "no order: no count; no S19 file: no file count";
}

// The VA load asks the real log store by the article number: the modules of the order, the
// article's earlier orders and whether this S19 build was used before.
TEST_F(Station, VaLoadReadsTheLogOfTheArticle)
{
    makeFactoryStore(3);
    // Without a WHERE these values go to all the articles, so the two cases below differ only in
    // what the log holds. The date must equal the one logged in SWDaten for the build to count as
    // used before.
    ASSERT_TRUE(kivtest::production::runScript(
        factoryFile, kivtest::production::sourcePath("tests/production/empty.sql"),
        {"UPDATE \"Verkaufsartikel\" SET \"HW_Version\" = 'A', \"Programmcode_Name\" = 'prog.s19', "
         "\"Programmcode_DateTime\" = '01.12.2026 10:00:00'"}));
    kivtest::ScratchDir where;
    kivtest::factory::TestStore log;
    QString err;
    ASSERT_TRUE(log.create(kivtest::factory::Backend::Sqlite, where, QStringLiteral("log"), err)) << err.toStdString();
    gLogdatenbank_Path = log.setting();
    // Logs one programmed module. An ASSERT inside a lambda leaves just the lambda, so after a
    // failed insert the test still goes on, with the failure recorded.
    auto run = [&](const char* tnr, const char* anr, int idnr) {
        ASSERT_TRUE(log.insert("Baugruppen", {{"TNR", tnr}, {"ANR", anr}, {"IDNR", idnr}, {"Retest", 0}, {"Stueck", 10},
                                              {"TestArt", "Programmieren"}, {"Pruefdatum", "2026-12-01 10:00:00"},
                                              {"TraceID", 0}},
                               err))
            << err.toStdString();
    };
    run("VA500001", "VA260001", 1001);
    run("VA500001", "VA260001", 1002);
    run("VA500002", "VA260001", 1003);   // another article under the same order number
    // The build is logged under VA500001 alone. VA500000 has the same program name and date but no
    // such row, and so gets 0 for used before.
    ASSERT_TRUE(log.insert("SWDaten", {{"TNR", "VA500001"}, {"ANR", "VA260001"}, {"WertName", "Programmcode_DateTime"},
                                       {"Wert", "01.12.2026 10:00:00"}, {"Datum", "2026-12-01 10:00:00"},
                                       {"Aenderung", 0}, {"TestArt", "Programmieren"}},
                           err))
        << err.toStdString();
    // Connects the load with the real log reads. Without them it ends with status 3, as the last
    // test of this fixture shows.
    kiv::wiring::wireProduction();
    kiv::wiring::wireSequencer();
    struct Case {
        const char* article;
        int32_t programmed;
        bool history;
        int16_t usedBefore;
    };
    const Case cases[] = {{"VA500001", 2, true, 1}, {"VA500000", 0, false, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.article);
        // The record is emptied between the cases, so that count and history of the first article
        // cannot pass for those of the second. The order number has to be set after this, or it
        // would be lost again.
        gVA = VERKAUFSARTIKEL_STR{};
        gVA.Auftrag.ANR = QStringLiteral("VA260001");
        ASSERT_EQ(Load_Article_Data(QString::fromLatin1(c.article), 0, err), 0) << err.toStdString();
        EXPECT_EQ(gVA.Programmed_Count, c.programmed);
        // A history line starts with the order number, followed by a tab; for the article without
        // logged runs there is no such line.
        EXPECT_EQ(gVA.Prog_History.startsWith("VA260001\t"), c.history) << gVA.Prog_History.toStdString();
        EXPECT_EQ(gVA.Program_Used_Before, c.usedBefore);
    }
}

// A log file that has gone (share unmounted): the load names the file, says that the count
// cannot be read, and the count shows no 0; with the file back the count is the log's.
TEST_F(Station, ALogFileThatHasGoneIsNamedAndItsCountIsNotShownAsZero)
{
    makeFactoryStore(3);
    ASSERT_TRUE(kivtest::production::runScript(factoryFile, kivtest::production::sourcePath("tests/production/empty.sql"),
                                               {"UPDATE \"Verkaufsartikel\" SET \"HW_Version\" = 'A'"}));
    kivtest::ScratchDir where;
    kivtest::factory::TestStore log;
    QString err;
    ASSERT_TRUE(log.create(kivtest::factory::Backend::Sqlite, where, QStringLiteral("log"), err)) << err.toStdString();
    ASSERT_TRUE(log.insert("Baugruppen", {{"TNR", "VA500001"}, {"ANR", "VA260001"}, {"IDNR", 1001}, {"Retest", 0},
                                          {"Stueck", 2}, {"TestArt", "Programmieren"},
                                          {"Pruefdatum", "2026-12-01 10:00:00"}, {"TraceID", 0}},
                           err))
        << err.toStdString();
    // The setting is taken apart to get the plain file path, which the renaming needs and which
    // the error message must name.
    const QString file = kiv::factorydb::store::StoreSpec::fromSetting(log.setting()).target;
    const QString away = file + ".away";
    // The file is moved and not deleted, so that it can come back later with its logged row.
    ASSERT_TRUE(QFile::rename(file, away));
    gLogdatenbank_Path = file;
    kiv::wiring::wireProduction();
    kiv::wiring::wireSequencer();
    gVA = VERKAUFSARTIKEL_STR{};
    gVA.Auftrag.ANR = QStringLiteral("VA260001");
    gVA.Auftrag.MENG = 2;
    EXPECT_EQ(Load_Article_Data("VA500001", 0, err), 3);
    EXPECT_TRUE(err.contains("Logdatenbank nicht gefunden: '" + file + "'")) << err.toStdString();
    EXPECT_TRUE(err.contains("nicht gelesen werden")) << err.toStdString();
    // The question mark stands for a count that could not be read. A 0 would tell the operator
    // that nothing of the order had been programmed yet.
    EXPECT_EQ(kiv::production::stueckzahlText(), "? / 2");

    ASSERT_TRUE(QFile::rename(away, file));
    // The record is deliberately not emptied before this load: a successful read has to replace
    // the unknown count by itself. One logged module of two ordered gives 1 / 2.
    ASSERT_EQ(Load_Article_Data("VA500001", 0, err), 0) << err.toStdString();
    EXPECT_EQ(kiv::production::stueckzahlText(), "1 / 2");
}

TEST_F(Station, VaArticleWhosePartNumberIsMissingMustBeUpdatedFirst)
{
    makeFactoryStore(1);
    ASSERT_TRUE(kivtest::production::runScript(
        factoryFile, kivtest::production::sourcePath("tests/production/empty.sql"),
        {"UPDATE \"Verkaufsartikel\" SET \"Teilenummer\" = '424242'"}));
    QString err;
    // The same status 7 as for an unknown part in the other mode, but here the article exists and
    // points to a part that does not. The text therefore names both and says which one to update.
    EXPECT_EQ(Load_Article_Data("VA500000", 0, err), 7);
    EXPECT_EQ(err, "FA-Teilenummer 424242 wurde nicht in der Werksdatenbank gefunden! Der VA-Artikel VA500000 "
                   "Steuergerät 0 muss zuerst aktualisiert werden!");
}

TEST_F(Station, WithoutTheLogReadsTheVaLoadSaysWhy)
{
    makeFactoryStore(1);
    QString err;
    // The order of the checks shows here: the hardware version is judged before the log is asked.
    // Without a version the load stops with 6; once it is set to A, the same load gets as far as
    // the log and stops with 3.
    EXPECT_EQ(Load_Article_Data("VA500000", 0, err), 6);
    EXPECT_TRUE(err.startsWith("Fehler HW-Version: ")) << err.toStdString();
    ASSERT_TRUE(kivtest::production::runScript(factoryFile, kivtest::production::sourcePath("tests/production/empty.sql"),
                                               {"UPDATE \"Verkaufsartikel\" SET \"HW_Version\" = 'A'"}));
    EXPECT_EQ(Load_Article_Data("VA500000", 0, err), 3);
    EXPECT_EQ(err, "Fehler beim Suchen von bereits programmierten Baugruppen");
}

} // namespace

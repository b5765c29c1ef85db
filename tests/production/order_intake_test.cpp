// The order intake and the article lists behind a fake store: the look-up answers 0, 20 or
// a failure, the log database, not found, the other mode's list, the label plate, the
// recent orders, the search and the order summary.
#include "production/orders/status_display.h"
#include "tests/production/order_fakes.h"

#include "shell/shell_globals.h"
#include "tests/common/recorders.h"
#include "shell/settings/settings_production.h"
#include "shell/settings/settings_stores.h"

#include <QFile>
#include <QTemporaryDir>

namespace {

using namespace kivtest::orders;

class Intake : public IntakeFixture {};

// The number is given in lower case and has to come back in upper case everywhere. The article
// VA500002 is the second list entry, hence index 1.
TEST_F(Intake, CacheAnswerLoadsTheArticleAndResetsTheProgrammedList)
{
    store.orders["VA261234"] = {"VA500002", 5, "Kurz", "", "AP-10"};
    productionStation().gProgrammedList = {11, 12, 0};
    view.modulesProgrammed = 2;
    EXPECT_EQ(load("va261234"), 0);
    EXPECT_EQ(view.order, "VA261234");
    EXPECT_EQ(gVA.Auftrag.ANR, "VA261234");
    EXPECT_EQ(gVA.Auftrag.MENG, 5);
    EXPECT_EQ(gVA.VA_Artikelnummer, "VA500002");
    EXPECT_EQ(gProductionVAIndex, 1);
    EXPECT_EQ(store.lookUps, 1);
    // Look-up answer 0 with a filled record settles the order, so the log database is not asked.
    EXPECT_EQ(store.logLookUps, 0);
    // The list {11, 12, 0} of the previous order shrinks to the single 0, and the shown count goes
    // from 2 to 0 with it.
    EXPECT_EQ(productionStation().gProgrammedList, std::vector<int32_t>{0});
    EXPECT_EQ(view.modulesProgrammed, 0);
    EXPECT_EQ(view.chosenTimerStarts, 1);
    EXPECT_TRUE(view.green);
    EXPECT_EQ(gProductionVA, "VA261234");
    EXPECT_EQ(view.screenshots, 1);
    EXPECT_FALSE(view.locked);
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back().log_type, 30);
    EXPECT_EQ(events.back().prog_state, 4);
    EXPECT_EQ(events.back().log_title, "Der Auftrag wurde erfolgreich geladen");
    EXPECT_TRUE(boxTexts().empty());
}

// Answer 20 counts as success just like 0: the order loads, the server is not marked as failed and
// the log database stays unused.
TEST_F(Intake, ErpAnswer20LoadsWithoutARedLineAndKeepsTheServer)
{
    store.lookUpAnswer = 20;
    store.orders["VA261234"] = {"VA500001", 3, "Kurz"};
    EXPECT_EQ(load("VA261234"), 0);
    EXPECT_EQ(intake.Order_Server_Failed, 0);
    EXPECT_FALSE(view.paneText().contains("Fehler bei der Verbindung")) << view.paneText().toStdString();
    EXPECT_TRUE(view.paneText().contains("Bitte warten... (maximal 10s)"));
    EXPECT_EQ(store.logLookUps, 0);
    EXPECT_EQ(gVA.VA_Artikelnummer, "VA500001");
}

// The failure is remembered in Order_Server_Failed. The second load leaves lookUps at 1 and raises
// only logLookUps, so the server is not tried again by this intake.
TEST_F(Intake, AFailedServerSendsThisAndEveryLaterOrderToTheLogDatabase)
{
    store.lookUpAnswer = 3;
    store.logOrders["VA261234"] = {"VA500001", 4, "Kurz"};
    store.logOrders["VA261235"] = {"VA500002", 2, "Kurz"};
    EXPECT_EQ(load("VA261234"), 0);
    EXPECT_EQ(intake.Order_Server_Failed, 1);
    EXPECT_EQ(store.lookUps, 1);
    EXPECT_EQ(store.logLookUps, 1);
    EXPECT_EQ(load("VA261235"), 0);
    EXPECT_EQ(store.lookUps, 1);
    EXPECT_EQ(store.logLookUps, 2);
    EXPECT_EQ(gVA.VA_Artikelnummer, "VA500002");
    EXPECT_EQ(gVA.Auftrag.MENG, 2);
}

// Neither table holds the number. The look-up answers 0 without filling the record, the log
// database is then asked once, and the order ends with Auftrag_OK 3 and an empty number.
TEST_F(Intake, NotFoundByAUserLeavesTheRedLineAndClearsTheOrder)
{
    EXPECT_NE(load("VA261299"), 0);
    EXPECT_EQ(gVA.Auftrag.Auftrag_OK, 3);
    EXPECT_EQ(gVA.Auftrag.ANR, "");
    EXPECT_EQ(view.article, "Bitte wählen...");
    bool red = false;
    // The pane holds other lines too, so the loop looks for one line that has the text, the colour
    // 255 and the bold mark together.
    for (const auto& l : view.pane)
        if (l.text == "Auftrag VA261299 wurde nicht gefunden. Prüfen Sie die Auftragsnummer!\r\n" && l.colour == 255 && l.bold)
            red = true;
    EXPECT_TRUE(red) << view.paneText().toStdString();
    EXPECT_EQ(store.logLookUps, 1);
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back().log_type, 32);
    EXPECT_EQ(events.back().log_category, 1);
    EXPECT_TRUE(events.back().log_title.contains("wurde nicht gefunden"));
}

// An order loaded after another: the event row of its failure holds its own lines only, in
// title and text, whichever way the load before it ended.
TEST_F(Intake, TheFailureRowOfALoadNamesNoLineOfTheLoadBefore)
{
    // VA261234 loads, VA261236 is found but names an article in neither list, and VA261298 and
    // VA261299 are unknown. The cases so put a success and both kinds of failure before the second
    // load.
    store.orders["VA261234"] = {"VA500001", 3, "Kurz"};
    store.orders["VA261236"] = {"VA999999", 5, "Unbekannt", "", "AP-10"};
    struct Case {
        const char* first;
        const char* second;
        int16_t type;
    };
    for (const Case& c : {Case{"VA261298", "VA261299", 32}, Case{"VA261298", "VA261236", 31},
                          Case{"VA261234", "VA261299", 32}, Case{"VA261236", "VA261299", 32}}) {
        SCOPED_TRACE(std::string(c.first) + " then " + c.second);
        load(QString::fromLatin1(c.first));
        // Dropping the first load's rows leaves only those of the second one to search.
        events.clear();
        EXPECT_NE(load(QString::fromLatin1(c.second)), 0);
        // Points into events, which does not change until the next round. If several rows have the
        // type, the last one counts.
        const PRODUCTION_LOG_STR* row = nullptr;
        for (const auto& r : events)
            if (r.log_type == c.type)
                row = &r;
        ASSERT_TRUE(row);
        EXPECT_TRUE(row->log_text.contains(QString::fromLatin1(c.second))) << row->log_text.toStdString();
        EXPECT_FALSE(row->log_text.contains(QString::fromLatin1(c.first))) << row->log_text.toStdString();
        EXPECT_FALSE(row->log_title.contains(QString::fromLatin1(c.first))) << row->log_title.toStdString();
        // One waiting line proves that the text was started afresh; a leftover from the first load
        // would make it two.
        EXPECT_EQ(row->log_text.count(QStringLiteral("Bitte warten...")), 1) << row->log_text.toStdString();
    }
}

// 100002 is missing from vaList but is entry "Platine B" of faList, so the message can name the
// other kind of article instead of calling it unknown.
TEST_F(Intake, ArticleInTheOtherModesListIsReportedAsType31)
{
    store.orders["VA261234"] = {"100002", 5, "Kurz"};
    EXPECT_NE(load("VA261234"), 0);
    EXPECT_TRUE(view.paneText().contains(
        "Der Verkaufsartikel 100002 des Auftrags VA261234 existiert als Fertigungsartikel 100002 Platine B. Wurde im "
        "Auftrag statt eines Verkaufsartikels ein Fertigungsartikel verwendet?"))
        << view.paneText().toStdString();
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back().log_type, 31);
    EXPECT_EQ(view.article, "Bitte wählen...");
    // The fake extLog added the lines of this load to gProdLogText, so an empty text here shows
    // that the load clears it after a failure.
    EXPECT_TRUE(productionStation().gProdLogText.isEmpty());
}

TEST_F(Intake, ArticleMissingEverywhereWarnsAboutTheWorkStep)
{
    // The fifth value is "" on purpose: the order has no work step of its own, while the global
    // below says AP-10, and the warning names that one.
    store.orders["VA261234"] = {"VA999999", 5, "Unbekannt", "", ""};
    gErpWorkPlanMaterial1 = QStringLiteral("AP-10");
    EXPECT_NE(load("VA261234"), 0);
    EXPECT_TRUE(view.paneText().contains("Der Verkaufsartikel VA999999 Unbekannt des Auftrags VA261234 existiert noch "
                                         "nicht, er muss zuerst angelegt werden.\r\nACHTUNG: Der Arbeitsgang AP-10"));
    // the list was read again after tries 0 and 2
    EXPECT_EQ(store.vaListReads, 1);
    EXPECT_EQ(store.faListReads, 1);
}

// The FA prefix makes the intake switch the mode itself, once, to 1. The result then lands in gFA
// instead of gVA, and index 0 is the place of 100001 in faList.
TEST_F(Intake, FaNumberInVaModeSwitchesAndLoadsThePartNumber)
{
    store.orders["FA2612345"] = {"100001", 7, "Platine A"};
    EXPECT_EQ(load("FA2612345"), 0);
    EXPECT_EQ(view.modeSwitches, std::vector<int16_t>{1});
    EXPECT_EQ(gFA.Fertigungsauftrag, "FA2612345");
    EXPECT_EQ(gFA.Stueck, 7);
    EXPECT_EQ(gFA.Teilenummer, "100001");
    EXPECT_EQ(gProductionFA, "FA2612345");
    EXPECT_EQ(gProductionFAIndex, 0);
}

// Both a wrong prefix and an empty text are refused with a box before the store is asked. For a
// MASTER the typed text is also selected for correction.
TEST_F(Intake, BadInputGivesItsBoxAndSelectsTheTextForAMaster)
{
    gUser.Berechtigung = MASTER;
    EXPECT_NE(load("XY261234"), 0);
    ASSERT_EQ(boxTexts().size(), 1u);
    EXPECT_TRUE(boxTexts()[0].contains("vorangestelltem VA oder AE"));
    EXPECT_EQ(view.corrections, 1);
    EXPECT_EQ(store.lookUps, 0);
    EXPECT_NE(load(""), 0);
    EXPECT_EQ(boxTexts().back(), "Sie haben nichts eingegeben!");
}

TEST_F(Intake, ATypedOrderIsLoadedOnlyWithTheRightToTypeIt)
{
    store.orders["VA261234"] = {"VA500002", 5, "Kurz", "", "AP-10"};
    const struct {
        int16_t level;
        bool loads;
    } levels[] = {{NONE, false}, {USER, false}, {CRAFTER, false}, {DEVELOPER, false}, {MASTER, true}};
    for (const auto& l : levels) {
        gUser.Berechtigung = l.level;
        // Clearing the number and the prompts for each level keeps one round's result from passing
        // for the next one's.
        gVA.Auftrag.ANR.clear();
        kivtest::clearPromptHistory();
        const int before = store.lookUps;
        // Return in the order box and its OK button, whatever state the box is in
        for (const bool ok : {false, true}) {
            view.order = "VA261234";
            if (ok)
                intake.cdOK_Click();
            else
                intake.cbAuftragNr_KeyPress(13);
        }
        // Only asks whether any look-up took place, since an allowed level may cause more than one
        // over the two attempts.
        EXPECT_EQ(store.lookUps > before, l.loads) << l.level;
        EXPECT_EQ(gVA.Auftrag.ANR, l.loads ? "VA261234" : "") << l.level;
        if (!l.loads) {
            // One refusal for each of the two attempts.
            ASSERT_EQ(boxTexts().size(), 2u) << l.level;
            EXPECT_EQ(boxTexts()[0], "Sie haben keine Berechtigung, eine Auftragsnummer einzugeben.");
        }
    }
    // a scanned order is no typed one: its load stays open to every operator
    gUser.Berechtigung = USER;
    EXPECT_EQ(load("VA261234"), 0);
}

// The order brings a label plate, "123456-B", so the article is saved once. The change text
// supplied by the store has to appear unchanged in a row of type 42.
TEST_F(Intake, LabelPlateOfTheOrderIsStoredOnTheArticle)
{
    store.orders["VA261234"] = {"VA500001", 5, "Kurz", "123456-B"};
    EXPECT_EQ(load("VA261234"), 0);
    EXPECT_EQ(store.saves, 1);
    EXPECT_EQ(gVA.Klischee_Txt, "123456-B");
    EXPECT_EQ(gVA.Klischee_Active, 1);
    bool row42 = false;
    // The row may stand anywhere among the others, so a match in any of them is kept.
    for (const auto& e : events)
        row42 |= e.log_type == 42 && e.log_text == "Klischee_Txt: alt -> neu" && e.log_category == 0;
    EXPECT_TRUE(row42);
}

// Order and article are found, yet the 3 from saving becomes the result of the whole load.
TEST_F(Intake, LabelPlateSaveFailureIsTheResult)
{
    store.orders["VA261234"] = {"VA500001", 5, "Kurz", "123456-B"};
    store.saveAnswer = 3;
    // With logging off the usual rows are left out, so the row of type 42 is the only one.
    gProductionLogOff = 1;
    EXPECT_EQ(load("VA261234"), 3);
    ASSERT_EQ(events.size(), 1u);  // type 42 whatever the logging switch
    EXPECT_EQ(events[0].log_type, 42);
}

// The numbers run from VA261000 to VA261010. The newest stands first and the list stops at ten, so
// the first order drops out.
TEST_F(Intake, ElevenOrdersKeepTenInTheCombo)
{
    for (int i = 0; i < 11; ++i) {
        const QString o = QStringLiteral("VA26%1").arg(1000 + i);
        store.orders[o] = {"VA500001", 1, "K"};
        load(o);
    }
    EXPECT_EQ(view.orderEntries.size(), 10);
    EXPECT_EQ(view.orderEntries.first(), "VA261010");
    // Loading an order that is already listed moves it to the front instead of adding it a second
    // time.
    load("VA261003");
    EXPECT_EQ(view.orderEntries.first(), "VA261003");
    EXPECT_EQ(view.orderEntries.count("VA261003"), 1);
}

// The recent orders are stored as one string separated by commas, and mode 1 reads that of
// gProductionFA. The leading empty entry keeps the combo text empty until an order is chosen.
TEST_F(Intake, OrderComboOfTheModeStartsWithAnEmptyEntry)
{
    gProductionFA = QStringLiteral("FA2612345, FA2612346");
    gFA_Mode = 1;
    intake.Fill_Order_Combo();
    EXPECT_EQ(view.orderEntries, QStringList({"", "FA2612345", "FA2612346"}));
    EXPECT_EQ(view.order, "");
}

TEST_F(Intake, CompleteOrderWritesAuftragBeendetAndTheSummary)
{
    gVA.VA_Artikelnummer = QStringLiteral("VA500001");
    // Two ordered and two programmed make the order complete. What happens then depends on
    // gAutomatState: 50 gives 0, 72 gives 7 with the headline alone, and 0 gives 7 with headline
    // and summary.
    gVA.Auftrag.MENG = 2;
    gVA.Programmed_Count = 2;
    // The entries are separated by commas and the text ends with one. The pane must show two
    // numbered modules, not an empty third.
    store.summary = QStringLiteral("1001\t01.03.2026 10:00:00,1002\t01.03.2026 10:05:00,");
    productionStation().gAutomatState = 50;
    EXPECT_EQ(Check_Stueckzahl(view), 0);
    productionStation().gAutomatState = 72;
    EXPECT_EQ(Check_Stueckzahl(view), 7);  // the summary waits for the idle sequencer
    EXPECT_EQ(view.pane.size(), 1u);
    productionStation().gAutomatState = 0;
    view.pane.clear();
    EXPECT_EQ(Check_Stueckzahl(view), 7);
    ASSERT_EQ(view.pane.size(), 4u);
    EXPECT_EQ(view.pane[0].text, "Auftrag beendet!\r\n\r\n");
    EXPECT_EQ(view.pane[0].size, 28);
    EXPECT_EQ(view.pane[0].colour, 255);
    EXPECT_EQ(view.pane[1].text, "Erfolgreich programmierte Module:\r\n");
    EXPECT_EQ(view.pane[2].text, "1: 1001\t01.03.2026 10:00:00\r\n");
    EXPECT_EQ(view.pane[3].text, "2: 1002\t01.03.2026 10:05:00\r\n");
}

// No order number is set. An empty answer is reported with a line of its own, while a failed read
// (3) leaves the pane empty.
TEST_F(Intake, SummaryWithoutAnOrderListsTheOrdersOfTheArticle)
{
    gVA.VA_Artikelnummer = QStringLiteral("VA500001");
    Show_Order_Summary(view, false);
    ASSERT_EQ(view.pane.size(), 1u);
    EXPECT_EQ(view.pane[0].text, "Keine Aufträge / Module gefunden\r\n");
    store.summaryAnswer = 3;
    view.pane.clear();
    Show_Order_Summary(view, false);
    EXPECT_TRUE(view.pane.empty());
}

TEST_F(Intake, TheNumberGivenIsLoadedAndShownWhateverTheComboHeld)
{
    store.orders["VA261234"] = {"VA500002", 5, "Kurz", "", "AP-10"};
    store.orders["VA269999"] = {"VA500001", 7, "Lang", "", "AP-11"};
    // The combo holds another order that also exists in the store. Reading the combo instead of
    // the argument would load VA500001 without an error, and only the checks on number and article
    // would show it.
    view.order = QStringLiteral("VA269999");
    EXPECT_EQ(intake.Load_Auftrag(QStringLiteral(" va261234 "), false), 0);
    EXPECT_EQ(gVA.Auftrag.ANR, "VA261234");
    EXPECT_EQ(gVA.VA_Artikelnummer, "VA500002");
    EXPECT_EQ(view.order, "VA261234") << "the combo shows the normalized number";
}

// Adds a program file dated 1 March and a file of the same name dated 2 March in the software
// folder. The newer one there is what makes the intake offer an update. The updater is replaced by
// a list of the delays it was asked for.
class SelfUpdate : public IntakeFixture {
protected:
    void SetUp() override
    {
        // Has to run first, because it resets the intake port that is set further down.
        IntakeFixture::SetUp();
        ASSERT_TRUE(folder.isValid() && programDir.isValid());
        program = programDir.filePath(QStringLiteral("KIV_Tevarin"));
        touch(program, QDateTime(QDate(2026, 3, 1), QTime(8, 0)));
        touch(folder.filePath(QStringLiteral("KIV_Tevarin")), QDateTime(QDate(2026, 3, 2), QTime(8, 0)));
        OrderIntakePort p;
        p.softwareFolder = [this] { return folder.path(); };
        p.programFile = [this] { return program; };
        p.startProductionUpdater = [this](int ms) { timerStarts.push_back(ms); };
        setOrderIntakePort(p);
        gStartMode = 2;
        gUser.UserID = QStringLiteral("042");
        store.orders["VA261234"] = {"VA500001", 5, "Kurz"};
    }
    // Sets the file's age for the comparison. It returns void because ASSERT_TRUE leaves the
    // function with a plain return; a failure therefore ends only this helper, not its caller.
    static void touch(const QString& path, const QDateTime& t)
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("x");
        // Written out before the time is set, as a later write of the buffer would give the file
        // the current time again.
        ASSERT_TRUE(f.flush());
        ASSERT_TRUE(f.setFileTime(t, QFileDevice::FileModificationTime));
    }
    QTemporaryDir folder, programDir;
    QString program;
    std::vector<int> timerStarts;
};

// After Yes the load stops with 0 before any look-up. User and order number are kept for the
// automatic login, so that the order can be taken up again.
TEST_F(SelfUpdate, YesSavesTheAutoLoginAndStartsTheUpdater)
{
    answers = {kiv::prompt::Yes};
    EXPECT_EQ(load("VA261234"), 0);
    EXPECT_EQ(boxTexts().front(), "Es ist ein wichtiges Update verfügbar. Installieren (Ja)?");
    EXPECT_EQ(timerStarts, std::vector<int>{10});
    EXPECT_EQ(gProductionAutoLoginUserId, "042");
    EXPECT_EQ(gProductionAutoLoginAuftrag, "VA261234");
    EXPECT_EQ(store.lookUps, 0);
}

TEST_F(SelfUpdate, TheAutoLoginKeepsTheNumberGivenNotTheCombosText)
{
    answers = {kiv::prompt::Yes};
    // The combo differs from the argument, so the stored number shows which of the two was used.
    view.order = QStringLiteral("VA269999");
    EXPECT_EQ(intake.Load_Auftrag(QStringLiteral("VA261234"), false), 0);
    EXPECT_EQ(gProductionAutoLoginAuftrag, "VA261234");
}

// After No the load goes on as usual and looks the order up once.
TEST_F(SelfUpdate, NoGoesOnAndAnOlderFileOffersNothing)
{
    answers = {kiv::prompt::No};
    EXPECT_EQ(load("VA261234"), 0);
    EXPECT_TRUE(timerStarts.empty());
    EXPECT_EQ(store.lookUps, 1);
    // The same file is dated back to 1 February, before the program's 1 March, so the second load
    // must ask nothing.
    touch(folder.filePath(QStringLiteral("KIV_Tevarin")), QDateTime(QDate(2026, 2, 1), QTime(8, 0)));
    kivtest::clearPromptHistory();
    EXPECT_EQ(load("VA261234"), 0);
    EXPECT_TRUE(boxTexts().empty());
}

class Articles : public IntakeFixture {};

// The wanted index is 1 both times. A USER only gets the list and the placeholder text, whereas
// for a MASTER the second article is selected and loaded.
TEST_F(Articles, UserSeesBitteWaehlenAndMasterGetsTheWantedArticleLoaded)
{
    articles.create_list_va_teilenummer(1, 0);
    EXPECT_EQ(view.entries.size(), 2u);
    EXPECT_EQ(view.entries[1].text, "VA500002  Steuergerät B");
    EXPECT_EQ(view.article, "Bitte wählen...");
    EXPECT_TRUE(store.loaded.empty());
    gUser.Berechtigung = MASTER;
    articles.create_list_va_teilenummer(1, 0);
    EXPECT_EQ(view.position, 1);
    EXPECT_EQ(store.loaded, std::vector<QString>{"VA500002"});
}

// Index 0 is wanted, but the filter "B" leaves only the second article. Row 0 then carries list
// index 1, and VA500002 is loaded in place of the wanted one.
TEST_F(Articles, FilteredOutWantedArticleSelectsTheFirstListed)
{
    gUser.Berechtigung = NONE;
    view.filter = {true, "B", true, false};
    articles.create_list_va_teilenummer(0, 0);
    ASSERT_EQ(view.entries.size(), 1u);
    EXPECT_EQ(view.entries[0].index, 1);
    EXPECT_EQ(store.loaded, std::vector<QString>{"VA500002"});
    // A filter without a match gives an empty list and a box.
    view.filter = {true, "nichts", false, false};
    articles.create_list_va_teilenummer(0, 0);
    EXPECT_TRUE(view.entries.empty());
    EXPECT_EQ(boxTexts().back(), "Keine Artikel gefunden!");
}

// With 1 as the last argument a name in any case or a part of the number is enough. With 0 the
// same partial number gives 6 and index -1.
TEST_F(Articles, SearchFindsByNameByPartOfTheNumberAndAfterAReload)
{
    int index = -1;
    EXPECT_EQ(articles.give_me_teilenummer_to_index("gerät b", index, 1), 0);
    EXPECT_EQ(index, 1);
    EXPECT_EQ(articles.give_me_teilenummer_to_index("A500002", index, 1), 0);
    EXPECT_EQ(index, 1);
    EXPECT_EQ(articles.give_me_teilenummer_to_index("A500002", index, 0), 6);
    EXPECT_EQ(index, -1);
    // Added to the store only, so the number can be found just by reading the list again; it then
    // stands at index 2.
    store.vaList.push_back({"VA500003", "Neu", "100003", "", 0});
    EXPECT_EQ(articles.give_me_teilenummer_to_index("VA500003", index, 0), 0);
    EXPECT_EQ(index, 2);
    // 100002 is a number of the other mode's list. The result is 7, but unlike with 6 the index is
    // set.
    EXPECT_EQ(articles.give_me_teilenummer_to_index("100002", index, 0), 7);
    EXPECT_EQ(index, 1);
}

// "VA5" has three characters and is refused. In mode 1 the full number is not in faList but in
// vaList, so the box names the article found there and suggests changing the mode.
TEST_F(Articles, ComboSearchNeedsFourCharactersAndNamesTheMixUp)
{
    gFA_Mode = 1;
    view.article = QStringLiteral("VA5");
    articles.cbVerkaufsartikel_KeyPress(13);
    EXPECT_EQ(boxTexts().back(), "Geben Sie mindestens 4 Zeichen ein!");
    view.article = QStringLiteral("VA500001");
    articles.cbVerkaufsartikel_KeyPress(13);
    EXPECT_EQ(boxTexts().back(),
              "Ihr eingegebener Fertigungsartikel VA500001 wurde als Verkaufsartikel VA500001 Steuergerät A in der "
              "Datenbank gefunden. Haben Sie den Fertigungsartikel mit einem Verkaufsartikel vertauscht? Wenn ja, "
              "wechseln Sie in den VA/AE - Modus.");
}

TEST_F(Articles, UpdateWithAnEmptyListSelectsNothing)
{
    gVA.Liste.clear();
    // A leftover index from an earlier list; with the list now empty it must become -1 and not
    // stay at 3.
    gProductionVAIndex = 3;
    QString none;
    articles.Update_Produktliste(1, 0, none);
    EXPECT_EQ(gProductionVAIndex, -1);
    EXPECT_EQ(boxTexts().back(), "Keine Artikel gefunden!");
}

TEST_F(Articles, LoadFailureLeavesTheComboGreenAndLogsTheError)
{
    // Goes into the global list only. Index 2 is therefore a valid choice, but the store does not
    // know the article and its 7 comes back as the result.
    gVA.Liste.push_back({"VA777777", "Fehlt", "1", "", 0});
    EXPECT_EQ(articles.Select_Article_Index(2, false, false), 7);
    EXPECT_TRUE(view.green);
    // The controls are still locked after the failed load, whereas a successful order load ends
    // with them unlocked.
    EXPECT_TRUE(view.locked);
    EXPECT_TRUE(view.paneText().contains("Artikelnummer VA777777 nicht in der Datenbank gefunden!"));
}

} // namespace

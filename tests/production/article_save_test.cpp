// Saving and deleting sales articles on a real factory store: the insert under a new number,
// the update, the refusals, the questions, the event rows and the change log, and a store
// that refuses the write.
#include "factorydb/saves/change_log.h"
#include "factorydb/verkaufsartikel_read.h"
#include "production/articles/article_save.h"
#include "records/production_globals.h"
#include "production/production_port.h"
#include "production/station/article_data.h"
#include "tests/production/article_fixture.h"
#include "tests/common/recorders.h"

#include <QFile>

namespace {

using namespace kiv::production;
using kivtest::articles::ArticleStores;

// Runs cdUpdate_Click and cdDelete_Click against a SQLite factory store and event store, with a
// fake view in place of the editor window. SetUp makes VA500001 the loaded article in the global
// gVA and fills the view with valid values for the new number 600001. A test changes the view or
// the globals, queues button answers with press() and then calls the click function. The answers
// must be queued first, because the prompt handler takes them in the order the boxes appear and
// gives default answers once the queue is empty. Results are read back from the store, the event
// rows, the prompt history, gVA and the recorded callbacks.
class FakeEditor : public ArticleEditorView {
public:
    ArticleEditValues values;
    // Counts the calls that switch the buttons off, so a test can still see the lock after the
    // buttons are on again.
    int buttonsOff = 0;
    bool buttonsEnabled = true;
    ArticleEditValues editValues() const override { return values; }
    void enableEditButtons(bool enable) override
    {
        buttonsEnabled = enable;
        if (!enable)
            ++buttonsOff;
    }
    // Searches gVA.Liste at the time of the call, so the answer follows a list that was read
    // again. A number that is not listed gives -1.
    int findArticleIndex(const QString& number) const override
    {
        for (size_t i = 0; i < gVA.Liste.size(); ++i)
            if (gVA.Liste[i].VA_Artikelnummer == number)
                return int(i);
        return -1;
    }
    // The validation refuses a register of 0 with a user-specific baud rate, so the values used
    // here must keep a listed rate such as 125k.
    int32_t userBaudRegister() const override { return 0; }
};

// The loaded article, the user, the mode and the ports are global, so SetUp sets them for each
// test and none depends on what an earlier test left.
class Save : public ArticleStores {
protected:
    void SetUp() override
    {
        // Must come first: it installs the prompt handler and sets s19Path, which writeS19 and
        // valid() use below.
        ArticleStores::SetUp();
        // Three articles are the base of the later counts: 4 after an insert, 2 after a delete.
        makeFactoryStore(3);
        makeEventStore();
        gFA_Mode = 0;
        gUser.Name = QStringLiteral("Erika Muster");
        gUser.Berechtigung = MASTER;
        // The S0 text lists 100001, the part number in valid(), so the file check has no reason to
        // ask about adding it and to use up a queued answer.
        ASSERT_TRUE(kivtest::articles::writeS19(s19Path, {"KIV-Check>>>100001 // V2"}));
        QString err;
        // The number of the loaded article decides the path: the same number in the view leads to
        // an update, a free one to an insert, and one of another stored article to a refusal.
        gVA.VA_Artikelnummer = QStringLiteral("VA500001");
        gVA.Artikelbezeichnung = QStringLiteral("Steuergerät 1");
        gVA.Teilenummer = QStringLiteral("100001");
        VERKAUFSARTIKEL_STR list;
        ASSERT_EQ(DB_ADO_Produktion_Read_Verkaufsartikel(0, list, QString(), err), 0);
        // Takes over just the list, so the fields of the loaded article set above stay as they
        // are.
        gVA.Liste = list.Liste;
        view.values = valid();
        // The update and delete questions quote this text, including its two spaces, and not the
        // edited description.
        view.values.listText = QStringLiteral("VA500001  Steuergerät 1");
        // Changes two callbacks on a copy of the current port and sets it back whole, so the other
        // callbacks stay in place.
        ProductionPort p = productionPort();
        p.shared.setAuthorityMode = [this](bool, int16_t) { ++authorityCalls; };
        p.shared.updateProductList = [this](int16_t find, int16_t mode, QString&) { refreshes.push_back({find, mode}); };
        setProductionPort(p);
        // Just setSameOrderScans is replaced; save keeps its default, which writes to the factory
        // store.
        ArticleSavePort s;
        s.setSameOrderScans = [this](int16_t v) { sameOrderScans = v; };
        setArticleSavePort(s);
    }
    // Reads the store file with its own SQL, so it shows what was written and not what gVA holds.
    // Column 0 is the description, column 1 the part number; an unknown number gives an empty
    // result.
    std::vector<QVariantList> articles(const QString& number)
    {
        return kivtest::production::rowsOf(factoryFile,
                                           QStringLiteral("SELECT \"Artikelbezeichnung\", \"Teilenummer\" FROM "
                                                          "\"Verkaufsartikel\" WHERE \"VA_Artikelnummer\" = '%1'")
                                               .arg(number));
    }
    // Type 40 is the insert, 41 the delete and 42 the update. The filter keeps other events out of
    // the row counts.
    std::vector<QVariantList> eventRows()
    {
        return events(QStringLiteral("SELECT log_type, log_title, log_text FROM pc_logs WHERE log_type IN (40,41,42)"));
    }
    QString changeLog()
    {
        QFile f(kiv::factorydb::saves::changeLogPath());
        return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()) : QString();
    }

    FakeEditor view;
    int authorityCalls = 0;
    // Starts at 0, which therefore means that the callback did not come; an update sets 3.
    int16_t sameOrderScans = 0;
    // Pairs of find and mode in call order: an insert gives (1, 0), an update (0, 1) and a delete
    // (0, 0).
    std::vector<std::pair<int16_t, int16_t>> refreshes;
};

TEST_F(Save, ANewNumberInsertsTheArticleAndKeepsTheOldOne)
{
    // An insert asks two questions and an update one, so the number of queued answers must fit the
    // path.
    press(kiv::prompt::Yes);
    press(kiv::prompt::Yes);
    cdUpdate_Click(view);
    ASSERT_EQ(articles("600001").size(), 1u);
    EXPECT_EQ(articles("600001")[0][0].toString(), QStringLiteral("Neues Steuergerät"));
    EXPECT_EQ(articles("VA500001").size(), 1u);
    EXPECT_EQ(gVA.VA_Artikelnummer, "600001");
    EXPECT_EQ(gVA.Liste.size(), 4u);  // the list read again
    const auto rows = eventRows();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0][0].toInt(), 40);
    EXPECT_EQ(rows[0][1].toString(), QStringLiteral("Erika Muster hat einen neuen Eintrag 600001 Neues Steuergerät angelegt:"));
    EXPECT_FALSE(rows[0][2].toString().isEmpty());
    EXPECT_TRUE(changeLog().contains(QStringLiteral("600001"))) << changeLog().toStdString();
    ASSERT_EQ(refreshes.size(), 1u);
    EXPECT_EQ(refreshes[0], std::make_pair(int16_t(1), int16_t(0)));
    EXPECT_TRUE(view.buttonsEnabled);
    // One switch-off with the buttons enabled at the end shows that they were locked during the
    // save and released after it.
    EXPECT_EQ(view.buttonsOff, 1);
}

TEST_F(Save, TheQuestionsNameThePinAndTheUncheckedSoftwareVersion)
{
    // Port 2 and bit 3 appear in the second question as "Portpin 2 - 3". The No given to it ends
    // the click before anything is stored.
    view.values.hwPort = "2";
    view.values.hwBit = "3";
    press(kiv::prompt::Yes);
    press(kiv::prompt::No);
    cdUpdate_Click(view);
    const auto asked = boxesTitled(QStringLiteral("cdUpdate_Click"));
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[1].text, QStringLiteral("Haben Sie alle Einträge wie den HW-Bootloader mit Portpin 2 - 3 überprüft? "
                                            "Ist es richtig, dass die SW-Version nicht überprüft werden soll? Fahren Sie "
                                            "nur fort, wenn alles stimmt!"));
}

TEST_F(Save, ANewNumberThatExistsIsRefused)
{
    // VA500002 is stored but is not the loaded article, so it counts as a new number that is
    // already taken.
    view.values.verkaufNr = "VA500002";
    cdUpdate_Click(view);
    EXPECT_EQ(lastBoxText(), QStringLiteral("Sie haben einen neuen Verkaufsartikel eingegeben, dieser existert aber "
                                            "bereits. Geben Sie einen noch nicht vorhandenen Verkaufsartikel ein!"));
    EXPECT_EQ(articles("VA500002")[0][0].toString(), QStringLiteral("Steuergerät 2"));
    EXPECT_TRUE(eventRows().empty());
    EXPECT_EQ(gVA.VA_Artikelnummer, "VA500001");
}

struct Answers {
    const char* name;
    bool update;
    std::vector<int> buttons;
};
// GoogleTest finds this overload by argument type and prints the case name in a failure instead of
// the raw bytes.
void PrintTo(const Answers& c, std::ostream* os) { *os << c.name; }
class Declined : public Save, public ::testing::WithParamInterface<Answers> {};

TEST_P(Declined, StoresNothingAndWritesNoRow)
{
    if (GetParam().update) {
        // With the number of the loaded article the click takes the update path; otherwise 600001
        // from SetUp leads to the insert.
        view.values.verkaufNr = "VA500001";
        view.values.bez = "geändert";
    }
    for (int b : GetParam().buttons)
        press(b);
    // A copy of the whole record, so a change to any compared field after a declined question is
    // noticed.
    const VERKAUFSARTIKEL_STR before = gVA;
    cdUpdate_Click(view);
    EXPECT_TRUE(articles("600001").empty());
    EXPECT_EQ(articles("VA500001")[0][0].toString(), QStringLiteral("Steuergerät 1"));
    EXPECT_TRUE(eventRows().empty());
    EXPECT_EQ(gVA, before);
    EXPECT_TRUE(refreshes.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Article, Declined,
    ::testing::Values(Answers{"NewNoAtTheFirst", false, {kiv::prompt::No}},
                      Answers{"NewCancelAtTheFirst", false, {kiv::prompt::Cancel}},
                      Answers{"NewNoAtTheSecond", false, {kiv::prompt::Yes, kiv::prompt::No}},
                      Answers{"UpdateNo", true, {kiv::prompt::No}},
                      Answers{"UpdateCancel", true, {kiv::prompt::Cancel}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Save, AnUpdateWritesTheRowTheEventAndAsksTheOrderToBeLoadedAnew)
{
    view.values.verkaufNr = "VA500001";
    view.values.bez = "Steuergerät 1 neu";
    press(kiv::prompt::Yes);
    cdUpdate_Click(view);
    const auto asked = boxesTitled(QStringLiteral("cdUpdate_Click"));
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].text, QStringLiteral("Wollen Sie wirklich den Datenbankeintrag VA500001  Steuergerät 1 "
                                            "aktualisieren? Ist es richtig, dass die SW-Version nicht überprüft werden "
                                            "soll?\r\nSie können die Änderung nicht rückgängig machen!"));
    EXPECT_EQ(articles("VA500001")[0][0].toString(), QStringLiteral("Steuergerät 1 neu"));
    const auto rows = eventRows();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0][0].toInt(), 42);
    EXPECT_EQ(rows[0][1].toString(), QStringLiteral("Erika Muster hat den Eintrag VA500001 Steuergerät 1 neu aktualisiert:"));
    EXPECT_EQ(sameOrderScans, 3);
    EXPECT_EQ(authorityCalls, 1);
    ASSERT_EQ(refreshes.size(), 1u);
    EXPECT_EQ(refreshes[0], std::make_pair(int16_t(0), int16_t(1)));
    EXPECT_FALSE(gVA.Change_Date.isEmpty());
}

TEST_F(Save, AStoreThatRefusesLeavesTheArticleAndWritesNoRow)
{
    // Starts from the installed port, so setSameOrderScans stays connected and the 0 expected at
    // the end has a meaning.
    ArticleSavePort s = articleSavePort();
    // A result other than 0 reports the failure, and the text in err becomes the second line of
    // the box.
    s.save = [](int16_t, VERKAUFSARTIKEL_STR&, QString& err) {
        err = QStringLiteral("database is locked");
        return int16_t(3);
    };
    setArticleSavePort(s);
    view.values.verkaufNr = "VA500001";
    view.values.bez = "geändert";
    press(kiv::prompt::Yes);
    const VERKAUFSARTIKEL_STR before = gVA;
    cdUpdate_Click(view);
    EXPECT_EQ(gVA, before);
    EXPECT_TRUE(eventRows().empty());
    EXPECT_EQ(lastBoxText(), QStringLiteral("Der Datenbankeintrag konnte nicht gespeichert werden:\r\ndatabase is locked"));
    EXPECT_EQ(sameOrderScans, 0);
}

TEST_F(Save, AnOperatorWithoutTheEditRightIsRefused)
{
    for (int16_t level : {int16_t(USER), int16_t(CRAFTER)}) {
        gUser.Berechtigung = level;
        // Cleared for each level, so a history of 2 means one refusal per click and no question
        // beside it.
        kivtest::clearPromptHistory();
        cdUpdate_Click(view);
        EXPECT_EQ(lastBoxText(), QStringLiteral("Sie haben keine Berechtigung, Artikel zu bearbeiten."));
        cdDelete_Click(view);
        EXPECT_EQ(lastBoxText(), QStringLiteral("Sie haben keine Berechtigung, Artikel zu bearbeiten."));
        EXPECT_EQ(kivtest::promptHistory().size(), 2u);
    }
    EXPECT_TRUE(articles("600001").empty());
    EXPECT_EQ(articles("VA500001").size(), 1u);
}

TEST_F(Save, ADeleteAsksTwiceThenRemovesTheRowAndRecordsIt)
{
    press(kiv::prompt::Yes);
    press(kiv::prompt::Yes);
    // The number to delete comes from gVA, here VA500001; the 600001 in the view plays no part.
    cdDelete_Click(view);
    ASSERT_EQ(boxesTitled(QStringLiteral("Datenbankeintrag entfernen")).size(), 1u);
    EXPECT_EQ(boxesTitled(QStringLiteral("Datenbankeintrag entfernen"))[0].text,
              QStringLiteral("Wollen Sie diesen Datenbankeintrag VA500001  Steuergerät 1 WIRKLICH löschen? Das Löschen "
                             "kann nicht rückgängig gemacht werden!"));
    EXPECT_TRUE(articles("VA500001").empty());
    const auto rows = eventRows();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0][0].toInt(), 41);
    EXPECT_EQ(rows[0][1].toString(), QStringLiteral("Erika Muster hat den Eintrag VA500001 Steuergerät 1 gelöscht!\r\n"));
    EXPECT_EQ(gVA.Liste.size(), 2u);
    ASSERT_EQ(refreshes.size(), 1u);
    EXPECT_EQ(refreshes[0], std::make_pair(int16_t(0), int16_t(0)));
}

TEST_F(Save, DeleteRefusals)
{
    // The steps share one state, so each cause is put right again before the next is set up;
    // otherwise the earlier refusal would hide the later one.
    gFA_Mode = 1;
    cdDelete_Click(view);
    EXPECT_EQ(lastBoxText(), QStringLiteral("Es muss der Modus VA,AE ausgewählt sein!"));
    gFA_Mode = 0;
    gVA.VA_Artikelnummer = QStringLiteral("VA599999");
    cdDelete_Click(view);
    EXPECT_EQ(lastBoxText(), QStringLiteral("Die angegebene Verkaufsartikel-Nr existiert nicht!"));
    gVA.VA_Artikelnummer = QStringLiteral("VA500001");
    press(kiv::prompt::Yes);
    press(kiv::prompt::No);
    cdDelete_Click(view);
    EXPECT_EQ(articles("VA500001").size(), 1u);
    EXPECT_TRUE(eventRows().empty());
}

} // namespace

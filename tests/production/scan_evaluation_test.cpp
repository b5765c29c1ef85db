// The scan evaluation against a recording view and the real order intake over a store made in
// code: order, trace codes, Klischee, stickers and badges, the bad scans of each kind, and the
// refusal rows of the event log.
#include "production/login/login_globals.h"
#include "records/production_globals.h"
#include "production/production_port.h"
#include "production/scanner/scan_evaluation.h"
#include "production/station/production_station.h"
#include "shell/prompt/prompt.h"
#include "tests/common/recorders.h"
#include "tests/common/all_state.h"
#include "tests/production/order_fakes.h"

#include <algorithm>
#include <deque>
#include <gtest/gtest.h>

using namespace kiv::production::scanner;

namespace {

// One line of the scan pane, kept with its colour because the colour tells a refusal from a
// go-ahead.
struct Line {
    QString text;
    int32_t colour;
};

// Takes the place of the window: it stores the lines the evaluation writes and counts its calls,
// so a test can check both what was shown and how often something was asked.
class RecordingView : public ScanView {
public:
    void scanLine(const QString& text, int32_t colour, bool, bool clear) override
    {
        // Clearing comes before the new line is added, so that line survives and the record holds
        // what the pane would show now, not the whole history.
        if (clear)
            lines.clear();
        lines.push_back({text, colour});
    }
    // The evaluation can read the pane back, so this returns the recorded lines instead of a fixed
    // text.
    QString scanPaneText() const override
    {
        QStringList t;
        for (const Line& l : lines)
            t << l.text;
        return t.join("\n");
    }
    void scanClearTextAndGraphics() override { lines.clear(); }
    int16_t scanQueryUnload() override { ++unloadQuestions; return unloadAnswer; }
    void scanFocusProg() override { ++focus; }
    bool scanBgCheck() const override { return bgCheck; }
    void scanResetIdle() override { ++idleResets; }
    void scanRetriggerDelayed() override { ++retriggers; }
    void scanAuthority() override { ++authority; }
    void scanProcessEvents() override {}
    void scanRedisplay() override { ++redisplays; }
    void scanPortSeen() override { ++portSeen; }

    QStringList texts() const
    {
        QStringList t;
        for (const Line& l : lines)
            t << l.text;
        return t;
    }
    // Compares whole lines, so a message with line breaks inside must be given complete. A colour
    // of -1 accepts any colour.
    bool has(const QString& t, int32_t colour = -1) const
    {
        for (const Line& l : lines)
            if (l.text == t && (colour < 0 || l.colour == colour))
                return true;
        return false;
    }

    std::vector<Line> lines;
    // The reply to the question about unloading the current order. With 0 the new order is loaded;
    // with 1 the old one stays.
    int16_t unloadAnswer = 0;
    int unloadQuestions = 0, focus = 0, idleResets = 0, retriggers = 0, authority = 0, redisplays = 0, portSeen = 0;
    bool bgCheck = false;
};

constexpr int32_t kRed = 255;
// Red is in the lowest byte and blue in the third, as in a Windows COLORREF: 255 * 65536 =
// 16711680.
constexpr int32_t kBlue = 16711680;

// Runs the real evaluation and order intake, with view, store, log, clock year and prompts
// replaced. A test sets the global order state, sends text through scan() and reads the result
// from the view, the log rows and the globals.
class ScanEvaluationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        kivtest::resetAllState();
        kivtest::clearPromptHistory();
        // Scripted buttons are used up in order, one per question. Once the queue is empty, the
        // default answer applies.
        kiv::prompt::setScriptedHandler([this](const kiv::prompt::Request& r) {
            kiv::prompt::Answer a = kiv::prompt::defaultAnswer(r);
            if (!answers.empty()) {
                a.button = answers.front();
                answers.pop_front();
            }
            return a;
        });
        ProductionPort p;
        // Copies just the three fields the tests look at, since the row stored by the function
        // below is this same record.
        p.shared.logFillOrder = [](PRODUCTION_LOG_STR& rec, int16_t cat, int16_t state, int16_t type, int16_t) {
            rec.log_category = cat;
            rec.prog_state = state;
            rec.log_type = type;
        };
        p.shared.logDbStatus = [this](PRODUCTION_LOG_STR& rec, bool, bool) {
            // The row is kept as a copy in the order of writing, so rows.back() is the latest
            // entry.
            rows.push_back(rec);
            return int16_t(0);
        };
        setProductionPort(p);
        ScanServicePort s;
        // The year is fixed, because the age of a trace code is measured against it and the
        // expected results would otherwise change with the calendar.
        s.year = [] { return 2026; };
        s.saveKlischee = [this](QString& m) {
            ++klischeeSaves;
            m = "Klischee aus";
            return int16_t(0);
        };
        // Answers by mode and notes each one: 3 reports two earlier programmings of the module, 14
        // the last baud rate as text. Other modes change nothing.
        s.readLog = [this](int16_t mode, const QString&, QString&) {
            logModes << mode;
            if (mode == 3)
                gVA.Prog_Count_Before = 2;
            if (mode == 14)
                gVA.Last_VA_Baudrate = "250 kBit/s";
            return int16_t(0);
        };
        s.baudNumber = [](const QString&, int16_t& nr, QString&) {
            // Whatever the text, the number is 3, so a 3 in gVA.Last_VA_Value shows that the value
            // went through this call.
            nr = 3;
            return int16_t(0);
        };
        setScanServicePort(s);
        gUser.Name = "Uwe Ulrich";
        gUser.Berechtigung = USER;
        // The part number that the article's own sticker must carry; tests use other numbers for
        // foreign stickers.
        gVA.Teilenummer = "100200";
        gVA.VA_Artikelnummer = "VA500000";
        store.vaList = {{"VA500000", "Steuergerät", "100200", "a.s19", 0}};
        store.orders["VA261234"] = {"VA500000", 5, "Kurz"};
        store.orders["VA261235"] = {"VA500000", 3, "Kurz"};
        store.install();
        // The loaded article list matches the store's, so both orders refer to an article known on
        // either side.
        gVA.Liste = store.vaList;
    }
    // The ports hold lambdas that capture this fixture, and the order store was installed from a
    // member. All are reset here, before those members are destroyed.
    void TearDown() override
    {
        resetOrderStore();
        resetScanServicePort();
        resetProductionPort();
        kiv::prompt::clearScriptedHandler();
        kivtest::resetAllState();
    }
    void scan(const QString& text) { eval.Scanner_Evaluate(text); }
    // gScanStep tells which scan is expected: 0 the order, 1 a trace code, 2 the Klischee, 3 a
    // sticker. At 5 everything needed has been scanned.
    ProductionStation& st() { return productionStation(); }
    int refusalRows() const
    {
        int n = 0;
        // Type 22 marks a refused scan in the log; logins and the Klischee switch have types of
        // their own.
        for (const auto& r : rows)
            n += r.log_type == 22 ? 1 : 0;
        return n;
    }

    RecordingView view;
    kivtest::orders::FakeView orderView;
    kivtest::orders::FakeStore store;
    // C++ builds members in the order of declaration, and each of these three takes references to
    // ones above it. Moving eval or intake up would hand out references to objects not yet built.
    kiv::production::ArticleSelection articles{orderView};
    kiv::production::OrderIntake intake{orderView, articles};
    ScanEvaluation eval{view, intake};
    std::vector<PRODUCTION_LOG_STR> rows;
    std::deque<int> answers;
    QList<int16_t> logModes;
    int klischeeSaves = 0;
};

// Scans that fit no known form are answered in red and logged under the operator's name.
TEST_F(ScanEvaluationTest, ShortAndOverlongScansAreRefused)
{
    struct Case {
        const char* transmission;
        const char* answer;
    };
    // Seven characters are too short even with the CR, and that answer still shows the CR; the
    // others have it removed. FA12345678 has 10 characters where an order may have 9. A dash makes
    // the text a sticker, so the 5 digits before it are reported instead of the length.
    const Case cases[] = {
        {"1234567\r", "Unbekannt (zu kurz): 1234567\r"},
        {"FA12345678\r", "Gescannter Auftrag ist ungültig (maximal 9 Zeichen): FA12345678"},
        {"REP2612345\r", "Gescannter Auftrag ist ungültig (maximal 9 Zeichen): REP2612345"},
        {"12345-6789\r", "Die Teilenummer der Artikelnummer ist ungültig und muss 6-stellig sein: 12345-6789"},
        {"HELLO WORLD\r", "Unbekannt (zu lang, etc.): HELLO WORLD"},
    };
    st().gScanStep = 3;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.transmission);
        rows.clear();
        scan(QString::fromLatin1(c.transmission));
        EXPECT_TRUE(view.has(QString::fromUtf8(c.answer), kRed)) << view.texts().join("|").toStdString();
        ASSERT_EQ(refusalRows(), 1);
        // The part after the first ": " is the scanned text, so the log title is built from the
        // expected answer and follows it, CR included.
        EXPECT_EQ(rows.back().log_title, "Uwe Ulrich hat das gescannt: " + QString::fromUtf8(c.answer).section(": ", 1));
        EXPECT_EQ(rows.back().log_category, 1);
    }
    EXPECT_EQ(view.retriggers, 5) << "every evaluated transmission re-arms after 3 s";
}

// The CR is not counted as a character of the code. A scan without it is still taken, with a note
// in colour 0.
TEST_F(ScanEvaluationTest, ANineCharacterScanWithItsCrPassesAndNoCrIsNoted)
{
    gFA_Mode = 1;
    // One code completes the set, so the second scan starts a new one and lands at index 0 again.
    gFA.Trace_Codes = 1;
    st().gScanStep = 1;
    scan("261234567\r");
    EXPECT_TRUE(view.has("OK, starten Sie jetzt das Schreiben der Werksdaten", kBlue));
    EXPECT_EQ(view.portSeen, 1);
    st().gScanStep = 1;
    scan("261234568");
    EXPECT_TRUE(view.has("<Enter>-Zeichen des Scanner nicht gefunden", 0));
    EXPECT_EQ(gFA.Trace_Code_List[0], 261234568);
}

// The first two digits of a trace code are its year, and the operator's level decides whether a
// code that is too old can still be let through.
TEST_F(ScanEvaluationTest, TraceCodeAgeByLevelIn2026)
{
    struct Case {
        const char* code;
        int level;
        int answer;  // scripted button of the question, 0 = none asked
        bool taken;
    };
    // Against 2026, year 24 is two years old and passes, while 23 is three years old: a USER is
    // refused at once, a CRAFTER is asked and decides. Year 27 passes, but 28 is refused even for
    // a MASTER and without a question.
    const Case cases[] = {
        {"241234567", USER, 0, true},        {"231234567", USER, 0, false},     {"231234567", CRAFTER, kiv::prompt::Yes, true},
        {"231234567", CRAFTER, kiv::prompt::No, false}, {"281234567", MASTER, 0, false}, {"271234567", USER, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.code) + " level " + std::to_string(c.level));
        gFA_Mode = 1;
        // Two codes are needed so that an accepted one leaves the set open, and the message about
        // a further code proves it was taken.
        gFA.Trace_Codes = 2;
        gFA.Trace_Code_List.clear();
        gFA.Trace_Code_Index = 0;
        st().gScanStep = 1;
        gUser.Berechtigung = int16_t(c.level);
        kivtest::clearPromptHistory();
        if (c.answer)
            answers = {c.answer};
        scan(QString::fromLatin1(c.code) + "\r");
        EXPECT_EQ(kivtest::promptHistory().size(), c.answer ? 1u : 0u);
        if (c.answer)
            EXPECT_EQ(kivtest::promptHistory()[0].title, "Scanner_Evaluate");
        // The index counts the codes collected so far, so it stays at 0 after a refusal.
        EXPECT_EQ(gFA.Trace_Code_Index, c.taken ? 1 : 0);
        if (!c.taken)
            EXPECT_TRUE(view.texts().last().startsWith("Nein, der Trace-Code darf höchstens 2 Jahre alt sein, dieser "
                                                       "stammt aus 20"));
        else
            EXPECT_TRUE(view.has("Es muss noch ein weiterer Trace-Code gescannt werden", kBlue));
    }
}

// Codes are collected until the number the article asks for is reached. A double is refused and
// does not count.
TEST_F(ScanEvaluationTest, TraceCodesCollectWithoutDoubles)
{
    gFA_Mode = 1;
    gFA.Trace_Codes = 3;
    st().gScanStep = 1;
    scan("261000001\r");
    EXPECT_TRUE(view.has("Es müssen noch 2 weitere Trace-Codes gescannt werden"));
    // Still two to go after this, which is why two more different codes are needed before the
    // go-ahead.
    scan("261000001\r");
    EXPECT_TRUE(view.has("Nein, dieser Trace-Code wurde schon gescannt: 261000001", kRed));
    scan("261000002\r");
    scan("261000003\r");
    EXPECT_TRUE(view.has("OK, starten Sie jetzt das Schreiben der Werksdaten"));
    EXPECT_EQ(st().gScanStep, 5);
    // The focus moves to the programming button once, when the set is complete, and not after each
    // code.
    EXPECT_EQ(view.focus, 1);
    // a new module: the list starts again
    scan("261000004\r");
    EXPECT_EQ(gFA.Trace_Code_Index, 1);
    EXPECT_EQ(gFA.Trace_Code_List[0], 261000004);
    // An article without trace codes refuses the scan instead of ignoring it.
    gFA.Trace_Codes = 0;
    scan("261000005\r");
    EXPECT_TRUE(view.has("Nein, bei diesem Artikel werden keine Trace-Codes benötigt. Wenn doch, dann bitte DB aktualisieren.",
                         kRed));
}

// Stickers of other parts are accepted in any order as long as the set also needs the article's
// own, here scanned last.
TEST_F(ScanEvaluationTest, StickersOfAnArticleWithTwoMore)
{
    // The number counts stickers beyond the article's own, so three are needed: after the first,
    // two are still missing.
    gVA.KIV_Codes = 2;
    st().gScanStep = 3;
    scan("300300-1234\r");
    EXPECT_TRUE(view.has("Es müssen noch 2 weitere Aufkleber gescannt werden", kBlue));
    scan("300300-1234\r");
    EXPECT_TRUE(view.has("Nein, dieser Aufkleber wurde schon gescannt: 300300-1234", kRed));
    // A serial number of two digits is refused and not stored, so the next good sticker is the
    // second of three.
    scan("400400-77\r");
    EXPECT_TRUE(view.has("Die Seriennummer des Aufklebers ist ungültig (2-stellig), sie muss 4- bis 6-stellig und "
                         "numerisch sein: 400400-77"));
    scan("400400-5678\r");
    EXPECT_TRUE(view.has("Es muss noch ein weiterer Aufkleber gescannt werden"));
    view.bgCheck = true;
    scan("100200-424242\r");
    EXPECT_TRUE(view.has("OK, starten Sie jetzt das Programmieren", kBlue));
    EXPECT_TRUE(view.has("Diese Baugruppe wurde schon programmiert", 49152));
    // The own sticker moves to the front although it was scanned last, and its serial number,
    // 424242, becomes the module's.
    EXPECT_EQ(gVA.KIV_Code_List[0].Teilenummer, "100200") << "the article's own sticker first";
    EXPECT_EQ(gVA.Modul_Seriennummer, 424242);
    // The log is read only once the set is complete: the scans before it left no mode here.
    EXPECT_EQ(logModes, (QList<int16_t>{3, 14}));
    EXPECT_EQ(gVA.Last_VA_Value, 3);
    EXPECT_EQ(st().gScanStep, 5);
}

// With no further stickers the single one must carry the article's part number. The longer set
// above took foreign numbers without complaint.
TEST_F(ScanEvaluationTest, OneStickerOfAnotherPartIsRefusedAndTheSameTwiceCompletesAgain)
{
    gVA.KIV_Codes = 0;
    st().gScanStep = 3;
    scan("999999-1234\r");
    EXPECT_TRUE(view.has("Aufkleber passt nicht zur FA-Baugruppe:\r\nAufkleber 999999 <> 100200\r\nScannen Sie den Aufkleber "
                         "nochmal ein",
                         kRed));
    scan("100200-1234\r");
    EXPECT_TRUE(view.has("OK, starten Sie jetzt das Programmieren"));
    // A full set starts again with the next scan, so the same sticker is no double here and the
    // count stays at 1.
    scan("100200-1234\r");
    EXPECT_TRUE(view.has("OK, starten Sie jetzt das Programmieren")) << "replaced and complete again";
    EXPECT_EQ(gVA.KIV_Code_Count, 1);
}

// After three wrong scans a CRAFTER may switch the check off, while a USER has to find the right
// Klischee.
TEST_F(ScanEvaluationTest, WrongKlischeeThreeTimesByLevel)
{
    for (int level : {USER, CRAFTER}) {
        SCOPED_TRACE(level);
        gUser.Berechtigung = int16_t(level);
        gVA.Klischee_Active = 1;
        gVA.Klischee_Txt = "100200-C";
        gVA.Klischee_OK = 0;
        gVA.KIV_Codes = 0;
        // Choosing the next prompt also sets the scan step, and an active Klischee not yet
        // confirmed comes before the sticker.
        eval.Scanner_Prompt_Next();
        ASSERT_EQ(st().gScanStep, 2);
        kivtest::clearPromptHistory();
        // In the USER round this answer is never used, because no question comes. The next round
        // assigns the queue anew, so nothing piles up.
        answers = {kiv::prompt::Yes};
        for (int i = 0; i < 3; ++i)
            scan("100200-B\r");
        // The loop does not set this counter back itself. The second round relies on the
        // evaluation starting from 0 again.
        EXPECT_EQ(gVA.Klischee_Fails, 3);
        EXPECT_TRUE(view.has("Das eingescannte Klischee ist falsch! \r\nIst=100200-B Soll=100200-C\r\n3 Fehlversuch(e)"));
        if (level == USER) {
            EXPECT_TRUE(kivtest::promptHistory().empty()) << "a USER is never asked";
            EXPECT_EQ(gVA.Klischee_Active, 1);
            scan("100200-C\r");
            EXPECT_EQ(gVA.Klischee_OK, 1);
            EXPECT_EQ(st().gScanStep, 3);
        } else {
            ASSERT_EQ(kivtest::promptHistory().size(), 1u);
            EXPECT_EQ(kivtest::promptHistory()[0].text, "Soll das Scannen des Klischees deaktiviert werden?");
            EXPECT_EQ(gVA.Klischee_Active, 0);
            // The count runs over both rounds, so 1 also means that the USER round saved nothing.
            EXPECT_EQ(klischeeSaves, 1);
            const auto off = std::find_if(rows.begin(), rows.end(), [](const auto& r) { return r.log_type == 42; });
            ASSERT_NE(off, rows.end());
            EXPECT_EQ(off->log_title, "Uwe Ulrich hat bei VA500000  das Klischee manuell deaktiviert:");
            // The log text is the message the save call handed back, so saving has to come before
            // the log row is written.
            EXPECT_EQ(off->log_text, "Klischee aus");
            EXPECT_EQ(st().gScanStep, 3);
        }
    }
}

// The revision after the dash must be exactly one capital letter. Length is checked first, then
// the kind of character.
TEST_F(ScanEvaluationTest, KlischeeRevisionTexts)
{
    gVA.Klischee_Active = 1;
    gVA.Klischee_Txt = "100200-C";
    st().gScanStep = 2;
    scan("100200-AB\r");
    EXPECT_TRUE(view.has("Die Revisionsangabe des Klischees ist ungültig: 100200-AB\r\nZeichenzahl ist=2 soll=1"));
    scan("100200-1\r");
    EXPECT_TRUE(view.has("Die Revisionsangabe des Klischees ist ungültig: 100200-1\r\nDie Revisionsangabe muss ein "
                         "Großbuchstabe sein: 1"));
    // Four digits after the dash look like a serial number, so the operator is told which label to
    // scan. This mix-up is not logged as a refusal.
    scan("100200-1234\r");
    EXPECT_TRUE(view.has("Nein, scannen Sie das Klischee der Baugruppe anstatt den S/N-Aufkleber!", kRed));
    EXPECT_EQ(refusalRows(), 2) << "the sticker answer is no refusal";
}

// Walks one order through loading, scanning it again, keeping it against a second order, and a
// sticker scanned before any order.
TEST_F(ScanEvaluationTest, OrderScansLoadAndRescansAreHinted)
{
    scan("VA261234\r");
    EXPECT_EQ(store.lookUps, 1);
    EXPECT_EQ(gVA.Auftrag.ANR, "VA261234");
    EXPECT_TRUE(view.has("OK, scannen Sie jetzt den S/N-Aufkleber der Baugruppe", kBlue));
    EXPECT_EQ(st().gScanStep, 3);
    // With this mark set, scanning the loaded order again gives only a hint and the store is not
    // asked a second time.
    st().gOrderRescanSkip = 1;
    scan("VA261234\r");
    EXPECT_TRUE(view.has("Erneutes Scannen des gleichen Auftrags nicht nötig.", kRed));
    EXPECT_TRUE(view.has("Scannen Sie den S/N-Aufkleber und fahren Sie fort.", kRed));
    EXPECT_EQ(store.lookUps, 1);
    // Keeping the loaded order means the new number is neither looked up nor left in the box,
    // which shows VA261234 again.
    view.unloadAnswer = 1;
    scan("VA261235\r");
    EXPECT_EQ(view.unloadQuestions, 1);
    EXPECT_TRUE(view.has("Scannen Sie den Auftrag erneut", kRed));
    EXPECT_EQ(orderView.order, "VA261234");
    EXPECT_EQ(store.lookUps, 1);
    // Step 0 expects an order, so even a well-formed sticker of the right part is turned away.
    st().gScanStep = 0;
    scan("100200-1234\r");
    EXPECT_TRUE(view.has("Nein, scannen Sie zuerst den Auftrag der Baugruppe", kRed));
}

// The scan itself is the source for the load, and the order box is only a display of it.
TEST_F(ScanEvaluationTest, AScannedOrderIsShownOnceAndLoadedAsScanned)
{
    scan("VA261234\r");
    EXPECT_EQ(orderView.order, "VA261234") << "the box shows the scan";
    EXPECT_EQ(orderView.orderWrites, 1);
    // Neither scan may pick up this text. The unload question keeps its default of 0, so the
    // second order is loaded.
    orderView.order = QStringLiteral("VA269999");   // someone edits the box
    scan("VA261235\r");
    EXPECT_EQ(view.unloadQuestions, 1);
    EXPECT_EQ(gVA.Auftrag.ANR, "VA261235") << "the load takes the scan, not the box's text";
    EXPECT_EQ(orderView.order, "VA261235");
    EXPECT_EQ(orderView.orderWrites, 2);
}

// A badge reads as an ID between "@!" and "!@". Only a known user with some permission replaces
// the operator; otherwise the current one stays.
TEST_F(ScanEvaluationTest, BadgesChangeTheOperator)
{
    USER_STR m;
    m.UserID = "007";
    m.Name = "Max Meister";
    m.Berechtigung = MASTER;
    USER_STR z;
    z.UserID = "010";
    z.Name = "Null Niemand";
    z.Berechtigung = NONE;
    gUserList = {m, z};
    gUserListLoaded = true;
    scan("@! 008 !@\r");
    EXPECT_TRUE(view.has("008 wurde nicht gefunden", kRed));
    EXPECT_EQ(gUser.Name, "Uwe Ulrich");
    scan("@! 010 !@\r");
    EXPECT_TRUE(view.has("Null Niemand hat keine Berechtigung. Benutzer wurde nicht eingeloggt.", kRed));
    scan("@! 007 !@\r");
    EXPECT_TRUE(view.has("Uwe Ulrich wurde aus- und Max Meister eingeloggt.", kBlue));
    EXPECT_EQ(gUser.Name, "Max Meister");
    // The view is told about new permissions once, so the two failed badges before did not trigger
    // it.
    EXPECT_EQ(view.authority, 1);
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows.back().log_type, 21);
    EXPECT_EQ(rows.back().log_title, "Uwe Ulrich hat sich aus- und Max Meister eingeloggt");
    // The user list still holds 007, but without this mark it counts as unread and the login ends
    // in the database message.
    gUserListLoaded = false;
    scan("@! 007 !@\r");
    EXPECT_TRUE(view.has("Fehler beim Lesen der UserID-Datenbank", kRed));
}

// The prompt depends on the mode and on what the article needs, and each prompt must leave the
// matching scan step behind.
TEST_F(ScanEvaluationTest, PromptsAfterAnOrderLoad)
{
    struct Case {
        int fa, klischee, codes, traces;
        const char* prompt;
        int step;
    };
    // With fa at 0 the Klischee comes first, then the stickers, where -1 means none are needed.
    // With fa at 1 only the number of trace codes counts. Where nothing has to be scanned, the
    // step goes straight to 5.
    const Case cases[] = {
        {0, 1, 0, 0, "OK, scannen Sie jetzt das Klischee der Baugruppe", 2},
        {0, 0, -1, 0, "OK, S/N-Aufkleber der Baugruppe nicht benötigt. Starten Sie jetzt das Programmieren", 5},
        {0, 0, 2, 0, "OK, scannen Sie jetzt die 2 S/N-Aufkleber der Baugruppe", 3},
        {1, 0, 0, 1, "OK, scannen Sie jetzt den Trace-Code der Baugruppe", 1},
        {1, 0, 0, 3, "OK, scannen Sie jetzt die 3 Trace-Codes der Baugruppe", 1},
        {1, 0, 0, 0, "OK, Trace-Code nicht benötigt, starten Sie jetzt das Programmieren", 5},
    };
    for (const Case& c : cases) {
        gFA_Mode = int16_t(c.fa);
        gVA.Klischee_Active = int16_t(c.klischee);
        gVA.Klischee_OK = 0;
        gVA.KIV_Codes = int16_t(c.codes);
        gFA.Trace_Codes = int16_t(c.traces);
        eval.Scanner_Prompt_Next();
        EXPECT_EQ(view.lines.back().text, QString::fromUtf8(c.prompt));
        EXPECT_EQ(st().gScanStep, c.step);
    }
    // After the last case the first entry holds -98, which cannot be mistaken for a scanned code,
    // as those are nine digits without a sign.
    EXPECT_EQ(gFA.Trace_Code_List[0], -98);
}

} // namespace

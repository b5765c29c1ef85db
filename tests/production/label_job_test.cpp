// Label jobs from a label store made in code, sent to the printer simulator on a
// pseudo-terminal and on TCP: counts and types, the status before the job, variables, a
// failing type, the label-count check, the reprint dialog, reprint and centering cross.
#include "factorydb/operators/label_def.h"
#include "production/bridge/production_ext.h"
#include "production/printer/label_buttons.h"
#include "production/printer/label_job.h"
#include "production/printer/label_printer.h"
#include "records/production_globals.h"
#include "production/production_log.h"
#include "windows/main/wiring.h"
#include "shell/prompt/prompt.h"
#include "tests/common/recorders.h"
#include "shell/settings/settings_file.h"
#include "shell/settings/settings_production.h"
#include "shell/settings/settings_stores.h"
#include "shell/shell_globals.h"
#include "sim/printer/label_printer_sim.h"
#include "tests/common/all_state.h"
#include "tests/common/test_paths.h"
#include "tests/factorydb/store_kit.h"

#include "shell/texts/lng.h"
#include "tests/common/station_profiles.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <gtest/gtest.h>

namespace P = kiv::prompt;
using namespace kiv::production;
using Reply = kiv::sim::LabelPrinterModel::Reply;

namespace {

// Fixture for both printer connections: parameter 1 talks to the TCP simulator, 0 to the serial
// one on a pseudo-terminal. Each test gets a newly reset state, a label store built in code and an
// initialised printer. Tests queue replies in inputs and buttons, start a job, let settle() run,
// then compare what model() received, what the pane shows and which prompts were raised.
class LabelJobTest : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override
    {
        // The reset comes first so that the path, ini name, prompt handler and locales set below
        // are not wiped again. The ini keys, the store and its rows follow, and the printer is
        // initialised last, once its port settings have been written.
        kivtest::resetAllState();
        gAppPath = dir.path();
        gIniFileName = QStringLiteral("KIV_Tevarin.ini");
        kivtest::clearPromptHistory();
        // The handler captures this, so it must not outlive the fixture object; TearDown clears it
        // first.
        P::setScriptedHandler([this](const P::Request& r) { return answer(r); });
        // a machine without German locale: the label's date still follows the program's language
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        kiv::factorydb::operators::setLabelLocale(QLocale(QLocale::English, QLocale::UnitedStates));
        // The key COM3 holds the pseudo-terminal's path instead of a real port, and setComPort(3)
        // below uses the same number. Both simulators are entered in every run, whichever one the
        // parameter picks.
        INI_Write_Key("Serial", "COM3", serialSim.slavePath());
        INI_Write_Key("Production", "ProductionTcpDruckerPort", QString::number(tcpSim.port()));
        QString err;
        ASSERT_TRUE(store.create(kivtest::factory::Backend::Sqlite, dir, QStringLiteral("probatix"), err))
            << err.toStdString();
        gProbatixdatenbank_Path = store.setting();
        const char* names[] = {"KIV_ANR", "KIV_TNR", "KIV_LP_IDX", "KIV_IDNrn", "KIV_DATUM_AKT"};
        // The ids run from 1 to 5 in the order of names, so KIV_TNR is 2 and KIV_IDNrn is 4. The
        // line() calls below refer to these ids as text; reordering names would put the wrong
        // values on the labels.
        for (int i = 0; i < 5; ++i)
            row("L_Var_Kenner_Def", {{"L_Var_Kenner", double(i + 1)}, {"L_Var_Beschreibung", names[i]}});
        // the store trims each command line, so the value follows a mark, not a blank
        line(1, 1, "^XA");
        // Command text and variable value are joined when the label is sent: "^FDTNR:" with
        // variable 2 set to 4711 arrives as "^FDTNR:4711". The expected lists in type1() and
        // type2() rest on these definitions and must change with them.
        line(1, 2, "^FDTNR:", "2");
        line(1, 3, "^FDSN:", "4");
        line(1, 4, "^XZ");
        line(2, 1, "^XA");
        line(2, 2, "^FDFA:", "1");
        line(2, 3, "^FDIDX:", "3");
        line(2, 4, "^FDDAT:", "5");
        line(2, 5, "^XZ");
        // Type 0 is the centering cross: Label_Centering_Cross is expected to send just this line.
        line(0, 1, "CROSS");
        // Type 4 has a command for DruckerTyp 2 alone, while line() otherwise stores 1. A job for
        // type 4 must therefore report missing commands in both runs, although a row for that type
        // exists.
        line(4, 1, "OTHER PRINTER", "", 2);
        // Called after the rows are in the store, because the jobs need the variable names and ids
        // defined above.
        ASSERT_EQ(DB_ADO_Probatix_Init_Label_Kenner(), 0);
        gProductionDruckerType = int16_t(GetParam());
        // Starts at -1, so the check for 0 below also proves that the init call wrote a status.
        // The tests use the same start value.
        int16_t status = -1;
        if (GetParam() == 1) {
            labelPrinter().Init_TCP_Interface_Drucker("127.0.0.1", status);
        } else {
            labelPrinter().setComPort(3);
            labelPrinter().Init_COM_Interface_Drucker(status);
        }
        ASSERT_EQ(status, 0);
        // Drops whatever the initialisation left in the simulator, so that a test counts its own
        // queries and lines.
        model().clear();
    }
    // Undoes the process-wide settings, locale included, since the next test runs in the same
    // process.
    void TearDown() override
    {
        P::clearScriptedHandler();
        kiv::factorydb::operators::setLabelLocale(std::nullopt);
        QLocale::setDefault(QLocale::system());
        kivtest::resetAllState();
    }
    // Plays the user. Input boxes take from inputs and other prompts take from buttons, oldest
    // first. An empty inputs queue returns a default Answer, which the reprint dialog treats as
    // cancelled; an empty buttons queue falls back to the prompt's default answer.
    P::Answer answer(const P::Request& r)
    {
        if (r.kind == P::Request::Kind::Input) {
            if (inputs.empty())
                return {};
            P::Answer a;
            a.text = inputs.front();
            inputs.erase(inputs.begin());
            return a;
        }
        P::Answer a;
        if (!buttons.empty()) {
            a.button = buttons.front();
            buttons.erase(buttons.begin());
        } else {
            a = P::defaultAnswer(r);
        }
        return a;
    }
    void row(const QString& table, const QVariantMap& values)
    {
        QString err;
        // A fatal assertion leaves just this helper, not the test that called it. The message
        // names the store's own error.
        ASSERT_TRUE(store.insert(table, values, err)) << err.toStdString();
    }
    // Adds one command line of a label type; order gives its place within the type. Without a
    // kenner the column is stored as NULL, meaning fixed text with no variable.
    void line(int type, int order, const QString& commands, const QString& kenner = {}, int printer = 1)
    {
        row("L_Definition", {{"L_Typ", type}, {"DruckerTyp", printer}, {"L_Reihenfolge", order},
                             {"L_Commands", commands}, {"L_Var_Kenner", kenner.isEmpty() ? QVariant() : QVariant(kenner)}});
    }
    kiv::sim::LabelPrinterModel& model() { return GetParam() == 1 ? tcpSim.model() : serialSim.model(); }
    // Runs the event loop for the full time given, without returning early when lines arrive. That
    // leaves room both for lines still under way and for unwanted extra lines to show up.
    void settle(int ms = 100)
    {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < ms)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    // The lines one label of type 1 must produce: four, with the serial number as the only
    // changing part.
    QStringList type1(const QString& serial) const { return {"^XA", "^FDTNR:4711", "^FDSN:" + serial, "^XZ"}; }
    // The lines one label of type 2 must produce: five, with order number, index and today's date
    // in the German form, but no serial number.
    QStringList type2() const
    {
        return {"^XA", "^FDFA:FA123456", "^FDIDX:03",
                "^FDDAT:" + QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy")),
                "^XZ"};
    }
    // Joins the pane entries without a separator, so expected texts must carry their own \r\n.
    static QString paneText()
    {
        QString t;
        for (const auto& l : kivtest::paneLines())
            t += l.first;
        return t;
    }
    QString variable(const QString& name) const
    {
        for (const auto& v : *gLabelKenner)
            if (v.L_Var_Beschreibung == name)
                return v.Wert;
        // A mark for an unknown name, so that it differs from a variable that exists but is empty.
        return "?";
    }

    // Declared before store and so destroyed after it: the store's files lie in this directory.
    kivtest::ScratchDir dir;
    kiv::sim::SerialPrinterSim serialSim;
    kiv::sim::TcpPrinterSim tcpSim;
    kivtest::factory::TestStore store;
    std::vector<QString> inputs;
    std::vector<int> buttons;
};

// A plain test without the fixture, so it saves and restores the language id and the default
// locale itself. The day is 17, which cannot be a month, so swapped day and month would show:
// language 1 gives 17.12.2026, language 2 gives 17/12/2026, and the US order would match neither.
TEST(LabelDate, FollowsTheProgramsLanguageNotTheMachineLocale)
{
    const int16_t before = gLngId;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    const QDate day(2026, 12, 17);
    gLngId = 1;
    EXPECT_EQ(kiv::production::labelDateText(day), "17.12.2026");
    gLngId = 2;
    EXPECT_EQ(kiv::production::labelDateText(day), "17/12/2026");
    gLngId = before;
    QLocale::setDefault(QLocale::system());
}

TEST_P(LabelJobTest, CountsAndTypesDecideWhatIsSent)
{
    struct Case {
        QString types, counts;
        int16_t status;
        QString text;
        int queries;       // before the job
        QStringList lines;
        // Cases that leave this out get 0. The network total is queries plus sentTypes: types
        // "1;2" with counts "2;1" give 1 + 2 = 3 queries, because the extra one comes per type and
        // not per label.
        int sentTypes;     // types sent: the network printer is asked once more after each
    };
    const QStringList t1 = type1("42");
    const QStringList t2 = type2();
    // Counts pair with types by position: "1;2" with "2;1" sends type 1 twice and type 2 once, 4 +
    // 4 + 5 = 13 lines. A trailing semicolon and blanks around numbers are accepted, but an empty
    // value in the middle is not numeric. Zero or negative counts print nothing without an error.
    // In "1;9" the first type is already printed when type 9 turns out to have no commands.
    const Case cases[] = {
        {"1;2", "2;1", 0, "", 1, t1 + t1 + t2, 2},
        {"1;2", "2", 6, "Label-Typ=1;2 oder Anzahl=2 haben ungleiche Anzahl an Argumenten!", 0, {}},
        {"1", "0", 0, "", 0, {}},
        {"1;2", "0;0", 0, "", 1, {}, 0},
        {"1;2", "2;x", 3, "Kein numerischer Wert im Label-String 2;x bei x", 0, {}},
        {"1;2", "1;2;", 0, "", 1, t1 + t2 + t2, 2},
        {"1;2;", " 1 ; 1 ", 0, "", 1, t1 + t2, 2},
        {"1;2", "", 3, "Keine Angabe im Label-String für 'Get_Label_Arr()'", 0, {}},
        {"", "1", 3, "Keine Angabe im Label-String für 'Get_Label_Arr()'", 0, {}},
        {"1;;2", "1;1;1", 3, "Kein numerischer Wert im Label-String 1;;2 bei ", 0, {}},
        {"1", "1;1", 6, "Label-Typ=1 oder Anzahl=1;1 haben ungleiche Anzahl an Argumenten!", 0, {}},
        {"1", "-1", 0, "", 0, {}},
        {"4", "1", 3, "Keine Druckerkommandos für Labeltyp 4 gefunden!", 1, {}},
        {"1;9", "1;1", 3, "Keine Druckerkommandos für Labeltyp 9 gefunden!", 1, t1, 1},
    };
    for (const Case& c : cases) {
        model().clear();
        QString err;
        int16_t status = -1;
        Produktion_Label_DB_Drucken(c.types, "4711", "03", "FA123456", 42, c.counts, err, status);
        // Where no line is expected a short wait is enough to catch a stray one.
        settle(c.lines.isEmpty() ? 20 : 100);
        const std::string what = (c.types + " / " + c.counts).toStdString();
        EXPECT_EQ(status, c.status) << what;
        EXPECT_EQ(err, c.text) << what;
        EXPECT_EQ(model().statusQueries(), c.queries + (GetParam() == 1 ? c.sentTypes : 0)) << what;
        EXPECT_EQ(model().jobLines(), c.lines) << what;
    }
    // The variables keep the values of the last job after it ends, so they can be read here.
    EXPECT_EQ(variable("KIV_ANR"), "FA123456");
    EXPECT_EQ(variable("KIV_TNR"), "4711");
    EXPECT_EQ(variable("KIV_LP_IDX"), "03");
    EXPECT_EQ(variable("KIV_IDNrn"), "42");
    EXPECT_FALSE(variable("KIV_DATUM_AKT").isEmpty());
}

// The status is asked before the first line is sent, and a bad answer must leave the job list
// empty. A label still waiting gives status 20 with its own text; a missing or malformed answer
// gives 6 with the details appended.
TEST_P(LabelJobTest, PrinterNotReadyStopsTheJobBeforeAnyLine)
{
    struct Case {
        Reply reply;
        bool waiting;
        int16_t status;
        QString text;
    };
    const QString details = "Drucker nicht bereit! Details: \r\n";
    // The Long14 reply has 13 visible characters plus the carriage return, 14 in all against the
    // 13 the message demands.
    const Case cases[] = {
        {Reply::Normal, true, 20, "Entfernen Sie das Label vom Drucker! Das Label wurde nicht gedruckt."},
        {Reply::Silent, false, 6,
         details + (GetParam() == 1 ? "[TCP] Der Drucker antwortet nicht: keine Antwort auf die Statusabfrage "
                                      "innerhalb von 200 ms."
                                    : "Timeout bei der Kommunikation mit dem Drucker!")},
        {Reply::Long14, false, 6,
         details + (GetParam() == 1 ? "[TCP] " : "") + "String vom Drucker zu lang (muss 13 Zeichen haben): 00N000N000000\r"},
    };
    for (const Case& c : cases) {
        model().clear();
        // Reply and waiting flag are both set in each round, so no case depends on the one before.
        model().setReply(c.reply);
        model().setLabelWaiting(c.waiting);
        QString err;
        int16_t status = -1;
        Produktion_Label_DB_Drucken("1", "4711", "03", "FA1", 7, "1", err, status);
        settle(20);
        EXPECT_EQ(status, c.status);
        EXPECT_EQ(err, c.text);
        EXPECT_TRUE(model().jobLines().isEmpty());
    }
}

// A serial line gives no sign of a printer that went away: the failing send is shown on the
// network printer only.
class LabelJobNetwork : public LabelJobTest {};

// This suite is instantiated for the network parameter alone, which is why these tests can use
// tcpSim directly.
TEST_P(LabelJobNetwork, AFailedTypeFailsTheJobAndIsNamed)
{
    // the printer took the first type and hangs up within the second one's lines
    int16_t status = -1;
    QString err;
    // Type 1 has four lines, so closing after six cuts the connection two lines into the five of
    // type 2.
    tcpSim.setCloseAfterJobLines(6);
    Produktion_Label_DB_Drucken("1;2", "4711", "03", "FA1", 7, "1;1", err, status);
    EXPECT_NE(status, 0);
    // Just the start is compared: the failing type must be named, while the reason behind it is
    // left open.
    EXPECT_TRUE(err.startsWith("Fehler beim Ausführen des Label-Druckbefehls! (Label-Typ 2)\r\n")) << err.toStdString();
    // The first label must have arrived whole. How many lines of the second one got through is not
    // checked.
    EXPECT_EQ(model().jobLines().mid(0, 4), type1("7"));
}

TEST_P(LabelJobNetwork, AJobThePrinterDoesNotReadFailsWithTheReason)
{
    // the printer answers the check before the job, then reads nothing
    tcpSim.setStopReadingAfterQueries(2);
    int16_t status = -1;
    // The check before the job passes here, so the error must be the print failure naming type 1,
    // not the "Drucker nicht bereit" text of a failed check.
    QString err;
    Produktion_Label_DB_Drucken("1", "4711", "03", "FA1", 7, "1", err, status);
    EXPECT_EQ(status, 6);
    EXPECT_EQ(err, "Fehler beim Ausführen des Label-Druckbefehls! (Label-Typ 1)\r\n" + LNG_Get_Text(3843) + "-");
    EXPECT_TRUE(model().jobLines().isEmpty());
}

TEST_P(LabelJobTest, ACharacterTheCodePageLacksIsNamedWithItsLine)
{
    line(5, 1, "^XA");
    // The bytes are UTF-8 for the omega sign U+03A9 and the euro sign U+20AC. The blank after \xa9
    // also ends the hex escape; a hex digit directly behind it would be read as part of it.
    line(5, 2, QString::fromUtf8("^FDGrenze \xce\xa9 5 \xe2\x82\xac"));
    line(5, 3, QString::fromUtf8("^FD\xe2\x86\x92\xce\xa9"));
    QString err;
    int16_t status = -1;
    Produktion_Label_DB_Drucken("5", "4711", "03", "FA1", 7, "1", err, status);
    settle(100);
    EXPECT_EQ(status, 0) << err.toStdString();
    const QString lead = LNG_Get_Text(3844) + "5" + LNG_Get_Text(3845);
    EXPECT_EQ(paneText(),
              lead + "2" + LNG_Get_Text(3846) + QString::fromUtf8("'\xce\xa9' (U+03A9)") + LNG_Get_Text(3847) +
                  QString::fromUtf8("^FDGrenze \xce\xa9 5 \xe2\x82\xac\r\n") + lead + "3" + LNG_Get_Text(3846) +
                  QString::fromUtf8("'\xe2\x86\x92' (U+2192), '\xce\xa9' (U+03A9)") + LNG_Get_Text(3847) +
                  QString::fromUtf8("^FD\xe2\x86\x92\xce\xa9\r\n"))
        << "the euro sign has a byte and is not named";
    // Fatal, because the next check indexes the third line.
    ASSERT_EQ(model().jobLines().size(), 3);
    EXPECT_EQ(model().jobLines()[2], "^FD??") << "the job still goes out";
}

// With edited at 0 the box is ignored, even when its "3" does not fit two types. With edited at 1
// a valid box is taken over into gFA.Label_Anzahl and the flag is cleared; a rejected one leaves
// the old "1;1" and the flag standing, so the next call checks again.
TEST_P(LabelJobTest, LabelCountBoxIsCheckedOnlyWhenEdited)
{
    struct Case {
        int16_t edited;
        QString types, box;
        int16_t status;
        QString text;
        QString anzahl;  // gFA.Label_Anzahl afterwards
    };
    const Case cases[] = {
        {0, "1;2", "3", 0, "", "1;1"},
        {1, "1;2", "3", 3, "Die geänderte Anzahl der Labelanzahl (1) ist ungleich der Anzahl der Labeltypen (2)!", "1;1"},
        {1, "1;2", "2;1", 0, "", "2;1"},
        {1, "1;2", "2;y", 3, "Die geänderte Labelanzahl ist ungültig: Kein numerischer Wert im Label-String 2;y bei y", "1;1"},
        {1, "1;2", "", 3, "Die geänderte Labelanzahl ist ungültig: Keine Angabe im Label-String für 'Get_Label_Arr()'", "1;1"},
        {1, "", "1", 3, "Die geänderte Labelanzahl ist ungültig: Keine Angabe im Label-String für 'Get_Label_Arr()'", "1;1"},
    };
    for (const Case& c : cases) {
        kivtest::clearPromptHistory();
        gFA.Label_Typ = c.types;
        // Set anew each round, so an unchanged "1;1" afterwards proves that a rejected box was not
        // stored.
        gFA.Label_Anzahl = "1;1";
        int16_t edited = c.edited;
        QString err;
        int16_t status = -1;
        Check_Label_Count(edited, c.box, err, status);
        EXPECT_EQ(status, c.status) << c.box.toStdString();
        EXPECT_EQ(err, c.text) << c.box.toStdString();
        EXPECT_EQ(gFA.Label_Anzahl, c.anzahl);
        EXPECT_EQ(edited, c.status == 0 ? 0 : 1);
        // An error is both returned in err and shown in exactly one prompt; success shows none.
        // Fatal, because the first entry is read below.
        ASSERT_EQ(kivtest::promptHistory().size(), c.status == 0 ? 0u : 1u);
        if (c.status != 0) {
            EXPECT_EQ(kivtest::promptHistory()[0].title, "Production_Ext_Automat_Start");
            EXPECT_EQ(kivtest::promptHistory()[0].text, c.text);
        }
    }
}

TEST_P(LabelJobTest, ReprintDialogAsksUntilTheCountsAreValid)
{
    struct Case {
        std::vector<QString> inputs;
        std::vector<int> buttons;
        int16_t status;
        QString counts;
        QStringList questions;
    };
    const QString notNumeric = "Folgender Wert ist nicht numerisch: ";
    // Each bad value raises its own question, and the last answer decides. For "x,-1", Cancel then
    // Retry asks for the counts again, while Retry then Cancel ends with status 6 and empty
    // counts. The dialog separates counts with commas, unlike the semicolons in the label strings.
    const Case cases[] = {
        {{"2,1"}, {}, 0, "2,1", {}},
        {{}, {}, 6, "", {}},                                       // cancelled
        {{"", "1,1"}, {P::Retry}, 0, "1,1", {"Sie haben nichts eingegeben, nochmals versuchen?"}},
        {{""}, {P::Cancel}, 6, "", {"Sie haben nichts eingegeben, nochmals versuchen?"}},
        {{"x,-1", "0,3"}, {P::Cancel, P::Retry}, 0, "0,3",
         {notNumeric + "x. Nochmals versuchen?",
          "Folgender Wert ist kleiner als 0: -1 und damit ungültig. Nochmals versuchen?"}},
        {{"x,-1"}, {P::Retry, P::Cancel}, 6, "", {notNumeric + "x. Nochmals versuchen?",
          "Folgender Wert ist kleiner als 0: -1 und damit ungültig. Nochmals versuchen?"}},
    };
    for (const Case& c : cases) {
        // A new memory for each case, so the first suggestion is one label per type: "1,1" for two
        // types.
        ReprintMemory memory;
        kivtest::clearPromptHistory();
        inputs = c.inputs;
        buttons = c.buttons;
        QString counts;
        int16_t status = -1;
        Label_Reprint_Dialog(memory, {1, 2}, counts, status);
        EXPECT_EQ(status, c.status);
        EXPECT_EQ(counts, c.counts);
        QStringList asked;
        QStringList defaults;
        // Splits the history: input boxes supply the suggested text, all other prompts the
        // question asked.
        for (const auto& r : kivtest::promptHistory()) {
            if (r.kind == P::Request::Kind::Input)
                defaults << r.defaultText;
            else
                asked << r.text;
        }
        EXPECT_EQ(asked, c.questions);
        ASSERT_FALSE(defaults.isEmpty());
        EXPECT_EQ(defaults[0], "1,1");
        // Applies to a retry after a non-empty entry. What is suggested after an empty one is not
        // checked.
        if (c.inputs.size() > 1 && !c.inputs[0].isEmpty()) {
            ASSERT_GE(defaults.size(), 2);
            EXPECT_EQ(defaults[1], c.inputs[0]);   // retry keeps the text just entered
        }
        ASSERT_FALSE(kivtest::promptHistory().empty());
        EXPECT_EQ(kivtest::promptHistory()[0].title, "Label nachdrucken");
        EXPECT_EQ(kivtest::promptHistory()[0].text,
                  "Geben Sie mit Komma (,) getrennt die jeweilige Anzahl der zu druckenden Labels ein:\r\nLabeltypen: 1;2");
    }
    // the answer is remembered for the same types, and forgotten for others
    ReprintMemory memory;
    QString counts;
    int16_t status = -1;
    // This first call fills the memory with "2,1". The second call, for the same types, must
    // suggest it; the third has types 1, 2 and 3 and must start again from one each.
    inputs = {"2,1"};
    Label_Reprint_Dialog(memory, {1, 2}, counts, status);
    kivtest::clearPromptHistory();
    inputs = {"3,1"};
    Label_Reprint_Dialog(memory, {1, 2}, counts, status);
    EXPECT_EQ(kivtest::promptHistory()[0].defaultText, "2,1");
    kivtest::clearPromptHistory();
    inputs = {"1,1,1"};
    Label_Reprint_Dialog(memory, {1, 2, 3}, counts, status);
    EXPECT_EQ(kivtest::promptHistory()[0].defaultText, "1,1,1");
}

TEST_P(LabelJobTest, ReprintAndCenteringCross)
{
    // an FA station with the order of part 4711 and its two label types loaded
    kivtest::profiles::Order o;
    o.number = "FA123456";
    o.quantity = 10;
    o.part = {{"Teilenummer", "4711"}, {"Bezeichnung", "Platine"}, {"HW_Version", "03"}, {"Label_Typ", "1;2"},
              {"Label_Anzahl", "1;1"}};
    const kivtest::profiles::ProductionProfile st = kivtest::profiles::productionStationFa(dir.file("station"), o);
    ASSERT_TRUE(st.loaded()) << st.error.toStdString();
    // The fallback serial: with nothing written and nothing logged, a MASTER gets this number on
    // the label and a pane line saying so.
    gFA.Seriennummer = 99;   // the serial this run gave the module
    ReprintMemory memory;
    int16_t edited = 0;
    struct Case {
        int16_t level;
        int32_t last;
        std::vector<QString> inputs;
        QString line;       // the pane line
        QStringList lines;  // what was printed
    };
    // A last serial of 0 means none was written: USER is refused, MASTER gets 99. Any other value
    // is used as it stands, even -5. The counts "0,1" print type 2 alone, whose lines hold no
    // serial, so 57 shows up just in the pane.
    const Case cases[] = {
        {USER, 0, {}, "Es wurden noch keine Werksdaten in das Modul geschrieben!\r\n", {}},
        // nothing written and nothing logged: the next serial number, and the pane says so
        {MASTER, 0, {"1,0"},
         LNG_Get_Text(4408).arg(99) + "\r\nLabel mit S/N 99 wurde nachgedruckt.\r\n", type1("99")},
        {USER, 57, {"0,1"}, "Label mit S/N 57 wurde nachgedruckt.\r\n", type2()},
        {MASTER, -5, {"1,0"}, "Label mit S/N -5 wurde nachgedruckt.\r\n", type1("-5")},
        {USER, 57, {}, "", {}},   // dialog cancelled: nothing logged
    };
    for (const Case& c : cases) {
        // Pane and simulator are emptied each round, since both are compared as a whole below.
        resetProductionLog();
        model().clear();
        gUser.Berechtigung = c.level;
        gFA.Seriennummer_Geschrieben = c.last;
        inputs = c.inputs;
        Label_Reprint(memory, edited, "1;1");
        settle(100);
        EXPECT_EQ(model().jobLines(), c.lines) << c.last;
        EXPECT_EQ(paneText(), c.line) << c.last;
    }
    // the order loaded again after modules were logged: the last logged module's label
    {
        const QString name = QStringLiteral("reprint-log");
        {
            // A connection of its own under a separate name, so the default one is not replaced.
            // The inner block ends the lives of db and q before removeDatabase, which Qt requires:
            // no handle or query may still use the connection.
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            db.setDatabaseName(st.logFile);
            ASSERT_TRUE(db.open()) << st.logFile.toStdString();
            QSqlQuery q(db);
            // Serial 43 has the latest test time but is inserted second, and 42 comes last.
            // Expecting 43 therefore shows that the order of insertion does not decide.
            for (const auto& [serial, day] : {std::pair{41, "2026-12-01 10:00:00"}, std::pair{43, "2026-12-01 11:00:00"},
                                               std::pair{42, "2026-12-01 10:30:00"}})
                ASSERT_TRUE(q.exec(QStringLiteral("INSERT INTO \"Baugruppen\" (\"TNR\", \"ANR\", \"TestArt\", \"IDNR\", "
                                                  "\"TraceID\", \"Retest\", \"Stueck\", \"Pruefdatum\") VALUES "
                                                  "('4711', 'FA123456', 'Manuell', %1, 0, 0, 10, '%2')")
                                       .arg(serial)
                                       .arg(QLatin1String(day))))
                    << q.lastError().text().toStdString();
            db.close();
        }
        QSqlDatabase::removeDatabase(name);
        // With logged modules both levels get the same result, unlike the empty log above, where
        // USER was refused.
        for (const int16_t level : {USER, MASTER}) {
            resetProductionLog();
            model().clear();
            gUser.Berechtigung = level;
            // Nothing written in this run, so the serial has to come from the log, not from the 99
            // set earlier.
            gFA.Seriennummer_Geschrieben = 0;
            inputs = {"1,0"};
            Label_Reprint(memory, edited, "1;1");
            settle(100);
            EXPECT_EQ(model().jobLines(), type1("43")) << level;
            EXPECT_EQ(paneText(), LNG_Get_Text(4407).arg(43) + "\r\nLabel mit S/N 43 wurde nachgedruckt.\r\n") << level;
        }
    }
    // one type: no dialog, one label
    gFA.Label_Typ = "1";
    gFA.Seriennummer_Geschrieben = 12;
    resetProductionLog();
    model().clear();
    kivtest::clearPromptHistory();
    Label_Reprint(memory, edited, "1");
    settle(100);
    // With a single type there is nothing to choose, so no input box may appear.
    EXPECT_TRUE(kivtest::promptHistory().empty());
    EXPECT_EQ(model().jobLines(), type1("12"));

    resetProductionLog();
    model().clear();
    Label_Centering_Cross();
    settle(100);
    EXPECT_EQ(model().jobLines(), QStringList{"CROSS"});
    EXPECT_EQ(paneText(), "Zentrierungskreuz wurde gedruckt\r\n");
    // The pane is emptied so that the earlier success line does not mix with the refusal below.
    resetProductionLog();
    model().setLabelWaiting(true);
    // The cross goes through the same readiness check as a job: a waiting label gives the same
    // text, here written to the pane with a line end.
    Label_Centering_Cross();
    EXPECT_EQ(paneText(), "Entfernen Sie das Label vom Drucker! Das Label wurde nicht gedruckt.\r\n");
}

// The derived class exists so that its tests can be given parameter 1 alone; in LabelJobTest they
// would run on the serial line too.
INSTANTIATE_TEST_SUITE_P(Kinds, LabelJobNetwork, ::testing::Values(1),
                         [](const auto&) { return std::string("Network"); });
// Runs each LabelJobTest test twice, 0 for serial and 1 for network. The returned words become the
// end of the test names, so they must be unique within the suite and free of blanks.
INSTANTIATE_TEST_SUITE_P(Kinds, LabelJobTest, ::testing::Values(0, 1),
                         [](const auto& info) { return info.param == 1 ? "Network" : "Serial"; });

} // namespace

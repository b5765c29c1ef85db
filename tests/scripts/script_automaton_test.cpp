// The script automaton against fakes: the tick, line logging, scans, selection, waits,
// downloads, the module frame, stopping a run and the number input.
#include "shell/prompt/prompt.h"
#include "tests/common/recorders.h"
#include "tests/scripts/script_run_test_support.h"
#include "shell/settings/settings_flasher.h"

#include <QLocale>

using namespace kivtest;

namespace {

// Gives the tests here their own suite name; the fakes, the clock and the log come from the base
// fixture.
class ScriptAutomaton : public ScriptRunFixture {};

TEST_F(ScriptAutomaton, CommentOnlyScriptSucceedsInOneWindowTick)
{
    start("# one\r\n# two\r\n\r\n# three");
    int calls = 0;
    // A result other than 0 asks for another call within the same tick. The three comments and the
    // blank line give four such results; the call that returns 0 is not counted.
    while (Script_Automat() != 0)
        ++calls;
    EXPECT_EQ(calls, 4);
    Script_Automat();
    EXPECT_EQ(gScript_State, 0);
    EXPECT_TRUE(logText().endsWith(QStringLiteral("\r\nScript erfolgreich beendet!\r\n")));
    EXPECT_EQ(log[0].text, QStringLiteral("# one\r\n"));
    EXPECT_EQ(log[0].colour, kScriptOrange);
    EXPECT_EQ(log.back().colour, kScriptGreen);
    EXPECT_TRUE(log.back().bold);
}

TEST_F(ScriptAutomaton, CommandPartBlackAndCommentOrangeOnOneLine)
{
    start("CAN_RESET  # reset the adapter");
    Script_Automat();
    ASSERT_GE(log.size(), 2u);
    // The line is split at the # sign. The blanks before it stay with the command part, and the
    // line break goes with the last part.
    EXPECT_EQ(log[0].text, QStringLiteral("CAN_RESET  "));
    EXPECT_EQ(log[0].colour, kScriptBlack);
    EXPECT_EQ(log[1].text, QStringLiteral("# reset the adapter\r\n"));
    EXPECT_EQ(log[1].colour, kScriptOrange);
    EXPECT_EQ(resets, 1);
}

TEST_F(ScriptAutomaton, WaitGoesOnAtTheFirstTickAfterItsTime)
{
    start("WAIT 250\r\nWAIT 0");
    // clock is the fixture's fake time. It moves only when the test moves it, so the limits below
    // are exact and no real waiting takes place.
    const uint32_t begun = clock;
    Script_Automat();
    EXPECT_EQ(gScript_State, 3);
    // Steps of 10 against a wait of 250: the run must go on at the first tick that is not too
    // early, so less than 260 has passed.
    while (gScript_Step == 0) {
        clock += 10;
        Script_Automat();
    }
    EXPECT_GE(clock - begun, 250u);
    EXPECT_LT(clock - begun, 260u);
    Script_Automat();   // WAIT 0 starts
    EXPECT_EQ(gScript_State, 3);
    Script_Automat();   // and ends at the next tick
    EXPECT_EQ(gScript_Step, 2);
}

TEST_F(ScriptAutomaton, ScanWithoutModuleFailsWithItsIndex)
{
    start("WAIT 0\r\nWAIT 0\r\n# c\r\nSCAN_ALL");
    // Six ticks: two for each WAIT 0, which starts in one and ends in the next, one for the
    // comment and one that starts the scan.
    for (int i = 0; i < 6; ++i)
        Script_Automat();
    EXPECT_EQ(scans, 1);
    EXPECT_EQ(gScript_State, 2);
    Script_Automat();
    EXPECT_EQ(gScript_State, 2);   // the CAN automaton is busy
    // Reports a finished scan with no modules, after which the next tick can judge the result.
    scanFound({});
    Script_Automat();
    EXPECT_EQ(gScript_State, 0);
    // The index counts from 0 and includes the comment line, so SCAN_ALL as the fourth line is 3.
    EXPECT_TRUE(logText().contains(QStringLiteral("Fehler bei Index 3 (SCAN_ALL): Kein Modul gefunden\r\n")));
}

TEST_F(ScriptAutomaton, ModuleSelectByTypeTakesTheLastMatchOfTheFirstValueFound)
{
    start("SCAN_ALL\r\nMODULE_SELECT GTN=12,15");
    Script_Automat();
    // The type is in the top 8 bits, the serial number in the 24 below. 12 is listed first in the
    // command and matches rows 1 and 2, of which the last, row 2, is taken. Row 0 with type 15 is
    // not considered, because 12 was already found.
    scanFound({(15u << 24) | 1, (12u << 24) | 2, (12u << 24) | 0x900000});
    EXPECT_TRUE(runToEnd());
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0], 2);
    EXPECT_TRUE(logText().contains(QStringLiteral("Script erfolgreich beendet!")));
}

TEST_F(ScriptAutomaton, ModuleSelectByNameNotFoundShowsTheOnlyModule)
{
    gScript_Commands.clear();
    start("MODULE_SELECT MODULNAME=X");
    // With a single module in the list the message goes on to describe it, here with type 7 from
    // the top 8 bits.
    scanFound({(7u << 24) | 5}, {QStringLiteral("Y")});
    gScanBezeichnung[0] = QStringLiteral("Door");
    EXPECT_TRUE(runToEnd());
    EXPECT_TRUE(logText().contains(QStringLiteral("Modulname  nicht gefunden.\r\nModul hat GTN=7, Bezeichnung=Door, Modulname=Y\r\n")));
    start("MODULE_SELECT MODULNAME=X");
    // With two modules there is no single one to describe, so an empty line follows the message.
    scanFound({1, 2}, {QStringLiteral("Y"), QStringLiteral("Z")});
    EXPECT_TRUE(runToEnd());
    EXPECT_TRUE(logText().contains(QStringLiteral("Modulname  nicht gefunden.\r\n\r\n")));
}

TEST_F(ScriptAutomaton, DownloadNeedsASelectionUnlessAll)
{
    const QString file = QStringLiteral("/tmp/x.s19");
    gScript_Commands.clear();
    start("WAIT 0");
    // The parsed WAIT is turned into a DOWNLOAD afterwards, so the test gets the command without
    // taking the path through the parser.
    gScript_Commands[0].Code = SC_DOWNLOAD;
    gScript_Commands[0].Param1 = file;
    scanFound({1, 2});
    EXPECT_TRUE(runToEnd());
    EXPECT_TRUE(logText().contains(QStringLiteral("Fehler: Es wurden insgesamt 2 Modul(e) gefunden. Für den Befehl DOWNLOAD")));
    // The run fails before a download is started, not after a first module was flashed.
    EXPECT_TRUE(downloads.isEmpty());
}

TEST_F(ScriptAutomaton, DownloadAllFlashesEveryModuleInListOrder)
{
    start("WAIT 0");
    gScript_Commands[0].Code = SC_DOWNLOAD;
    gScript_Commands[0].Param1 = QStringLiteral("/tmp/x.s19");
    gScript_Commands[0].Param2 = QStringLiteral("ALL");
    // Three modules of one type with serial numbers 11 to 13, which are the numbers the log shows.
    scanFound({(3u << 24) | 11, (3u << 24) | 12, (3u << 24) | 13});
    for (int i = 0; i < 3; ++i) {
        Script_Automat();
        ASSERT_EQ(gScript_State, 4) << logText().toStdString();
        // The result is set before the CAN automaton goes idle. An idle automaton without a result
        // would count as a timeout, as the test of abandoned downloads shows.
        Script_Set_Download_Result(1);
        gCanState = 0;
    }
    Script_Automat();
    EXPECT_TRUE(runToEnd());
    EXPECT_EQ(downloads.size(), 3);
    // ALL selects the rows itself, one before each download, so no earlier selection is needed.
    EXPECT_EQ(rows, (std::vector<int>{0, 1, 2}));
    const QString t = logText();
    EXPECT_TRUE(t.contains(QStringLiteral("Beginne Download von Modul 1 / 3 (S/N 11)\r\n")));
    EXPECT_TRUE(t.contains(QStringLiteral("Beginne Download von Modul 3 / 3 (S/N 13)\r\n")));
    EXPECT_EQ(t.count(QStringLiteral("Download erfolgreich")), 3);
    EXPECT_TRUE(t.contains(QStringLiteral("Script erfolgreich beendet!")));
}

TEST_F(ScriptAutomaton, DownloadFailureAndAbandonedDownload)
{
    // A module is marked as selected by hand, because a DOWNLOAD without ALL is refused otherwise.
    gModSelected = 0;
    gModSelectedLine = QStringLiteral("m");
    start("WAIT 0");
    gScript_Commands[0].Code = SC_DOWNLOAD;
    gScript_Commands[0].Param1 = QStringLiteral("/tmp/x.s19");
    Script_Automat();
    Script_Set_Download_Result(0);
    // A reported 0 is stored as 2, so a failed download differs from the 0 that was passed in.
    EXPECT_EQ(gScript_Download_Result, 2);
    EXPECT_TRUE(runToEnd());
    EXPECT_TRUE(logText().contains(QStringLiteral("Fehler beim Download\r\n")));

    start("WAIT 0");
    gScript_Commands[0].Code = SC_DOWNLOAD;
    gScript_Commands[0].Param1 = QStringLiteral("/tmp/x.s19");
    Script_Automat();
    // The second tick changes nothing: without a result and with the CAN automaton busy, the run
    // stays in state 4.
    Script_Automat();
    EXPECT_EQ(gScript_State, 4);
    // Idle without a result means that the download ended without reporting, which is logged as a
    // timeout.
    gCanState = 0;
    EXPECT_TRUE(runToEnd());
    EXPECT_TRUE(logText().contains(QStringLiteral("Timeout beim Download\r\n")));

    // This third run fails while the file is read; the reason from the fake is logged below the
    // file name.
    downloadError = QStringLiteral("unreadable");
    start("WAIT 0");
    gScript_Commands[0].Code = SC_DOWNLOAD;
    gScript_Commands[0].Param1 = QStringLiteral("/tmp/x.s19");
    EXPECT_TRUE(runToEnd());
    EXPECT_TRUE(logText().contains(QStringLiteral("Fehler beim Einlesen der s19-Datei: /tmp/x.s19\r\nunreadable\r\n")));
}

TEST_F(ScriptAutomaton, ModuleFrameSendsTheCommandAndFailsOnAddressing)
{
    start("MODULE_STOP\r\nMODULE_KIV_START");
    EXPECT_TRUE(runToEnd());
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].ID, gMsgUserStop.ID);
    // Compares all eight data bytes; for the first frame the identifier is enough.
    EXPECT_EQ(std::vector<uint8_t>(sent[1].DATA, sent[1].DATA + 8), std::vector<uint8_t>(gMsgKivStart.DATA, gMsgKivStart.DATA + 8));
    EXPECT_TRUE(canPoll);
    // From here on addressing fails. The run ends at MODULE_START, so the success text is missing
    // although WAIT 0 would have succeeded.
    addressError = QStringLiteral("Modul antwortet nicht");
    start("MODULE_START\r\nWAIT 0");
    EXPECT_TRUE(runToEnd());
    EXPECT_TRUE(logText().contains(QStringLiteral("Modul antwortet nicht\r\n")));
    EXPECT_FALSE(logText().contains(QStringLiteral("erfolgreich")));
    EXPECT_TRUE(canPoll);   // the end of the run switches it on again
}

TEST_F(ScriptAutomaton, ModuleDataCommandsRunInTheModuleDataStep)
{
    std::vector<int16_t> codes;
    bool goOn = true;
    // Starts from the fixture's port and replaces one function, so the other fakes stay in use.
    // The lambda refers to locals of this test and must not be called after it.
    auto p = scriptRunPort();
    p.moduleDataStep = [&](Script_Command& cmd) {
        codes.push_back(cmd.Code);
        return goOn;
    };
    setScriptRunPort(p);
    start("EEPROM_WRITE 10,UINT8,1\r\nWRITE_HW_BL 3,4");
    EXPECT_TRUE(runToEnd());
    EXPECT_EQ(codes, (std::vector<int16_t>{SC_EEPROM_WRITE, SC_WRITE_HW_BL}));
    EXPECT_TRUE(logText().contains(LNG_Get_Text(2961)));
    EXPECT_TRUE(canPoll);

    codes.clear();
    // A step that returns false ends the run: the second command is never handed over, and the
    // success text is not logged.
    goOn = false;
    start("EEPROM_WRITE 10,UINT8,1\r\nWRITE_HW_BL 3,4");
    EXPECT_TRUE(runToEnd());
    EXPECT_EQ(codes, (std::vector<int16_t>{SC_EEPROM_WRITE}));
    EXPECT_FALSE(logText().contains(LNG_Get_Text(2961)));
}

TEST_F(ScriptAutomaton, ShowMessageAndReentrantTick)
{
    // -1 is a value the checks below do not accept, so they also fail if the message function is
    // not called.
    int16_t inner = -1;
    int16_t stepInside = -1;
    auto p = scriptRunPort();
    p.showMessage = [&](const QString& t) {
        messages.push_back(t);
        // A message box can let timer ticks through while it is open. The inner tick must return 0
        // and leave the step alone, or the script would go on behind the box; the step advances
        // once the box is closed.
        inner = Script_Automat();
        stepInside = gScript_Step;
    };
    setScriptRunPort(p);
    start("SHOW_MESSAGE Power on\r\nWAIT 0");
    Script_Automat();
    EXPECT_EQ(messages, QStringList{QStringLiteral("Power on")});
    EXPECT_EQ(inner, 0);
    EXPECT_EQ(stepInside, 0);
    EXPECT_EQ(gScript_Step, 1);
}

TEST_F(ScriptAutomaton, StartAndEndOfARunRestoreIdentifierAndBaud)
{
    // The rate set before the run is what the end has to restore; the run itself starts with
    // 0x031C.
    gPeakBaudRate = 0x1C;   // 500k
    start("WAIT 0");
    EXPECT_EQ(shownIds.value(0), QStringLiteral("1FFFFFF0,1,0"));
    EXPECT_EQ(gPeakBaudRate, 0x031C);
    EXPECT_EQ(baudCodes.back(), 0x031C);
    EXPECT_TRUE(scriptTimer);
    EXPECT_TRUE(runToEnd());
    EXPECT_FALSE(scriptTimer);
    EXPECT_EQ(baudCodes.back(), 0x1C);
    EXPECT_EQ(gBootloaderID, 0x7F0);
    EXPECT_EQ(gBlMsgType, 0);
    EXPECT_EQ(shownIds.back(), QStringLiteral("7F0,0,0"));

    // Drops the codes of the first run, so the count below belongs to the second one alone.
    baudCodes.clear();
    start("BAUD 250k\r\nBL_ID 1FFFFX\r\nRESET_SETTINGS");
    EXPECT_TRUE(runToEnd());
    EXPECT_EQ(baudNrs.back(), 4);
    // The trailing X of the identifier comes out as 0. It is searched for in the whole list
    // because RESET_SETTINGS and the end of the run may show others after it.
    EXPECT_TRUE(std::find(shownIds.begin(), shownIds.end(), QStringLiteral("1FFFF0,1,0")) != shownIds.end());
    EXPECT_EQ(baudCodes.size(), 2u);   // the start and RESET_SETTINGS; the end keeps the script's rate
    EXPECT_EQ(baudCodes.back(), 0x1C);
}

TEST_F(ScriptAutomaton, IdleTickMoreThanFiveSecondsAfterTheLastWaitEndsTheRunAsTimedOut)
{
    start("WAIT 0");
    ASSERT_TRUE(runToEnd());
    ASSERT_TRUE(logText().contains(QStringLiteral("Script erfolgreich beendet!")));
    // Ties the start of the timeout to the current fake time, so the limit can be tested to the
    // millisecond.
    kiv::scripts::scriptAutomaton().Start_Tick = clock;
    log.clear();
    // Exactly 5000 is still accepted; 5001 is the first value that counts as timed out.
    clock += 5000;
    EXPECT_EQ(Script_Automat(), 0);
    EXPECT_TRUE(log.empty()) << logText().toStdString();
    clock += 1;
    EXPECT_EQ(Script_Automat(), 0);
    ASSERT_FALSE(log.empty());
    // The step stands behind the only command after the successful run, hence index 1.
    EXPECT_EQ(log[0].text, QStringLiteral("Timeout bei Index 1\r\n"));
    EXPECT_EQ(log[0].colour, kScriptRed);
    EXPECT_TRUE(log[0].bold);
    EXPECT_EQ(gScript_State, 0);
}

TEST_F(ScriptAutomaton, LongLineIsLoggedCutTo200Characters)
{
    start(QStringLiteral("WAIT 0 # ") + QString(300, QLatin1Char('c')));
    Script_Automat();
    ASSERT_GE(log.size(), 2u);
    EXPECT_EQ(log[0].text, QStringLiteral("WAIT 0 "));
    // The limit applies to the whole line before it is split: 7 characters of the command part, 2
    // for "# " and 191 letters make 200. The ellipsis and the line break come on top.
    EXPECT_EQ(log[1].text, QStringLiteral("# ") + QString(191, QLatin1Char('c')) + QChar(0x2026) + QStringLiteral("\r\n"));
    EXPECT_EQ(log[1].colour, kScriptOrange);
}

} // namespace

namespace {

TEST_F(ScriptAutomaton, StopInTheMiddleEndsTheRunAndGivesTheSettingsBack)
{
    gPeakBaudRate = 0x1C;
    start("CAN_READ 5000,100,0,1,1\r\nWAIT 0");
    Script_Automat();
    // The read lasts 5000, so the run is certainly in the middle of it; polling is off during that
    // time.
    EXPECT_EQ(gScript_State, 5);
    EXPECT_FALSE(canPoll);
    Script_Automat_Finished(false);   // the stop button
    EXPECT_EQ(gScript_State, 0);
    EXPECT_TRUE(canPoll);
    EXPECT_FALSE(scriptTimer);
    EXPECT_EQ(gPeakBaudRate, 0x1C);
    EXPECT_EQ(baudCodes.back(), 0x1C);
    // A tick long after the stop must not pick the script up again: the step stays at 0.
    clock += 10000;
    Script_Automat();
    EXPECT_EQ(gScript_Step, 0);
    EXPECT_TRUE(exits.empty());
}

} // namespace

namespace {

// Needs no automaton run: the number input is called directly, with scripted answers for its
// boxes.
class ScriptUserInput : public ::testing::Test {
protected:
    void SetUp() override
    {
        resetScriptState();
        setScriptRunPort({});
        gFlashCmdMode = 0;
        // The default locale decides how a number is read; with the German one the comma is the
        // decimal sign. It applies to the whole process, so TearDown sets the C locale again.
        QLocale::setDefault(QLocale(QLocale::German));
        kivtest::clearPromptHistory();
    }
    void TearDown() override
    {
        kiv::prompt::clearScriptedHandler();
        kivtest::clearPromptHistory();
        QLocale::setDefault(QLocale::c());
        gFlashCmdMode = 0;
        resetScriptState();
    }
    // Answers the input boxes with the texts in turn (nullopt cancels) and the questions
    // with the buttons in turn.
    void answer(std::vector<std::optional<QString>> texts, std::vector<int> buttons)
    {
        // The texts and buttons are captured by value, since the handler outlives this call, and
        // the counters live in the lambda, which is why it is mutable. When a list runs out the
        // answer is a cancel, so repeated questions come to an end.
        kiv::prompt::setScriptedHandler([texts, buttons, t = size_t(0), b = size_t(0)](const kiv::prompt::Request& r) mutable {
            kiv::prompt::Answer a;
            if (r.kind == kiv::prompt::Request::Kind::Input)
                a.text = t < texts.size() ? texts[t++] : std::nullopt;
            else
                a.button = b < buttons.size() ? buttons[b++] : kiv::prompt::Cancel;
            return a;
        });
    }
};

TEST_F(ScriptUserInput, DecimalCommaNumberIsTaken)
{
    answer({QStringLiteral("12,5")}, {});
    double v = 0;
    EXPECT_EQ(Script_User_Input(QStringLiteral("Value?"), v), 0);
    EXPECT_DOUBLE_EQ(v, 12.5);
    EXPECT_EQ(kivtest::promptHistory().at(0).title, QStringLiteral("Benutzereingabe"));
}

TEST_F(ScriptUserInput, NotANumberThenCancelGivesUp)
{
    answer({QStringLiteral("abc")}, {kiv::prompt::Cancel});
    double v = 3;
    // Giving up returns 5 and leaves the caller's value as it was.
    EXPECT_EQ(Script_User_Input(QStringLiteral("Value?"), v), 5);
    EXPECT_DOUBLE_EQ(v, 3);
    EXPECT_EQ(kivtest::promptHistory().back().text, QStringLiteral("Der eingegebene Wert ist keine Zahl! Nochmals versuchen?"));
}

TEST_F(ScriptUserInput, EmptyThenRetryAsksAgain)
{
    // An empty QString is an answer without text, not a cancel, which would be nullopt. It
    // therefore leads to the question, and Retry opens the input box again.
    answer({QString(), QStringLiteral("7")}, {kiv::prompt::Retry});
    double v = 0;
    EXPECT_EQ(Script_User_Input(QStringLiteral("Value?"), v), 0);
    EXPECT_DOUBLE_EQ(v, 7);
    EXPECT_EQ(kivtest::promptHistory().at(1).text, QStringLiteral("Sie haben nichts eingegeben, nochmals versuchen?"));
}

TEST_F(ScriptUserInput, HeadlessRunKeepsTheValueAndLogsIt)
{
    gFlashCmdMode = 1;
    double v = 4;
    // Emptied first, so the text found below was written by this call.
    gScript_Log_Text.clear();
    // Without a user the call succeeds with the value passed in, so v has to hold a usable default
    // beforehand.
    EXPECT_EQ(Script_User_Input(QStringLiteral("Value?"), v), 0);
    EXPECT_DOUBLE_EQ(v, 4);
    EXPECT_TRUE(gScript_Log_Text.contains(QStringLiteral("Value?")));
    EXPECT_TRUE(kivtest::promptHistory().empty());
}

} // namespace

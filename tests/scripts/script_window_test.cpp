// The script window offscreen: loading the last script, the access word, editing and
// saving text and S19 scripts, starting and stopping a run, closing in a command-line run.
#include "can/can_globals.h"
#include "flasher/protocol/protocol_globals.h"
#include "scripts/script_run_port.h"
#include "windows/scripts/frm_scripts.h"
#include "windows/scripts/frm_scripts_rules.h"
#include "shell/command_line/command_line.h"
#include "shell/prompt/prompt.h"
#include "tests/common/recorders.h"
#include "shell/settings/settings_file.h"
#include "shell/settings/settings_flasher.h"
#include "shell/shell_globals.h"
#include "shell/texts/lng.h"
#include "tests/common/station_profiles.h"
#include "tests/common/test_paths.h"
#include "tests/scripts/script_test_support.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>
#include <QTimer>

using namespace kivtest;

namespace {

// Drives the script window through its own widgets with simulated clicks and keys, then checks its
// text and buttons, the files on disk and the script globals. The fixture binds the window port to
// the actual window, but gives the run a fake clock and an exit that only records its code. Tests
// set gScriptPath before open(), as the window loads that script when it appears. Runs are stepped
// by moving the clock and calling tiScript_Timer by hand. Pictures of the window go to the folder
// found here.
QString testOutputFolder()
{
    QString bin = kivtest::binDir();
    if (bin.isEmpty())
        bin = QCoreApplication::applicationDirPath() + QStringLiteral("/../bin");
    // The folder lies beside bin: /w/bin gives /w/test-output. absolutePath removes the "..", so
    // the path also works when bin does not exist.
    const QString folder = QDir(bin + QStringLiteral("/../test-output")).absolutePath();
    QDir().mkpath(folder);
    return folder;
}

QByteArray readAll(const QString& path)
{
    QFile f(path);
    // A file that cannot be opened reads as empty, so the comparison in the test fails.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class ScriptWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        resetScriptState();
        gFlashCmdMode = 0;
        gCmdScriptFile.clear();
        gKivMode = 0;
        gFlasherVisible = 1;
        // Any test that starts a run needs the channel open, which -1 stands for here; 0 makes the
        // start button refuse.
        gCanChannelOpen[0] = -1;
        gScriptPath.clear();
        // the settings file of the run lives in the scratch folder
        savedAppPath = gAppPath;
        gAppPath = dir.path();
        kivtest::clearPromptHistory();
        // Each prompt is answered with Ok at once, and its text is kept in asked for the test to
        // check.
        kiv::prompt::setScriptedHandler([this](const kiv::prompt::Request& r) {
            asked.push_back(r.text);
            kiv::prompt::Answer a;
            a.button = kiv::prompt::Ok;
            return a;
        });
        // the hooks as the program binds them
        kiv::scripts::ScriptWindowPort hooks;
        hooks.show = [] { kiv::scripts::showScriptsWindow(); };
        hooks.unload = [] { kiv::scripts::unloadScriptsWindow(); };
        hooks.startLocal = [] { kiv::scripts::scriptsWindow()->Script_Automat_Start_Local(); };
        hooks.finishedLocal = [](bool ok) {
            // The window may already be gone when a run ends or writes to the log, so these hooks
            // look it up on each call and do nothing without it.
            if (frmScripts* w = kiv::scripts::scriptsWindow())
                w->Script_Automat_Finished_Local(ok);
        };
        hooks.writeLog = [](const QString& t, int32_t c, bool b) {
            if (frmScripts* w = kiv::scripts::scriptsWindow())
                w->Write_Log(t, c, b);
        };
        hooks.showTable = [] {
            if (frmScripts* w = kiv::scripts::scriptsWindow())
                w->Read_In_File_Local();
        };
        kiv::scripts::setScriptWindowPort(hooks);
        // Only the clock and the exit are filled in. Scripts run in these tests therefore hold
        // nothing but WAIT steps and comments.
        ScriptRunPort p;
        p.now = [this] { return clock; };
        p.exitProcess = [this](int16_t code, const QString&) { exits.push_back(code); };
        setScriptRunPort(p);
        script = dir.file("run.txt");
        // The leading blanks show whether saving trims lines. The long first wait keeps a run from
        // ending by itself while the clock stands still.
        writeBytes(script, "  WAIT 100000\r\n# a comment\r\nWAIT 5\r\n");
    }
    void TearDown() override
    {
        // The window goes first, while the ports, the prompt handler and the settings folder it
        // may use on closing are still in place.
        kiv::scripts::unloadScriptsWindow();
        setScriptRunPort({});
        kiv::prompt::clearScriptedHandler();
        kivtest::clearPromptHistory();
        gFlashCmdMode = 0;
        gCmdScriptFile.clear();
        gFlasherVisible = 0;
        gCanChannelOpen[0] = 0;
        gScriptPath.clear();
        gAppPath = savedAppPath;
        resetScriptState();
    }
    frmScripts* open()
    {
        frmScripts_Show();
        frmScripts* w = kiv::scripts::scriptsWindow();
        // EXPECT rather than ASSERT, because the ASSERT macros cannot be used in a function that
        // returns a value.
        EXPECT_NE(w, nullptr);
        return w;
    }
    void shot(frmScripts* w, const QString& name)
    {
        // Lets pending layout and paint events finish, so that the picture shows the current
        // state.
        QApplication::processEvents();
        w->grab().save(testOutputFolder() + QStringLiteral("/") + name + QStringLiteral(".png"));
    }

    ScratchDir dir;
    QString script;
    QStringList asked;
    std::vector<int16_t> exits;
    uint32_t clock = 1000;
    QString savedAppPath;
};

TEST(ScriptWindowRules, S19PathAndAccessWord)
{
    EXPECT_TRUE(kiv::scripts::isS19Path(QStringLiteral("/a/b.s19")));
    EXPECT_TRUE(kiv::scripts::isS19Path(QStringLiteral("B.S19")));
    // The extension counts only at the very end of the path, in either case. The access word has
    // to match exactly, without trimming or a change of case.
    EXPECT_FALSE(kiv::scripts::isS19Path(QStringLiteral("b.s19.txt")));
    EXPECT_TRUE(kiv::scripts::isAccessWord(QStringLiteral("macro-keeper")));
    EXPECT_FALSE(kiv::scripts::isAccessWord(QStringLiteral("Macro-keeper")));
    EXPECT_FALSE(kiv::scripts::isAccessWord(QStringLiteral(" macro-keeper")));
}

TEST_F(ScriptWindow, OpensTheLastScriptAndListsIt)
{
    gScriptPath = script;
    frmScripts* w = open();
    EXPECT_EQ(gScriptsVisible, 1);
    EXPECT_EQ(w->windowTitle(), LNG_Get_Text(1758));
    EXPECT_EQ(w->tbPath->text(), script);
    EXPECT_TRUE(w->cdScriptStart->isEnabled());
    EXPECT_TRUE(w->RichTextBox1->toPlainText().contains(QStringLiteral("WAIT 5")));
    EXPECT_FALSE(w->cdEditScript->isVisible()) << "maintenance buttons only after the access word";
    shot(w, QStringLiteral("script_window"));
}

TEST_F(ScriptWindow, WithoutAScriptTheHintIsShown)
{
    gScriptPath = dir.file("missing.txt");
    frmScripts* w = open();
    EXPECT_EQ(w->RichTextBox1->toPlainText(), LNG_Get_Text(1750) + QStringLiteral("\n"));
    EXPECT_FALSE(w->cdScriptStart->isEnabled());
}

TEST_F(ScriptWindow, TheAccessWordShowsTheMaintenanceButtons)
{
    gScriptPath = script;
    frmScripts* w = open();
    w->tbPath->setText(QStringLiteral("macro-keeper"));
    QTest::keyClick(w->tbPath, Qt::Key_Return);
    EXPECT_TRUE(w->cdEditScript->isVisible());
    EXPECT_TRUE(w->cdAppendS19->isVisible());
    EXPECT_TRUE(w->cdScriptTextEditor->isVisible());
    // The word is not taken as a path: the field goes back to the loaded script, and gScriptPath
    // never changes.
    EXPECT_EQ(w->tbPath->text(), script);
    EXPECT_EQ(gScriptPath, script);
}

// Return on an empty path says what is missing, in the language of the run, instead of a
// "not found" with nothing after it.
TEST_F(ScriptWindow, AnEmptyPathSaysWhatIsMissing)
{
    for (int lng : {1, 2}) {
        SCOPED_TRACE(lng);
        kivtest::profiles::language(lng);
        gScriptPath = script;
        frmScripts* w = open();
        // Drops prompts from opening the window, so that only what Return brings up is looked at.
        kivtest::clearPromptHistory();
        w->tbPath->clear();
        QTest::keyClick(w->tbPath, Qt::Key_Return);
        QString shown = w->RichTextBox1->toPlainText();
        // The message may appear in the text box or as a prompt. Both are joined, so the test does
        // not depend on which one the window uses.
        for (const auto& q : kivtest::promptHistory())
            shown += q.text;
        EXPECT_TRUE(shown.contains(kiv::texts::textFor(4571, lng))) << shown.toStdString();
        EXPECT_FALSE(shown.contains(kiv::texts::textFor(2956, lng).trimmed())) << shown.toStdString();
        EXPECT_FALSE(w->cdScriptStart->isEnabled());
        w->close();
        QApplication::processEvents();
    }
    kivtest::profiles::language(1);
}

TEST_F(ScriptWindow, SavingAnEditRewritesTheTextScriptWithTrimmedLines)
{
    gScriptPath = script;
    // With gKivMode at 1 the edit button can be used without typing the access word.
    gKivMode = 1;
    frmScripts* w = open();
    ASSERT_TRUE(w->cdEditScript->isEnabled());
    QTest::mouseClick(w->cdEditScript, Qt::LeftButton);
    EXPECT_EQ(w->editFlag(), 1);
    EXPECT_FALSE(w->RichTextBox1->isReadOnly());
    EXPECT_EQ(w->cdEditScript->text(), LNG_Get_Text(1756));
    w->RichTextBox1->setPlainText(w->RichTextBox1->toPlainText() + QStringLiteral("\n   WAIT 7"));
    // The same button saves on the second click and puts the box back to read-only.
    QTest::mouseClick(w->cdEditScript, Qt::LeftButton);
    EXPECT_EQ(w->editFlag(), 0);
    EXPECT_TRUE(w->RichTextBox1->isReadOnly());
    // The blanks before the first and the last line are gone, every line ends in CRLF, and the
    // comment is kept.
    EXPECT_EQ(readAll(script), QByteArray("WAIT 100000\r\n# a comment\r\nWAIT 5\r\nWAIT 7\r\n"));
}

TEST_F(ScriptWindow, AnS19ScriptIsSavedIntoItsFile)
{
    const QString s19 = dir.file("A.s19");
    writeBytes(s19, "S9030000FC\r\n");
    gKivMode = 1;
    frmScripts* w = open();
    // Replaces the file dialog and must be set before the click on cdAppendS19, which asks for the
    // target file.
    w->chooseFile = [&](const QString&, const QString&, const QString&) { return s19; };
    // embed the text script into the S19 file
    w->tbPath->setText(script);
    QTest::keyClick(w->tbPath, Qt::Key_Return);
    QTest::mouseClick(w->cdAppendS19, Qt::LeftButton);
    EXPECT_EQ(w->tbPath->text(), s19);
    EXPECT_TRUE(readAll(s19).startsWith("S0"));
    EXPECT_FALSE(w->cdScriptTextEditor->isEnabled()) << "no outside editor for an S19 file";
    EXPECT_TRUE(w->cdScriptStart->isEnabled());

    QTest::mouseClick(w->cdEditScript, Qt::LeftButton);
    w->RichTextBox1->setPlainText(QStringLiteral("WAIT 9"));
    QTest::mouseClick(w->cdEditScript, Qt::LeftButton);
    // The script records are put in front, and the end record that was already in the file stays
    // last.
    EXPECT_TRUE(readAll(s19).endsWith("S9030000FC\r\n"));
    // Parsing the file again refills gScript_Commands from disk. Finding WAIT 9 first proves that
    // the edit was written and that the embedded WAIT 100000 was replaced, not added to.
    const auto o = parseScriptFile(s19);
    ASSERT_EQ(o.result, 0) << o.errorText.toStdString();
    EXPECT_EQ(gScript_Commands[0].Line, QStringLiteral("WAIT 9"));
}

TEST_F(ScriptWindow, StartNeedsTheSystemWindowAndTheBus)
{
    gScriptPath = script;
    frmScripts* w = open();
    gFlasherVisible = 0;
    QTest::mouseClick(w->cdScriptStart, Qt::LeftButton);
    ASSERT_EQ(asked.size(), 1);
    // The two refusals show up in different places: a missing system window brings a prompt, a
    // closed channel a line in the text box.
    EXPECT_EQ(asked[0], LNG_Get_Text(1748));
    gFlasherVisible = 1;
    gCanChannelOpen[0] = 0;
    QTest::mouseClick(w->cdScriptStart, Qt::LeftButton);
    EXPECT_TRUE(w->RichTextBox1->toPlainText().endsWith(LNG_Get_Text(1753) + QStringLiteral("\n")));
    EXPECT_FALSE(w->tiScript->isActive());
}

TEST_F(ScriptWindow, StopEndsTheRunAsFailed)
{
    gScriptPath = script;
    frmScripts* w = open();
    QTest::mouseClick(w->cdScriptStart, Qt::LeftButton);
    EXPECT_TRUE(w->tiScript->isActive());
    EXPECT_EQ(w->cdScriptStart->text(), LNG_Get_Text(1746));
    EXPECT_FALSE(w->cdOpenScript->isEnabled());
    w->tiScript_Timer();
    // One tick begins the wait of 100000 ms. The clock is not moved, so the run is still waiting
    // when the second click stops it.
    EXPECT_EQ(gScript_State, 3) << "waiting";
    QTest::mouseClick(w->cdScriptStart, Qt::LeftButton);
    EXPECT_FALSE(w->tiScript->isActive());
    EXPECT_TRUE(w->RichTextBox1->toPlainText().contains(LNG_Get_Text(1754)));
    // isVisibleTo asks whether the picture would show if the window did, so the answer does not
    // depend on the window being on screen.
    EXPECT_TRUE(w->pbNO->isVisibleTo(w));
    EXPECT_FALSE(w->pbYES->isVisibleTo(w));
    EXPECT_EQ(w->cdScriptStart->text(), LNG_Get_Text(1745));
    shot(w, QStringLiteral("script_window_stopped"));
}

TEST_F(ScriptWindow, ARunToItsEndShowsSuccess)
{
    writeBytes(script, "WAIT 0\r\n# done\r\n");
    gScriptPath = script;
    frmScripts* w = open();
    QTest::mouseClick(w->cdScriptStart, Qt::LeftButton);
    // At most 20 ticks of 10 ms: a run that never ends fails the check below instead of hanging
    // the test.
    for (int i = 0; i < 20 && w->tiScript->isActive(); ++i) {
        clock += 10;
        w->tiScript_Timer();
    }
    EXPECT_FALSE(w->tiScript->isActive());
    EXPECT_TRUE(w->pbYES->isVisibleTo(w));
}

// A script written here (LF line ends) whose first line is a comment: listed line by line
// and run to its end by a click on the start button at its place in the window.
TEST_F(ScriptWindow, AnLfScriptIsListedLineByLineAndRuns)
{
    writeBytes(script, "# first line is a comment\nWAIT 5\n\nWAIT 6  # last\n");
    gScriptPath = script;
    frmScripts* w = open();
    QWidget* top = w->window();
    top->show();
    // The click below goes to the native window, which has to exist and be on screen before it can
    // take mouse events.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(top));
    ASSERT_EQ(gScript_Commands.size(), 4u);
    // The empty line is one of the four entries, yet WAIT 6 is expected directly below WAIT 5,
    // with its comment.
    EXPECT_TRUE(w->RichTextBox1->toPlainText().contains(QStringLiteral("\nWAIT 5\nWAIT 6  # last\n")))
        << w->RichTextBox1->toPlainText().toStdString();
    // Sent to the top-level window at the button's position, not to the button itself, so it also
    // fails if something covers the button.
    QTest::mouseClick(top->windowHandle(), Qt::LeftButton, {},
                      w->cdScriptStart->mapTo(top, w->cdScriptStart->rect().center()));
    ASSERT_TRUE(w->tiScript->isActive());
    for (int i = 0; i < 20 && w->tiScript->isActive(); ++i) {
        clock += 10;
        w->tiScript_Timer();
    }
    EXPECT_FALSE(w->tiScript->isActive());
    EXPECT_TRUE(w->pbYES->isVisibleTo(w));
    const QString log = w->RichTextBox1->toPlainText();
    EXPECT_TRUE(log.contains(QStringLiteral("# first line is a comment\nWAIT 5\n"))) << log.toStdString();
    EXPECT_TRUE(log.contains(LNG_Get_Text(2961))) << log.toStdString();
}

TEST_F(ScriptWindow, AWidePathBecomesTheTooltipAndIsKeptInTheSettings)
{
    frmScripts* w = open();
    w->show();
    QApplication::processEvents();
    // writeBytes does not create folders, so the one with the 120-letter name has to be made
    // first.
    QDir(dir.path()).mkpath(QString(120, QLatin1Char('d')));
    const QString wide = dir.file(QString(120, QLatin1Char('d')) + QStringLiteral("/run.txt"));
    writeBytes(wide, "WAIT 5\r\n");
    w->tbPath->setText(wide);
    QTest::keyClick(w->tbPath, Qt::Key_Return);
    EXPECT_EQ(w->tbPath->toolTip(), wide);
    EXPECT_EQ(INI_Read_Key(QStringLiteral("Flasher"), QStringLiteral("ScriptPath"), QString()), wide);
    w->tbPath->setText(script);
    QTest::keyClick(w->tbPath, Qt::Key_Return);
    // Going back to a short path must clear the tooltip, or the old wide path would still be
    // shown.
    EXPECT_TRUE(w->tbPath->toolTip().isEmpty());
}

TEST_F(ScriptWindow, ClosingDuringARunEndsTheRun)
{
    gScriptPath = script;
    frmScripts* w = open();
    QTest::mouseClick(w->cdScriptStart, Qt::LeftButton);
    // Makes sure that a run is really on; otherwise the state of 0 after closing would prove
    // nothing.
    ASSERT_NE(gScript_State, 0);
    w->close();
    EXPECT_EQ(gScript_State, 0);
    // Outside a command-line run, closing the window ends the script but must not end the program.
    EXPECT_TRUE(exits.empty());
}

TEST_F(ScriptWindow, ClosingInACommandLineRunEndsWithTwo)
{
    gScriptPath = script;
    frmScripts* w = open();
    // Set only after opening, so the window opens as in normal use and only the closing sees the
    // command-line run.
    gFlashCmdMode = 1;
    gCmdScriptFile = script;
    w->close();
    // Exactly one exit, with code 2, even though no script was started.
    EXPECT_EQ(exits, std::vector<int16_t>{2});
    EXPECT_EQ(gScriptsVisible, 0);
}

} // namespace

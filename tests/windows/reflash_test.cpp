// The automatic reflash on a fake window port: the button's checks, the machine's modes
// and ends, the command-line start and the watchdog of an unattended run.
#include "windows/main/wiring.h"
#include "windows/system/reflash.h"

#include "flasher/automaton/automaton_globals.h"
#include "flasher/automaton/automaton_port.h"
#include "flasher/automaton/can_automaton.h"
#include "flasher/download/download_globals.h"
#include "flasher/download/download_port.h"
#include "flasher/download/flasher_window.h"
#include "flasher/protocol/protocol_globals.h"
#include "flasher/selection/selection_globals.h"
#include "shell/command_line/command_line.h"
#include "shell/prompt/prompt.h"
#include "tests/common/recorders.h"
#include "shell/settings/settings_file.h"
#include "shell/settings/settings_flasher.h"
#include "shell/settings/settings_read.h"
#include "shell/shell_globals.h"
#include "shell/texts/lng.h"
#include "tests/common/test_paths.h"
#include "tests/common/flasher_state.h"
#include "tests/common/station_profiles.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>
#include <gtest/gtest.h>

namespace {

using kiv::flasher::Reflash;

// Fixture that drives one Reflash without a window or a timer. The port lambdas turn its reads
// into reads of the members below and its actions into counters and lists. setTimerInterval merely
// records the value, so a test plays the timer itself: cbReFlash_Click() or Form_Activate() arms
// the machine, then each call of reflash_automatic_machine() is one tick.
class ReflashTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        kivtest::resetFlasherState();
        kiv::cmdline::resetCommandLine();
        kiv::settings::resetSettings();
        kiv::flasher::setCommandLineScriptRunAvailable(false);
        // Expected texts are looked up in the current language, so it is pinned here; a test that
        // switches it goes back to 1 at its end.
        kivtest::profiles::language(1);
        gFlasherVisible = 1;

        // The ports are shared objects held by reference. The lambdas capture this fixture, which
        // is why TearDown has to take them out again.
        auto& h = kiv::automaton::automatonPort();
        h.flashCmdMode = [this] { return cmd; };
        h.preExitProcess = [this](int16_t code, const QString&) { exits.push_back(code); };
        h.channelOpen = [this](int16_t) { return adapterOpen; };
        h.resetComplete = [this](int16_t) { ++adapterResets; };

        auto& s = kiv::download::downloadPort();
        s.openS19File = [this](QString& path, int16_t& flag, QString& err, int16_t, QString&) {
            opened << path;
            // Stored before the flag is overwritten, so a test sees what the machine asked for and
            // not the answer.
            flagIn = flag;
            if (openResult != 0)
                err = QStringLiteral("refused by the reader");
            else if (flag == 1)
                flag = int16_t(scriptOut);
            return int16_t(openResult);
        };
        s.scriptStart = [this] { ++scriptStarts; };

        auto& wp = kiv::download::flasherWindowPort();
        wp.enableButtons = [this](int16_t m) { buttons.push_back(m); };
        wp.writeLogLocal = [this](const QString& t) { log += t; };

        kivtest::clearPromptHistory();
        // Each prompt is answered with its default at once, so no box can block a test; what was
        // shown is read from the prompt history afterwards.
        kiv::prompt::setScriptedHandler([](const kiv::prompt::Request& r) { return kiv::prompt::defaultAnswer(r); });

        // The click checks that the file exists, so a real one has to lie on the disk. Its content
        // does not matter, because the fake reader never parses it.
        QFile f(s19);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("S9030000FC\r\n");
        f.close();
        path = s19;

        kiv::flasher::ReflashWindowPort p;
        // Read at call time, so a test can change the box's text after arming and see whether the
        // machine still looks at it.
        p.reFlashText = [this] { return path; };
        p.setReFlashText = [this](const QString& t) { path = t; };
        p.scanFirst = [this] { return scanFirst; };
        p.skipScripts = [this] { return skipScripts; };
        p.selectedModuleRow = [this] { return selectedRow; };
        p.clearLog = [this] { ++logClears; };
        p.downloadClick = [this] { ++downloadClicks; };
        // The click is counted before onScan runs, because a test may call back into the machine
        // from there. The test for an empty function is needed, as calling one would throw.
        p.scanClick = [this] {
            ++scanClicks;
            if (onScan)
                onScan();
        };
        p.startScriptsClick = [this] { ++scriptClicks; };
        // The list keeps the order of the calls: 200 means armed, a 0 at the end means the timer
        // was stopped.
        p.setTimerInterval = [this](int ms) { intervals.push_back(ms); };
        r.setPort(p);
    }
    void TearDown() override
    {
        // The ports outlive the fixture while the hooks from SetUp capture it, so they are
        // replaced here, before the members go away.
        r.reset();
        kiv::prompt::clearScriptedHandler();
        kiv::automaton::resetAutomatonPort();
        kiv::wiring::wireDownload();
        kiv::download::resetFlasherWindowPort();
        kiv::automaton::resetAutomatonGlobals();
        kiv::selection::resetSelectionGlobals();
        kiv::cmdline::resetCommandLine();
        kiv::flasher::setCommandLineScriptRunAvailable(false);
        gFlasherVisible = 0;
    }
    // What a finished scan leaves: the number found and the selection of the first one.
    void scanLeaves(int modules, bool selected)
    {
        // The selection exists twice, as the line's text and as the row in the list. Both are set
        // together, with -1 and an empty text for none, so the machine never meets a half
        // selection.
        gModCount = int16_t(modules);
        gModSelectedLine = selected ? QStringLiteral("4711 OK :  DESC") : QString();
        selectedRow = selected ? 0 : -1;
    }
    // Translates the shown prompts back into text ids. It compares beginnings, because text 1799
    // is followed by a path. Prompts with other texts are left out, so an empty result does not
    // prove that nothing was shown; the unattended rows check the history itself for that.
    std::vector<int> boxes() const
    {
        std::vector<int> ids;
        for (const auto& q : kivtest::promptHistory())
            for (int id : {1799, 1801, 1802, 1842})
                if (q.text.startsWith(LNG_Get_Text(int16_t(id))))
                    ids.push_back(id);
        return ids;
    }

    kivtest::ScratchDir dir;
    // The initialiser uses dir, so dir has to stay declared before it.
    QString s19 = dir.file("app.s19");
    Reflash r;
    bool cmd = false;
    bool adapterOpen = true;
    bool scanFirst = true;
    bool skipScripts = false;
    int selectedRow = -1;
    // 0 accepts the file; another value is returned as the reader's refusal, with an error text.
    int openResult = 0;
    int scriptOut = 0;
    // -1 until the reader has been called, so that "not asked" differs from a flag of 0.
    int flagIn = -1;
    // Plays the outcome of the scan inside scanClick, normally through scanLeaves().
    std::function<void()> onScan;
    QString path;
    QString log;
    QStringList opened;
    std::vector<int> exits, intervals, buttons;
    int adapterResets = 0, logClears = 0, downloadClicks = 0, scanClicks = 0, scriptClicks = 0, scriptStarts = 0;
};

TEST_F(ReflashTest, TextsOfTheReflashAreInBothLanguages)
{
    for (int16_t id : {1799, 1800, 1801, 1802, 1842}) {
        kivtest::profiles::language(1);
        EXPECT_FALSE(LNG_Get_Text(id).isEmpty()) << id;
        kivtest::profiles::language(2);
        EXPECT_FALSE(LNG_Get_Text(id).isEmpty()) << id;
    }
    kivtest::profiles::language(1);
    EXPECT_EQ(LNG_Get_Text(1802), QStringLiteral("Kein Modul ausgewählt!"));
}

// One row of the click table, inputs first and expectations after them. The rows are filled by
// position, so a new field has to be added at the same place in each row.
struct ClickCase {
    const char* name;
    bool cmd;
    QString path;        // "@" the existing file, "%" a missing one
    bool adapterOpen;
    bool scanFirst;
    // expected
    int downloadClicks;
    int boxId;           // 0 none
    QString boxTitle;
    int exitCode;        // -1 none
    // 0 is idle, 1 armed with a scan first, 2 armed without one. Mode 3, waiting for the end of
    // the scan, cannot follow from the click alone.
    int mode;
};

// Runs each row through a single click with no tick after it. An attended refusal shows one box
// and no exit code; the same refusal unattended gives an exit code and no box: 48 for an empty
// path, 32 for a missing file, 21 for a closed adapter.
TEST_F(ReflashTest, ButtonChecksPathFileAndAdapterBeforeItArms)
{
    const ClickCase cases[] = {
        {"empty path acts as the download button", false, "  ", true, true, 1, 0, "", -1, 0},
        {"empty path unattended", true, "", true, true, 0, 0, "", 48, 0},
        {"missing file", false, "%", true, true, 0, 1799, "cbReFlash", -1, 0},
        {"missing file unattended", true, "%", true, true, 0, 0, "", 32, 0},
        {"closed adapter", false, "@", false, true, 0, 1842, "cdCanReset_Click", -1, 0},
        {"closed adapter unattended", true, "@", false, true, 0, 0, "", 21, 0},
        {"with scan", false, "@", true, true, 0, 0, "", -1, 1},
        {"without scan", false, " @ ", true, false, 0, 0, "", -1, 2},
        {"with scan unattended", true, "@", true, true, 0, 0, "", -1, 1},
    };
    for (const ClickCase& c : cases) {
        SCOPED_TRACE(c.name);
        // SetUp runs once for the whole table, so whatever the previous row left behind is cleared
        // by hand.
        r.reset();
        kivtest::clearPromptHistory();
        exits.clear();
        intervals.clear();
        downloadClicks = adapterResets = 0;
        cmd = c.cmd;
        adapterOpen = c.adapterOpen;
        scanFirst = c.scanFirst;
        // "%" turns into a path without a file and "@" into the existing one, keeping its
        // surroundings: " @ " gives the path with a blank on either side, which still has to arm
        // mode 2. The row of two blanks stays blank and must count as an empty path.
        path = c.path == "%" ? dir.file("gone.s19") : QString(c.path).replace("@", s19);

        r.cbReFlash_Click();

        EXPECT_EQ(downloadClicks, c.downloadClicks);
        EXPECT_EQ(r.mode(), c.mode);
        if (c.exitCode < 0)
            EXPECT_TRUE(exits.empty());
        else
            EXPECT_EQ(exits, std::vector<int>{c.exitCode});
        if (c.boxId == 0) {
            EXPECT_TRUE(kivtest::promptHistory().empty());
        } else {
            ASSERT_EQ(kivtest::promptHistory().size(), 1u);
            const auto& q = kivtest::promptHistory().front();
            EXPECT_EQ(q.title, c.boxTitle);
            // Only the Critical bits are compared, so other style flags of the box do not matter.
            EXPECT_EQ(q.style & kiv::prompt::Critical, kiv::prompt::Critical);
            // The message is put together from the text before the path, the path itself and the
            // text after it.
            if (c.boxId == 1799)
                EXPECT_EQ(q.text, LNG_Get_Text(1799) + dir.file("gone.s19") + LNG_Get_Text(1800));
            else
                EXPECT_EQ(q.text, LNG_Get_Text(int16_t(c.boxId)));
        }
        // armed: the adapter was reset completely and the timer runs at 200 ms
        if (c.mode != 0) {
            EXPECT_EQ(adapterResets, 1);
            EXPECT_EQ(intervals, std::vector<int>{200});
        } else {
            // A refused click must leave the adapter alone and must not start the timer.
            EXPECT_EQ(adapterResets, 0);
            EXPECT_TRUE(intervals.empty());
        }
    }
}

// The table above shows that no box appears unattended; this one shows that the message is not
// lost, but reaches the log in the same wording, path included.
TEST_F(ReflashTest, RefusalsUnattendedBecomeLogLinesNotBoxes)
{
    cmd = true;
    path = dir.file("gone.s19");
    r.cbReFlash_Click();
    EXPECT_TRUE(kivtest::promptHistory().empty());
    EXPECT_TRUE(log.contains(LNG_Get_Text(1799) + dir.file("gone.s19") + LNG_Get_Text(1800))) << log.toStdString();
}

// One row for the machine: the state after the scan or before the click, the reader's answer, and
// the end that has to follow. As with ClickCase the order of the fields is the order in the rows.
struct MachineCase {
    const char* name;
    bool cmd;
    bool scanFirst;
    int modules;
    bool selected;
    int openResult;
    int scriptOut;       // script flag the reader leaves when asked for a script
    bool skipScripts;
    // Whether the command line is able to run a script; it decides what an embedded script means
    // unattended.
    bool scriptRunAvailable;
    // expected
    int boxId;           // 0 none
    int exitCode;        // -1 none
    bool downloadStarted;
    bool logCleared;
};

// Takes each row from the click to the machine's end. With a scan this needs two ticks, one that
// clicks the scan and one that judges its result; without a scan the first tick judges. For "two
// modules unattended" the click gives mode 1, the first tick leaves two modules and mode 3, and
// the second exits with 18 without opening the file.
TEST_F(ReflashTest, MachineEndsByModulesSelectionAndFileStart)
{
    const MachineCase cases[] = {
        {"one module is flashed", false, true, 1, true, 0, 0, false, false, 0, -1, true, true},
        {"one module unattended", true, true, 1, true, 0, 0, false, false, 0, -1, true, true},
        {"two modules after the scan", false, true, 2, true, 0, 0, false, false, 1801, -1, false, false},
        {"two modules unattended", true, true, 2, true, 0, 0, false, false, 0, 18, false, false},
        {"no module after the scan", false, true, 0, false, 0, 0, false, false, 1802, -1, false, false},
        {"without scan nothing selected", false, false, 1, false, 0, 0, false, false, 1802, -1, false, false},
        {"without scan nothing selected unattended", true, false, 1, false, 0, 0, false, false, 0, 1, false, false},
        {"without scan two found, one selected", false, false, 2, true, 0, 0, false, false, 0, -1, true, true},
        {"file refused", false, true, 1, true, 4, 0, false, false, 0, -1, false, false},
        {"file refused unattended", true, true, 1, true, 6, 0, false, false, 0, 1, false, false},
        {"embedded script takes over", false, true, 1, true, 0, 1, false, false, 0, -1, false, false},
        {"embedded script unattended, no script run", true, true, 1, true, 0, 1, false, false, 0, 1, false, false},
        {"embedded script unattended with a script run", true, true, 1, true, 0, 1, false, true, 0, -1, false, false},
        {"scripts skipped", false, true, 1, true, 0, 1, true, false, 0, -1, true, true},
    };
    for (const MachineCase& c : cases) {
        SCOPED_TRACE(c.name);
        r.reset();
        kivtest::clearPromptHistory();
        exits.clear();
        intervals.clear();
        buttons.clear();
        opened.clear();
        logClears = scanClicks = scriptStarts = 0;
        flagIn = -1;
        // The machine waits while this is not 0, so a leftover value would keep the row from
        // reaching its end.
        gCanState = 0;
        // The selection is emptied before the click, so in the scan rows the modules can only come
        // from onScan.
        scanLeaves(0, false);
        cmd = c.cmd;
        scanFirst = c.scanFirst;
        openResult = c.openResult;
        scriptOut = c.scriptOut;
        skipScripts = c.skipScripts;
        kiv::flasher::setCommandLineScriptRunAvailable(c.scriptRunAvailable);
        path = s19;
        // The lambda refers to the current row and is good for this pass only; each pass replaces
        // it before the click.
        onScan = [&] { scanLeaves(c.modules, c.selected); };
        // Without a scan nobody calls onScan, so modules and selection have to be there before the
        // click.
        if (!c.scanFirst)
            scanLeaves(c.modules, c.selected);

        r.cbReFlash_Click();
        ASSERT_EQ(r.mode(), c.scanFirst ? 1 : 2);
        if (c.scanFirst) {
            r.reflash_automatic_machine();
            EXPECT_EQ(scanClicks, 1);
            // The scan tick only moves on to waiting. The result is not judged in the same tick,
            // since a real scan is still running then.
            EXPECT_EQ(r.mode(), 3);
        }
        r.reflash_automatic_machine();

        EXPECT_EQ(r.mode(), 0);
        EXPECT_EQ(intervals.back(), 0) << "the timer stops at every end";
        // None of the fakes sets the state to 5, so finding it here shows that the machine itself
        // started the download.
        EXPECT_EQ(gCanState == 5, c.downloadStarted);
        EXPECT_EQ(logClears, c.logCleared ? 1 : 0);
        // The buttons are switched off exactly once, and only when the log was cleared as well;
        // the two belong to the same start.
        EXPECT_EQ(buttons, c.logCleared ? std::vector<int>{0} : std::vector<int>{});
        // The reader's own code is not passed on: its 6 ends the unattended run with 1, and its 4
        // in the attended row causes no exit.
        if (c.exitCode < 0)
            EXPECT_TRUE(exits.empty());
        else
            EXPECT_EQ(exits, std::vector<int>{c.exitCode});
        EXPECT_EQ(boxes(), c.boxId ? std::vector<int>{c.boxId} : std::vector<int>{});
        // boxes() knows four texts only, so the unattended rows also demand that there was no
        // prompt of any kind.
        if (c.cmd)
            EXPECT_TRUE(kivtest::promptHistory().empty());
        // Two modules stop the machine only after a scan. Without one the selection alone counts:
        // modules 2, scanFirst false and a selected line still open the file, while 2 with a scan
        // does not.
        const bool reached = c.modules < 2 || !c.scanFirst;
        if (reached && c.selected) {
            ASSERT_EQ(opened.size(), 1);
            EXPECT_EQ(opened.front(), s19);
            // Skipping scripts works through the flag: the reader is asked with 0, so the flag
            // comes back as 0 and the download starts although scriptOut is 1.
            EXPECT_EQ(flagIn, c.skipScripts ? 0 : 1);
        } else {
            EXPECT_TRUE(opened.isEmpty());
        }
        // The script start is also expected in the unattended row without a script run, which ends
        // with 1 nevertheless. A refused file or skipped scripts never get that far.
        EXPECT_EQ(scriptStarts, c.scriptOut == 1 && !c.skipScripts && c.openResult == 0 ? 1 : 0);
        // Back to idle, since a started download leaves 5 and nothing here brings it to an end.
        gCanState = 0;
    }
}

// Unattended, two modules after the scan end the run with 18 and the code's own advice, in
// the language of the run, not with the window's words before it.
TEST_F(ReflashTest, TwoModulesUnattendedSayOnlyTheAdvice)
{
    for (int lng : {1, 2}) {
        SCOPED_TRACE(lng);
        // Set before the click, so that whatever the run writes is already looked up in this
        // language.
        kivtest::profiles::language(lng);
        r.reset();
        exits.clear();
        log.clear();
        gCanState = 0;
        cmd = true;
        scanFirst = true;
        path = s19;
        onScan = [&] { scanLeaves(2, true); };
        r.cbReFlash_Click();
        r.reflash_automatic_machine();
        r.reflash_automatic_machine();
        EXPECT_EQ(exits, std::vector<int>{18});
        // textFor() is given the language explicitly, so the check does not lean on the current
        // setting that the run itself used.
        EXPECT_TRUE(log.contains(kiv::texts::textFor(3962, lng))) << log.toStdString();
        // Neither the text of the attended box nor its title, checked next, may come before the
        // advice.
        EXPECT_FALSE(log.contains(LNG_Get_Text(1801))) << log.toStdString();
        EXPECT_FALSE(log.contains("reflash_automatic_machine")) << log.toStdString();
    }
    kivtest::profiles::language(1);
}

// A tick in mode 3 must do nothing until the automaton is idle, however many come. The end of the
// scan is then played by hand, and the next tick carries on as usual.
TEST_F(ReflashTest, MachineWaitsWhileTheAutomatonIsBusy)
{
    // Leaves the automaton busy, as a scan does that goes on after its click has returned.
    onScan = [&] {
        gCanState = 1;   // the scan runs
    };
    r.cbReFlash_Click();
    r.reflash_automatic_machine();
    ASSERT_EQ(r.mode(), 3);
    for (int i = 0; i < 3; ++i)
        r.reflash_automatic_machine();
    EXPECT_EQ(r.mode(), 3);
    EXPECT_TRUE(opened.isEmpty());
    gCanState = 0;
    // The result is put in place before the next tick, because that tick reads it as soon as the
    // state is 0.
    scanLeaves(1, true);
    r.reflash_automatic_machine();
    EXPECT_EQ(r.mode(), 0);
    EXPECT_EQ(gCanState, 5);
    // a tick after the end does nothing
    gCanState = 0;
    // With the state back at 0 the busy wait cannot hide a restart, so mode 0 alone has to keep
    // this tick from acting.
    r.reflash_automatic_machine();
    EXPECT_EQ(opened.size(), 1);
    EXPECT_EQ(scanClicks, 1);
}

// A box shown inside a step (the identifier check of the scan, the S19 reader's reports)
// runs its own event loop: the timer keeps ticking, and such a tick must not start the
// scan or the file a second time.
TEST_F(ReflashTest, TickDuringAStepsBoxStartsNothingAgain)
{
    // The nested tick comes before the scan has left any result. If it started the scan again,
    // onScan would call itself and scanClicks would go beyond 1.
    onScan = [&] {
        r.reflash_automatic_machine();
        scanLeaves(1, true);
    };
    r.cbReFlash_Click();
    r.reflash_automatic_machine();
    EXPECT_EQ(scanClicks, 1);
    EXPECT_TRUE(opened.isEmpty());
    // The outer step still finishes normally: the tick in between neither ended the machine nor
    // skipped the waiting.
    ASSERT_EQ(r.mode(), 3);

    auto& s = kiv::download::downloadPort();
    // A copy of the fixture's reader, taken before the hook is replaced. Calling through the port
    // from inside the new hook would end in the hook itself.
    auto open = s.openS19File;
    s.openS19File = [&](QString& p, int16_t& flag, QString& err, int16_t silent, QString& s0) {
        // Ticks while the file is being opened, before the reader has answered; a second start
        // would show up as a second entry in opened.
        r.reflash_automatic_machine();
        return open(p, flag, err, silent, s0);
    };
    r.reflash_automatic_machine();
    EXPECT_EQ(opened.size(), 1);
    EXPECT_EQ(r.mode(), 0);
    EXPECT_EQ(gCanState, 5);
    // One entry only, so the part after the reader did not run twice either.
    EXPECT_EQ(buttons, std::vector<int>{0});
    gCanState = 0;
}

// Covers three activations: attended, where the file from the command line is ignored; the first
// unattended one, which fills the box, arms the machine and the watchdog; and a later one, which
// must change nothing.
TEST_F(ReflashTest, ActivationStartsOnlyOnceAndOnlyUnattended)
{
    gCmdS19File = s19;
    path.clear();
    r.Form_Activate();
    EXPECT_EQ(r.mode(), 0);
    EXPECT_FALSE(r.watchdogArmed());
    EXPECT_TRUE(path.isEmpty());

    cmd = true;
    r.Form_Activate();
    EXPECT_EQ(path, s19);
    EXPECT_EQ(r.mode(), 1);
    EXPECT_TRUE(r.watchdogArmed());
    EXPECT_TRUE(exits.empty());

    r.reflash_automatic_machine();
    ASSERT_EQ(r.mode(), 3);
    // A window can be activated again at any time. The different text is a marker: a second start
    // would overwrite it with the file from the command line and put mode 3 back to 1.
    path = QStringLiteral("other.s19");
    r.Form_Activate();
    EXPECT_EQ(r.mode(), 3);
    EXPECT_EQ(path, QStringLiteral("other.s19"));
}

// The file checked at the start is the one downloaded: the command-line start hands its
// /S19_FILE over (the box only shows it), the button the box's text at the click.
TEST_F(ReflashTest, TheStartedFileIsDownloadedWhateverTheBoxShowsLater)
{
    const struct {
        const char* name;
        bool commandLine;
    } cases[] = {{"command-line start", true}, {"button", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Besides the mode this also lifts the once-only rule of Form_Activate(), so each start
        // begins anew.
        r.reset();
        opened.clear();
        gCanState = 0;
        scanLeaves(0, false);
        onScan = [&] { scanLeaves(1, true); };
        cmd = c.commandLine;
        gCmdS19File = s19;
        // For the command-line start the box begins empty, so the text checked below can only have
        // been put there by the activation.
        path = c.commandLine ? QString() : s19;
        if (c.commandLine)
            r.Form_Activate();
        else
            r.cbReFlash_Click();
        ASSERT_EQ(r.mode(), 1);
        EXPECT_EQ(path, s19) << "the box shows the file";
        // Changed between arming and the first tick. The machine has to open the path it checked
        // at the start, and the reader must see s19 in both cases.
        path = dir.file("edited.s19");
        r.reflash_automatic_machine();
        r.reflash_automatic_machine();
        EXPECT_EQ(opened, QStringList{s19});
        gCanState = 0;
    }
}

// SetUp switched script runs off, so the first activation has to end with 1 and name the script in
// the log. Once they are available the same command line clicks the script start instead.
TEST_F(ReflashTest, ActivationWithAScriptNeedsAScriptRun)
{
    cmd = true;
    gCmdScriptFile = dir.file("run.txt");
    // An S19 file is given as well, to show that it is not flashed when a script is named, neither
    // after the refusal nor beside the running script.
    gCmdS19File = s19;
    r.Form_Activate();
    EXPECT_EQ(exits, std::vector<int>{1});
    EXPECT_EQ(scriptClicks, 0);
    EXPECT_TRUE(log.contains(gCmdScriptFile));
    EXPECT_EQ(r.mode(), 0);

    // Without the reset the second activation would be ignored, as only the first one counts.
    r.reset();
    exits.clear();
    kiv::flasher::setCommandLineScriptRunAvailable(true);
    r.Form_Activate();
    EXPECT_EQ(scriptClicks, 1);
    EXPECT_TRUE(exits.empty());
    EXPECT_EQ(r.mode(), 0) << "the reflash path does not start beside the script";
}

// Lets a real watchdog of one second expire on a run that never gets on, and checks that it ends
// the run once, with code 1, a log line and the automaton back at 0.
TEST_F(ReflashTest, WatchdogEndsAStuckRunWithCodeOne)
{
    cmd = true;
    gFlashCmdWatchdog = 1;
    gCmdS19File = s19;
    // A second object that is armed first and then reset. Its exit would go through the same port
    // into the same list, so a timer surviving the reset would show as an additional code.
    Reflash disarmed;
    kiv::flasher::ReflashWindowPort p;
    p.reFlashText = [this] { return s19; };
    disarmed.setPort(p);
    disarmed.Form_Activate();
    ASSERT_TRUE(disarmed.watchdogArmed());
    disarmed.reset();
    r.Form_Activate();
    ASSERT_TRUE(r.watchdogArmed());
    // Looks like a download that hangs; the watchdog has to bring the state back to 0.
    gCanState = 5;
    QElapsedTimer t;
    t.start();
    // No event loop runs in this test, so the timer can fire only from processEvents(). The limit
    // of three seconds keeps a watchdog that never fires from hanging the test.
    while (exits.empty() && t.elapsed() < 3000) {
        QCoreApplication::processEvents();
        QThread::msleep(5);
    }
    // Less than the full 1000 ms, because the clock is started after the arming and Qt's timers
    // may fire slightly early.
    EXPECT_GE(t.elapsed(), 900);
    // one run ended; the watchdog of the reset reflash stayed quiet
    QCoreApplication::processEvents();
    EXPECT_EQ(exits, std::vector<int>{1});
    EXPECT_EQ(gCanState, 0);
    EXPECT_FALSE(r.watchdogArmed());
    EXPECT_TRUE(log.contains(QStringLiteral("FlashCmdWatchdog 1 s"))) << log.toStdString();
    // Called directly after it has already expired; the list of exits must not grow.
    r.watchdogExpired();
    EXPECT_EQ(exits.size(), 1u) << "expires once";
}

struct WatchdogSetting {
    const char* ini;     // nullptr: no settings file
    int seconds;
};

// Reads the setting from a real file for each row. 30 and 86400 are taken, also with blanks around
// the number; 0, -5, 86401 and a word fall back to 900, and so does a valid number in another
// section than [Flasher].
TEST(FlashCmdWatchdogSetting, ReadFromTheSettingsFileWithinItsRange)
{
    kivtest::ScratchDir dir;
    // Both are globals used by the whole program, so the old values are kept and put back at the
    // end.
    const QString oldApp = gAppPath, oldIni = gIniFileName;
    gAppPath = dir.path();
    gIniFileName = QStringLiteral("KIV_Tevarin.ini");
    const WatchdogSetting cases[] = {
        {nullptr, 900},
        {"[Flasher]\r\nFlashCmdWatchdog=30\r\n", 30},
        {"[Flasher]\r\nFlashCmdWatchdog= 86400 \r\n", 86400},
        {"[Flasher]\r\nFlashCmdWatchdog=0\r\n", 900},
        {"[Flasher]\r\nFlashCmdWatchdog=-5\r\n", 900},
        {"[Flasher]\r\nFlashCmdWatchdog=86401\r\n", 900},
        {"[Flasher]\r\nFlashCmdWatchdog=ten\r\n", 900},
        {"[General]\r\nFlashCmdWatchdog=30\r\n", 900},
    };
    for (const WatchdogSetting& c : cases) {
        SCOPED_TRACE(c.ini ? c.ini : "no file");
        // Removed before each row, so that the row without a file really has none and no row reads
        // its predecessor's text.
        QFile::remove(dir.file("KIV_Tevarin.ini"));
        if (c.ini) {
            // The file object lives only in this block: its destructor closes the file and writes
            // the buffer out before the setting is read.
            QFile f(dir.file("KIV_Tevarin.ini"));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(c.ini);
        }
        EXPECT_EQ(Read_Flash_Cmd_Watchdog(), c.seconds);
    }
    QFile::remove(dir.file("KIV_Tevarin.ini"));
    EXPECT_EQ(Read_Flash_Cmd_Watchdog(), 900);
    EXPECT_FALSE(QFile::exists(dir.file("KIV_Tevarin.ini"))) << "reading creates no settings file";
    gAppPath = oldApp;
    gIniFileName = oldIni;
}

} // namespace

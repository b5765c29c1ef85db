// Flash start and end, and the window routines, without a bus.
#include "flasher/s19/s0_header.h"
#include "flasher/s19/s19_readers.h"
#include "flasher/automaton/automaton_globals.h"
#include "flasher/automaton/automaton_port.h"
#include "flasher/automaton/can_automaton.h"
#include "flasher/download/download_globals.h"
#include "flasher/download/download_port.h"
#include "flasher/download/flash_start.h"
#include "flasher/download/flasher_window.h"
#include "flasher/protocol/command_table.h"
#include "flasher/protocol/protocol_globals.h"
#include "flasher/selection/selection_globals.h"
#include "shell/settings/settings_file.h"
#include "shell/settings/settings_flasher.h"
#include "shell/settings/settings_links.h"
#include "shell/texts/lng.h"
#include "tests/common/flash_cmd_rig.h"
#include "tests/common/flasher_state.h"
#include "tests/common/state_reset.h"
#include "tests/common/station_profiles_low.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Replaces the hooks the flasher routines call with lambdas that record into local variables, then
// compares those records and the global state with the expected values. SetUp() resets the flasher
// state, sets language 1 and points the application path at a temporary directory. TearDown() puts
// path, hooks and protocol globals back, because they outlive a single test. Exit codes are
// collected in exitCodes instead of ending the process. A test sets its hooks first and then calls
// the routine; later steps often change a local that a hook has captured by reference and call
// again.
class DownloadRoutines : public ::testing::Test {
protected:
    void SetUp() override
    {
        kivtest::resetFlasherState();
        kivtest::profiles::language(1);
        savedAppPath = kiv::settings::links::appPath();
        // appPath() gives a reference, so this writes the setting itself; the old value has to be
        // read before it, as TearDown() needs it.
        kiv::settings::links::appPath() = dir.path();
        auto& hooks = kiv::automaton::automatonPort();
        // The lambda holds this, so the port must be reset while the fixture still exists;
        // TearDown() does that.
        hooks.preExitProcess = [this](int16_t code, const QString&) { exitCodes.push_back(code); };
    }
    void TearDown() override
    {
        kiv::settings::links::appPath() = savedAppPath;
        kiv::automaton::resetAutomatonPort();
        kivtest::rewireDownload();
        // Tests put lambdas into this port that refer to their own locals. Those locals are gone
        // once the test body returns, so the hooks must not stay in place for the next test.
        kiv::download::resetFlasherWindowPort();
        kiv::protocol::resetProtocolGlobals();
    }
    QTemporaryDir dir;
    QString savedAppPath;
    std::vector<int16_t> exitCodes;
};

} // namespace

TEST_F(DownloadRoutines, StartRefusedFileStartsNothing)
{
    auto& s = kiv::download::downloadPort();
    // Any nonzero value from the reader counts as a refusal, and Flash_Start_File() hands the same
    // number back to its caller.
    s.openS19File = [](QString&, int16_t&, QString&, int16_t, QString&) { return int16_t(4); };
    QString file, err, s0;
    int16_t script = 0;
    // A start that goes ahead sets the result to -1. Presetting 1 shows that a refused file leaves
    // the previous result alone.
    gDownloadResult = 1;
    EXPECT_EQ(Flash_Start_File(file, script, err, 0, s0), 4);
    EXPECT_EQ(gCanState, 0);
    EXPECT_EQ(gDownloadResult, 1);
}

TEST_F(DownloadRoutines, StartWithScriptRunsTheScript)
{
    auto& s = kiv::download::downloadPort();
    int started = 0;
    s.scriptStart = [&] { ++started; };
    // This reader accepts the file and leaves the flag at 1, so scriptStart is called and
    // gCanState stays 0: the script is started instead of the download.
    s.openS19File = [](QString&, int16_t& flag, QString&, int16_t, QString&) { return int16_t(0); };
    QString file = QStringLiteral("a.s19"), err, s0;
    int16_t script = 1;
    EXPECT_EQ(Flash_Start_File(file, script, err, 1, s0), 0);
    EXPECT_EQ(started, 1);
    EXPECT_EQ(gCanState, 0);

    // The reader cleared the flag: no script lines, the download starts.
    s.openS19File = [](QString&, int16_t& flag, QString&, int16_t, QString&) {
        // The flag comes in by reference, and the choice between script and download is made after
        // the reader has returned. Writing 0 here therefore sends the same call down the download
        // path.
        flag = 0;
        return int16_t(0);
    };
    // Both values differ from what is expected after the start (2 and 0), so a start that left
    // them untouched would fail the checks below.
    gFlashSector = 1;
    gFlashAnswerSeen = 1;
    EXPECT_EQ(Flash_Start_File(file, script, err, 1, s0), 0);
    // The counter is not reset between the two calls; staying at 1 means the second start did not
    // run the script.
    EXPECT_EQ(started, 1);
    EXPECT_EQ(gCanState, 5);
    EXPECT_EQ(gCanStep, 0);
    EXPECT_EQ(gDownloadResult, -1);
    EXPECT_EQ(gFlashSector, 2);
    EXPECT_EQ(gFlashAnswerSeen, 0);
    EXPECT_EQ(gFlashProgress, 0);
}

TEST_F(DownloadRoutines, FinishedEndsCommandLineRunsOnlyWithoutScript)
{
    auto& hooks = kiv::automaton::automatonPort();
    hooks.flashCmdMode = [] { return true; };
    Flash_Finished(1);
    Flash_Finished(0);
    // The download result and the process exit code run opposite ways: result 1 (success) exits
    // with 0, result 0 (failure) exits with 1.
    EXPECT_EQ(exitCodes, (std::vector<int16_t>{0, 1}));
    EXPECT_EQ(gDownloadResult, 0);
    hooks.cmdScriptGiven = [] { return true; };
    Flash_Finished(1);
    // With a script given, no third exit code is added, as the script may still have work to do
    // after the flashing. The result is stored all the same.
    EXPECT_EQ(exitCodes.size(), 2u);
    EXPECT_EQ(gDownloadResult, 1);
}

TEST_F(DownloadRoutines, FinishedTellsScriptAndProductionLog)
{
    auto& s = kiv::download::downloadPort();
    std::vector<int16_t> results;
    QStringList logs;
    int shots = 0;
    s.scriptSetDownloadResult = [&](int16_t r) { results.push_back(r); };
    s.productionLog = [&](const QString& title, const QString& text) { logs << title + "|" + text; };
    s.screenshot = [&] { ++shots; };
    gS19FileName = QStringLiteral("/p/x.s19");
    Flash_Finished(1);
    // A finished download reaches the script hook once gScriptsVisible is set; the call above came
    // before that, so nothing was recorded.
    EXPECT_TRUE(results.empty());
    gScriptsVisible = 1;
    Flash_Finished(0);
    EXPECT_EQ(results, std::vector<int16_t>{0});
    // Neither the earlier success without the flasher window nor the failure has made an entry.
    // The next call is a success with gFlasherVisible set, and that one is logged.
    EXPECT_TRUE(logs.isEmpty());
    gFlasherVisible = 1;
    Flash_Finished(1);
    EXPECT_EQ(logs, QStringList{QStringLiteral("s19-Datei geflasht: /p/x.s19|Nix")});
    EXPECT_EQ(shots, 1);
    kiv::automaton::automatonPort().silentMode = [] { return true; };
    Flash_Finished(1);
    // Silent mode suppresses the screenshot, so the count stays at 1 even though this call is also
    // a success with the window open.
    EXPECT_EQ(shots, 1);
    EXPECT_TRUE(exitCodes.empty());
}

TEST_F(DownloadRoutines, ScanStatusText)
{
    gModCount = 3;
    gModSelectFlag = 1;
    // gModSelected counts from 0 while the text counts from 1, so index 1 is shown as "Modul 2".
    // gScanMcuType is read at the same index, and gModController 2 gives the family name HCS08.
    gModSelected = 1;
    gModController = 2;
    gScanMcuType[1] = 1;
    EXPECT_EQ(Scan_Status_Text(), QStringLiteral("3 Modul(e) gefunden | Ausgewählt: Modul 2 (HCS08)"));
    // With the type entry at 0 the family name is still shown from gModController, but marked with
    // [?].
    gScanMcuType[1] = 0;
    EXPECT_EQ(Scan_Status_Text(), QStringLiteral("3 Modul(e) gefunden | Ausgewählt: Modul 2 (HCS08 [?])"));
    // The flag decides, not the index: gModSelected still holds 1, yet the selection part
    // disappears.
    gModSelectFlag = 0;
    EXPECT_EQ(Scan_Status_Text(), QStringLiteral("3 Modul(e) gefunden"));
}

TEST_F(DownloadRoutines, WindowRoutinesOnlyWithTheWindow)
{
    auto& p = kiv::download::flasherWindowPort();
    std::vector<int> bar;
    QStringList log, status;
    p.setProgress = [&](int v) { bar.push_back(v); };
    p.writeLogLocal = [&](const QString& t) { log << t; };
    p.setStatusPanel = [&](const QString& t) { status << t; };
    Flasher_Set_Progress(40);
    Flasher_Write_Log(QStringLiteral("x"));
    Flasher_Status_Text(QStringLiteral("y"));
    EXPECT_TRUE(bar.empty() && log.isEmpty() && status.isEmpty());
    // The progress value is stored even without the window, so code that reads gFlashProgress does
    // not depend on the bar.
    EXPECT_EQ(gFlashProgress, 40);
    gFlasherVisible = 1;
    // 150 is stored but not passed on to the bar, whereas 100 below is; a value beyond the full
    // bar leaves the display as it was.
    Flasher_Set_Progress(150);
    EXPECT_TRUE(bar.empty());
    EXPECT_EQ(gFlashProgress, 150);
    Flasher_Set_Progress(100);
    Flasher_Write_Log(QStringLiteral("x"));
    Flasher_Status_Text(QStringLiteral("y"));
    EXPECT_EQ(bar, std::vector<int>{100});
    EXPECT_EQ(log, QStringList{"x"});
    EXPECT_EQ(status, QStringList{"y"});

    int selected = -1, lines = 10;
    p.listCount = [&] { return lines; };
    p.selectListLine = [&](int i) { selected = i; };
    Flasher_List_Scroll();
    EXPECT_EQ(selected, -1);
    lines = 11;
    Flasher_List_Scroll();
    EXPECT_EQ(selected, 10);

    int pb = -1;
    kiv::download::setFactoryDataProgressPort({[&](int v) { pb = v; }});
    // gModuldatenDBLoaded is the condition here, not gFlasherVisible, which is already 1 at this
    // point.
    Werksdaten_Set_Progress(30);
    EXPECT_EQ(pb, -1);
    gModuldatenDBLoaded = 1;
    Werksdaten_Set_Progress(30);
    EXPECT_EQ(pb, 30);
}

TEST_F(DownloadRoutines, ScanListUpdate)
{
    auto& p = kiv::download::flasherWindowPort();
    QStringList list = {"old 0", "same 1"};
    QStringList log;
    p.moduleListCount = [&] { return int(list.size()); };
    p.moduleListLine = [&](int i) { return list[i]; };
    p.addModuleLine = [&](const QString& t) { list << t; };
    p.setModuleLine = [&](int i, const QString& t) { list[i] = t; };
    p.writeLogLocal = [&](const QString& t) { log << t; };
    gFlasherVisible = 1;
    gScanLine[0] = "new 0";
    gScanLine[1] = "same 1";
    gScanLine[2] = "add 2";
    // The list has two lines and three are wanted: index 0 is replaced, index 1 already matches,
    // and index 2 lies past the end and is appended.
    Scan_List_Update(3);
    EXPECT_EQ(list, (QStringList{"new 0", "same 1", "add 2"}));
    // Brings the list up to kScanMax lines that equal gScanLine, so that the call over the limit
    // starts from a full list.
    for (int i = 3; i < kScanMax; ++i)
        list << gScanLine[size_t(i)];
    // kScanMax is 270, so this asks for 271 and must be answered with the limit message in the
    // log.
    Scan_List_Update(kScanMax + 1);
    EXPECT_EQ(log, QStringList{QStringLiteral("Teilnehmer 271 über dem Limit 270!")});
}

TEST_F(DownloadRoutines, FileChoice)
{
    auto& p = kiv::download::flasherWindowPort();
    QString title, filter, start, reflash;
    bool cancel = true;
    p.openFileDialog = [&](const QString& t, const QString& f, const QString& s, QString& path) {
        title = t;
        filter = f;
        start = s;
        path = QStringLiteral("/data/s19/prog.s19");
        // The hook fills in path even when it reports a cancel, so S19_File_Choose() has to go by
        // the return value to give back an empty string.
        return !cancel;
    };
    p.setReFlashText = [&](const QString& t) { reflash = t; };
    gS19Path = QStringLiteral("/start");
    EXPECT_EQ(S19_File_Choose(), QString());
    // An empty title proves that the dialog was not opened at all while the window was closed; the
    // empty return value alone could also mean a cancel.
    EXPECT_TRUE(title.isEmpty());
    gFlasherVisible = 1;
    EXPECT_EQ(S19_File_Choose(), QString());
    EXPECT_EQ(title, QStringLiteral("Programmdatei öffnen"));
    EXPECT_TRUE(filter.contains(QStringLiteral("*.s19")));
    EXPECT_EQ(start, QStringLiteral("/start"));
    EXPECT_TRUE(reflash.isEmpty());
    cancel = false;
    EXPECT_EQ(S19_File_Choose(), QStringLiteral("/data/s19/prog.s19"));
    // The folder of the chosen file replaces the start folder, so the next dialog opens where the
    // last file was found.
    EXPECT_EQ(gS19Path, QStringLiteral("/data/s19"));
    EXPECT_TRUE(reflash.isEmpty()) << "a chosen file is offered again only once the reader took it";
    // The filter depends on the selected controller: with 1 it also offers *.hex files.
    gModController = 1;
    S19_File_Choose();
    EXPECT_TRUE(filter.contains(QStringLiteral("*.hex")));
}

// A file the dialog gave is offered again (the flasher's reflash box) only when the reader
// took it: one refused as being for another family is not the last S19 file.
TEST_F(DownloadRoutines, OnlyATakenFileIsOfferedAgain)
{
    // The test runs the reader that this reset leaves in the port, not a lambda of its own, so the
    // check of the address range really takes place.
    kiv::download::resetDownloadPort();
    auto& p = kiv::download::flasherWindowPort();
    QString offered = QStringLiteral("/earlier/good.s19");
    QString answer;
    p.openFileDialog = [&](const QString&, const QString&, const QString&, QString& path) {
        path = answer;
        return true;
    };
    p.setReFlashText = [&](const QString& t) { offered = t; };
    gFlasherVisible = 1;
    gModController = 2;   // HCS08
    const QString other = dir.filePath("hcs12.s19"), fitting = dir.filePath("hcs08.s19");
    // The two files differ in their start address: C000h is refused while HCS08 is selected, 2000h
    // is accepted.
    for (auto [file, start] : {std::pair{other, 0xC000u}, {fitting, 0x2000u}}) {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(flashcmd::s1File(start, 256));
    }
    QString path, err, baud;
    int16_t flag = 0;
    answer = other;
    EXPECT_NE(kiv::download::downloadPort().openS19File(path, flag, err, 1, baud), 0);
    EXPECT_TRUE(err.contains(LNG_Get_Text(2553))) << err.toStdString();
    EXPECT_EQ(offered, QStringLiteral("/earlier/good.s19"));
    // An empty path is what makes the reader open the dialog, and path is filled by the first
    // call. Without clearing it the second call would not ask for the new answer.
    path.clear();
    err.clear();
    answer = fitting;
    EXPECT_EQ(kiv::download::downloadPort().openS19File(path, flag, err, 1, baud), 0) << err.toStdString();
    EXPECT_EQ(offered, fitting);
}

TEST_F(DownloadRoutines, FlashPasswordSetting)
{
    EXPECT_EQ(kiv::download::flashPasswordSetting(), QStringLiteral("7418"));
    // Until this key is written the built-in default is returned; afterwards the value from the
    // settings wins.
    INI_Write_Key(QStringLiteral("Flasher"), QStringLiteral("FlashPassword"), QStringLiteral("s3cret"));
    EXPECT_EQ(kiv::download::flashPasswordSetting(), QStringLiteral("s3cret"));
    EXPECT_TRUE(kiv::download::sameSecret(QStringLiteral("7418"), QStringLiteral("7418")));
    // A shorter value, one that differs just in its last character and an empty one must all fail,
    // so neither a common prefix nor a missing value counts as a match.
    EXPECT_FALSE(kiv::download::sameSecret(QStringLiteral("7418"), QStringLiteral("741")));
    EXPECT_FALSE(kiv::download::sameSecret(QStringLiteral("7418"), QStringLiteral("7419")));
    EXPECT_FALSE(kiv::download::sameSecret(QString(), QStringLiteral("7")));
}

TEST_F(DownloadRoutines, BaudChangeAnswerSwitchesToTheModuleBaud)
{
    // The restart answer 2F FF while the module's bootloader baud is known.
    SetBootloaderIDs(0x1FFFFFF0, 1, 0);
    gCanState = 5;
    gCanStep = 4;
    auto& a = kiv::automaton::canAutomaton();
    // 3 is the known baud number that the answer must select in the window; 0, used further down,
    // stands for no known baud and selects nothing.
    a.memory().moduleBaud = 3;
    gFlasherVisible = 1;
    int selected = -1;
    kiv::download::flasherWindowPort().selectBaudNumber = [&](int nr) { selected = nr; };
    CAN_Message m;
    m.ID = gBlIdAnswerRx;
    m.MSGTYPE = MSGTYPE_EXTENDED;
    m.LEN = 8;
    m.DATA[0] = 0x2F;
    m.DATA[1] = 0xFF;
    kiv::automaton::downloadReceive(a, m);
    EXPECT_EQ(a.memory().ackGeneral, 2);
    EXPECT_EQ(selected, 3);
    a.memory().moduleBaud = 0;
    // Set back so that the 3 from the first answer cannot be mistaken for a new selection.
    selected = -1;
    kiv::automaton::downloadReceive(a, m);
    EXPECT_EQ(selected, -1);
    // Answer 30 30 in the same state takes another branch: it marks the flash answer as seen.
    m.DATA[0] = 0x30;
    m.DATA[1] = 0x30;
    kiv::automaton::downloadReceive(a, m);
    EXPECT_EQ(gFlashAnswerSeen, 1);
}

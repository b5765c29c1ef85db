// The burn-in machine against a scripted bench and module: the lines and colours of the
// runs, the questions, the verification scans, cancel, and the error memory report.
#include "service/burnin/burnin_machine.h"

#include "shell/prompt/prompt.h"
#include "shell/texts/lng.h"
#include "tests/service/fake_module_access.h"
#include "tests/common/station_profiles.h"

#include <QTemporaryDir>
#include <deque>
#include <gtest/gtest.h>

using namespace kiv::burnin;
using kiv::prompt::Request;

namespace {

// Tests set the public fields to script this bench and read back calls, where each command leaves
// a short text in order. The const getters leave no trace there, so an empty list means that no
// command was given.
class FakeBench : public BurnInBench {
public:
    bool channel = true;
    // The fake's scans and downloads leave this at 0, so their results can be read at the next
    // tick. A test sets it non-zero by hand to play a CAN job that is still running.
    int16_t state = 0;
    int16_t found = 0;
    // {10, 9, 9, 10} gives 10, 9, 9 and then 10 for any later scan. With an empty queue a scan
    // leaves found as it was.
    std::deque<int16_t> scans;        // counts the next scans find (the last one repeats)
    std::vector<int16_t> downloads;   // results of the downloads in order (1 when missing)
    int16_t startResult = 0;
    QStringList designations, names;
    QStringList calls;
    uint32_t now = 0;
    int selected = 0;
    bool selectFlag = true;
    std::function<void()> onSelect;
    int downloadCount = 0;

    bool channelOpen() const override { return channel; }
    int16_t canState() const override { return state; }
    void abandonCanJob() override
    {
        // Clearing the state as well as logging the call lets the cancel test see that the job has
        // ended.
        calls << "abandon";
        state = 0;
    }
    int16_t modulesFound() const override { return found; }
    QString designation(int i) const override { return designations.value(i, "SIM MODULE"); }
    QString moduleName(int i) const override { return names.value(i, "Simulated module"); }
    int16_t downloadResult() const override
    {
        // startDownload has already raised the counter, so the index is the count less one, and a
        // download must be started before this is read. With {1, 1, 1, 0} the fourth download
        // reads index 3 and gets 0; a fifth would be past the end and get 1.
        return downloadCount - 1 < int(downloads.size()) ? downloads[size_t(downloadCount - 1)] : int16_t(1);
    }
    // Both conditions count: with found at 0 no module is selected, whatever selectFlag says.
    bool moduleSelected() const override { return found >= 1 && selectFlag; }
    int selectedIndex() const override { return selected; }
    void startScan() override
    {
        calls << "scan";
        if (!scans.empty()) {
            found = scans.front();
            // The last count stays in the queue, so further scans keep finding the same number.
            if (scans.size() > 1)
                scans.pop_front();
        }
    }
    void selectModule(int i) override
    {
        calls << QStringLiteral("select %1").arg(i);
        selected = i;
        // The hook runs after selected has its new value, so a test can decide by the module just
        // chosen.
        if (onSelect)
            onSelect();
    }
    void clearSystemLog() override { calls << "clear log"; }
    int16_t startDownload(const QString&) override
    {
        calls << "download";
        // A start that returns an error is counted too, since the counter rises before startResult
        // is returned.
        ++downloadCount;
        return startResult;
    }
    void enableSystemButtons(bool enable) override { calls << (enable ? "buttons on" : "buttons off"); }
    // Time moves only when a test changes now, which makes the printed durations exact.
    uint32_t nowMs() const override { return now; }
};

// Connects one machine to the fake bench, the fake module access and a scripted prompt, and
// collects what the machine reports through its two callbacks. Tests set up the fakes, call
// startRun, then run(), and compare the log with the recorded calls.
class BurnInTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        kivtest::profiles::language(2);
        setBurnInBench(&bench);
        kiv::service::setModuleAccess(&module);
        // The handler reads answer when a question is asked, not when it is installed, so a test
        // can change the reply between two runs.
        kiv::prompt::setScriptedHandler([this](const Request& r) {
            questions << r.text;
            kiv::prompt::Answer a;
            a.button = answer;
            return a;
        });
        m.uiBusy = [this](bool busy) { uiStates << busy; };
        m.progress = [this](int p) { progress << p; };
        ASSERT_TRUE(dir.isValid());
        m.s19File = dir.filePath("app_110123_125k.s19");
        // Opening for writing creates the file, and an empty one is enough here: these runs need
        // it to exist, while the download itself is faked.
        QFile f(m.s19File);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    void TearDown() override
    {
        // The bench and the module access were handed over as pointers to members of this fixture,
        // so they are withdrawn before those members are destroyed.
        setBurnInBench(nullptr);
        kiv::service::setModuleAccess(nullptr);
        kiv::prompt::clearScriptedHandler();
    }
    // Ticks until the machine is idle again (at most limit ticks).
    void run(int limit = 400)
    {
        // The limit ends the loop for a machine that never becomes idle. Nothing is reported in
        // that case, so a test has to check the phase or the log itself.
        for (int i = 0; i < limit && m.BurnIn_Phase != 0; ++i)
            m.tick();
    }
    QString text() const
    {
        // The machine logs one visible line in pieces, such as "Module 1 selected, stopping..."
        // and " OK\r\n", because their colours differ. Joined together they can be compared as
        // whole lines.
        QString t;
        for (const LogLine& l : m.log)
            t += l.text;
        return t;
    }
    // Lines of the given colour.
    QStringList coloured(uint32_t colour) const
    {
        QStringList out;
        for (const LogLine& l : m.log)
            if (l.colour == colour)
                out << l.text;
        return out;
    }

    FakeBench bench;
    servicetest::FakeAccess module;
    BurnInMachine m;
    QTemporaryDir dir;
    QStringList questions;
    QList<bool> uiStates;
    QList<int> progress;
    // Yes is the default, so a run goes through its questions unless a test sets No first.
    int answer = kiv::prompt::Yes;
};

TEST_F(BurnInTest, NoChannelAndNoFile)
{
    bench.channel = false;
    // A closed channel refuses each of these four actions before anything starts. The log holds
    // one line after every attempt, so startRun replaces the old log instead of adding to it.
    for (Action a : {ScanOnly, FlashAll, StopAll, StartAll}) {
        EXPECT_FALSE(m.startRun(a));
        ASSERT_EQ(m.log.size(), 1u);
        EXPECT_EQ(m.log[0].colour, kRed);
        EXPECT_TRUE(m.log[0].bold);
    }
    EXPECT_EQ(m.log[0].text, "CAN not active!\r\n");
    bench.channel = true;
    m.s19File = dir.filePath("none.s19");
    EXPECT_FALSE(m.startRun(FlashAll));
    EXPECT_EQ(text(), "File doesn't exist: " + m.s19File + "\r\n");
    EXPECT_FALSE(bench.calls.contains("scan"));
    // The erase question comes inside startRun, before any scan, so No makes startRun return
    // false. The call list was never cleared in this test, so its being empty covers all the
    // refusals above.
    answer = kiv::prompt::No;
    EXPECT_FALSE(m.startRun(EraseAll));
    EXPECT_EQ(questions.last(), "Really reset saved errors of all modules?");
    EXPECT_TRUE(bench.calls.isEmpty());
}

TEST_F(BurnInTest, NoModulesFound)
{
    // startRun still returns true here, because the missing modules show only when the scan is
    // evaluated. The run then ends with a single red line and releases the window again.
    bench.scans = {0};
    ASSERT_TRUE(m.startRun(StopAll));
    run();
    ASSERT_EQ(m.log.size(), 1u);
    EXPECT_EQ(m.log[0], (LogLine{"No modules found! \r\nIst die Baudrate korrekt? Kabelsatz angeschlossen?\r\n", kRed, true}));
    EXPECT_EQ(uiStates, (QList<bool>{true, false}));
}

TEST_F(BurnInTest, StopRunOverTwentyModulesAsksNothing)
{
    // 20 is divisible by 10, so the count is taken as complete and no question is asked.
    bench.scans = {20};
    ASSERT_TRUE(m.startRun(StopAll));
    run();
    EXPECT_TRUE(questions.isEmpty());
    EXPECT_EQ(module.calls.count("kiv stop"), 20);
    EXPECT_EQ(m.log.front(), (LogLine{"Scannen OK, 20 Module gefunden\r\n", kGreen, true}));
    EXPECT_EQ(m.log[1], (LogLine{"Module 1 selected, stopping...", kBlack, false}));
    EXPECT_EQ(m.log[2], (LogLine{" OK\r\n", kGreen, true}));
    EXPECT_EQ(m.log[m.log.size() - 2], (LogLine{"\r\nStoppen erfolgreich beendet. \r\n", kGreen, true}));
    EXPECT_EQ(m.log.back(), (LogLine{"Vorgang erfolgreich abgeschlossen\r\n", kGreen, true}));
    // One scan finds the modules at the start and a second one checks after the last command that
    // they are all still there.
    EXPECT_EQ(bench.calls.count("scan"), 2);
    // The first reported value is skipped. With 20 modules each one is worth 100 / 20 = 5 percent,
    // reported before the module is handled: 0, 5, 10.
    EXPECT_EQ(progress.mid(1, 3), (QList<int>{0, 5, 10}));
    EXPECT_EQ(m.BurnIn_Phase, 0);
}

TEST_F(BurnInTest, SevenModules)
{
    // 7 is not a multiple of 10. A scan run only mentions that in its black line, while a run that
    // would act on the modules asks first.
    bench.scans = {7};
    ASSERT_TRUE(m.startRun(ScanOnly));
    run();
    ASSERT_EQ(m.log.size(), 1u);
    EXPECT_EQ(m.log[0], (LogLine{"Scannen OK, aber es wurden vermutlich nicht alle Module gefunden. Anzahl: 7\r\n", kBlack, true}));
    EXPECT_TRUE(questions.isEmpty());

    // The question comes after the scan, so startRun has already returned true. No then ends the
    // run before any module is addressed.
    answer = kiv::prompt::No;
    ASSERT_TRUE(m.startRun(StartAll));
    run();
    EXPECT_EQ(questions, QStringList{"Es wurde(n) 7 Modul(e) gefunden, vermutlich sind es nicht alle (nicht durch 10 "
                                     "teilbar). Trotzdem fortfahren?"});
    EXPECT_TRUE(module.calls.isEmpty());

    // a flash run with Yes asks once and flashes
    questions.clear();
    answer = kiv::prompt::Yes;
    ASSERT_TRUE(m.startRun(FlashAll));
    run();
    EXPECT_EQ(questions.size(), 1);
    EXPECT_EQ(bench.calls.count("download"), 7);
}

TEST_F(BurnInTest, FlashRunOverTenModules)
{
    bench.scans = {10};
    bench.now = 5000;
    ASSERT_TRUE(m.startRun(FlashAll));
    // The start time was taken in startRun at 5000, so the run lasts 187000 ms, which is 187 s or
    // 3 min 7 s in the closing text.
    bench.now = 5000 + 187000;
    run();
    EXPECT_EQ(questions, QStringList{"Wollen Sie wirklich die Module flashen?"});
    EXPECT_EQ(bench.calls.count("download"), 10);
    EXPECT_EQ(bench.calls.count("buttons off"), 10);
    EXPECT_EQ(progress.mid(1, 10), (QList<int>{0, 10, 20, 30, 40, 50, 60, 70, 80, 90}));
    EXPECT_TRUE(text().contains("Module 10 selected, download started... OK\r\n"));
    EXPECT_TRUE(text().contains("\r\nAll modules flashed in 3min 7s\r\n"));
    EXPECT_EQ(m.log.back().text, "Vorgang erfolgreich abgeschlossen\r\n");
}

TEST_F(BurnInTest, DownloadFailingAtTheFourthStopsTheRun)
{
    bench.scans = {10};
    // The first three downloads report 1, which is success, and the fourth reports 0. The run
    // stops there: modules 5 to 10 are not flashed and no verification scan follows, so the scan
    // count stays at 1.
    bench.downloads = {1, 1, 1, 0};
    ASSERT_TRUE(m.startRun(FlashAll));
    run();
    EXPECT_EQ(bench.calls.count("download"), 4);
    EXPECT_EQ(text().count(" OK\r\n"), 3);
    EXPECT_TRUE(text().endsWith("Module 4 selected, download started... FAIL\r\nFehler beim Flashen\r\n"));
    EXPECT_EQ(bench.calls.count("scan"), 1);
}

TEST_F(BurnInTest, DownloadThatCannotStart)
{
    bench.scans = {10};
    // A non-zero return from startDownload means that the download did not begin. The text then
    // points to the s19 file, unlike the one for a download that started and failed.
    bench.startResult = 3;
    ASSERT_TRUE(m.startRun(FlashAll));
    run();
    EXPECT_TRUE(text().endsWith(" FAIL\r\n\r\nFehler beim Flashen, prüfen Sie die s19-Datei\r\n"));
    EXPECT_EQ(m.BurnIn_Phase, 0);
}

// One row of the check that compares the file name with the modules found. The designation and
// name go to a single module out of ten, and line is the expected last log line, unused when
// flashes is true.
struct FileCase {
    const char* name;
    const char* file;
    const char* designation;
    const char* moduleName;
    bool flashes;
    const char* line;
};
// GoogleTest finds this function through the namespace of FileCase and prints the name instead of
// the raw bytes of the struct.
void PrintTo(const FileCase& c, std::ostream* os) { *os << c.name; }
class BurnInFileCheck : public BurnInTest, public ::testing::WithParamInterface<FileCase> {};

TEST_P(BurnInFileCheck, NeedsTheRightKind)
{
    const FileCase& c = GetParam();
    // The file is created under the name of the case, since a missing one would be refused before
    // the name is compared with the modules.
    m.s19File = dir.filePath(c.file);
    QFile f(m.s19File);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    bench.scans = {10};
    bench.designations = QStringList(10, "SIM MODULE");
    bench.names = QStringList(10, "Simulated");
    // Only the sixth module differs, so the check has to look through the whole list and not just
    // at the first entry.
    bench.designations[5] = c.designation;
    bench.names[5] = c.moduleName;
    ASSERT_TRUE(m.startRun(FlashAll));
    run();
    EXPECT_EQ(bench.calls.count("download") > 0, c.flashes);
    if (!c.flashes) {
        EXPECT_EQ(m.log.back(), (LogLine{QString::fromUtf8(c.line), kRed, true}));
    }
}

// A 250k file is refused when only one module is a "KIV 14", or none is, and the K may be upper or
// lower case. A file without 250k in its name is refused as soon as one module has "pulo" in its
// name.
INSTANTIATE_TEST_SUITE_P(
    Table, BurnInFileCheck,
    ::testing::Values(
        FileCase{"k250_designation14", "app_250K.s19", "KIV 14 X", "x", false,
                 "Sie haben vermutlich die falsche s19-Datei gewählt! Diese sollte 125k haben.\r\n"},
        FileCase{"all_need_250", "app_250k.s19", "x", "x", false,
                 "Sie haben vermutlich die falsche s19-Datei gewählt! Diese sollte 125k haben.\r\n"},
        FileCase{"k125_pulo", "app.s19", "x", "my pulo", false,
                 "Sie haben vermutlich die falsche s19-Datei gewählt! Diese sollte 250k haben.\r\n"},
        FileCase{"k125_plain", "app.s19", "x", "y", true, ""}),
    [](const ::testing::TestParamInfo<FileCase>& i) { return std::string(i.param.name); });

TEST_F(BurnInTest, Flash250kWhenEveryModuleNeedsIt)
{
    m.s19File = dir.filePath("app_250k.s19");
    QFile f(m.s19File);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    bench.scans = {10};
    // All ten modules carry the designation that the 250k file needs, the counterpart to the table
    // above, where one alone was not enough.
    bench.designations = QStringList(10, "KIV 14");
    ASSERT_TRUE(m.startRun(FlashAll));
    run();
    EXPECT_EQ(bench.calls.count("download"), 10);
}

TEST_F(BurnInTest, AModuleThatVanishesInAStopRun)
{
    bench.scans = {10, 9};
    // Addressing fails only while index 3 is selected, which the log shows as module 4 because the
    // run lines count from 1. The hook clears the failure for the next module, so the run goes on
    // and sends 9 stop commands.
    bench.onSelect = [this] {
        if (bench.selected == 3)
            module.failing = {"address"};
        else
            module.failing.clear();
    };
    ASSERT_TRUE(m.startRun(StopAll));
    run();
    EXPECT_TRUE(text().contains("Module 4 selected, stopping...\r\n    => Error while adressing module4.\r\n"));
    EXPECT_EQ(module.calls.count("kiv stop"), 9);
    // the verification finds 9 of 10: three rescans, then the final line in green
    EXPECT_EQ(text().count("Nach Scan nur 9 / 10 Module gefunden. Wiederhole...\r\n"), 3);
    EXPECT_EQ(m.log.back(), (LogLine{"Es wurden nur noch 9 / 10 Module gefunden.\r\nVersuchen Sie nochmal alle Module "
                                     "zu suchen und kontrollieren Sie die Anzahl\r\n",
                                     kGreen, true}));
    // One scan at the start, one verification and three rescans make 5. The queue {10, 9} repeats
    // its 9, so the count never recovers.
    EXPECT_EQ(bench.calls.count("scan"), 5);
}

TEST_F(BurnInTest, VerificationRightAtTheSecondRescan)
{
    // The first scan finds 10, the verification 9 and the first rescan 9, which gives two "Nach
    // Scan nur" lines. The second rescan finds 10 and the run ends as a success.
    bench.scans = {10, 9, 9, 10};
    ASSERT_TRUE(m.startRun(StartAll));
    run();
    EXPECT_EQ(text().count("Nach Scan nur"), 2);
    EXPECT_EQ(m.log.back().text, "Vorgang erfolgreich abgeschlossen\r\n");
}

TEST_F(BurnInTest, EraseRunWritesTheUserArea)
{
    bench.scans = {10};
    module.eeprom.fill(0x11);
    ASSERT_TRUE(m.startRun(EraseAll));
    run();
    // The ten modules share one fake memory, so its content alone could not show that each was
    // erased. The count of writes does: one block of 512 bytes at 512 (0x200) for each module.
    EXPECT_EQ(module.calls.count("write bytes 512 512 area 3"), 10);
    EXPECT_EQ(module.eeprom.mid(0x200, 512), QByteArray(512, char(0xFF)));
    // 0x200 + 512 = 0x400 is the first byte behind the erased block and must keep its fill value.
    EXPECT_EQ(module.eeprom[0x400], char(0x11));
    EXPECT_TRUE(text().contains("\r\nEEPROM erase successfully finished.\r\n"));
}

TEST_F(BurnInTest, TicksWhileTheAutomatonRunsDoNothing)
{
    bench.scans = {10};
    ASSERT_TRUE(m.startRun(StopAll));
    // The scan has already delivered its count, but a non-zero state holds the machine back. Five
    // ticks leave the log empty, and the first one with state 0 evaluates the scan.
    bench.state = 5;
    for (int i = 0; i < 5; ++i)
        m.tick();
    EXPECT_TRUE(m.log.empty());
    bench.state = 0;
    m.tick();
    EXPECT_EQ(m.log.size(), 1u);
}

TEST_F(BurnInTest, CancelDuringADownload)
{
    bench.scans = {10};
    ASSERT_TRUE(m.startRun(FlashAll));
    m.tick();   // evaluation
    m.tick();   // first download
    // The fake download leaves the state at 0, so it is set here to make cancel meet a running
    // job. Cancel has to abandon that job, switch the system buttons back on as its last bench
    // call and be idle at once, without another tick.
    bench.state = 5;
    m.cancel();
    EXPECT_EQ(bench.state, 0);
    EXPECT_TRUE(bench.calls.contains("abandon"));
    EXPECT_EQ(bench.calls.back(), "buttons on");
    EXPECT_EQ(m.BurnIn_Phase, 0);
    EXPECT_EQ(uiStates.back(), false);
}

TEST_F(BurnInTest, CancelDuringACommandActsWhenItReturns)
{
    bench.scans = {10};
    ASSERT_TRUE(m.startRun(StopAll));
    m.tick();
    int ticksInside = 0;
    // The hook runs inside the module command, so this tick is nested in the outer one. It must
    // not send a second stop, and a cancel at this point is only noted: the phase stays non-zero
    // until the command has returned.
    module.onStep = [this, &ticksInside](const QString& call) {
        if (call == "kiv stop") {
            m.tick();   // a timer tick while the command waits
            ++ticksInside;
            m.cancel();
            EXPECT_NE(m.BurnIn_Phase, 0);
        }
    };
    m.tick();
    EXPECT_EQ(ticksInside, 1);
    EXPECT_EQ(module.calls.count("kiv stop"), 1);
    EXPECT_EQ(m.BurnIn_Phase, 0);
}

// One row of the error report table: the bytes placed in the error memory, then the expected log
// lines with their colours, matched by position.
struct MemoryCase {
    const char* name;
    std::vector<int> bytes;   // from 0x200
    QStringList lines;
    std::vector<uint32_t> colours;
};
void PrintTo(const MemoryCase& c, std::ostream* os) { *os << c.name; }
class BurnInErrorMemory : public BurnInTest, public ::testing::WithParamInterface<MemoryCase> {};

TEST_P(BurnInErrorMemory, Reports)
{
    const MemoryCase& c = GetParam();
    for (size_t i = 0; i < c.bytes.size(); ++i)
        module.eeprom[0x200 + int(i)] = char(c.bytes[i]);
    bench.found = 3;
    // The report prints the selected index as it stands, so 2 appears as "module 2", while the
    // lines of a run add 1.
    bench.selected = 2;
    m.cdReadErrors_Click();
    QStringList lines;
    std::vector<uint32_t> colours;
    for (const LogLine& l : m.log) {
        lines << l.text;
        colours.push_back(l.colour);
    }
    EXPECT_EQ(lines, c.lines);
    EXPECT_EQ(colours, c.colours);
}

// After the first byte come the restart count and the error count, then two bytes for each record:
// test number and time. A time step is ten minutes, so 15 gives 2h 30min and 255 gives 42h 30min.
// An unknown first byte ends the report with one red line, and 0x12 is reported as invalid test
// number 18.
INSTANTIATE_TEST_SUITE_P(
    Table, BurnInErrorMemory,
    ::testing::Values(
        MemoryCase{"headers_only", {0x79, 3, 0}, {"Saved errors module 2:\r\n", "Restarts: 3\r\n", "Error count: 0\r\n"},
                   {kBlack, kBlack, kBlack}},
        MemoryCase{"erased", {0xFF, 0xFF, 0xFF}, {"    => ID 255 of module 2 is unknown.\r\n"}, {kRed}},
        MemoryCase{"records",
                   {0x79, 1, 3, 0x63, 15, 0x09, 255, 0x12, 1},
                   {"Saved errors module 2:\r\n", "Restarts: 1\r\n", "Error count: 3\r\n",
                    "Error 0 at 2h 30min: I_OUT3 Err ON\r\n", "Error 1 at 42h 30min: U_AI1 (VREF) Err OFF wieder OK\r\n",
                    "    => Test number 18 of module 2 invalid:\r\n"},
                   {kBlack, kBlack, kBlack, kRed, kRed, kRed}}),
    [](const ::testing::TestParamInfo<MemoryCase>& i) { return std::string(i.param.name); });

TEST_F(BurnInTest, ErrorMemoryRefusalsAndReset)
{
    // With no module found the click logs one line and leaves the module access untouched.
    bench.found = 0;
    m.cdReadErrors_Click();
    EXPECT_EQ(m.log.size(), 1u);
    EXPECT_TRUE(module.calls.isEmpty());
    bench.found = 2;
    bench.selected = 1;
    module.failing = {"address"};
    m.cdReadErrors_Click();
    // The whole text is compared, so the line from the click before must be gone: reading starts
    // with a fresh log.
    EXPECT_EQ(text(), "    => Error while adressing module1.\r\n");
    module.failing.clear();
    module.eeprom.fill(0x33);
    // No must leave the memory alone, which the fill value 0x33 shows; the same click with Yes
    // then overwrites all 512 bytes with 0xFF.
    answer = kiv::prompt::No;
    m.cdResetModule_Click();
    EXPECT_EQ(module.eeprom[0x200], char(0x33));
    answer = kiv::prompt::Yes;
    m.cdResetModule_Click();
    EXPECT_EQ(text(), "Module 1 selected, EEPROM is beeing erased... OK\r\n");
    EXPECT_EQ(module.eeprom.mid(0x200, 512), QByteArray(512, char(0xFF)));
}

} // namespace

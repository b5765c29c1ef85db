// Flashing simulated modules on the virtual bus: both generations, the three bootloader
// families, the module checks and every fault the download must report as a failure.
#include "tests/common/flash_bus.h"

#include "can/can_access.h"
#include "flasher/automaton/automaton_globals.h"
#include "flasher/automaton/can_automaton.h"
#include "flasher/download/download_globals.h"
#include "flasher/download/download_port.h"
#include "flasher/download/flasher_window.h"
#include "flasher/protocol/protocol_globals.h"
#include "flasher/s19/s19_readers.h"
#include "shell/prompt/prompt.h"
#include "tests/common/shell_recorders.h"
#include "tests/common/test_paths.h"
#include "sim/sim_host.h"

#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>

using namespace flashtest;
using namespace kiv::sim;

namespace {

// Runs whole downloads against simulated modules and compares the result, the log and the module's
// flash with the records that were sent. moduleOf() and fixtureFor() supply a module and data for
// a family, blocksFor() turns the records into blocks, and a FlashBus carries them through start()
// and runToEnd(). Faults are set on the module before the start, built into a block, or triggered
// from the setProgress hook in the middle of a download. Check ok() before starting, and read the
// final result after runToEnd(), since gDownloadResult is -1 while the download runs.
ModuleConfig moduleOf(Family family, Generation g = Generation::New)
{
    ModuleConfig c = kivtest::modsimModule(0x010203);
    c.family = family;
    c.generation = g;
    // Old modules are set up without blExt; for the new generation the value from modsimModule()
    // stays.
    if (g == Generation::Old)
        c.blExt = false;
    return c;
}

// HCS08DZ128 and HCS12 get two groups of records: one with long addresses such as 048000h and one
// below 10000h. The second group is built with Family::HCS08 to get records with short addresses,
// so one download covers both address forms.
std::vector<Record> fixtureFor(Family family)
{
    switch (family) {
    case Family::HCS08DZ128: {
        auto r = dataRecords(family, 0x048000, 64);
        auto s1 = dataRecords(Family::HCS08, 0x2180, 32, 9);
        r.insert(r.end(), s1.begin(), s1.end());
        return r;
    }
    case Family::HCS12: {
        auto r = dataRecords(family, 0xC08000, 64);
        auto s1 = dataRecords(Family::HCS08, 0x4020, 32, 5);
        r.insert(r.end(), s1.begin(), s1.end());
        return r;
    }
    default:
        return dataRecords(family, 0x1900, 96);
    }
}

// A failure needs all three checks: the result is 0, the expected line is in the log, and no
// success line stands beside it. The line is read as UTF-8 because log texts may contain umlauts.
void expectFailed(FlashBus& fb, const char* line)
{
    EXPECT_EQ(gDownloadResult, 0);
    EXPECT_TRUE(fb.log().contains(QString::fromUtf8(line))) << fb.log().toStdString();
    EXPECT_FALSE(fb.log().contains(QStringLiteral("Download => OK"))) << fb.log().toStdString();
}

struct ScriptedAnswers {
    int box = kiv::prompt::Yes;
    int custom = 1;
    bool checked = false;
    std::optional<QString> password;
    ScriptedAnswers()
    {
        kivtest::clearPromptHistory();
    }
    void install()
    {
        kiv::prompt::setScriptedHandler([this](const kiv::prompt::Request& r) {
            kiv::prompt::Answer a;
            if (r.kind == kiv::prompt::Request::Kind::MessageBox)
                a.button = box;
            else if (r.kind == kiv::prompt::Request::Kind::Custom) {
                a.button = custom;
                a.checked = checked;
            } else
                a.text = password;
            return a;
        });
    }
};

} // namespace

TEST(FlashBus, FlashesEachFamilyAndGeneration)
{
    struct Case { Family family; Generation generation; };
    for (Case c : {Case{Family::HCS08, Generation::New}, Case{Family::HCS08DZ128, Generation::New},
                   Case{Family::HCS12, Generation::New}, Case{Family::HCS08, Generation::Old}}) {
        // Packs both values into one number for the failure message: the last digit is the
        // generation, the digits before it the family.
        SCOPED_TRACE(int(c.family) * 10 + int(c.generation));
        FlashBus fb({moduleOf(c.family, c.generation)});
        ASSERT_TRUE(fb.ok()) << fb.error().toStdString();
        const auto records = fixtureFor(c.family);
        ASSERT_TRUE(fb.start(blocksFor(c.family, records)));
        // The result is -1 from the start until the end, so the 1 checked below must come from
        // this run and not from the case before.
        EXPECT_EQ(gDownloadResult, -1);
        ASSERT_TRUE(fb.runToEnd());
        EXPECT_EQ(gDownloadResult, 1) << fb.log().toStdString();
        if (getenv("FLASH_TEST_LOG"))
            printf("%s\n", fb.log().toUtf8().constData());
        // The complete contents are compared, so a byte written outside the records fails the test
        // just as a missing one does.
        EXPECT_EQ(fb.flash(), imageOf(c.family, records));
        EXPECT_TRUE(fb.log().contains(QStringLiteral(" MCU : Fertig->Download => OK")));
        EXPECT_TRUE(fb.log().contains(QStringLiteral(" MCU : Dauer Erase=")));
        EXPECT_TRUE(fb.log().contains(QStringLiteral(" MCU : Sectoren werden gelöscht : ")));
        EXPECT_TRUE(fb.log().contains(QStringLiteral(" Kein Modul Check verfügbar")));
        EXPECT_EQ(fb.sounds(), std::vector<int16_t>{1});
        // A successful download must also bring the module back out of its bootloader, with stop
        // status 0.
        fb.bus().withModule(0, [](SimModule& m) {
            EXPECT_FALSE(m.inBootloader());
            EXPECT_EQ(m.stopStatus(), 0);
        });
    }
}

TEST(FlashBus, ProgressAndDurationsReported)
{
    FlashBus fb({moduleOf(Family::HCS08)});
    ASSERT_TRUE(fb.ok()) << fb.error().toStdString();
    // The progress hook is called while the flasher window counts as visible; without this line
    // shown would stay empty.
    gFlasherVisible = 1;
    std::vector<int> shown;
    auto& port = kiv::download::flasherWindowPort();
    port.setProgress = [&](int p) { shown.push_back(p); };
    int enabled = 0;
    // Counts the calls with mode -1: the comparison adds 1 for those and 0 for other modes.
    port.enableButtons = [&](int16_t mode) { enabled += mode == -1; };
    const auto records = dataRecords(Family::HCS08, 0x1900, 64);
    ASSERT_TRUE(fb.start(blocksFor(Family::HCS08, records)));
    ASSERT_TRUE(fb.runToEnd());
    EXPECT_EQ(gDownloadResult, 1);
    // 4 data blocks and the end block: 0 25 50 75 100; the bar stays full until the next start.
    const std::vector<int> tail(shown.end() - 5, shown.end());
    // 64 bytes make 4 blocks of 16, so each step is 25 percent. Just the last five values are
    // compared, which leaves out whatever was shown before the data phase. The subtraction needs
    // at least five recorded values.
    EXPECT_EQ(tail, (std::vector<int>{0, 25, 50, 75, 100}));
    EXPECT_EQ(gFlashProgress, 100);
    EXPECT_GE(enabled, 1);
    EXPECT_TRUE(fb.log().contains(QRegularExpression(QStringLiteral(" MCU : Dauer Erase=\\d+\\.\\ds Write=\\d+\\.\\ds\n MCU : Uhrzeit \\d\\d:\\d\\d:\\d\\d"))))
        << fb.log().toStdString();
    EXPECT_TRUE(fb.log().contains(QStringLiteral("[01:08/0] ")));
}

TEST(FlashBus, ModuleErrorAnswersFailTheDownload)
{
    struct Case {
        const char* what;
        std::function<void(SimModule&)> arrange;
        std::function<std::vector<QByteArray>()> blocks;
        const char* line;
    };
    // The block functions in the table capture this by reference, so it has to live as long as the
    // table.
    const auto good = dataRecords(Family::HCS08, 0x1900, 64);
    // Each row holds a change to the module, a function that builds the blocks and the log line
    // expected. In the delay row 400 ms is below the limit for one answer; the delays have to add
    // up within a block, and three of them already make 1200 ms against the 1000 ms allowed.
    const Case cases[] = {
        {"CRC error, then acknowledgements", [](SimModule&) {},
         [&] {
             auto b = blocksFor(Family::HCS08, good);
             // The second argument gives the block a wrong checksum. Block n belongs to record n,
             // so the second data block is the bad one, after a good one has gone through.
             b[1] = blockOf(good[1], true);
             return b;
         },
         "ERROR => MCU :  CRC-Fehler "},
        {"CRC error, then silence", [](SimModule& m) { m.bootloader().options().silentAfterError = true; },
         [&] {
             auto b = blocksFor(Family::HCS08, good);
             // Here the first block is the bad one and the module stays silent after its error.
             // The CRC message must still be reported rather than a plain timeout.
             b[0] = blockOf(good[0], true);
             return b;
         },
         "ERROR => MCU :  CRC-Fehler "},
        {"no start character", [](SimModule&) {},
         [&] {
             auto b = blocksFor(Family::HCS08, good);
             // Overwrites the leading S of the third block; the rest of the block stays valid, so
             // the missing start character is the sole cause of the error.
             b[2][0] = 'X';
             return b;
         },
         "ERROR => MCU : kein Startzeichen empfangen "},
        {"file of another family", [](SimModule&) {},
         [] { return blocksFor(Family::HCS12, dataRecords(Family::HCS12, 0xC08000, 32)); },
         "ERROR => MCU_Flashfehlercode : 2 => ERR_RANGE"},
        {"erase status 29h", [](SimModule& m) { m.bootloader().options().eraseStatus = 0x29; },
         [&] { return blocksFor(Family::HCS08, good); }, "ERROR => ERASE-MCU :& ERR_HCS08(FLASH_ERROR) "},
        {"acknowledgements over 1000 ms per block",
         [](SimModule& m) { m.addFault({FaultTarget::FlashData, FaultKind::Delay, 0, 400, -1}); },
         [&] { return blocksFor(Family::HCS08, good); }, "ERROR => MCU : Download / TIMEOUT"},
        {"acknowledgements stop", [](SimModule& m) { m.bootloader().options().stopAckAfterFrames = 5; },
         [&] { return blocksFor(Family::HCS08, good); }, "ERROR => MCU : Download / TIMEOUT"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FlashBus fb({moduleOf(Family::HCS08)});
        ASSERT_TRUE(fb.ok()) << fb.error().toStdString();
        // The module has to be changed before start(), because the erase and the first blocks
        // follow from there.
        fb.bus().withModule(0, c.arrange);
        ASSERT_TRUE(fb.start(c.blocks()));
        ASSERT_TRUE(fb.runToEnd());
        expectFailed(fb, c.line);
        // A failed erase ends without a sound, the other failures with one. The std::string is
        // needed because comparing the two char pointers would compare addresses, not text.
        EXPECT_EQ(fb.sounds().size(), std::string(c.what) == "erase status 29h" ? 0u : 1u);
    }
}

TEST(FlashBus, UserAbortBetweenBlocks)
{
    FlashBus fb({moduleOf(Family::HCS08)});
    ASSERT_TRUE(fb.ok()) << fb.error().toStdString();
    gFlasherVisible = 1;
    kiv::download::flasherWindowPort().setProgress = [](int p) {
        // Setting gCanState to 0 is how the abort reaches the download. With 256 bytes in 16
        // blocks, 50 percent is reached after 8 blocks, well before the end.
        if (p >= 50)
            gCanState = 0;
    };
    const auto records = dataRecords(Family::HCS08, 0x1900, 256);
    ASSERT_TRUE(fb.start(blocksFor(Family::HCS08, records)));
    ASSERT_TRUE(fb.runToEnd());
    expectFailed(fb, " MCU : Download abgebrochen (Benutzer)");
    // An incomplete image proves that the download really stopped, and not just that it was
    // reported as aborted after all blocks had gone out.
    EXPECT_LT(fb.flash().size(), 256u);
}

TEST(FlashBus, PowerLostThenNewDownloadSucceeds)
{
    FlashBus fb({moduleOf(Family::HCS08)});
    ASSERT_TRUE(fb.ok()) << fb.error().toStdString();
    gFlasherVisible = 1;
    bool cut = false;
    kiv::download::flasherWindowPort().setProgress = [&](int p) {
        // 160 bytes make 10 blocks, so power goes after the fourth. The cut flag keeps later
        // progress calls from switching it off again.
        if (p >= 40 && !cut) {
            cut = true;
            fb.bus().withModule(0, [](SimModule& m) { m.powerOff(); });
        }
    };
    const auto records = dataRecords(Family::HCS08, 0x1900, 160);
    ASSERT_TRUE(fb.start(blocksFor(Family::HCS08, records)));
    ASSERT_TRUE(fb.runToEnd());
    expectFailed(fb, "ERROR => MCU : Download / TIMEOUT");

    kiv::download::flasherWindowPort().setProgress = [](int) {};
    fb.bus().withSim([](Simulator& s) { s.module(0).powerOn(0); });
    // Gives the module time to come up after power returns, before its state is checked.
    QThread::msleep(1500);
    // With an unfinished program in its flash the module must stay in the bootloader, which is
    // what makes the second download possible.
    fb.bus().withModule(0, [](SimModule& m) { EXPECT_TRUE(m.inBootloader()); });
    ASSERT_TRUE(fb.start(blocksFor(Family::HCS08, records)));
    ASSERT_TRUE(fb.runToEnd());
    EXPECT_EQ(gDownloadResult, 1) << fb.log().toStdString();
    // The first attempt left part of the data behind; the second must still end with exactly the
    // image of the records.
    EXPECT_EQ(fb.flash(), imageOf(Family::HCS08, records));
}

TEST(FlashBus, SilentModuleAfterRestartTimesOutAfter20s)
{
    FlashBus fb({moduleOf(Family::HCS08)});
    ASSERT_TRUE(fb.ok()) << fb.error().toStdString();
    fb.bus().withModule(0, [](SimModule& m) { m.addFault({FaultTarget::Restart, FaultKind::NoAnswer, 0, 0, -1}); });
    ASSERT_TRUE(fb.start(blocksFor(Family::HCS08, dataRecords(Family::HCS08, 0x1900, 32))));
    QElapsedTimer t;
    t.start();
    // The wait is longer than the 20 s under test, so that runToEnd() does not give up before the
    // download reports its own timeout.
    ASSERT_TRUE(fb.runToEnd(25000));
    // The clock starts after start() has returned, so a little less than 20 s may be measured; 100
    // ms are allowed for that.
    EXPECT_GE(t.elapsed(), 19900);
    expectFailed(fb, "ERROR => MCU : Download / TIMEOUT");
}

TEST(FlashBus, OldGenerationErrorsFailTheDownload)
{
    const auto good = dataRecords(Family::HCS08, 0x1900, 64);
    // The two errors enter by different ways: the erase error comes from the module's option, the
    // CRC error from a damaged third block.
    for (bool eraseError : {false, true}) {
        SCOPED_TRACE(eraseError);
        FlashBus fb({moduleOf(Family::HCS08, Generation::Old)});
        ASSERT_TRUE(fb.ok()) << fb.error().toStdString();
        auto blocks = blocksFor(Family::HCS08, good);
        if (eraseError)
            fb.bus().withModule(0, [](SimModule& m) { m.bootloader().options().eraseStatus = 0x29; });
        else
            blocks[2] = blockOf(good[2], true);
        ASSERT_TRUE(fb.start(blocks));
        ASSERT_TRUE(fb.runToEnd());
        expectFailed(fb, eraseError ? "ERROR => ERASE-MCU :& ERR_HCS08(FLASH_ERROR) " : "ERROR => MCU :  CRC-Fehler ");
        EXPECT_TRUE(fb.log().contains(QStringLiteral(" [01:08/0] ")));
    }
}

TEST(FlashBus, Dz128RecordRunningPastAWindowIsLeftOutBeforeTheEraseAndTheRestFlashes)
{
    // the file as a build writes it: paged data, low data, and 32 bytes at 3BF0h that run
    // past the window's end at 3BFFh
    std::vector<Record> kept = fixtureFor(Family::HCS08DZ128);
    // 32 bytes from 3BF0h end at 3C0Fh, so 16 fit into the window and 16 do not. The record is
    // dropped as a whole, not cut: its full range appears in the message and none of it in the
    // flash.
    const Record past{1, 0x3BF0, QByteArray(32, char(0x5A))};
    QByteArray file = "S00600004844521B\r\n";
    // blockOf() gives the two type characters followed by raw bytes. The file needs the type as it
    // is and the rest as hex text, hence the split after two.
    for (const Record& r : kept)
        file += blockOf(r).left(2) + blockOf(r).mid(2).toHex().toUpper() + "\r\n";
    // The file closes with an S9 record: count 03 and address 0000 add up to 03h, whose complement
    // is the checksum FC.
    file += blockOf(past).left(2) + blockOf(past).mid(2).toHex().toUpper() + "\r\nS9030000FC\r\n";
    kivtest::ScratchDir dir;
    const QString path = dir.file("dz128.s19");
    {
        // The inner scope closes the file, so that its contents are written out before the reader
        // opens it.
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(file);
    }
    FlashBus fb({moduleOf(Family::HCS08DZ128)});
    ASSERT_TRUE(fb.ok()) << fb.error().toStdString();
    QStringList status;
    gFlasherVisible = 1;
    kiv::download::flasherWindowPort().setStatusPanel = [&](const QString& t) {
        // Calls that just clear the panel are left out, so the size check below counts real
        // messages.
        if (!t.isEmpty())
            status << t;
    };
    QString err;
    const int read = Read_S19_File_HCS08DZ128(path, 2, err);
    kiv::download::resetFlasherWindowPort();
    gFlasherVisible = 0;
    ASSERT_EQ(read, 0) << err.toStdString();
    ASSERT_EQ(status.size(), 1);
    EXPECT_TRUE(status[0].startsWith("Adresse in S19-Datei ignoriert: 3BF0-3C0F")) << status[0].toStdString();
    // Takes the blocks the reader produced, not ones built from kept, so the test covers the way
    // from the file to the module.
    std::vector<QByteArray> blocks(gS19Blocks.begin(), gS19Blocks.end());
    ASSERT_TRUE(fb.start(blocks));
    ASSERT_TRUE(fb.runToEnd());
    EXPECT_EQ(gDownloadResult, 1) << fb.log().toStdString();
    EXPECT_EQ(fb.flash(), imageOf(Family::HCS08DZ128, kept));
    fb.bus().withModule(0, [](SimModule& m) { EXPECT_FALSE(m.inBootloader()); });
}

TEST(FlashBus, WindowEventsRunWhileABlockWaitsForItsAnswer)
{
    FlashBus fb({moduleOf(Family::HCS08)});
    ASSERT_TRUE(fb.ok()) << fb.error().toStdString();
    gFlasherVisible = 1;
    // the first frame's answer comes 300 ms late: the first block waits that long
    fb.bus().withModule(0, [](SimModule& m) { m.addFault({FaultTarget::FlashData, FaultKind::Delay, 0, 300, 1}); });
    QElapsedTimer clock;
    clock.start();
    std::vector<qint64> progress;
    // Records the time of each progress step, not its value; the gaps between steps show how long
    // each block took.
    kiv::download::flasherWindowPort().setProgress = [&](int) { progress.push_back(clock.elapsed()); };
    std::vector<qint64> looks;
    QTimer tick;
    // A Qt timer fires when events are processed on this thread, so its ticks show whether the
    // download lets the window work while it waits.
    tick.setInterval(1);
    QObject::connect(&tick, &QTimer::timeout, [&] { looks.push_back(clock.elapsed()); });
    tick.start();
    const auto records = dataRecords(Family::HCS08, 0x1900, 64);
    ASSERT_TRUE(fb.start(blocksFor(Family::HCS08, records)));
    ASSERT_TRUE(fb.runToEnd());
    EXPECT_EQ(gDownloadResult, 1);
    // the longest time between two progress steps is the late block's
    ASSERT_GE(progress.size(), 2u);
    // Index 1 stands for the gap between steps 0 and 1, the first that exists; the loop moves it
    // to the largest gap.
    size_t late = 1;
    for (size_t i = 1; i < progress.size(); ++i)
        if (progress[i] - progress[i - 1] > progress[late] - progress[late - 1])
            late = i;
    const qint64 firstBlockEnd = progress[late];
    // Makes sure the gap found really is the delayed block, since the added delay alone is 300 ms.
    ASSERT_GE(firstBlockEnd - progress[late - 1], 300);
    // during the last 250 ms of that block's wait the events ran at least every 10 ms
    // (with slack for a busy machine)
    std::vector<qint64> during;
    for (qint64 t : looks)
        if (t >= firstBlockEnd - 250 && t < firstBlockEnd)
            during.push_back(t);
    // Also protects front() below, which must not be called on an empty vector.
    ASSERT_GE(during.size(), 10u);
    // Starts with the gap from the beginning of the 250 ms span to the first tick, so that a late
    // first tick counts as well.
    qint64 longest = during.front() - (firstBlockEnd - 250);
    for (size_t i = 1; i < during.size(); ++i)
        longest = std::max(longest, during[i] - during[i - 1]);
    EXPECT_LE(longest, 60) << during.size() << " looks";
}

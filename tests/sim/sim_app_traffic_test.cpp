// Application traffic of the simulated module: the frame file, the cycles with counter and
// ramp bytes, silence while stopped or in the bootloader, and the burst control line.
#include "sim/modsim_options.h"
#include "sim/sim_app_traffic.h"
#include "sim/simulator.h"
#include "tests/common/test_paths.h"

#include <QFile>
#include <gtest/gtest.h>
#include <ostream>

using namespace kiv::sim;

namespace {

// Takes application frames from text to the bus: parseAppFrames turns lines into AppFrame entries,
// SimAppTraffic holds them, and the Simulator sends them from takeDue while the module's
// application runs. Bad lines are run through a parameterized test built on a table of BadLine
// entries. The timed tests pass their own clock values, so they need no waiting, and counter and
// ramp bytes depend on the order of the takeDue calls. The last test goes through the command line
// with real files in a scratch directory.
struct BadLine {
    const char* name;
    const char* text;
    const char* says;
};
// GoogleTest finds this by argument-dependent lookup and prints the case name instead of the raw
// bytes of the struct.
void PrintTo(const BadLine& b, std::ostream* os) { *os << b.name; }

class AppFrameLines : public ::testing::TestWithParam<BadLine> {};

TEST_P(AppFrameLines, AreRefusedWithTheirLine)
{
    std::vector<AppFrame> frames;
    QString err;
    EXPECT_FALSE(parseAppFrames(QString::fromLatin1(GetParam().text), frames, err));
    // The faulty line is the second in each text, so the number also shows that a leading comment
    // or blank line is counted.
    EXPECT_TRUE(err.startsWith("line 2:")) << err.toStdString();
    EXPECT_TRUE(err.contains(GetParam().says)) << err.toStdString();
}

// A line holds the identifier in hex, the type (0 standard, 1 extended), the DLC, the period in ms
// and then the data bytes. Each case breaks one of these. The lambda makes the name part of the
// test name, so it may hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Sim, AppFrameLines,
                         ::testing::Values(BadLine{"too_few", "# c\n181 0 8\n", "expected"},
                                           BadLine{"bad_id", "\nXYZ 0 8 10\n", "identifier"},
                                           BadLine{"std_too_big", "\n800 0 8 10\n", "7FF"},
                                           BadLine{"bad_type", "\n181 2 8 10\n", "type"},
                                           BadLine{"dlc_9", "\n181 0 9 10\n", "DLC"},
                                           BadLine{"bad_byte", "\n181 0 8 10 1FF\n", "byte"},
                                           BadLine{"bad_ramp", "\n181 0 8 10 rx\n", "ramp"}),
                         [](const auto& i) { return std::string(i.param.name); });

ModuleConfig running()
{
    ModuleConfig c;
    c.appBaud = 5;
    return c;
}

TEST(SimAppTraffic, CyclicFramesCarryCounterAndRampAndStopWithTheApplication)
{
    std::vector<AppFrame> frames;
    QString err;
    // In the first frame c counts up by 1, r3 climbs by 3 and AA is fixed; the fourth byte is not
    // given and stays 0. The second frame has period 0, so it goes out on a burst but not by
    // itself.
    ASSERT_TRUE(parseAppFrames("181 0 4 10 c r3 AA  # comment\n1ABCDEF0 1 8 0 c\n", frames, err))
        << err.toStdString();
    Simulator sim;
    sim.addModule(running());
    sim.setAppTraffic(SimAppTraffic(frames));
    ASSERT_TRUE(sim.appRunning());
    // The first call sends the cyclic frame at once with its counter at 0, and the next is due 10
    // ms later, at 1010.
    std::vector<Outgoing> out = sim.takeDue(1000);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].frame.ID, 0x181);
    EXPECT_EQ(out[0].frame.LEN, 4);
    EXPECT_EQ(out[0].baud, 5);
    EXPECT_EQ(out[0].frame.DATA[2], 0xAA);
    EXPECT_TRUE(sim.takeDue(1005).empty());
    out = sim.takeDue(1010);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].frame.DATA[0], 1);
    EXPECT_EQ(out[0].frame.DATA[1], 3);
    EXPECT_EQ(out[0].frame.DATA[3], 0);

    QString reply = applyControl(sim, "burst 1ABCDEF0 5", 1012);
    EXPECT_EQ(reply, "ok");
    out = sim.takeDue(1012);
    // Just the burst is here, as the cyclic frame is not due at 1012. Its counter runs from 0, so
    // the fifth frame carries 4.
    ASSERT_EQ(out.size(), 5u);
    EXPECT_EQ(out[4].frame.MSGTYPE, MSGTYPE_EXTENDED);
    EXPECT_EQ(out[4].frame.DATA[0], 4);
    // A burst needs an identifier from the frame list and a count.
    EXPECT_TRUE(applyControl(sim, "burst 222 5", 1012).startsWith("error:"));
    EXPECT_TRUE(applyControl(sim, "burst 181", 1012).startsWith("error:"));

    sim.module(0).powerOff();
    EXPECT_FALSE(sim.appRunning());
    EXPECT_TRUE(sim.takeDue(2000).empty());
    EXPECT_TRUE(applyControl(sim, "burst 181 3", 2000).startsWith("error:"));
}

TEST(SimAppTraffic, AModuleInItsBootloaderIsSilent)
{
    ModuleConfig c = running();
    // Without a program the module stays in its bootloader, so the traffic set below has no
    // application to send it.
    c.programPresent = false;
    Simulator sim;
    sim.addModule(c);
    std::vector<AppFrame> frames;
    QString err;
    ASSERT_TRUE(parseAppFrames("181 0 8 10\n", frames, err));
    sim.setAppTraffic(SimAppTraffic(frames));
    EXPECT_FALSE(sim.appRunning());
    for (uint64_t t = 0; t < 100; t += 10)
        for (const Outgoing& o : sim.takeDue(t))
            EXPECT_NE(o.frame.ID, 0x181);
}

TEST(SimAppTraffic, TheOptionReadsTheFileAndRefusesABadOne)
{
    kivtest::ScratchDir dir;
    const QString good = dir.file("app.txt"), bad = dir.file("bad.txt");
    {
        // The block ends the life of both QFile objects, which flushes and closes them before the
        // parser reads the files.
        QFile f(good);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("181 0 8 10 c\n");
        QFile g(bad);
        ASSERT_TRUE(g.open(QIODevice::WriteOnly));
        g.write("181 0\n");
    }
    ModsimOptions o;
    QString err;
    ASSERT_TRUE(parseModsimOptions({"--app-frames", good}, o, err)) << err.toStdString();
    ASSERT_EQ(o.appFrames.size(), 1u);
    EXPECT_EQ(o.appFrames[0].periodMs, 10);
    ModsimOptions o2;
    EXPECT_FALSE(parseModsimOptions({"--app-frames", bad}, o2, err));
    EXPECT_TRUE(err.contains("line 1")) << err.toStdString();
    EXPECT_FALSE(parseModsimOptions({"--app-frames", dir.file("none.txt")}, o2, err));
    EXPECT_TRUE(modsimUsage().contains("--app-frames"));
    EXPECT_TRUE(modsimUsage().contains("burst ID N"));
}

} // namespace

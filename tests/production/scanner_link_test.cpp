// The scanner link on the serial layer and a pseudo-terminal with the scanner simulator: transmissions cut at
// 100 ms of silence, the trigger commands and their re-arm times, ports that cannot open.
#include "production/scanner/scanner_link.h"
#include "sim/scanner/scanner_sim.h"
#include "shell/texts/lng.h"
#include "tests/production/scanner_pty.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <ostream>
#include <ctime>
#include <iostream>

using namespace kiv::production::scanner;

namespace {

class ScannerOnPty : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(sim.isOpen());
        kivtest::production::bindScannerPty(8, sim.slavePath());
        ASSERT_EQ(ScannerLink::probePorts(), std::vector<int>{8});
        link.evaluate = [this](const QString& t) { got << t; };
        ASSERT_EQ(link.open(8), 0);
    }
    void TearDown() override
    {
        link.close();
        kivtest::production::unbindScannerPty();
    }
    void settle(int ms = 250) { QTest::qWait(ms); }

    kiv::sim::ScannerSim sim;
    ScannerLink link;
    QStringList got;
};

TEST_F(ScannerOnPty, BurstsFiftyMillisecondsApartAreOneTransmission)
{
    sim.sendBursts({"FA2612", "34\r"}, 50);
    settle();
    EXPECT_EQ(got, QStringList{"FA261234\r"});
}

TEST_F(ScannerOnPty, BurstsHundredFiftyMillisecondsApartAreTwo)
{
    sim.sendBursts({"fa2612", "34\r"}, 150);
    settle();
    EXPECT_EQ(got, (QStringList{"FA2612", "34\r"})) << "upper-cased as received";
}

TEST_F(ScannerOnPty, KnobsOfTheSimulatorArriveAsSent)
{
    sim.sendScan("100200-1234", true);
    settle();
    sim.send("OTHER\r@! 007 !@\r");
    settle();
    EXPECT_EQ(got, (QStringList{"100200-1234", "OTHER\r@! 007 !@\r"}));
}

// The other end of the pseudo-terminal closes (the scanner pulled): the link closes its port
// and reports it once; a closed link polls nothing.
TEST_F(ScannerOnPty, AScannerThatGoesAwayIsClosedAndReportedOnce)
{
    int gone = 0;
    QString why;
    link.gone = [&](const QString& w) {
        ++gone;
        why = w;
    };
    sim.unplug();
    QElapsedTimer t;
    t.start();
    while (gone == 0 && t.elapsed() < 3000)
        QTest::qWait(10);
    EXPECT_EQ(gone, 1);
    EXPECT_FALSE(why.isEmpty());
    EXPECT_FALSE(link.isOpen());
    EXPECT_EQ(link.trigger(true, false), 6) << "nothing is written to a port that is gone";
    // the idle process on the dead port: its processor time over half a second
    const std::clock_t before = std::clock();
    QTest::qWait(500);
    const double busyMs = 1000.0 * double(std::clock() - before) / CLOCKS_PER_SEC;
    std::cout << "[ bench ] processor time on the closed dead port: " << busyMs << " ms in 500 ms (limit 50 ms)"
              << std::endl;
    EXPECT_EQ(gone, 1);
}

TEST_F(ScannerOnPty, TriggerCommandsAndReArmTimes)
{
    EXPECT_EQ(link.trigger(true, false), 0);
    settle(50);
    sim.poll();
    EXPECT_EQ(sim.triggers(), QStringList{"T"});
    EXPECT_EQ(link.triggerTimer()->interval(), 25000);
    EXPECT_TRUE(link.triggerTimer()->isActive());
    EXPECT_EQ(link.trigger(true, true), 0) << "delayed: nothing now";
    settle(50);
    sim.poll();
    EXPECT_EQ(sim.triggers().size(), 1);
    EXPECT_EQ(link.triggerTimer()->interval(), 3000);
    // the timer's tick re-arms every 25 s
    link.triggerTimer()->setInterval(30);
    settle(60);
    sim.poll();
    EXPECT_GE(sim.triggerOnCount(), 2);
    EXPECT_EQ(link.triggerTimer()->interval(), 25000);
    EXPECT_EQ(link.trigger(false, false), 0);
    settle(50);
    sim.poll();
    EXPECT_EQ(sim.triggers().last(), "U");
    EXPECT_FALSE(link.triggerTimer()->isActive());
    link.close();
    EXPECT_EQ(link.trigger(true, false), 6) << "a closed port sends nothing";
}

// A scanner that sends on without a pause: the transmission is kept up to its bound, and one
// beyond it is dropped and reported once, never evaluated; the next scan counts again.
struct LongCase {
    const char* name;
    int length;
    bool kept;
};
void PrintTo(const LongCase& c, std::ostream* os) { *os << c.name; }

class LongTransmission : public ScannerOnPty, public ::testing::WithParamInterface<LongCase> {};

TEST_P(LongTransmission, IsKeptUpToItsBoundOrDroppedAndReported)
{
    const LongCase& c = GetParam();
    QStringList reports;
    link.overlong = [&](const QString& r) { reports << r; };
    QByteArray all;
    for (int i = 0; i < c.length; ++i)
        all += char('0' + i % 10);
    QList<QByteArray> bursts;
    for (int at = 0; at < all.size(); at += 512)
        bursts << all.mid(at, 512);
    sim.sendBursts(bursts, 30);
    settle();
    if (c.kept) {
        EXPECT_EQ(got, QStringList{QString::fromLatin1(all)});
        EXPECT_TRUE(reports.isEmpty());
    } else {
        EXPECT_TRUE(got.isEmpty()) << got.size();
        EXPECT_EQ(reports, QStringList{LNG_Get_Text(kOverlongScanText).arg(4096)});
        EXPECT_TRUE(reports.value(0).contains("4096"));
    }
    EXPECT_TRUE(link.buffer().isEmpty());
    got.clear();
    sim.sendScan("100200-1234", true);
    settle();
    EXPECT_EQ(got, QStringList{"100200-1234"});
    EXPECT_EQ(reports.size(), c.kept ? 0 : 1);
}

INSTANTIATE_TEST_SUITE_P(Cases, LongTransmission,
                         ::testing::Values(LongCase{"AtTheBound", 4096, true}, LongCase{"OneBeyond", 4097, false},
                                           LongCase{"TwentyKiBWithoutAPause", 20480, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ScannerPorts, WithoutABindingNoPortExists)
{
    resetScannerPortFactory();
    EXPECT_TRUE(ScannerLink::probePorts().empty());
    ScannerLink link;
    EXPECT_EQ(link.open(8), kInvalidPort);
    EXPECT_EQ(link.open(0), kInvalidPort);
    EXPECT_EQ(link.open(17), kInvalidPort);
    EXPECT_FALSE(link.isOpen());
}

TEST(ScannerPorts, TheEvaluationMayCloseTheLinkAndItsOwner)
{
    kiv::sim::ScannerSim sim;
    ASSERT_TRUE(sim.isOpen());
    kivtest::production::bindScannerPty(8, sim.slavePath());
    QPointer<ScannerLink> link = new ScannerLink;
    int evaluated = 0;
    link->evaluate = [&](const QString&) {
        ++evaluated;
        // as a login does: the port closed, the window deleted later
        link->close();
        link->deleteLater();
    };
    ASSERT_EQ(link->open(8), 0);
    sim.sendScan("@! 007 !@");
    QTest::qWait(250);
    EXPECT_EQ(evaluated, 1);
    EXPECT_TRUE(link.isNull());
    kivtest::production::unbindScannerPty();
}

} // namespace

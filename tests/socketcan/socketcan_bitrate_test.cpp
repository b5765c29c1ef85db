// The bit rate on a real controller: each code of the baud table, opened through the
// program's transport on can0 (an SJA1000 at 8 MHz), read back from the kernel; and without
// the right to configure the network, a rate mismatch refused with the command that fixes
// it, with nothing sent.
#include "can/transport/make_transport.h"
#include "can/transport/socketcan_transport.h"
#include "tests/socketcan/socketcan_support.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <gtest/gtest.h>

namespace {

struct RateCase {
    const char* name;
    uint16_t code;   // BTR0/BTR1
    int bitrate;
    int tq;          // ns at 8 MHz: 125 * prescaler
    int tseg1;
    int tseg2;
    int sjw;
};
void PrintTo(const RateCase& c, std::ostream* os) { *os << c.name; }

class SocketCanBitRate : public ::testing::TestWithParam<RateCase> {};

TEST_P(SocketCanBitRate, OpenSetsTheTimingOfTheCodeOnTheInterface)
{
    const RateCase& c = GetParam();
    QString why;
    // another rate first, so that the open has to change it
    ASSERT_TRUE(sctest::bringUp("can0", c.bitrate == 125000 ? 250000 : 125000, &why)) << why.toStdString();
    std::string text;
    auto t = kiv::can::makeTransport("socketcan:can0", &text);
    ASSERT_TRUE(t) << text;
    ASSERT_TRUE(t->open(c.code, {})) << t->errorText();
    const sctest::Timing k = sctest::timingOf("can0");
    EXPECT_TRUE(k.up);
    EXPECT_EQ(k.bitrate, c.bitrate);
    EXPECT_EQ(k.tq, c.tq);
    EXPECT_EQ(k.tseg1, c.tseg1);
    EXPECT_EQ(k.tseg2, c.tseg2);
    EXPECT_EQ(k.sjw, c.sjw);
    t->close();
}

INSTANTIATE_TEST_SUITE_P(
    BaudTable, SocketCanBitRate,
    ::testing::Values(RateCase{"R1000k", 0x0014, 1000000, 125, 5, 2, 1}, RateCase{"R800k", 0x0016, 800000, 125, 7, 2, 1},
                      RateCase{"R500k", 0x001C, 500000, 125, 13, 2, 1}, RateCase{"R250k", 0x011C, 250000, 250, 13, 2, 1},
                      RateCase{"R125k", 0x031C, 125000, 500, 13, 2, 1}, RateCase{"R100k", 0x432F, 100000, 500, 16, 3, 2},
                      RateCase{"R83k", 0x4B14, 83333, 1500, 5, 2, 2}, RateCase{"R50k", 0x472F, 50000, 1000, 16, 3, 2},
                      RateCase{"R33k", 0x1D14, 33333, 3750, 5, 2, 1}, RateCase{"R20k", 0x532F, 20000, 2500, 16, 3, 2},
                      RateCase{"R10k", 0x672F, 10000, 5000, 16, 3, 2}),
    [](const ::testing::TestParamInfo<RateCase>& i) { return std::string(i.param.name); });

TEST(SocketCanBitRateWord, AWordFasterThanCanIsRefusedAndTheInterfaceKeepsItsRate)
{
    // word 0000h: prescaler 1 and three quanta, 2,666,666.7 bit/s
    QString why;
    ASSERT_TRUE(sctest::bringUp("can0", 500000, &why)) << why.toStdString();
    std::string text;
    auto t = kiv::can::makeTransport("socketcan:can0", &text);
    ASSERT_TRUE(t) << text;
    EXPECT_FALSE(t->open(0x0000, {}));
    const std::string error = t->errorText();
    EXPECT_NE(error.find("can0"), std::string::npos) << error;
    EXPECT_NE(error.find("266666"), std::string::npos) << error;
    EXPECT_NE(error.find("1000000"), std::string::npos) << error;
    EXPECT_EQ(sctest::timingOf("can0").bitrate, 500000);
    EXPECT_TRUE(sctest::timingOf("can0").up);
    t->close();
}

// The user's own word on an interface already at its rate with other segments: the word's
// segments are set; a table word at the rate that runs leaves the interface as it is.
TEST(SocketCanBitRateWord, TheUsersOwnWordAtTheRateThatRunsGetsItsOwnSegments)
{
    QString why;
    ASSERT_TRUE(sctest::bringUp("can0", 250000, &why)) << why.toStdString();
    ASSERT_EQ(sctest::timingOf("can0").sjw, 1);
    kiv::can::SocketCanTransport exact("can0");
    exact.setExactTiming(true);
    // 250k with a jump width of 2
    ASSERT_TRUE(exact.open(0x411C, {})) << exact.errorText();
    sctest::Timing k = sctest::timingOf("can0");
    EXPECT_TRUE(k.up);
    EXPECT_EQ(k.bitrate, 250000);
    EXPECT_EQ(k.tq, 250);
    EXPECT_EQ(k.tseg1, 13);
    EXPECT_EQ(k.tseg2, 2);
    EXPECT_EQ(k.sjw, 2);
    exact.close();
    kiv::can::SocketCanTransport table("can0");
    ASSERT_TRUE(table.open(0x011C, {})) << table.errorText();
    k = sctest::timingOf("can0");
    EXPECT_EQ(k.bitrate, 250000);
    EXPECT_EQ(k.sjw, 2) << "a table word at the rate that runs changed the interface";
    table.close();
}

// The child of socketcan_main.cpp without CAP_NET_ADMIN.
struct ChildRun {
    bool opened = false;
    QString text;
    QString output;
};
ChildRun openWithoutTheRight(const QString& iface, uint16_t code, uint32_t id)
{
    const sctest::Cmd c = sctest::runCmd(
        "setpriv", {"--bounding-set=-net_admin", "--inh-caps=-all", "--", QCoreApplication::applicationFilePath(),
                    "--child-open", iface, QString::number(code), QString::number(id)});
    ChildRun r;
    r.output = c.output;
    for (const QString& line : c.output.split('\n'))
        if (line.startsWith("open ")) {
            r.opened = line.startsWith("open 1");
            r.text = line.mid(7);
        }
    return r;
}

class SocketCanNoRight : public ::testing::Test {
protected:
    void SetUp() override
    {
        QString why;
        ASSERT_TRUE(sctest::bringUp("can1", 500000, &why)) << why.toStdString();
        ASSERT_TRUE(sctest::bringUp("can0", 500000, &why)) << why.toStdString();
        ASSERT_TRUE(dump.start(&why)) << why.toStdString();
    }
    // Waits a while for frames at id on can1.
    int framesAt(uint32_t id, int ms)
    {
        QDeadlineTimer d(ms);
        int n = 0;
        do {
            n = 0;
            for (const sctest::Logged& f : dump.frames())
                n += f.id == id ? 1 : 0;
        } while (n == 0 && !d.hasExpired());
        return n;
    }
    sctest::Candump dump{"can1"};
};

TEST_F(SocketCanNoRight, MismatchIsRefusedWithTheKernelsOwnAnswerEveryTime)
{
    for (int round = 0; round < 3; ++round) {
        const ChildRun r = openWithoutTheRight("can0", 0x011C, 0x126);
        EXPECT_FALSE(r.opened) << r.output.toStdString();
        // the answer of the call that was refused, not what an earlier call left behind
        EXPECT_TRUE(r.text.contains("Operation not permitted")) << r.output.toStdString();
        EXPECT_FALSE(r.text.contains("Invalid argument")) << r.output.toStdString();
        EXPECT_TRUE(r.text.contains("CAP_NET_ADMIN")) << r.output.toStdString();
        // nothing of a library's own on the program's output
        EXPECT_FALSE(r.output.contains("RTNETLINK")) << r.output.toStdString();
        EXPECT_FALSE(r.output.contains("no link data found")) << r.output.toStdString();
    }
    EXPECT_EQ(framesAt(0x126, 1000), 0);
    EXPECT_EQ(sctest::timingOf("can0").bitrate, 500000);
}

TEST_F(SocketCanNoRight, AVirtualInterfaceIsTakenAsItIsWithoutAWordOnTheOutput)
{
    QString why;
    ASSERT_TRUE(sctest::makeVcan("vcan1", &why)) << why.toStdString();
    const ChildRun r = openWithoutTheRight("vcan1", 0x011C, 0x127);
    sctest::removeLink("vcan1");
    EXPECT_TRUE(r.opened) << r.output.toStdString();
    EXPECT_TRUE(r.output.contains("send 0")) << r.output.toStdString();
    EXPECT_FALSE(r.output.contains("no link data found")) << r.output.toStdString();
    EXPECT_FALSE(r.output.contains("RTNETLINK")) << r.output.toStdString();
}

TEST_F(SocketCanNoRight, MismatchIsRefusedWithTheCommandAndNothingIsSent)
{
    const ChildRun r = openWithoutTheRight("can0", 0x011C, 0x123);
    EXPECT_FALSE(r.opened) << r.output.toStdString();
    EXPECT_TRUE(r.text.contains("can0")) << r.output.toStdString();
    EXPECT_TRUE(r.text.contains("500000")) << "the interface's rate: " << r.output.toStdString();
    EXPECT_TRUE(r.text.contains("250000")) << "the rate needed: " << r.output.toStdString();
    EXPECT_TRUE(r.text.contains("ip link set can0")) << r.output.toStdString();
    EXPECT_EQ(framesAt(0x123, 1500), 0);
    // the interface kept its rate
    EXPECT_EQ(sctest::timingOf("can0").bitrate, 500000);
    EXPECT_TRUE(sctest::timingOf("can0").up);
}

TEST_F(SocketCanNoRight, DownInterfaceIsRefusedWithItsName)
{
    QString out;
    ASSERT_TRUE(sctest::ip({"link", "set", "can0", "down"}, &out)) << out.toStdString();
    const ChildRun r = openWithoutTheRight("can0", 0x001C, 0x125);
    EXPECT_FALSE(r.opened) << r.output.toStdString();
    EXPECT_TRUE(r.text.contains("can0")) << r.output.toStdString();
    EXPECT_FALSE(sctest::timingOf("can0").up);
    EXPECT_EQ(framesAt(0x125, 1000), 0);
}

TEST_F(SocketCanNoRight, MatchingRateOpensAndSends)
{
    const ChildRun r = openWithoutTheRight("can0", 0x001C, 0x124);
    EXPECT_TRUE(r.opened) << r.output.toStdString();
    EXPECT_EQ(framesAt(0x124, 5000), 1) << r.output.toStdString();
}

} // namespace

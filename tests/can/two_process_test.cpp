// Frames between two processes: this test on each adapter family, a peer process on PCAN-Basic.
#include "can/can_access.h"
#include "can/can_globals.h"
#include "can/can_message_build.h"
#include "shell/settings/settings_flasher.h"
#include "tests/common/canbus_fixture.h"
#include "tests/common/canbus_peer.h"

#include <QElapsedTimer>
#include <gtest/gtest.h>

namespace {

// Plays one side of a frame exchange while a second process, started with a filter on
// CanPeer.Echo, plays the other. The test opens its channel, waits for the peer's ready frame,
// sends 20 frames and checks the answer to each, then sends a stop frame and checks the peer's
// exit code. The channel must be open before the peer starts, or the ready frame could be missed.
class TwoProcessTest : public kivtest::CanBusFixture, public ::testing::WithParamInterface<int16_t> {};

bool readWithin(CAN_Message& m, int ms)
{
    QElapsedTimer t;
    t.start();
    int16_t ch = 0;
    while (t.elapsed() < ms) {
        if (CAN_Interface_Read(m, ch) == 0)
            return true;
        CAN_Interface_Wait(0, 1);
    }
    return false;
}

} // namespace

TEST(CanPeer, Echo)
{
    // A negative code means this run was not started as the peer, so an ordinary run skips the
    // test.
    const int code = kivtest::runCanPeerIfAsked();
    if (code < 0)
        GTEST_SKIP() << "runs only as the peer process of TwoProcessTest";
    // Ends the process at once with the peer's own code, which the parent reads through
    // exitCode().
    std::exit(code);
}

TEST_P(TwoProcessTest, FramesPassBothWays)
{
    gCanInterface = GetParam();
    int16_t ch = 0;
    QString err;
    int32_t actual = 0;
    ASSERT_EQ(CAN_Interface_Start(0x031C, ch, err, actual), 0) << err.toStdString();
    QProcess peer;
    ASSERT_TRUE(kivtest::startCanPeer(peer, 5, 0x031C, {QStringLiteral("--gtest_filter=CanPeer.Echo")}));
    CAN_Message m;
    // Allows for the start of a whole process, hence longer than the 2000 ms per answer.
    ASSERT_TRUE(readWithin(m, 8000)) << "the peer never reported";
    ASSERT_EQ(m.ID, kivtest::kPeerReadyId);
    int32_t t = 0;
    for (uint8_t i = 0; i < 20; ++i) {
        CAN_Message out = kiv::can::makeMessage(0x100 + 2 * i, MSGTYPE_STANDARD, {i, 0xA5});
        ASSERT_EQ(CAN_Interface_Write(out, ch, t), 0);
        CAN_Message in;
        ASSERT_TRUE(readWithin(in, 2000)) << int(i);
        // Each answer uses the identifier after the question's: for i = 3, 0x106 goes out and
        // 0x107 comes back with first byte 3.
        EXPECT_EQ(in.ID, 0x101 + 2 * i);
        EXPECT_EQ(in.LEN, 2);
        EXPECT_EQ(in.DATA[0], i);
    }
    CAN_Message stop = kiv::can::makeMessage(kivtest::kPeerStopId, MSGTYPE_STANDARD, {});
    ASSERT_EQ(CAN_Interface_Write(stop, ch, t), 0);
    ASSERT_TRUE(peer.waitForFinished(5000));
    EXPECT_EQ(peer.exitCode(), 0);
}

INSTANTIATE_TEST_SUITE_P(Adapters, TwoProcessTest, ::testing::Values(int16_t(0), int16_t(2), int16_t(3), int16_t(5), int16_t(8)),
                         [](const auto& info) {
                             switch (info.param) {
                             case 0: return std::string("PcanUsb");
                             case 2: return std::string("Sontheim");
                             case 3: return std::string("PcanPci");
                             case 5: return std::string("PcanBasic");
                             case 8: return std::string("VectorXl");
                             default: return "Adapter" + std::to_string(info.param);
                             }
                         });

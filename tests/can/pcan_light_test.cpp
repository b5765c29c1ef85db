// PCAN-USB and PCAN-PCI through the access layer over the virtual bus.
#include "can/can_access.h"
#include "can/can_globals.h"
#include "can/can_message_build.h"
#include "can/can_status.h"
#include "can/adapters/driver_library.h"
#include "can/transport/virtual_bus_client.h"
#include "shell/settings/settings_flasher.h"
#include "shell/texts/lng.h"
#include "tests/common/canbus_fixture.h"

#include <gtest/gtest.h>

using kiv::can::CanFrame;
using kiv::can::VirtualBusClient;

namespace {

// Runs the same tests for adapters 0 and 3 through the CAN access layer, with the adapter number
// as the test parameter. start() opens channel 0 on the virtual bus, VirtualBusClient objects act
// as the peers that acknowledge, send or occupy the device, and the tests compare driver codes,
// texts and the global channel state. A peer must use the same rate code as the channel, or it
// cannot acknowledge the channel's frames.
class PcanLightTest : public kivtest::CanBusFixture, public ::testing::WithParamInterface<int16_t> {
protected:
    void SetUp() override
    {
        CanBusFixture::SetUp();
        gCanInterface = GetParam();
    }
};

} // namespace

TEST_P(PcanLightTest, OpensAndPassesFramesBothWays)
{
    VirtualBusClient peer;
    ASSERT_TRUE(peer.open("main", 0x001C));
    ASSERT_EQ(start(), 0) << err.toStdString();
    EXPECT_EQ(gCanChannelOpen[0], -1);
    EXPECT_EQ(gCanBaudCode, 0x001C);

    CAN_Message out = kiv::can::makeMessage(0x1FFFFFF0, MSGTYPE_EXTENDED, {1, 2, 3, 4, 5, 6, 7, 8});
    int16_t ch = 0;
    int32_t t = 0;
    ASSERT_EQ(CAN_Interface_Write(out, ch, t), 0);
    CanFrame f;
    ASSERT_TRUE(peer.wait(1000) && peer.receive(f));
    EXPECT_TRUE(f.extended);
    EXPECT_EQ(f.id, 0x1FFFFFF0u);
    EXPECT_EQ(f.dlc, 8);
    EXPECT_EQ(f.data[7], 8);

    CanFrame back;
    back.id = 0x7E1;
    back.dlc = 2;
    back.data[0] = 0xAA;
    back.data[1] = 0x55;
    ASSERT_EQ(peer.send(back), VirtualBusClient::SendResult::Sent);
    CAN_Message in;
    // Frames arrive in their own time, and a read before that would return 32 for an empty queue.
    ASSERT_TRUE(CAN_Interface_Wait(0, 1000));
    ASSERT_EQ(CAN_Interface_Read(in, ch), 0);
    EXPECT_EQ(in.ID, 0x7E1);
    EXPECT_EQ(in.MSGTYPE, MSGTYPE_STANDARD);
    EXPECT_EQ(in.LEN, 2);
    EXPECT_EQ(in.DATA[1], 0x55);
}

TEST_P(PcanLightTest, EmptyQueueClearsOnlyTheIdentifier)
{
    ASSERT_EQ(start(), 0);
    // The message is filled beforehand to show what an empty read touches: ID becomes 0, while
    // type, length and data stay, so a caller must go by the return code.
    CAN_Message m = kiv::can::makeMessage(0x123, MSGTYPE_EXTENDED, {9, 9});
    int16_t ch = 0;
    EXPECT_EQ(CAN_Interface_Read(m, ch), 32);
    EXPECT_EQ(m.ID, 0);
    EXPECT_EQ(m.MSGTYPE, MSGTYPE_EXTENDED);
    EXPECT_EQ(m.LEN, 2);
    EXPECT_EQ(m.DATA[0], 9);
}

TEST_P(PcanLightTest, UnacknowledgedFramesShowBusErrorUntilAnAcknowledgedOne)
{
    ASSERT_EQ(start(0x031C), 0);
    // This client runs at 0x001C and the channel at 0x031C, so it cannot acknowledge and the
    // status turns to 0x08.
    VirtualBusClient wrongRate;
    ASSERT_TRUE(wrongRate.open("main", 0x001C));
    CAN_Message m = kiv::can::makeMessage(0x100, MSGTYPE_STANDARD, {1});
    int16_t ch = 0;
    int32_t t = 0;
    ASSERT_EQ(CAN_Interface_Write(m, ch, t), 0);
    QString text;
    EXPECT_EQ(CAN_Interface_Status(text, 0), 0x08);
    EXPECT_EQ(text, LNG_Get_Text(90));

    VirtualBusClient peer;
    ASSERT_TRUE(peer.open("main", 0x031C));
    // With a peer at the channel's rate the next frame is acknowledged, and that alone brings the
    // status back to 0; no reset is called.
    ASSERT_EQ(CAN_Interface_Write(m, ch, t), 0);
    EXPECT_EQ(CAN_Interface_Status(text, 0), 0);
    EXPECT_EQ(text, LNG_Get_Text(86));
}

TEST_P(PcanLightTest, BadMessagesAreRefusedByTheDriver)
{
    ASSERT_EQ(start(), 0);
    int16_t ch = 0;
    int32_t t = 0;
    CAN_Message longMsg = kiv::can::makeMessage(0x100, MSGTYPE_STANDARD, {1});
    // A classic CAN frame carries at most 8 data bytes, so 9 is the first length out of range.
    longMsg.LEN = 9;
    EXPECT_EQ(CAN_Interface_Write(longMsg, ch, t), 0x8000);
    // The highest 29-bit identifier is 0x1FFFFFFF and the highest 11-bit one 0x7FF; this value and
    // 0x800 below are each one too high.
    CAN_Message bigId = kiv::can::makeMessage(0x20000000, MSGTYPE_EXTENDED, {1});
    EXPECT_EQ(CAN_Interface_Write(bigId, ch, t), 0x8000);
    CAN_Message bigStd = kiv::can::makeMessage(0x800, MSGTYPE_STANDARD, {1});
    EXPECT_EQ(CAN_Interface_Write(bigStd, ch, t), 0x8000);
}

TEST_P(PcanLightTest, DeviceHeldByAnotherUserIsText61)
{
    VirtualBusClient other;
    const std::string device = GetParam() == 0 ? "pcan_usb" : "pcan_pci";
    ASSERT_TRUE(other.open("main", 0x001C, device));
    EXPECT_EQ(start(), 2);
    EXPECT_EQ(err, LNG_Get_Text(61));
    EXPECT_EQ(gCanChannelOpen[0], 0);
}

TEST_P(PcanLightTest, HubKilledWhileOpenGivesErrorsAndReopenWorks)
{
    VirtualBusClient peer;
    ASSERT_TRUE(peer.open("main", 0x001C));
    ASSERT_EQ(start(), 0);
    stopHub();
    CAN_Message m = kiv::can::makeMessage(0x100, MSGTYPE_STANDARD, {1});
    int16_t ch = 0;
    int32_t t = 0;
    int32_t r = CAN_Interface_Write(m, ch, t);
    // The first write may still succeed before the loss of the hub is noticed; after a wait of up
    // to 100 ms the second must report it.
    if (r == 0)
        r = (CAN_Interface_Wait(0, 100), CAN_Interface_Write(m, ch, t));
    EXPECT_EQ(r, 0x10000);
    QString text;
    EXPECT_EQ(CAN_Interface_Status(text, 0), 0x10000);
    EXPECT_EQ(CAN_Interface_Read(m, ch), 0x10000);

    restartHub();
    // The peer lost its connection with the hub too and must open again.
    ASSERT_TRUE(peer.open("main", 0x001C));
    int16_t reset = 0;
    // The reset brings the channel back, shown by the write that follows without a new start();
    // its return value is 7 here, not 0.
    EXPECT_EQ(CAN_Interface_Status_Reset(reset, text), 7);
    ASSERT_EQ(CAN_Interface_Write(m, ch, t), 0);
    CanFrame f;
    EXPECT_TRUE(peer.wait(1000) && peer.receive(f));
}

TEST_P(PcanLightTest, BaudChangeSkipsSameCodeAndNeedsAnOpenChannel)
{
    int16_t same = 1;
    QString text;
    EXPECT_EQ(CAN_Interface_Baudrate_Change(0x001C, same, 0, text), 6);
    EXPECT_EQ(text, QStringLiteral("Index 0") + LNG_Get_Text(136));
    ASSERT_EQ(start(), 0);
    EXPECT_EQ(CAN_Interface_Baudrate_Change(0x001C, same, 0, text), 0);
    int16_t any = 0;
    EXPECT_EQ(CAN_Interface_Baudrate_Change(0x031C, any, 0, text), 0);
    EXPECT_EQ(gCanBaudCode, 0x031C);
    VirtualBusClient peer;
    ASSERT_TRUE(peer.open("main", 0x031C));
    CAN_Message m = kiv::can::makeMessage(0x100, MSGTYPE_STANDARD, {1});
    int16_t ch = 0;
    int32_t t = 0;
    ASSERT_EQ(CAN_Interface_Write(m, ch, t), 0);
    CanFrame f;
    EXPECT_TRUE(peer.wait(1000) && peer.receive(f)) << "the new rate is in use";
}

INSTANTIATE_TEST_SUITE_P(UsbAndPci, PcanLightTest, ::testing::Values(int16_t(0), int16_t(3)),
                         [](const auto& info) {
                             // gtest needs a plain name, unique per parameter; 0 and 3 are the
                             // values in use, so the run shows PcanUsb and PcanPci.
                             switch (info.param) {
                             case 0: return std::string("PcanUsb");
                             case 2: return std::string("Sontheim");
                             case 3: return std::string("PcanPci");
                             case 5: return std::string("PcanBasic");
                             default: return "Adapter" + std::to_string(info.param);
                             }
                         });

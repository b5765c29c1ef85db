// Sontheim through the access layer.
#include "can/adapters/driver_library.h"
#include "can/adapters/sontheim/sontheim_backend.h"
#include "can/can_access.h"
#include "can/can_globals.h"
#include "can/can_message_build.h"
#include "can/can_status.h"
#include "can/transport/virtual_bus_client.h"
#include "shell/prompt/prompt.h"
#include "tests/common/shell_recorders.h"
#include "shell/settings/settings_flasher.h"
#include "tests/common/canbus_fixture.h"

#include <QElapsedTimer>
#include <gtest/gtest.h>

using kiv::can::CanFrame;
using kiv::can::VirtualBusClient;

namespace {

// Runs adapter 2 through the CAN access layer on a virtual bus and, at the end, checks the record
// conversions on their own. An open takes two steps, a handle in gSontheimHandle and then the
// rate, and a rate failure must give the handle back. This adapter differs from the PCAN ones in
// several answers: an idle read gives -1 after a short wait, the status stays 0, and driver errors
// are negative numbers with their text.
class SontheimTest : public kivtest::CanBusFixture {
protected:
    void SetUp() override
    {
        CanBusFixture::SetUp();
        gCanInterface = 2;
    }
    int16_t start(int32_t code = 0x031C) { return CanBusFixture::start(code); }
};

} // namespace

TEST_F(SontheimTest, OpensAndPassesFramesBothWays)
{
    VirtualBusClient peer;
    ASSERT_TRUE(peer.open("main", 0x031C));
    ASSERT_EQ(start(), 0) << err.toStdString();
    EXPECT_NE(gSontheimHandle, 0);
    CAN_Message m = kiv::can::makeMessage(0x1FFFFFF1, MSGTYPE_EXTENDED, {1, 2, 3});
    int16_t ch = 0;
    int32_t t = 0;
    ASSERT_EQ(CAN_Interface_Write(m, ch, t), 0);
    CanFrame f;
    ASSERT_TRUE(peer.wait(1000) && peer.receive(f));
    EXPECT_TRUE(f.extended);
    EXPECT_EQ(f.id, 0x1FFFFFF1u);

    CanFrame back;
    back.id = 0x7F1;
    back.dlc = 1;
    back.data[0] = 0x42;
    ASSERT_EQ(peer.send(back), VirtualBusClient::SendResult::Sent);
    CAN_Message in;
    in.DATA[8] = 0x99;
    // No separate wait is needed before this read, since it waits some 10 ms for a frame itself.
    ASSERT_EQ(CAN_Interface_Read(in, ch), 0);
    EXPECT_EQ(in.ID, 0x7F1);
    EXPECT_EQ(in.MSGTYPE, MSGTYPE_STANDARD);
    EXPECT_EQ(in.DATA[0], 0x42);
    EXPECT_EQ(in.DATA[8], 0x99) << "the ninth byte is left as it was";
}

TEST_F(SontheimTest, IdleReadTimesOutAfterAboutTenMilliseconds)
{
    ASSERT_EQ(start(), 0);
    CAN_Message in;
    int16_t ch = 0;
    QElapsedTimer t;
    t.start();
    EXPECT_EQ(CAN_Interface_Read(in, ch), -1);
    // 9 rather than 10 leaves room for whole-millisecond rounding, and 500 for a busy machine.
    EXPECT_GE(t.elapsed(), 9);
    EXPECT_LT(t.elapsed(), 500);
}

TEST_F(SontheimTest, RatesWithoutADriverIndexFailWith107)
{
    // -30584 is 0x8888 read as a signed 16-bit number: 34952 - 65536.
    for (int32_t code : {0x4B14, 0x1D14, 0x672F, -30584}) {
        EXPECT_EQ(start(code), 2);
        EXPECT_EQ(err, QStringLiteral("Sontheim-Adapter Error Init: -107 (Currently not used / reserved.)"));
        EXPECT_EQ(gCanChannelOpen[0], 0);
        EXPECT_EQ(gSontheimHandle, 0) << "the handle opened is closed again";
    }
}

TEST_F(SontheimTest, BaudChangeReopensAndAlwaysTakesTheCode)
{
    int16_t f = 0;
    QString text;
    EXPECT_EQ(CAN_Interface_Baudrate_Change(0x001C, f, 0, text), 6);
    ASSERT_EQ(start(), 0);
    EXPECT_EQ(CAN_Interface_Baudrate_Change(0x001C, f, 0, text), 0);
    EXPECT_EQ(CAN_Interface_Baudrate_Change(0x4B14, f, 0, text), -107);
    EXPECT_EQ(text, QStringLiteral("Sontheim-Adapter Error Baud-Change: -107 (Currently not used / reserved.)"));
    // The refused code is stored all the same; the PCAN-Basic adapter goes back to the old one in
    // this case.
    EXPECT_EQ(gCanBaudCode, 0x4B14);
}

TEST_F(SontheimTest, ResetReopensAndShowsAFailure)
{
    ASSERT_EQ(start(), 0);
    int16_t ch = 0;
    QString text;
    EXPECT_EQ(CAN_Interface_Reset(ch, text), 0);
    EXPECT_EQ(gCanChannelOpen[0], -1);
    // The reset opens the device again, so the fault on canOpen strikes inside the next reset.
    ASSERT_EQ(kiv::can::driverControl(QStringLiteral("libsieca132.so"), QStringLiteral("fault canOpen -17")), 0);
    EXPECT_EQ(CAN_Interface_Reset(ch, text), 2);
    // One entry also proves that the successful reset before showed no prompt.
    ASSERT_EQ(kivtest::promptHistory().size(), 1u);
    EXPECT_EQ(kivtest::promptHistory()[0].title, QStringLiteral("CAN_Interface_Reset"));
    EXPECT_TRUE(kivtest::promptHistory()[0].text.startsWith(QStringLiteral("Sontheim-Adapter Error Init: -17")));
}

TEST_F(SontheimTest, StatusIsAlwaysZero)
{
    ASSERT_EQ(start(), 0);
    CAN_Message m = kiv::can::makeMessage(0x1, MSGTYPE_STANDARD, {});
    int16_t ch = 0;
    int32_t t = 0;
    // Nobody acknowledges this frame; the PCAN adapters report 0x08 then, while this one stays at
    // 0 with No error.
    ASSERT_EQ(CAN_Interface_Write(m, ch, t), 0);
    QString text;
    EXPECT_EQ(CAN_Interface_Status(text, 0), 0);
    EXPECT_EQ(text, QStringLiteral("No error"));
}

TEST(SontheimRecord, ConversionsBothWays)
{
    CAN_Message remote = kiv::can::makeMessage(0x123, MSGTYPE_RTR, {7});
    Sontheim_CMSG rec;
    Sontheim_Msg_To_CMSG(rec, remote);
    EXPECT_EQ(rec.extended, 1) << "any type but 0 is sent extended";
    EXPECT_EQ(rec.remote, 0);
    EXPECT_EQ(rec.len, 1);
    EXPECT_EQ(rec.lost, 0);
    struct Case { uint8_t ext, rtr, type; };
    // On the way back the extended field is read by value: 0 is standard, 1 extended and 5 status,
    // while a set remote field with extended 0 gives MSGTYPE_RTR.
    for (const Case c : {Case{0, 0, MSGTYPE_STANDARD}, {1, 0, MSGTYPE_EXTENDED}, {5, 0, MSGTYPE_STATUS}, {0, 1, MSGTYPE_RTR}}) {
        Sontheim_CMSG in;
        in.extended = c.ext;
        in.remote = c.rtr;
        CAN_Message out;
        Sontheim_CMSG_To_Msg(out, in);
        EXPECT_EQ(out.MSGTYPE, c.type);
    }
}

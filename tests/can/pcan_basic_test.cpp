// PCAN-Basic through the access layer: channel list and choice, open, baud change, faults.
#include "can/adapters/driver_library.h"
#include "can/adapters/pcan_basic/pcan_basic_backend.h"
#include "can/can_access.h"
#include "can/can_globals.h"
#include "can/can_message_build.h"
#include "can/can_error_text.h"
#include "can/can_status.h"
#include "can/transport/virtual_bus_client.h"
#include "shell/settings/settings_lngptnr.h"
#include "shell/settings/settings_flasher.h"
#include "shell/texts/lng.h"
#include "tests/common/canbus_fixture.h"
#include "tests/common/station_profiles_low.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using kiv::can::CanFrame;
using kiv::can::VirtualBusClient;

namespace {

// Runs adapter 5 through the CAN access layer on a virtual bus and checks return codes, the text
// in err and the state kept in gCanApiClients and gCanChannelOpen. Commands to the driver library
// set which hardware is present and make chosen driver calls fail, so they must come before the
// call under test. VirtualBusClient objects play the other users: opened with a device name they
// occupy a handle, without one they are peers on the bus.
const QString kLib = QStringLiteral("libpcanbasic.so");

class PcanBasicTest : public kivtest::CanBusFixture {
protected:
    void SetUp() override
    {
        CanBusFixture::SetUp();
        gCanInterface = 5;
        kivtest::profiles::language(2);
        // The driver's texts follow this setting: with 2 they come in English, with 1 in German.
        gLngIdSetting = 2;
    }
    // The channel comes first here and the rate code second, the reverse of the base fixture's
    // start().
    int16_t start(int16_t ch = 0, int32_t code = 0x001C) { return CanBusFixture::start(code, ch); }
    // A failed ASSERT leaves this helper alone, not the test that called it, so the test runs on
    // with the hardware unprepared.
    void control(const QString& c) { ASSERT_EQ(kiv::can::driverControl(kLib, c), 0) << c.toStdString(); }
};

} // namespace

TEST_F(PcanBasicTest, ListsPresentChannelsWithTheirState)
{
    // Five handles are present, but 0x21 is an ISA one and drops out, which leaves four.
    control(QStringLiteral("hardware 0x41,0x51,0x52,0x61,0x21"));
    VirtualBusClient other;
    ASSERT_TRUE(other.open("main", 0x001C, "pcanbasic:0x51"));
    int16_t count = 0;
    QVector<CAN_Baud_Entry> list;
    ASSERT_EQ(PCAN_Basic_List_Channels(count, list, err), 0);
    ASSERT_EQ(count, 4) << "ISA handles are never listed";
    EXPECT_EQ(list[0].Name, QStringLiteral("PCI1"));
    EXPECT_EQ(list[1].Name, QStringLiteral("USB1"));
    // Reg is 1 for the handle the other client occupies and 0 for a free one.
    EXPECT_EQ(list[1].Reg, 1);
    EXPECT_EQ(list[2].Nr, 0x52);
    EXPECT_EQ(list[2].Reg, 0);
    EXPECT_EQ(list[3].Name, QStringLiteral("PCC1"));
}

TEST_F(PcanBasicTest, ChoosesTheFirstFreeChannel)
{
    VirtualBusClient other;
    ASSERT_TRUE(other.open("main", 0x001C, "pcanbasic:0x51"));
    ASSERT_EQ(start(), 0) << err.toStdString();
    EXPECT_EQ(gCanApiClients[0].BasicChannel, 0x52);
    EXPECT_EQ(gCanApiClients[0].BasicChannelChosen, -1);
    EXPECT_EQ(gCanApiClients[0].BaudCode, 0x001C);
    EXPECT_EQ(gCanApiClients[0].BasicErrLanguage, 9);
}

TEST_F(PcanBasicTest, NoChannelOrAllBusy)
{
    control(QStringLiteral("hardware none"));
    // Both cases return 2 and the text tells them apart: 131 with no hardware at all, 130 when
    // what is there is in use.
    EXPECT_EQ(start(), 2);
    EXPECT_EQ(err, LNG_Get_Text(131));
    control(QStringLiteral("hardware 0x51"));
    VirtualBusClient other;
    ASSERT_TRUE(other.open("main", 0x001C, "pcanbasic:0x51"));
    EXPECT_EQ(start(), 2);
    EXPECT_EQ(err, LNG_Get_Text(130));
    EXPECT_EQ(gCanChannelOpen[0], 0);
}

TEST_F(PcanBasicTest, InvalidStoredHandlePicksANewChannel)
{
    gCanApiClients[0].BasicChannel = 0x51;
    // The fault hits one call: the try with the stored 0x51 fails, then the search finds the same
    // handle free and its own CAN_Initialize succeeds.
    control(QStringLiteral("fault CAN_Initialize 0x1400"));
    ASSERT_EQ(start(), 0) << err.toStdString();
    EXPECT_EQ(gCanApiClients[0].BasicChannelChosen, -1);
    EXPECT_EQ(gCanApiClients[0].BasicChannel, 0x51);
}

TEST_F(PcanBasicTest, TwoChannelsOnTheirOwnBuses)
{
    ASSERT_EQ(start(0), 0) << err.toStdString();
    ASSERT_EQ(start(1, 0x031C), 0) << err.toStdString();
    EXPECT_NE(gCanApiClients[0].BasicChannel, gCanApiClients[1].BasicChannel);
    VirtualBusClient main, box;
    ASSERT_TRUE(main.open("main", 0x001C));
    ASSERT_TRUE(box.open("progbox", 0x031C));
    CAN_Message m = kiv::can::makeMessage(0x601, MSGTYPE_STANDARD, {0x40});
    int16_t ch = 1;
    int32_t t = 0;
    ASSERT_EQ(CAN_Interface_Write(m, ch, t), 0);
    CanFrame f;
    EXPECT_TRUE(box.wait(1000) && box.receive(f));
    EXPECT_FALSE(main.wait(30));
}

TEST_F(PcanBasicTest, HeldDeviceFailsWithTheDriversText)
{
    // A stored handle that is busy ends the open with an error; no other channel is searched,
    // unlike with an invalid handle.
    gCanApiClients[0].BasicChannel = 0x52;
    VirtualBusClient other;
    ASSERT_TRUE(other.open("main", 0x001C, "pcanbasic:0x52"));
    EXPECT_EQ(start(), 2);
    EXPECT_EQ(err, QStringLiteral("Hardware already in use by another application"));
    gLngIdSetting = 1;
    EXPECT_EQ(start(), 2);
    EXPECT_EQ(err, QStringLiteral("Die Hardware wird bereits von einem anderen Programm benutzt"));
}

TEST_F(PcanBasicTest, BaudChange)
{
    int16_t same = 1;
    QString text;
    EXPECT_EQ(CAN_Interface_Baudrate_Change(0x031C, same, 0, text), 6);
    EXPECT_EQ(text, QStringLiteral("Index 0 not initialized."));
    ASSERT_EQ(start(), 0);
    EXPECT_EQ(CAN_Interface_Baudrate_Change(0x001C, same, 0, text), 0);
    int16_t any = 0;
    EXPECT_EQ(CAN_Interface_Baudrate_Change(0x031C, any, 0, text), 0);
    EXPECT_EQ(gCanApiClients[0].BaudCode, 0x031C);
    EXPECT_EQ(gCanBaudCode, 0x031C);
}

TEST_F(PcanBasicTest, RefusedBaudChangeGoesBackToTheOldRate)
{
    ASSERT_EQ(start(), 0);
    // The fault takes the CAN_Initialize for 0x031C; the next one, which restores 0x001C, goes
    // through.
    control(QStringLiteral("fault CAN_Initialize 0x800"));
    int16_t any = 0;
    QString text;
    EXPECT_EQ(CAN_Interface_Baudrate_Change(0x031C, any, 0, text), 2);
    EXPECT_TRUE(text.endsWith(QStringLiteral(".\r\n") + LNG_Get_Text(114))) << text.toStdString();
    EXPECT_EQ(gCanApiClients[0].BaudCode, 0x001C);
    EXPECT_EQ(gCanBaudCode, 0x001C);
    EXPECT_EQ(gCanChannelOpen[0], -1);
    VirtualBusClient peer;
    // A peer at the old code receives the frame only if the channel really went back, which the
    // stored codes alone cannot show.
    ASSERT_TRUE(peer.open("main", 0x001C));
    CAN_Message m = kiv::can::makeMessage(0x1, MSGTYPE_STANDARD, {});
    int16_t ch = 0;
    int32_t t = 0;
    ASSERT_EQ(CAN_Interface_Write(m, ch, t), 0);
    CanFrame f;
    EXPECT_TRUE(peer.wait(1000) && peer.receive(f)) << "the channel runs at the old rate again";

    control(QStringLiteral("fault CAN_Initialize 0x800"));
    // Two faults are used up in turn: the first refuses the new rate, the second the return to the
    // old one.
    control(QStringLiteral("fault CAN_Initialize 0x2000"));
    EXPECT_EQ(CAN_Interface_Baudrate_Change(0x031C, any, 0, text), 2);
    EXPECT_EQ(gCanChannelOpen[0], 0) << "no way back: the channel is closed";
}

TEST_F(PcanBasicTest, StatusShowsBusHeavyWithoutReceiverAndErrorTextsHaveUndefinedForms)
{
    ASSERT_EQ(start(), 0);
    CAN_Message m = kiv::can::makeMessage(0x1, MSGTYPE_STANDARD, {});
    int16_t ch = 0;
    int32_t t = 0;
    // The write succeeds with no other node on the bus; the missing receiver shows in the status
    // as 0x08.
    ASSERT_EQ(CAN_Interface_Write(m, ch, t), 0);
    QString text;
    EXPECT_EQ(CAN_Interface_Status(text, 0), 0x08);
    EXPECT_FALSE(text.isEmpty());
    EXPECT_EQ(CAN_Error_Text(0x123456, 0), QStringLiteral("Undefined error (0x123456)"));
    EXPECT_EQ(CAN_Interface_Read(m, ch), 0x20);
}

TEST_F(PcanBasicTest, MissingLibraryIsNamed)
{
    QTemporaryDir empty;
    kiv::can::setDriverFolder(empty.path());
    // A value other than 0 shows that the failed listing resets the count.
    int16_t count = 5;
    QVector<CAN_Baud_Entry> list;
    EXPECT_EQ(PCAN_Basic_List_Channels(count, list, err), 2);
    EXPECT_EQ(err, QStringLiteral("libpcanbasic.so not found!"));
    EXPECT_EQ(count, 0);
}

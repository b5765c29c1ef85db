// Vector XL through the wrapper library: configuration, open on the chosen channel (also
// while another application holds it), send, receive, baud change and close.
#include "can/adapters/driver_library.h"
#include "can/adapters/vector_xl/vector_xl_operations.h"
#include "can/can_access.h"
#include "can/can_globals.h"
#include "can/can_message_build.h"
#include "can/transport/virtual_bus_client.h"
#include "shell/settings/settings_lngptnr.h"
#include "shell/settings/settings_flasher.h"
#include "shell/texts/lng.h"
#include "tests/common/canbus_fixture.h"
#include "tests/common/station_profiles_low.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using kiv::can::CanFrame;
using kiv::can::VirtualBusClient;

namespace {

// Runs the Vector XL adapter through the access layer, and its channel listing through
// Vector_XL_Config. Text commands sent with driverControl reset the two libraries or define their
// channels, while VirtualBusClient objects on the bus "main" act as other nodes or as an
// application that already holds a channel. The tests work on access index 0 and follow the order
// open, transfer, rate change, close. Globals such as gVectorChannelIndex choose the channel and
// must be set before the open.
const QString kDriver = QStringLiteral("libvxlapi.so");
const QString kWrapper = QStringLiteral("libxl_driver_wrap.so");

class VectorXlTest : public kivtest::CanBusFixture {
protected:
    // Both libraries are cleared first, so a channel list defined by an earlier test does not
    // reach this one.
    void SetUp() override
    {
        CanBusFixture::SetUp();
        kiv::can::driverControl(kDriver, QStringLiteral("clear"));
        kiv::can::driverControl(kWrapper, QStringLiteral("clear"));
        gCanInterface = 8;
        kivtest::profiles::language(2);
        gLngIdSetting = 2;
        gVectorChannelIndex = 0;
    }
    // The base class finishes before the libraries are cleared, the reverse of the order in SetUp.
    void TearDown() override
    {
        CanBusFixture::TearDown();
        kiv::can::driverControl(kDriver, QStringLiteral("clear"));
        kiv::can::driverControl(kWrapper, QStringLiteral("clear"));
    }
    // Opens at index 0 with an empty err, so any text found afterwards comes from this open. The
    // code in effect is returned through actual and can differ from the one asked for.
    int16_t open(int32_t code, int32_t& actual)
    {
        int16_t ch = 0;
        err.clear();
        return CAN_Interface_Start(code, ch, err, actual);
    }
    // Polls until a frame arrives or the time is up, and takes the first frame whatever its
    // identifier; callers compare the contents.
    static bool readWithin(CAN_Message& m, int ms)
    {
        QElapsedTimer t;
        t.start();
        int16_t ch = 0;
        while (t.elapsed() < ms) {
            if (CAN_Interface_Read(m, ch) == 0)
                return true;
            CAN_Interface_Wait(ch, 1);
        }
        return false;
    }
    static bool peerReceives(VirtualBusClient& peer, CanFrame& f)
    {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 2000) {
            if (peer.receive(f))
                return true;
            peer.wait(5);
        }
        return false;
    }
};

} // namespace

TEST(VectorRates, TwelvePairsBothWays)
{
    const std::pair<int16_t, int32_t> pairs[] = {
        {0x0014, 1000000}, {0x0016, 800000}, {0x001C, 500000}, {0x011C, 250000}, {0x031C, 125000}, {0x432F, 100000},
        {0x4B14, 83333}, {0x472F, 50000}, {0x1D14, 33333}, {0x532F, 20000}, {0x672F, 10000}, {0x7F7F, 5000},
    };
    for (const auto& [code, rate] : pairs) {
        EXPECT_EQ(Baudcode_To_Bitrate(code), rate) << code;
        EXPECT_EQ(Bitrate_To_Baudcode(rate), code) << rate;
    }
    // Just the listed rates convert: 83000 is close to 83333 but gives 0 and is not rounded to it.
    EXPECT_EQ(Bitrate_To_Baudcode(83000), 0);
    // -30584 is 0x8888 read as a signed 16-bit number, a code outside the table, so the result is
    // 0.
    EXPECT_EQ(Baudcode_To_Bitrate(int16_t(-30584)), 0);
}

TEST_F(VectorXlTest, ConfigurationListsTheChannels)
{
    // Channels are separated by semicolons, and their fields are index, mask, bus capabilities,
    // name and transceiver. The mask is one bit shifted by the index, so index 3 has mask 8.
    ASSERT_EQ(kiv::can::driverControl(kDriver, QStringLiteral("channels 0:0x1:0x10000:VN1610 1:On board CAN;"
                                                               "3:0x8:0:VN1610 LIN:LINpiggy")), 0);
    VirtualBusClient holder;
    // Occupying channel 3 at 500 kbit/s makes the listing show it on the bus with that rate, while
    // channel 0 stays off.
    ASSERT_TRUE(holder.open("main", 0x001C, "vector:ch3"));
    XL_Channel_List list;
    ASSERT_EQ(Vector_XL_Config(list, err), 0) << err.toStdString();
    ASSERT_EQ(list.Count, 2);
    EXPECT_EQ(list.Channels[0].Name, QStringLiteral("VN1610 1"));
    EXPECT_EQ(list.Channels[0].TransceiverName, QStringLiteral("On board CAN"));
    EXPECT_EQ(list.Channels[0].BusCapabilities, 0x10000u);
    EXPECT_EQ(list.Channels[0].IsOnBus, 0);
    // The second entry of the list has channel index 3: position in the list and channel index are
    // different numbers.
    EXPECT_EQ(list.Channels[1].ChannelIndex, 3);
    EXPECT_EQ(list.Channels[1].ChannelMask, 8u);
    EXPECT_EQ(list.Channels[1].IsOnBus, 1);
    EXPECT_EQ(list.Channels[1].BitRate, 500000u);
}

TEST_F(VectorXlTest, MissingLibrariesAreNamed)
{
    QTemporaryDir empty;
    // An empty folder makes the load of the driver library fail, which is reported with code 2 and
    // the Windows name of the file.
    kiv::can::setDriverFolder(empty.path());
    XL_Channel_List list;
    EXPECT_EQ(Vector_XL_Config(list, err), 2);
    EXPECT_EQ(err, QStringLiteral("vxlapi.dll not found!"));
}

TEST_F(VectorXlTest, OpensSendsReceivesChangesRateAndCloses)
{
    int32_t actual = 0;
    ASSERT_EQ(open(0x031C, actual), 0) << err.toStdString();
    EXPECT_EQ(actual, 0x031C);
    EXPECT_EQ(gXlAccessMask, 1);
    // An open channel is marked with -1 and a closed one with 0.
    EXPECT_EQ(gCanChannelOpen[0], -1);
    VirtualBusClient peer;
    ASSERT_TRUE(peer.open("main", 0x031C));
    CanFrame in;
    // This identifier does not fit in 11 bits, so the frame has to arrive marked as extended.
    in.id = 0x1ABCDEF;
    in.extended = true;
    in.dlc = 1;
    in.data[0] = 0x42;
    ASSERT_EQ(peer.send(in), VirtualBusClient::SendResult::Sent);
    CAN_Message m;
    ASSERT_TRUE(readWithin(m, 2000));
    EXPECT_EQ(m.ID, 0x1ABCDEF);
    EXPECT_EQ(m.MSGTYPE, MSGTYPE_EXTENDED);
    int16_t ch = 0;
    int32_t t = 0;
    CAN_Message out = kiv::can::makeMessage(0x7E0, MSGTYPE_STANDARD, {1, 2});
    ASSERT_EQ(CAN_Interface_Write(out, ch, t), 0);
    CanFrame f;
    ASSERT_TRUE(peerReceives(peer, f));
    EXPECT_EQ(f.id, 0x7E0u);

    int16_t flag = 1;
    EXPECT_EQ(CAN_Interface_Baudrate_Change(0x031C, flag, 0, err), 0) << "same code, no call";
    ASSERT_EQ(CAN_Interface_Baudrate_Change(0x001C, flag, 0, err), 0) << err.toStdString();
    EXPECT_EQ(gCanBaudCode, 0x001C);
    EXPECT_EQ(gCanApiClients[0].BaudCode, 0x001C);
    // A new client joins at the new rate; receiving the frame there shows that the bus itself
    // changed speed and not just the stored codes.
    VirtualBusClient fast;
    ASSERT_TRUE(fast.open("main", 0x001C));
    ASSERT_EQ(CAN_Interface_Write(out, ch, t), 0);
    ASSERT_TRUE(peerReceives(fast, f));
    EXPECT_EQ(CAN_Interface_Baudrate_Change(int16_t(0x8888), flag, 0, err), 6);
    EXPECT_EQ(err, QStringLiteral("PCAN baudrate invalid: 0x8888"));

    EXPECT_EQ(CAN_Interface_Close(ch), 0);
    EXPECT_EQ(gCanChannelOpen[0], 0);
    // After the close the index is unknown again, so a rate change that is otherwise valid fails
    // with code 6.
    EXPECT_EQ(CAN_Interface_Baudrate_Change(0x011C, flag, 0, err), 6);
    EXPECT_EQ(err, QStringLiteral("Index 0 not initialized."));
}

TEST_F(VectorXlTest, UserDefinedCodeIsRefused)
{
    int32_t actual = 0;
    // The cast makes the code negative when it is widened to 32 bits; the message must still show
    // four hex digits. An open reports this with 2, a rate change with 6.
    EXPECT_EQ(open(int16_t(0x8888), actual), 2);
    EXPECT_EQ(err, QStringLiteral("PCAN baudrate invalid: 0x8888"));
    EXPECT_EQ(gCanChannelOpen[0], 0);
}

struct HeldCase {
    uint16_t heldCode;
    // The code the open has to report, which is the holder's and not the requested one.
    int32_t actual;
    const char* text;
};
// GoogleTest finds this by overload and prints the held code in hex in place of the raw bytes of
// the struct.
void PrintTo(const HeldCase& c, std::ostream* os) { *os << std::hex << c.heldCode; }
class VectorHeldTest : public VectorXlTest, public ::testing::WithParamInterface<HeldCase> {};

TEST_P(VectorHeldTest, AChannelHeldByAnotherApplicationKeepsItsRate)
{
    VirtualBusClient holder;
    // The holder must join first, because the rate is then already fixed when the adapter opens
    // the same channel.
    ASSERT_TRUE(holder.open("main", GetParam().heldCode, "vector:ch0"));
    int32_t actual = 0;
    // Joining a busy channel counts as success, with err carrying a notice: asked for 0x031C while
    // 0x4B14 is held, the open returns 0, reports 0x4B14 and names 83k.
    ASSERT_EQ(open(0x031C, actual), 0) << err.toStdString();
    EXPECT_EQ(actual, GetParam().actual);
    EXPECT_EQ(err, QString::fromUtf8(GetParam().text));
    int16_t ch = 0;
    int32_t t = 0;
    CAN_Message out = kiv::can::makeMessage(0x100, MSGTYPE_STANDARD, {5});
    ASSERT_EQ(CAN_Interface_Write(out, ch, t), 0);
    CanFrame f;
    ASSERT_TRUE(peerReceives(holder, f)) << "joined at the holder's rate";
    int16_t flag = 0;
    // Without the right to initialise the channel, a rate change is refused although sending
    // works.
    EXPECT_EQ(CAN_Interface_Baudrate_Change(0x011C, flag, 0, err), 112) << "no init access";
}
INSTANTIATE_TEST_SUITE_P(
    Rates, VectorHeldTest,
    ::testing::Values(HeldCase{0x001C, 0x001C,
                               "Interface is already busy with baudrate 500k and cannot be changed. CAN functionality "
                               "is available."},
                      HeldCase{0x4B14, 0x4B14,
                               "Interface is already busy with baudrate 83k and cannot be changed. CAN functionality "
                               "is available."}),
    [](const auto& info) { return info.param.heldCode == 0x001C ? std::string("At500k") : std::string("At83k"); });

TEST_F(VectorXlTest, UnknownChannelIndexUsesTheFirstChannel)
{
    gVectorChannelIndex = 7;
    int32_t actual = 0;
    ASSERT_EQ(open(0x031C, actual), 0) << err.toStdString();
    // Mask 1 belongs to index 0; had index 7 been used, the mask would be 0x80.
    EXPECT_EQ(gXlAccessMask, 1);
}

TEST_F(VectorXlTest, ChannelWithoutCanDoesNotOpen)
{
    // Zero capabilities describe a channel that cannot carry CAN.
    ASSERT_EQ(kiv::can::driverControl(kDriver, QStringLiteral("channels 2:0x4:0:LIN:LINpiggy")), 0);
    gVectorChannelIndex = 2;
    int32_t actual = 0;
    EXPECT_EQ(open(0x031C, actual), 2);
    // The mask of the chosen channel, 4 for index 2, is already set when the open fails and
    // remains afterwards, so it does not prove that the channel is open.
    EXPECT_EQ(gXlAccessMask, 4);
    EXPECT_EQ(gCanChannelOpen[0], 0);
    EXPECT_FALSE(err.isEmpty());
}

TEST_F(VectorXlTest, MissingWrapperIsNamedAtTheOpen)
{
    QTemporaryDir only;
    // With the driver library alone in the folder, the open gets past the first library and fails
    // on the wrapper.
    QFile::copy(kivtest::canBinDir() + QStringLiteral("/libvxlapi.so"), only.filePath(QStringLiteral("libvxlapi.so")));
    kiv::can::setDriverFolder(only.path());
    int32_t actual = 0;
    EXPECT_EQ(open(0x031C, actual), 2);
    EXPECT_EQ(err, QStringLiteral("The file XL_Driver_Wrap.dll is currently in use or not available."));
    int16_t ch = 0;
    // Closing a channel whose open failed returns 6, not 0.
    EXPECT_EQ(CAN_Interface_Close(ch), 6);
}

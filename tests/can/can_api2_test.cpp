// CAN-API 2: nets from the registry, the system's clients in the hub's shared driver state,
// open, send, receive, baud change and close through the access layer.
#include "can/adapters/can_api2/can_api2_clients.h"
#include "can/adapters/can_api2/can_api2_driver_calls.h"
#include "can/adapters/can_api2/can_api2_operations.h"
#include "can/adapters/driver_library.h"
#include "can/can_access.h"
#include "can/can_error_text.h"
#include "can/can_globals.h"
#include "can/can_message_build.h"
#include "can/can_registry.h"
#include "can/transport/virtual_bus_client.h"
#include "platform/instance_lock/instance_lock.h"
#include "platform/registry/registry_store.h"
#include "shell/settings/instance_slots.h"
#include "shell/settings/slot_flags.h"
#include "shell/settings/settings_lngptnr.h"
#include "shell/settings/settings_flasher.h"
#include "shell/shell_globals.h"
#include "shell/texts/lng.h"
#include "tests/common/canbus_fixture.h"
#include "tests/common/canbus_peer.h"
#include "tests/common/station_profiles_low.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace R = kiv::registry;
using kiv::can::CanFrame;
using kiv::can::VirtualBusClient;
using namespace kiv::can::canapi2;

namespace {

// Exercises the CAN-API 2 adapter from the registry entry of a net up to frames on the virtual
// bus. SetUp clears the driver's state, defines Net1 and names device and net in client slot 0;
// start() then opens channel 0 from these. The tests check three places that have to agree: the
// globals gCanApiClients and gCanChannelOpen, the client list held by the driver, and the net text
// in the registry. Further VirtualBusClient objects, clients registered by hand and a second
// process play the other users of the bus.
const QString kLib = QStringLiteral("libcanapi2.so");
// The last part of the key is the device name that the tests put into DeviceName; the nets of that
// device are the values Net1, Net2 and so on below it.
const QString kKey = QStringLiteral("System\\CurrentControlSet\\Services\\Pcan_usb");

// Keeps registry, settings file and lock folder in one temporary directory, so that a test sees
// just the nets and instance marks it wrote itself.
class CanApi2Test : public kivtest::CanBusFixture {
protected:
    // The order matters: leftovers in the driver go first, then the registry folder is set, and
    // only then can the key and Net1 be written.
    void SetUp() override
    {
        CanBusFixture::SetUp();
        kiv::can::driverControl(kLib, QStringLiteral("clear"));
        R::setFolder(dir.filePath(QStringLiteral("registry")));
        // setFolder covers this process. The environment variable is inherited by a child process,
        // which then finds the same nets.
        qputenv("KIV_REGISTRY_DIR", dir.filePath(QStringLiteral("registry")).toLocal8Bit());
        gAppPath = dir.path();
        gIniFileName = QStringLiteral("KIV_Tevarin.ini");
        // a program folder with its own settings file: both instances share it
        QFile(dir.filePath(QStringLiteral("KIV_Tevarin.ini"))).open(QIODevice::WriteOnly);
        kiv::instance::setLockFolder(dir.path());
        // The lambda captures the fixture, so TearDown has to withdraw it before the object is
        // gone. It reads otherRunning at call time, which lets a test change the answer after
        // SetUp.
        kiv::apislots::setOtherInstanceTest([this] { return otherRunning; });
        gCanInterface = 1;
        kivtest::profiles::language(2);
        gLngIdSetting = 2;
        ASSERT_EQ(R::createKey(R::HKEY_LOCAL_MACHINE, kKey), 0);
        // A net value holds the name, the hardware handle and the rate word; the net's own handle
        // is the number in the value name, here 1.
        defineNet(1, QStringLiteral("CAN1,1,0x031C"));
        gCanApiClients[0].DeviceName = QStringLiteral("Pcan_usb");
        gCanApiClients[0].NetName = QStringLiteral("CAN1");
    }
    // Channels are closed before the driver state is cleared, since a close has to find its client
    // there. The hooks and folders are reset last because closing may still use them.
    void TearDown() override
    {
        for (int16_t ch = 2; ch < 4; ++ch)
            if (gCanChannelOpen[size_t(ch)]) {
                // The copy keeps the loop counter out of reach of the called function.
                int16_t c = ch;
                CAN_Interface_Close(c);
            }
        CanBusFixture::TearDown();
        kiv::can::driverControl(kLib, QStringLiteral("clear"));
        kiv::apislots::setOtherInstanceTest({});
        kiv::instance::setLockFolder({});
        R::setFolder({});
        qunsetenv("KIV_REGISTRY_DIR");
    }
    void defineNet(int n, const QString& value)
    {
        ASSERT_EQ(R::writeValue(R::HKEY_LOCAL_MACHINE, kKey, QStringLiteral("Net%1").arg(n), R::textValue(value)), 0);
    }
    // Stored text includes its terminating NUL, which is removed here so that the result compares
    // equal to a plain literal.
    QString net(int n)
    {
        R::Value v;
        R::readValue(R::HKEY_LOCAL_MACHINE, kKey, QStringLiteral("Net%1").arg(n), v);
        return QString::fromLatin1(v.data).remove(QChar(0));
    }
    // Replaces the whole settings file. Call it before the client is initialised, because the
    // instance slots are judged at that point.
    void writeIni(const QByteArray& text)
    {
        QFile f(dir.filePath(QStringLiteral("KIV_Tevarin.ini")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }
    // A failed ASSERT leaves only this helper, so the calling test still runs on after a refused
    // command.
    void control(const QString& c) { ASSERT_EQ(kiv::can::driverControl(kLib, c), 0) << c.toStdString(); }
    // The names of the clients the driver knows, by handle.
    std::map<int, QString> clients()
    {
        std::map<int, QString> out;
        // The driver calls work on the device selected last, so the device is set before the
        // handles are asked.
        setDeviceName(QStringLiteral("Pcan_usb"));
        // Probes handles 1 to 32 one by one; a status other than 0 is taken as a handle without a
        // client.
        for (uint8_t h = 1; h <= 32; ++h) {
            // The buffer has one zero byte more than the 20 offered to the call, so a name of full
            // length is still terminated.
            char name[21] = {};
            if (calls().getClientParam(h, 3, name, 20) == 0)
                out[h] = QString::fromLatin1(name).trimmed();
        }
        return out;
    }
    bool hasClient(const QString& name)
    {
        for (const auto& [h, n] : clients())
            if (n == name)
                return true;
        return false;
    }
    // A client of the driver registered and, when net is given, connected (another program).
    uint8_t foreignClient(const QString& name, const char* net = "CAN1")
    {
        setDeviceName(QStringLiteral("Pcan_usb"));
        uint8_t h = 0, n = 0;
        // EXPECT is used because ASSERT cannot stand in a function that returns a value.
        EXPECT_EQ(calls().registerClient(name.toLatin1().constData(), 0, &h), 0);
        if (net)
            EXPECT_EQ(calls().connectToNet(h, net, &n), 0);
        return h;
    }
    // Returns the first message that arrives, whatever its ID. A status other than 0 counts as
    // nothing there yet, so a lasting error shows up as a timeout.
    static bool readWithin(CAN_Message& m, int16_t ch, int ms)
    {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < ms) {
            if (CAN_Interface_Read(m, ch) == 0)
                return true;
            CAN_Interface_Wait(ch, 1);
        }
        return false;
    }
    // Takes the first frame of the bus without looking at its ID. Tests that expect a certain ID
    // therefore also prove that no other frame came before it.
    static bool peerReceives(VirtualBusClient& peer, CanFrame& f, int ms = 2000)
    {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < ms) {
            if (peer.receive(f))
                return true;
            peer.wait(5);
        }
        return false;
    }

    QTemporaryDir dir;
    bool otherRunning = false;
};

} // namespace

TEST_F(CanApi2Test, OpensSendsReceivesChangesRateAndCloses)
{
    // Asks for 0x001C although the net is defined with 0x031C. The difference shows whose rate
    // counts: the existing net's.
    ASSERT_EQ(start(0x001C), 0) << err.toStdString();
    EXPECT_EQ(gCanChannelOpen[0], -1);
    const CAN_Api_Client& c = gCanApiClients[0];
    EXPECT_EQ(c.ClientName, QStringLiteral("CL1_CAN1"));
    EXPECT_EQ(c.NetHandle, 1);
    EXPECT_EQ(c.HwHandle, 1);
    EXPECT_EQ(c.BaudCode, 0x031C) << "the open keeps the net's rate";
    EXPECT_TRUE(hasClient(QStringLiteral("CL1_CAN1")));

    VirtualBusClient peer;
    // The peer must be opened with the word the net really uses, or the two would not hear each
    // other.
    ASSERT_TRUE(peer.open("main", 0x031C));
    CanFrame in;
    in.id = 0x123;
    in.dlc = 2;
    in.data[0] = 0xAB;
    ASSERT_EQ(peer.send(in), VirtualBusClient::SendResult::Sent);
    CAN_Message m;
    int16_t ch = 0;
    ASSERT_TRUE(readWithin(m, ch, 2000));
    EXPECT_EQ(m.ID, 0x123);
    EXPECT_EQ(m.DATA[0], 0xAB);
    int32_t t = 0;
    CAN_Message out = kiv::can::makeMessage(0x321, MSGTYPE_STANDARD, {1, 2, 3});
    ASSERT_EQ(CAN_Interface_Write(out, ch, t), 0);
    CanFrame f;
    ASSERT_TRUE(peerReceives(peer, f));
    EXPECT_EQ(f.id, 0x321u);

    int16_t flag = 1;
    // With the flag set, the change reaches the registry text, the client slot and the driver's
    // net, and each of the three is checked below.
    ASSERT_EQ(CAN_Interface_Baudrate_Change(0x001C, flag, 0, err), 0) << err.toStdString();
    EXPECT_EQ(net(1), QStringLiteral("CAN1,1,0x001C"));
    EXPECT_EQ(gCanApiClients[0].BaudCode, 0x001C);
    // A second peer at the new rate receives the next frame, which proves that the running client
    // was switched and not just its registry entry.
    VirtualBusClient fast;
    ASSERT_TRUE(fast.open("main", 0x001C));
    ASSERT_EQ(CAN_Interface_Write(out, ch, t), 0);
    ASSERT_TRUE(peerReceives(fast, f)) << "the client follows the new rate";
    int32_t code = 0;
    // Asks the driver by net handle 1, independent of the copy in gCanApiClients.
    ASSERT_EQ(getNetBaud(1, code), 0);
    EXPECT_EQ(code, 0x001C);

    EXPECT_EQ(CAN_Interface_Close(ch), 0);
    EXPECT_EQ(gCanChannelOpen[0], 0);
    EXPECT_FALSE(hasClient(QStringLiteral("CL1_CAN1")));
}

TEST_F(CanApi2Test, SameRateWithTheFlagWritesNothingAndAReadOnlyRegistryGives7)
{
    ASSERT_EQ(start(), 0) << err.toStdString();
    // With the registry file read-only, a write would fail. The result 0 for the unchanged rate
    // therefore means that no write was tried, while the new rate gives 7.
    QFile::setPermissions(R::filePath(R::HKEY_LOCAL_MACHINE), QFile::ReadOwner);
    int16_t flag = 1;
    EXPECT_EQ(CAN_Interface_Baudrate_Change(0x031C, flag, 0, err), 0);
    EXPECT_EQ(CAN_Interface_Baudrate_Change(0x011C, flag, 0, err), 7);
    EXPECT_EQ(CAN_Error_Text(7, 0), QStringLiteral("n/a (0x7)"));
    // Write permission is given back before the check, and the net text shows that the failed
    // change left the old rate in place.
    QFile::setPermissions(R::filePath(R::HKEY_LOCAL_MACHINE), QFile::ReadOwner | QFile::WriteOwner);
    EXPECT_EQ(net(1), QStringLiteral("CAN1,1,0x031C"));
    EXPECT_EQ(gCanBaudCode, 0x001C) << "a CAN-API 2 baud change leaves the last open's code";
}

TEST_F(CanApi2Test, ClosedChannelWriteSendsNothingAndReturnsZeroReadSaysNotOpen)
{
    VirtualBusClient peer;
    ASSERT_TRUE(peer.open("main", 0x031C));
    CAN_Message m = kiv::can::makeMessage(0x10, MSGTYPE_STANDARD, {1});
    int16_t ch = 0;
    int32_t t = 0;
    // The result 0 does not mean that a frame was sent. Had 0x10 gone out, the peer would receive
    // it before the marker 0x321.
    EXPECT_EQ(CAN_Interface_Write(m, ch, t), 0);
    EXPECT_EQ(CAN_Interface_Read(m, ch), kNotOpen);
    // the first frame the bus carries is the one written after the open
    ASSERT_EQ(start(0x001C), 0) << err.toStdString();
    CAN_Message marker = kiv::can::makeMessage(0x321, MSGTYPE_STANDARD, {9});
    ASSERT_EQ(CAN_Interface_Write(marker, ch, t), 0);
    CanFrame f;
    ASSERT_TRUE(peerReceives(peer, f));
    EXPECT_EQ(f.id, 0x321u);
    EXPECT_EQ(CAN_Interface_Close(ch), 0);
    QString text;
    // The close has already removed the client, so a further disconnect is refused with 2.
    EXPECT_EQ(CanApi2_Disconnect_Client(0, text), 2);
}

struct NameCase {
    const char* net;
    int16_t result;
};
// Lets the test framework print the net name instead of the raw bytes of the struct.
void PrintTo(const NameCase& c, std::ostream* os) { *os << c.net; }
class CanApi2NameTest : public CanApi2Test, public ::testing::WithParamInterface<NameCase> {};

TEST_P(CanApi2NameTest, ClientNamesOfAtMostTwentyCharacters)
{
    const QString netName = QString::fromLatin1(GetParam().net);
    defineNet(2, netName + QStringLiteral(",1,0x031C"));
    QString text;
    // The limit applies to the whole client name: "CL1_" takes 4 characters, so a net name of 16
    // gives exactly 20 and passes, while 17 gives 21 and is refused with 2.
    EXPECT_EQ(CanApi2_Init_Client(0, QStringLiteral("Pcan_usb"), netName, text, -1), GetParam().result)
        << text.toStdString();
    if (GetParam().result != 0) {
        EXPECT_EQ(text, QStringLiteral("Error Clientname: \r\nThe client name 'CL1_") + netName +
                            QStringLiteral("' may not exceed 20 signs! Value=21"));
    }
}
// The test names are derived from the result alone. A further case with result 0 would be called
// "Sixteen" again, and duplicate names are not accepted.
INSTANTIATE_TEST_SUITE_P(Nets, CanApi2NameTest,
                         ::testing::Values(NameCase{"N234567890123456", 0}, NameCase{"N2345678901234567", 2}),
                         [](const auto& info) { return info.param.result == 0 ? std::string("Sixteen") : std::string("Seventeen"); });

TEST_F(CanApi2Test, CleanUpRemovesClientsOfEndedInstancesAndClosedSlots)
{
    // The names carry the owner: CL2 stands for instance slot 1, counted from 0, and the ending
    // _I1 for client slot 1. Names without this pattern, like Tool, are judged by their
    // connection.
    const uint8_t ended = foreignClient(QStringLiteral("CL2_CAN1"));
    const uint8_t idle = foreignClient(QStringLiteral("Tool"), nullptr);
    const uint8_t other = foreignClient(QStringLiteral("Tool2"));
    const uint8_t added = foreignClient(QStringLiteral("CL1_CAN1_I1"));
    (void)ended; (void)idle; (void)other; (void)added;
    QString text;
    // Initialising slot 0 is what triggers the sweep over the driver's clients.
    ASSERT_EQ(CanApi2_Init_Client(0, QStringLiteral("Pcan_usb"), QStringLiteral("CAN1"), text, -1), 0) << text.toStdString();
    EXPECT_FALSE(hasClient(QStringLiteral("CL2_CAN1"))) << "instance slot 1 is not taken";
    EXPECT_FALSE(hasClient(QStringLiteral("Tool"))) << "not connected to any net";
    EXPECT_TRUE(hasClient(QStringLiteral("Tool2")));
    EXPECT_FALSE(hasClient(QStringLiteral("CL1_CAN1_I1"))) << "slot 1 is closed";
    EXPECT_TRUE(hasClient(QStringLiteral("CL1_CAN1")));
}

TEST_F(CanApi2Test, CleanUpKeepsClientsOfRunningInstancesAndOpenSlots)
{
    // Marks instance slot 1 as taken. Together with otherRunning this protects CL2_CAN1, which the
    // preceding test saw removed.
    writeIni("[Flasher]\nApiExeActive=1\n");
    otherRunning = true;
    foreignClient(QStringLiteral("CL2_CAN1"));
    foreignClient(QStringLiteral("CL1_CAN1_I1"));
    // The value -1 means open, as after a real start. It is set by hand just for the sweep.
    gCanChannelOpen[1] = -1;
    QString text;
    ASSERT_EQ(CanApi2_Init_Client(0, QStringLiteral("Pcan_usb"), QStringLiteral("CAN1"), text, -1), 0) << text.toStdString();
    // Taken back before the checks, because no client was opened through this slot.
    gCanChannelOpen[1] = 0;
    EXPECT_EQ(gApiInstance, 0);
    EXPECT_TRUE(hasClient(QStringLiteral("CL2_CAN1")));
    EXPECT_TRUE(hasClient(QStringLiteral("CL1_CAN1_I1")));
}

TEST_F(CanApi2Test, AllInstanceSlotsTakenIsRefused)
{
    // Slots 0 to 5 are all taken by running instances, so no number is left from which a client
    // name could be built.
    writeIni("[Flasher]\nApiExeActive=0,1,2,3,4,5\n");
    otherRunning = true;
    QString text;
    EXPECT_EQ(CanApi2_Init_Client(0, QStringLiteral("Pcan_usb"), QStringLiteral("CAN1"), text, -1), 2);
    EXPECT_TRUE(text.startsWith(QStringLiteral("Error Instance: \r\n"))) << text.toStdString();
    // CL6 would be the name for the last slot, 5; the refusal leaves no such client behind.
    EXPECT_FALSE(hasClient(QStringLiteral("CL6_CAN1")));
    EXPECT_EQ(gCanChannelOpen[0], 0);
}

TEST_F(CanApi2Test, DisconnectInABusErrorStateStillRemovesTheClient)
{
    ASSERT_EQ(start(), 0) << err.toStdString();
    // Makes the driver's disconnect report a bus error state. That status does not stop the
    // sequence: the client is still removed and the result is 0.
    control(QStringLiteral("fault CAN_DisconnectFromNet 8"));
    QString text;
    EXPECT_EQ(CanApi2_Disconnect_Client(0, text), 0);
    EXPECT_EQ(gCanChannelOpen[0], 0);
    EXPECT_FALSE(hasClient(QStringLiteral("CL1_CAN1")));
}

TEST_F(CanApi2Test, RefusedDisconnectClosesTheSlotAndKeepsTheClient)
{
    ASSERT_EQ(start(), 0) << err.toStdString();
    // This status is a real refusal. The result is 2 and the client stays registered in the
    // driver, yet the slot is marked closed, so an open mark of 0 does not prove that the client
    // is gone.
    control(QStringLiteral("fault CAN_DisconnectFromNet 0x1C00"));
    QString text;
    EXPECT_EQ(CanApi2_Disconnect_Client(0, text), 2);
    EXPECT_TRUE(text.startsWith(QStringLiteral("Error CAN_DisconnectFromNet, NetName : CAN1: \r\n")));
    EXPECT_EQ(gCanChannelOpen[0], 0);
    EXPECT_TRUE(hasClient(QStringLiteral("CL1_CAN1")));
}

TEST_F(CanApi2Test, RegistryNetsLastMatchWinsAndUpdatesKeepFields)
{
    defineNet(3, QStringLiteral("CAN2,4,0x031C"));
    // Two values name the same net. Net7 comes after Net3 and wins, so the search yields handle 7
    // and hardware 5.
    defineNet(7, QStringLiteral("CAN2,5,0x001C"));
    uint8_t handle = 0, hw = 0;
    EXPECT_EQ(CanApi2_Find_Registry_Net(QStringLiteral("Pcan_usb"), QStringLiteral("CAN2"), handle, hw), 0);
    EXPECT_EQ(handle, 7);
    EXPECT_EQ(hw, 5);
    // Net names are compared with their case; "can2" is not found and gives 6.
    EXPECT_EQ(CanApi2_Find_Registry_Net(QStringLiteral("Pcan_usb"), QStringLiteral("can2"), handle, hw), 6);
    // The value -1 leaves a field as it is: first only the rate changes and is written with four
    // hex digits, then only the hardware handle changes from 1 to 9.
    EXPECT_EQ(CanApi2_Reg_Update_Net(QStringLiteral("Pcan_usb"), QStringLiteral("CAN1"), 0x1C, -1), 0);
    EXPECT_EQ(net(1), QStringLiteral("CAN1,1,0x001C"));
    EXPECT_EQ(CanApi2_Reg_Update_Net(QStringLiteral("Pcan_usb"), QStringLiteral("CAN1"), -1, 9), 0);
    EXPECT_EQ(net(1), QStringLiteral("CAN1,9,0x001C"));
    EXPECT_EQ(CanApi2_Reg_Update_Net(QStringLiteral("Pcan_usb"), QStringLiteral("CANX"), 0x1C, 1), 6);
}

TEST_F(CanApi2Test, RegistryValueHelpers)
{
    int32_t root = int32_t(R::HKEY_LOCAL_MACHINE);
    QVariant v;
    ASSERT_EQ(Reg_Read_Value(root, kKey, QStringLiteral("Net1"), v, 0), 0);
    // The length is given because the literal contains a NUL: 13 characters of text, the NUL and a
    // blank make 15.
    EXPECT_EQ(v.toString(), QString::fromLatin1("CAN1,1,0x031C\0 ", 15)) << "the text, its NUL and a blank";
    ASSERT_EQ(Reg_Write_Value(root, kKey, QStringLiteral("Count"), QVariant(int16_t(12)), 0), 0);
    // The number was written from an int16_t but comes back as a plain int.
    ASSERT_EQ(Reg_Read_Value(root, kKey, QStringLiteral("Count"), v, 0), 0);
    EXPECT_EQ(v, QVariant(12));
    EXPECT_EQ(Reg_Read_Value(root, kKey, QStringLiteral("None"), v, 0), R::kFileNotFound);
    // Writing does not create a missing key; it gives the same status as reading a missing value.
    EXPECT_EQ(Reg_Write_Value(root, QStringLiteral("No\\Key"), QStringLiteral("x"), QVariant(1), 0), R::kFileNotFound);
    QFile::setPermissions(R::filePath(R::HKEY_LOCAL_MACHINE), QFile::ReadOwner);
    EXPECT_EQ(Reg_Write_Value(root, kKey, QStringLiteral("Count"), QVariant(1), 0), R::kAccessDenied)
        << "a refused write is reported, not the close";
    QFile::setPermissions(R::filePath(R::HKEY_LOCAL_MACHINE), QFile::ReadOwner | QFile::WriteOwner);
}

TEST_F(CanApi2Test, MissingNetsUnknownDriversAndEmptyNames)
{
    QString text;
    // The client is registered before the net is looked up, so a failed connect has to undo the
    // registration.
    EXPECT_EQ(CanApi2_Init_Client(0, QStringLiteral("Pcan_usb"), QStringLiteral("CAN9"), text, -1), 2);
    EXPECT_TRUE(text.startsWith(QStringLiteral("Error CAN_ConnectToNet, Netname CAN9:\r\n")));
    EXPECT_FALSE(hasClient(QStringLiteral("CL1_CAN9"))) << "the registered client is removed again";
    EXPECT_EQ(CanApi2_Init_Client(0, QStringLiteral("Pcan_xyz"), QStringLiteral("CAN1"), text, -1), 2);
    EXPECT_TRUE(text.startsWith(QStringLiteral("Error CAN_SetDeviceName Pcan_xyz: \r\n")));
    // A net name of blanks counts as empty and is refused with its own text.
    EXPECT_EQ(CanApi2_Init_Client(0, QStringLiteral("Pcan_usb"), QStringLiteral("  "), text, -1), 2);
    EXPECT_EQ(text, QStringLiteral("Error Netname: \r\n") + LNG_Get_Text(106));
    gCanApiClients[0].NetName = QStringLiteral("CAN9");
    EXPECT_EQ(start(), 2);
    // The normal open puts its own heading in front of the adapter's message, so both lines reach
    // the user.
    EXPECT_TRUE(err.startsWith(QStringLiteral("Error CAN-Init:\r\nError CAN_ConnectToNet"))) << err.toStdString();
}

TEST_F(CanApi2Test, AddedClientSharesTheMainNet)
{
    ASSERT_EQ(start(), 0) << err.toStdString();
    gCanApiClients[0].Active = 1;
    gCanApiClients[1].DeviceName = QStringLiteral("Pcan_usb");
    gCanApiClients[1].NetName = QStringLiteral("CAN1");
    // The search looks for another slot with the same device and net. Slot 1 finds slot 0, but
    // slot 0 does not find itself.
    EXPECT_EQ(CanApi2_Find_Client(0), -1);
    ASSERT_EQ(CanApi2_Find_Client(1), 0);
    QString text;
    // Slot 1 joins the net of slot 0. It takes over the rate and gets _I1 in its name, which keeps
    // the two clients apart in the driver.
    ASSERT_EQ(CanApi2_Connect_Client(1, 0, text), 0) << text.toStdString();
    EXPECT_EQ(gCanApiClients[1].ClientName, QStringLiteral("CL1_CAN1_I1"));
    EXPECT_EQ(gCanApiClients[1].AddedClient, 1);
    EXPECT_EQ(gCanApiClients[1].BaudCode, 0x031C);
    // A slot that is already connected cannot be connected again. In the next call the slot to
    // connect to, 3, is not open, which gives a different heading.
    EXPECT_EQ(CanApi2_Connect_Client(1, 0, text), 2);
    EXPECT_TRUE(text.startsWith(QStringLiteral("Error Index: \r\n")));
    EXPECT_EQ(CanApi2_Connect_Client(2, 3, text), 2);
    EXPECT_TRUE(text.startsWith(QStringLiteral("Error Index-To-Connect: \r\n")));
    // The two clients of one net hear each other.
    int32_t t = 0;
    int16_t ch0 = 0, ch1 = 1;
    CAN_Message out = kiv::can::makeMessage(0x55, MSGTYPE_STANDARD, {9});
    ASSERT_EQ(CAN_Interface_Write(out, ch0, t), 0);
    CAN_Message in;
    ASSERT_TRUE(readWithin(in, ch1, 2000));
    EXPECT_EQ(in.ID, 0x55);
}

TEST_F(CanApi2Test, CompleteResetRegistersTheClientAgain)
{
    ASSERT_EQ(start(), 0) << err.toStdString();
    const uint8_t before = gCanApiClients[0].ClientHandle;
    foreignClient(QStringLiteral("Other"));
    int16_t ch = 0;
    QString text;
    // A foreign client is on the net during the reset. Afterwards the channel must be open and the
    // client registered; the test asks for a valid handle, not for the former one.
    EXPECT_EQ(CAN_Interface_Reset_Complete(ch, text), 0);
    EXPECT_EQ(gCanChannelOpen[0], -1);
    EXPECT_TRUE(hasClient(QStringLiteral("CL1_CAN1")));
    EXPECT_NE(gCanApiClients[0].ClientHandle, 0);
    (void)before;
}

TEST_F(CanApi2Test, TwoInstancesSeeEachOthersClients)
{
    ASSERT_EQ(start(), 0) << err.toStdString();
    QProcess peer;
    // The copied environment already holds KIV_REGISTRY_DIR from SetUp, so the peer reads the same
    // nets; the variable added here gives it the same program folder.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("KIV_CAN_PEER_APPDIR"), dir.path());
    peer.setProcessEnvironment(env);
    qputenv("KIV_CAN_PEER_APPDIR", dir.path().toLocal8Bit());
    ASSERT_TRUE(kivtest::startCanPeer(peer, 1, 0x031C, {QStringLiteral("--gtest_filter=CanPeer.Echo")}));
    CAN_Message m;
    int16_t ch = 0;
    // The first message must be the peer's ready sign. The long limit covers the start of a whole
    // process, and sending earlier could miss the listener.
    ASSERT_TRUE(readWithin(m, ch, 8000)) << "the peer never reported";
    ASSERT_EQ(m.ID, kivtest::kPeerReadyId);
    EXPECT_TRUE(hasClient(QStringLiteral("CL1_CAN1")));
    EXPECT_TRUE(hasClient(QStringLiteral("CL2_CAN1"))) << "the second instance took instance slot 1";
    int32_t t = 0;
    CAN_Message out = kiv::can::makeMessage(0x200, MSGTYPE_STANDARD, {7});
    ASSERT_EQ(CAN_Interface_Write(out, ch, t), 0);
    CAN_Message in;
    ASSERT_TRUE(readWithin(in, ch, 2000));
    // The peer answers with the received ID plus one: 0x200 comes back as 0x201.
    EXPECT_EQ(in.ID, 0x201);
    CAN_Message stop = kiv::can::makeMessage(kivtest::kPeerStopId, MSGTYPE_STANDARD, {});
    ASSERT_EQ(CAN_Interface_Write(stop, ch, t), 0);
    // The client list may be checked only after the peer has ended, because its client disappears
    // with its close.
    ASSERT_TRUE(peer.waitForFinished(5000));
    EXPECT_EQ(peer.exitCode(), 0);
    EXPECT_FALSE(hasClient(QStringLiteral("CL2_CAN1"))) << "the peer's close removed its client";
    qunsetenv("KIV_CAN_PEER_APPDIR");
}

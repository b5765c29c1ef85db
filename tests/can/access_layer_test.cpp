// The access layer's common rules: adapters without a family, missing drivers, error
// texts, status of closed channels, and the sends with their reports.
#include "can/adapters/driver_library.h"
#include "can/can_access.h"
#include "can/can_globals.h"
#include "can/can_message_build.h"
#include "can/can_access_port.h"
#include "can/can_error_text.h"
#include "can/can_status.h"
#include "can/transport/socketcan_transport.h"
#include "can/transport/virtual_bus_client.h"
#include "shell/prompt/prompt.h"
#include "tests/common/shell_recorders.h"
#include "shell/settings/settings_flasher.h"
#include "shell/shell_globals.h"
#include "shell/texts/lng.h"
#include "tests/common/canbus_fixture.h"
#include "tests/common/station_profiles_low.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using kiv::can::CanFrame;
using kiv::can::VirtualBusClient;

namespace {

// Fixture for the access layer tests. It puts recording hooks on the global access port, so a test
// can see which way a message was reported: production log, rich text, system log or, through the
// prompt history, a message box. The adapter is chosen by gCanInterface, which tests change before
// they call start(). Driver errors are queued by name with driverControl.
class AccessLayerTest : public kivtest::CanBusFixture {
protected:
    void SetUp() override
    {
        CanBusFixture::SetUp();
        // The expected texts are the English ones; tests that want the German wording switch to
        // language 1 themselves.
        kivtest::profiles::language(2);
        gCanInterface = 0;
        // The hooks capture this, so they may only be called while the test object lives.
        auto& s = kiv::can::canAccessPort();
        s.productionExtLog = [this](const QString& t) { productionLog << t; };
        s.productionRichText = [this](const QString& t) { richText << t; };
        s.systemLog = [this](const QString& t) { systemLog << t; };
    }
    // Queues n refusals in the driver, each used up by one CAN_Write. Refusals left over stay
    // queued for later writes, which lets a test count the writes a send has made.
    void refuseWrites(int n, int32_t code = 0x80)
    {
        for (int i = 0; i < n; ++i)
            kiv::can::driverControl(QStringLiteral("libpcan_usb.so"), QStringLiteral("fault CAN_Write %1").arg(code));
    }
    QStringList productionLog, richText, systemLog;
};

} // namespace

TEST_F(AccessLayerTest, AdapterWithoutAFamily)
{
    // With no family to dispatch to, start() gives 2 and each access function gives 6, whatever
    // its arguments.
    for (int16_t a : {4, 6, 7, 42}) {
        gCanInterface = a;
        EXPECT_EQ(start(), 2);
        // The message is filled before the read, so its unchanged ID shows that the failed read
        // left the caller's data alone.
        CAN_Message m = kiv::can::makeMessage(0x123, 0, {1});
        int16_t ch = 0;
        int32_t t = 0;
        EXPECT_EQ(CAN_Interface_Read(m, ch), 6);
        EXPECT_EQ(m.ID, 0x123) << "a read without a family touches nothing";
        EXPECT_EQ(CAN_Interface_Write(m, ch, t), 6);
        QString text;
        EXPECT_EQ(CAN_Interface_Reset(ch, text), 6);
        int16_t f = 0;
        EXPECT_EQ(CAN_Interface_Baudrate_Change(0x031C, f, 0, text), 6);
        EXPECT_EQ(CAN_Interface_Close(ch), 6);
    }
}

TEST_F(AccessLayerTest, MissingDriverLibraryIsNamedInTheMessage)
{
    // An empty folder as the driver folder makes the load fail without touching the installed
    // libraries.
    QTemporaryDir empty;
    kiv::can::setDriverFolder(empty.path());
    EXPECT_EQ(start(), 2);
    EXPECT_EQ(err, QStringLiteral("The libpcan_usb.so is currently in use or not available. If the process "
                                  "KIV_Tevarin.exe is still acctive close it."));
    // Closing tells the two failures apart: a known family whose library is missing gives 0, while
    // an adapter without a family gives 6.
    int16_t ch = 0;
    EXPECT_EQ(CAN_Interface_Close(ch), 0) << "closing without a library is 0";
}

TEST_F(AccessLayerTest, NoHubAndNoHubProgramLooksLikeAnUnpluggedAdapter)
{
    // The driver alone in a folder: no kiv-canhub beside it.
    stopHub();
    // The driver is copied away from its hub program, so the library loads but finds neither a
    // running hub nor one beside it to start.
    QTemporaryDir lonely;
    ASSERT_TRUE(QFile::copy(kivtest::canBinDir() + QStringLiteral("/libpcan_usb.so"),
                            lonely.filePath(QStringLiteral("libpcan_usb.so"))));
    kiv::can::setDriverFolder(lonely.path());
    QElapsedTimer t;
    t.start();
    EXPECT_EQ(start(), 2);
    // The wait for a hub has to be bounded; an open that hangs would fail here even if its code
    // and text were right.
    EXPECT_LT(t.elapsed(), 3000);
    EXPECT_EQ(err, LNG_Get_Text(61));
    // A failed open must leave the channel marked closed (0), because status and reset decide by
    // this mark.
    EXPECT_EQ(gCanChannelOpen[0], 0);
}

TEST_F(AccessLayerTest, ErrorTextsPerFamily)
{
    struct Case { int16_t adapter; int32_t code; const char* text; };
    // Codes without a text fall back to "n/a" with the number: hexadecimal for adapters 0 and 2,
    // decimal for adapter 8. A negative code is shown as its 32-bit pattern, so -30 becomes
    // 0xFFFFFFE2. Blanks and line breaks are part of the expected texts.
    const Case cases[] = {
        {2, -110, "Currently not used / reserved."}, {2, -11, "Currently not used / reserved"},
        {2, -30, "n/a (0xFFFFFFE2)"}, {2, -1, "Receive-Timeout"}, {2, int32_t(0xFFFF0000u), "Function is failing."},
        {0, 3, "n/a (0x3)"}, {0, 0x10000, "CAN interface is already "}, {0, 0x8000, "wrong parameter type ||"},
        {3, 0x1C00, "Clienthandle was invalid"}, {1, 0x20, "RcvQueue is empty"},
        {8, 13, "n/a (13)"}, {8, 10, "The receive queue of the port is empty.\r\nThe user can proceed normally."},
        {8, 12, "The hardware is  busy  and  not  able to transmit an event at once."},
    };
    for (const Case& c : cases) {
        gCanInterface = c.adapter;
        EXPECT_EQ(CAN_Error_Text(c.code, 0), QString::fromUtf8(c.text)) << c.adapter << " " << c.code;
    }
    // The text is looked up at the call, so switching the language takes effect at once, without a
    // new start.
    kivtest::profiles::language(1);
    gCanInterface = 0;
    EXPECT_EQ(CAN_Error_Text(0, 0), QStringLiteral("Kein Fehler - OK"));
}

TEST_F(AccessLayerTest, StatusOfAClosedChannelAsksNoDriver)
{
    // said in the program's language
    kivtest::profiles::language(1);
    // No start() comes before these calls, so the answer has to come from the channel mark. A
    // closed channel counts as no error: both calls give 0, and the status text explains why there
    // is nothing to report.
    for (int16_t a : {0, 1, 2, 3, 5, 8}) {
        gCanInterface = a;
        QString text;
        EXPECT_EQ(CAN_Interface_Status(text, 0), 0);
        EXPECT_EQ(text, QStringLiteral("CAN-Schnittstelle ist nicht geöffnet"));
        EXPECT_EQ(CAN_Interface_Status_Reset(0, text), 0);
    }
}

TEST_F(AccessLayerTest, StatusResetReopensABadChannel)
{
    ASSERT_EQ(start(), 0);
    // The fault is used up by one status query, so the first reset sees a bad channel and the
    // second a healthy one.
    kiv::can::driverControl(QStringLiteral("libpcan_usb.so"), QStringLiteral("fault CAN_Status 0x10"));
    QString text;
    // 7 tells the caller that the channel was reopened rather than merely checked; the mark -1
    // below means open.
    EXPECT_EQ(CAN_Interface_Status_Reset(0, text), 7);
    EXPECT_EQ(gCanChannelOpen[0], -1);
    EXPECT_EQ(CAN_Interface_Status_Reset(0, text), 0);
}

TEST_F(AccessLayerTest, ResetMapsLargeDriverCodesTo6)
{
    ASSERT_EQ(start(), 0);
    // 65536 is the first value that no longer fits in 16 bits. It comes back as 6, and as the
    // fault holds for one call, the next reset gives 0.
    kiv::can::driverControl(QStringLiteral("libpcan_usb.so"), QStringLiteral("fault CAN_ResetClient 65536"));
    int16_t ch = 0;
    QString text;
    EXPECT_EQ(CAN_Interface_Reset(ch, text), 6);
    EXPECT_EQ(CAN_Interface_Reset(ch, text), 0);
}

TEST_F(AccessLayerTest, SendWaitWithBudgetZeroWritesOnceAndReportsOnce)
{
    ASSERT_EQ(start(), 0);
    // Two refusals for two calls: if the first call wrote twice, it would eat both, and the second
    // call would succeed instead of returning 0x80.
    refuseWrites(2);
    CAN_Message m = kiv::can::makeMessage(0x100, 0, {1});
    int16_t budget = 0;
    EXPECT_EQ(CAN_Send_Wait(m, 0, budget), 0x80);
    // The size is asserted before the entry is read, since indexing an empty history would be
    // undefined.
    ASSERT_EQ(kivtest::promptHistory().size(), 1u);
    EXPECT_EQ(kivtest::promptHistory()[0].text, QStringLiteral("CAN_ERROR: Send data \r\nSedequeue is full"));
    EXPECT_EQ(CAN_Send_Wait(m, 0, budget), 0x80) << "the second queued refusal: one write per call";
}

TEST_F(AccessLayerTest, SendWaitRetriesUntilAccepted)
{
    ASSERT_EQ(start(), 0);
    // A second client on the bus "main" sees what really went out, independently of the return
    // codes.
    VirtualBusClient peer;
    ASSERT_TRUE(peer.open("main", 0x001C));
    kiv::can::canAccessPort().silentMode = [] { return true; };
    // Three refusals cost three waits of 100 ms. Budget 1 stands for 2000 ms, and the call writes
    // the rest back: 2000 - 300 = 1700.
    refuseWrites(3);
    CAN_Message m = kiv::can::makeMessage(0x100, 0, {1});
    int16_t budget = 1;
    QElapsedTimer t;
    t.start();
    EXPECT_EQ(CAN_Send_Wait(m, 0, budget), 0);
    EXPECT_EQ(budget, 1700);
    // The limit is 10 ms below the nominal 300 ms, to allow for timer granularity.
    EXPECT_GE(t.elapsed(), 290);
    // A send that succeeds late is only noted in the production log; neither the rich text nor a
    // prompt may report it as an error.
    ASSERT_EQ(productionLog.size(), 1);
    EXPECT_TRUE(productionLog[0].startsWith(QStringLiteral("300ms wait time for "))) << productionLog[0].toStdString();
    EXPECT_TRUE(richText.isEmpty());
    EXPECT_TRUE(kivtest::promptHistory().empty());
    CanFrame f;
    // The refused attempts must put nothing on the bus, so exactly one frame arrives and the short
    // second wait runs out.
    EXPECT_TRUE(peer.wait(1000) && peer.receive(f));
    EXPECT_FALSE(peer.wait(20)) << "one frame on the bus";
}

TEST_F(AccessLayerTest, SendWaitBudgetOneGivesUpAfterTwoSecondsAndReportsOnce)
{
    ASSERT_EQ(start(), 0);
    // More refusals than the budget can use up, so the send has to end by time and not by success.
    refuseWrites(30);
    CAN_Message m = kiv::can::makeMessage(0x100, 0, {1});
    int16_t budget = 1;
    QElapsedTimer t;
    t.start();
    EXPECT_EQ(CAN_Send_Wait(m, 0, budget), 0x80);
    // The nominal time is 2 s. The lower limit leaves room for timer granularity, the upper one
    // for a loaded machine.
    EXPECT_GE(t.elapsed(), 1900);
    EXPECT_LT(t.elapsed(), 4000);
    // The budget is passed by reference and is used up here, so a caller that goes on with the
    // same variable gets single writes without waiting.
    EXPECT_EQ(budget, 0);
    EXPECT_EQ(kivtest::promptHistory().size(), 1u);
    // 21 writes took 21 queued refusals
    int16_t zero = 0;
    refuseWrites(0);
    // Counts the writes of the long send from what is left: one first write and 20 retries at 100
    // ms make 21, and 30 - 21 = 9 refusals remain. With budget 0 each call takes one of them, and
    // the tenth call succeeds.
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(CAN_Send_Wait(m, 0, zero), 0x80) << i;
    EXPECT_EQ(CAN_Send_Wait(m, 0, zero), 0);
}

TEST_F(AccessLayerTest, SendErrorReportsInOneOfThreeWays)
{
    ASSERT_EQ(start(), 0);
    CAN_Message m = kiv::can::makeMessage(0x100, 0, {1});
    // Wider than 16 bits on purpose: the report shows only the low 16 bits, 0x12345 as 0x2345.
    int32_t code = 0x12345;
    // In silent mode the error goes to the rich text and no message box opens, as nobody would be
    // there to answer it.
    kiv::can::canAccessPort().silentMode = [] { return true; };
    EXPECT_EQ(CAN_Send_Error(m, code), 0);
    ASSERT_EQ(richText.size(), 1);
    EXPECT_TRUE(richText[0].startsWith(QStringLiteral("Error - send data: 0x2345 "))) << richText[0].toStdString();
    EXPECT_TRUE(richText[0].endsWith(QStringLiteral("\r\n")));

    // With silent mode off, a running module search and a visible flasher send the report to the
    // system log instead of a prompt. The prompt itself, the third way, is seen in the budget zero
    // test above.
    kiv::can::canAccessPort().silentMode = [] { return false; };
    kiv::can::canAccessPort().moduleSearchActive = [] { return true; };
    kiv::can::canAccessPort().flasherVisible = [] { return true; };
    code = 0x80;
    CAN_Send_Error(m, code);
    ASSERT_EQ(systemLog.size(), 1);
    EXPECT_EQ(systemLog[0], QStringLiteral("CAN_ERROR: Send data\r\nSedequeue is full\r\n"));
    EXPECT_TRUE(kivtest::promptHistory().empty());
}

TEST_F(AccessLayerTest, SendHexBuildsTheData)
{
    ASSERT_EQ(start(), 0);
    VirtualBusClient peer;
    ASSERT_TRUE(peer.open("main", 0x001C));
    struct Case { const char* hex; std::vector<uint8_t> bytes; };
    // Digits are taken in pairs from the left, so "123" gives 0x12 and then 0x03 from the single
    // digit left over. A pair is read up to its first character that is not hexadecimal: "1G" is 1
    // and "GG" is 0, yet each still takes a byte. Ten bytes are cut to the eight a classic CAN
    // frame can carry.
    const Case cases[] = {
        {"0102", {1, 2}}, {"123", {0x12, 0x03}}, {"", {}}, {"GG", {0}}, {"1G", {1}},
        {"0102030405060708090A", {1, 2, 3, 4, 5, 6, 7, 8}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CAN_Send_Hex(0x7FE, 0, QString::fromLatin1(c.hex)), 0);
        CanFrame f;
        // Each frame is fetched before the next send, so a failure names the hex text that caused
        // it.
        ASSERT_TRUE(peer.wait(1000) && peer.receive(f)) << c.hex;
        EXPECT_EQ(f.id, 0x7FEu);
        ASSERT_EQ(f.dlc, c.bytes.size()) << c.hex;
        for (size_t i = 0; i < c.bytes.size(); ++i)
            EXPECT_EQ(f.data[i], c.bytes[i]) << c.hex << " " << i;
    }
}

TEST(SocketCan, ReportsItselfUnavailableWithAClearText)
{
    std::string why;
    // The test is about a kernel without SocketCAN; where the kernel has it, there is no refusal
    // to check.
    if (kiv::can::SocketCanTransport::available(&why))
        GTEST_SKIP() << "this kernel has SocketCAN";
    EXPECT_NE(why.find("SocketCAN is not available"), std::string::npos);
    kiv::can::SocketCanTransport t("can0");
    // The same reason must be found in the static check and in the failed open, and a send
    // afterwards reports NotOpen.
    EXPECT_FALSE(t.open(0x031C, {}));
    EXPECT_NE(t.errorText().find("SocketCAN is not available"), std::string::npos);
    EXPECT_EQ(t.send(CanFrame{}), kiv::can::CanTransport::SendResult::NotOpen);
}

TEST(CanTransportNames, DefaultsPerChannelAndTheHubSetting)
{
    kiv::can::resetCanGlobals();
    // The hub variable may be set in the tester's environment and would change the names below, so
    // it is saved, removed and put back at the end.
    const QByteArray saved = qgetenv("KIV_CANHUB");
    qunsetenv("KIV_CANHUB");
    // The bus name follows from the channel alone: 0 is main, 1 is progbox, and a higher one such
    // as 7 becomes can7. The adapter number makes no difference in these defaults.
    EXPECT_EQ(kiv::can::transportName(0, 0), QStringLiteral("vbus:main"));
    EXPECT_EQ(kiv::can::transportName(5, 1), QStringLiteral("vbus:progbox"));
    EXPECT_EQ(kiv::can::transportName(5, 7), QStringLiteral("vbus:can7"));
    gCanHubAddress = QStringLiteral("127.0.0.1:5000");
    EXPECT_EQ(kiv::can::transportName(2, 0), QStringLiteral("vbus:main@127.0.0.1:5000"));
    // The address setting is still present here, but with the variable set the name carries no
    // address at all.
    qputenv("KIV_CANHUB", "127.0.0.1:6000");
    EXPECT_EQ(kiv::can::transportName(2, 0), QStringLiteral("vbus:main")) << "the environment wins";
    kiv::can::setTransportName(0, 0, QStringLiteral("socketcan:can0"));
    EXPECT_EQ(kiv::can::transportName(0, 0), QStringLiteral("socketcan:can0"));
    if (saved.isEmpty())
        qunsetenv("KIV_CANHUB");
    else
        qputenv("KIV_CANHUB", saved);
    // Drops the SocketCAN name and the hub address again, as these globals outlive the test and
    // would redirect the channels of later ones.
    kiv::can::resetCanGlobals();
}

TEST_F(AccessLayerTest, SocketCanTransportOnThisMachineFailsTheOpenWithItsText)
{
    if (kiv::can::SocketCanTransport::available(nullptr))
        GTEST_SKIP() << "this kernel has SocketCAN";
    // The transport name has to be set before start(), because the open is what uses it.
    kiv::can::setTransportName(0, 0, QStringLiteral("socketcan:can0"));
    EXPECT_EQ(start(), 2);
    // The interface and the reason in the program's words with the kernel's answer, then the
    // way back; not the adapter's text of a device that is not connected.
    EXPECT_EQ(err, LNG_Get_Text(4006).arg(QStringLiteral("can0")) + QStringLiteral("\r\n") +
                       LNG_Get_Text(4001).arg(QStringLiteral("Address family not supported by protocol")) +
                       QStringLiteral("\r\n") + LNG_Get_Text(4013).arg(LNG_Get_Text(2446)));
    EXPECT_FALSE(err.contains(LNG_Get_Text(61)));
}

TEST_F(AccessLayerTest, EveryFamilyRefusesLongAndOutOfRangeMessages)
{
    struct Case { int16_t adapter; int32_t refused; };
    // The same two bad messages are given to each family, and each answers with a code of its own:
    // 0x8000 for adapters 0, 3 and 5, -7 for adapter 2.
    for (const Case c : {Case{0, 0x8000}, {3, 0x8000}, {5, 0x8000}, {2, -7}}) {
        gCanInterface = c.adapter;
        ASSERT_EQ(start(0x031C), 0) << c.adapter << " " << err.toStdString();
        int16_t ch = 0;
        int32_t t = 0;
        CAN_Message longMsg = kiv::can::makeMessage(0x100, MSGTYPE_STANDARD, {1});
        // One more than the eight data bytes of a classic frame. The length is set afterwards, so
        // it is the only thing wrong with the message.
        longMsg.LEN = 9;
        EXPECT_EQ(CAN_Interface_Write(longMsg, ch, t), c.refused) << c.adapter;
        // 0x20000000 is 2 to the power of 29, the first value beyond the largest extended
        // identifier, 0x1FFFFFFF.
        CAN_Message bigId = kiv::can::makeMessage(0x20000000, MSGTYPE_EXTENDED, {1});
        EXPECT_EQ(CAN_Interface_Write(bigId, ch, t), c.refused) << c.adapter;
        // Closed before the next round, which opens the same channel through another adapter.
        CAN_Interface_Close(ch);
    }
}

TEST_F(AccessLayerTest, HubKilledUnderPcanBasicAndSontheimGivesErrorsAndReopenWorks)
{
    struct Case { int16_t adapter; int32_t lost; };
    for (const Case c : {Case{5, 0x10}, {2, -17}}) {
        gCanInterface = c.adapter;
        ASSERT_EQ(start(0x031C), 0) << err.toStdString();
        stopHub();
        int16_t ch = 0;
        int32_t t = 0;
        CAN_Message m = kiv::can::makeMessage(0x100, MSGTYPE_STANDARD, {1});
        int32_t r = CAN_Interface_Write(m, ch, t);
        // The first write may still be accepted before the lost connection is noticed. In that
        // case the wait gives the driver time to see it, and the second write has to bring the
        // error.
        if (r == 0)
            r = (CAN_Interface_Wait(0, 100), CAN_Interface_Write(m, ch, t));
        EXPECT_EQ(r, c.lost) << c.adapter;
        // The hub must be back before the complete reset, which reopens the channel. The peer too
        // is opened only now, since a client of the stopped hub would have lost its connection.
        restartHub();
        VirtualBusClient peer;
        ASSERT_TRUE(peer.open("main", 0x031C));
        QString text;
        EXPECT_EQ(CAN_Interface_Reset_Complete(ch, text), 0) << text.toStdString();
        // The return code alone would not prove the reconnection, so the frame must also reach the
        // peer on the new hub.
        ASSERT_EQ(CAN_Interface_Write(m, ch, t), 0) << c.adapter;
        CanFrame f;
        EXPECT_TRUE(peer.wait(1000) && peer.receive(f)) << c.adapter;
        CAN_Interface_Close(ch);
    }
}

// The SocketCAN road without a CAN kernel: bit timing of the bit-timing words, interface
// names, the texts of a wrong rate, the meaning of write errors, the choice of a channel's
// bus in the settings file, and an open that fails with its reason through a real driver.
#include "can/can_access.h"
#include "can/can_globals.h"
#include "can/transport/socketcan_bittiming.h"
#include "can/transport/socketcan_transport.h"
#include "shell/settings/settings_file.h"
#include "shell/settings/settings_lngptnr.h"
#include "shell/settings/settings_flasher.h"
#include "shell/shell_globals.h"
#include "shell/texts/lng.h"
#include "shell/texts/module_texts.h"
#include "tests/common/canbus_fixture.h"
#include "tests/common/station_profiles_low.h"

#include <QFile>
#include <QTemporaryDir>
#include <cerrno>
#include <gtest/gtest.h>

using namespace kiv::can;

// Exercises the SocketCAN path from single helpers up to the channel open. The first tests call
// functions that need no socket: bit timing, name check, message texts and error classes. Others
// use a SocketCanTransport directly, where the expected text of a failed open depends on whether
// the kernel offers CAN sockets. The fixture tests write an INI file into a temporary folder and
// read it back through the settings functions or through start(). They share globals such as
// gAppPath, gIniFileName and gCanInterface, which have to be set before the call under test.
TEST(BitTimingOfWord, EveryRateOfTheBaudTable)
{
    // SJA1000 at 8 MHz: tq = prescaler x 125 ns; time segment 1 split as the kernel splits it.
    struct Case {
        // The high byte holds the prescaler minus one in its low six bits and the jump width minus
        // one in its top two. The low byte holds segment 1 minus one in its low four bits and
        // segment 2 minus one in the next three. So 0x432F gives prescaler 4, jump width 2,
        // segment 1 of 16 and segment 2 of 3.
        uint16_t code;
        // Units differ by field: bitrate in bit/s, tq in nanoseconds, the segments and sjw in
        // quanta, samplePoint in tenths of a percent.
        uint32_t bitrate, brp, tq, prop, phase1, phase2, sjw, samplePoint;
    };
    // An odd segment 1 gives its extra quantum to phase1: 0x0014 has five quanta, split 2 and 3.
    // The sample point lies after the sync quantum and segment 1, here 6 of 8 quanta, hence 750.
    const Case cases[] = {
        {0x0014, 1000000, 1, 125, 2, 3, 2, 1, 750},   {0x0016, 800000, 1, 125, 3, 4, 2, 1, 800},
        {0x001C, 500000, 1, 125, 6, 7, 2, 1, 875},    {0x011C, 250000, 2, 250, 6, 7, 2, 1, 875},
        {0x031C, 125000, 4, 500, 6, 7, 2, 1, 875},    {0x432F, 100000, 4, 500, 8, 8, 3, 2, 850},
        {0x4B14, 83333, 12, 1500, 2, 3, 2, 2, 750},   {0x472F, 50000, 8, 1000, 8, 8, 3, 2, 850},
        {0x1D14, 33333, 30, 3750, 2, 3, 2, 1, 750},   {0x532F, 20000, 20, 2500, 8, 8, 3, 2, 850},
        {0x672F, 10000, 40, 5000, 8, 8, 3, 2, 850},   {0x7F7F, 5000, 64, 8000, 8, 8, 8, 2, 680},
    };
    // The last check in the loop allows 1 ns because some rates are cut to whole bit/s: 8 quanta
    // of 1500 ns make 12000 ns, while 1e9 / 83333 is about 12000.05.
    for (const Case& c : cases) {
        const SocketCanTiming t = timingOfCode(c.code);
        SCOPED_TRACE(testing::Message() << std::hex << c.code);
        EXPECT_EQ(t.bitrate, c.bitrate);
        EXPECT_EQ(t.brp, c.brp);
        EXPECT_EQ(t.tq, c.tq);
        EXPECT_EQ(t.propSeg, c.prop);
        EXPECT_EQ(t.phaseSeg1, c.phase1);
        EXPECT_EQ(t.phaseSeg2, c.phase2);
        EXPECT_EQ(t.sjw, c.sjw);
        EXPECT_EQ(t.samplePoint, c.samplePoint);
        // One bit is the quanta times the quantum.
        EXPECT_NEAR(double(t.quanta()) * t.tq, 1e9 / c.bitrate, 1.0);
    }
    // The sum includes the fixed sync quantum: 1 + 6 + 7 + 2 = 16.
    EXPECT_EQ(timingOfCode(0x001C).quanta(), 16u);
}

TEST(BitTimingOfWord, RatesMatchWithinARoundingOnly)
{
    EXPECT_TRUE(bitRatesMatch(500000, 500000));
    EXPECT_TRUE(bitRatesMatch(83333, 83333));
    // A difference of 7 bit/s, below 0.01 percent, still counts as the same rate; the 667 bit/s of
    // the last case, about 0.8 percent, does not.
    EXPECT_TRUE(bitRatesMatch(83340, 83333));
    EXPECT_FALSE(bitRatesMatch(250000, 500000));
    EXPECT_FALSE(bitRatesMatch(0, 500000));
    EXPECT_FALSE(bitRatesMatch(84000, 83333));
}

TEST(InterfaceName, TheKernelsRules)
{
    // Linux keeps an interface name in 16 bytes with the terminator, so 15 letters pass and 16
    // fail. Slash, colon, white space and the two dot names are refused by the kernel as well.
    const struct {
        std::string name;
        bool valid;
    } cases[] = {
        {"can0", true},  {"slcan12", true}, {"abcdefghijklmno", true}, {"abcdefghijklmnop", false},
        {"", false},     {"can/0", false},  {"can 0", false},          {"can:0", false},
        {"can\t0", false}, {".", false},   {"..", false},
    };
    for (const auto& c : cases) {
        std::string why;
        EXPECT_EQ(socketCanNameValid(c.name, &why), c.valid) << c.name;
        if (!c.valid) {
            // The name is looked for inside its quotes, so the check also works for the empty
            // name, where the text must show two adjacent quotes.
            EXPECT_NE(why.find("\"" + c.name + "\""), std::string::npos) << why;
        }
    }
}

TEST(WrongRateText, AWrongRateNamesTheInterfaceBothRatesAndTheCommand)
{
    // The first rate is the one the interface has, the second the one wanted; the suggested
    // command must carry the second, 500000.
    const std::string t = bitRateMismatchText("can0", 250000, 500000, "Operation not permitted");
    for (const char* part : {"can0", "250000 bit/s", "500000 bit/s", "ip link set can0 down",
                             "ip link set can0 up type can bitrate 500000", "Operation not permitted"})
        EXPECT_NE(t.find(part), std::string::npos) << part << " in " << t;
    // An empty reason is allowed, and the command is still given in full.
    const std::string down = interfaceDownText("can1", 125000, "");
    EXPECT_NE(down.find("ip link set can1 up type can bitrate 125000"), std::string::npos) << down;
}

TEST(SendErrorMeaning, WriteErrorsMeanWhatTheDriversExpect)
{
    // A full queue stays QueueFull whether or not the interface is up. For ENETDOWN the second
    // column decides: an interface that is up again is worth one more try, one still down is lost.
    // EIO is lost even while the interface is up.
    const struct {
        int err;
        bool upNow;
        SendFailure result;
    } cases[] = {
        {ENOBUFS, true, SendFailure::QueueFull},  {EAGAIN, true, SendFailure::QueueFull},
        {ENOBUFS, false, SendFailure::QueueFull}, {ENETDOWN, true, SendFailure::RetryOnce},
        {ENETDOWN, false, SendFailure::Lost},     {ENODEV, false, SendFailure::Lost},
        {ENXIO, true, SendFailure::RetryOnce},    {EIO, true, SendFailure::Lost},
    };
    for (const auto& c : cases)
        EXPECT_EQ(int(classifySendError(c.err, c.upNow)), int(c.result)) << c.err << " " << c.upNow;
}

TEST(SocketTransportHere, OpenFailsWithItsReason)
{
    // Ten characters keep the name within the length limit, so the open fails on the missing
    // interface or the missing socket support and not on the name rule.
    SocketCanTransport t("kivnosuch0");
    EXPECT_FALSE(t.open(0x001C, {}));
    EXPECT_FALSE(t.isOpen());
    // Failing to open is not the same as losing an open bus, so lost() has to stay false.
    EXPECT_FALSE(t.lost());
    if (SocketCanTransport::available(nullptr))
        EXPECT_NE(t.errorText().find("kivnosuch0 not found"), std::string::npos) << t.errorText();
    else
        EXPECT_NE(t.errorText().find("the kernel offers no CAN sockets"), std::string::npos) << t.errorText();
}

TEST(SocketTransportHere, ALongNameIsRefusedNotCut)
{
    // Cut to 15 characters this would become can0_but_longer, a valid name that could belong to
    // another interface. The whole name must therefore appear in the error.
    SocketCanTransport t("can0_but_longer_x");
    EXPECT_FALSE(t.open(0x001C, {}));
    EXPECT_NE(t.errorText().find("\"can0_but_longer_x\""), std::string::npos) << t.errorText();
    EXPECT_NE(t.errorText().find("15 characters"), std::string::npos) << t.errorText();
}

TEST(SocketTransportHere, AFrameOfLengthNineIsRefused)
{
    // The transport is deliberately not opened: a malformed frame must give Refused ahead of the
    // open check, and only the valid frame at the end reaches NotOpen.
    SocketCanTransport t("can0");
    CanFrame f;
    f.dlc = 9;
    EXPECT_EQ(t.send(f), CanTransport::SendResult::Refused);
    EXPECT_FALSE(t.lost());
    // The length is made valid again so that the identifier alone causes the next refusal.
    f.dlc = 8;
    f.id = 0x800;   // beyond 11 bits
    EXPECT_EQ(t.send(f), CanTransport::SendResult::Refused);
    f.id = 0x7FF;
    EXPECT_EQ(t.send(f), CanTransport::SendResult::NotOpen);
}

namespace {

// Gives each test its own folder and INI file, with the globals pointing there, so no setting
// carries over from one test to the next.
class CanTransportSetting : public kivtest::CanBusFixture {
protected:
    void SetUp() override
    {
        CanBusFixture::SetUp();
        ASSERT_TRUE(dir.isValid());
        gAppPath = dir.path();
        gIniFileName = QStringLiteral("KIV_Tevarin.ini");
        // The language is chosen before the CAN texts are initialised, since the tests compare
        // error messages word for word.
        kivtest::profiles::language(2);
        gLngIdSetting = 2;
        Init_Lng_CAN_Interface();
    }
    // Replaces the whole file, because WriteOnly truncates it; a second call leaves nothing of the
    // first. The QFile closes at the end of the function, which flushes the text before a reader
    // opens it. A failed ASSERT here leaves this helper only, not the calling test.
    void writeIni(const QByteArray& text)
    {
        QFile f(dir.filePath(QStringLiteral("KIV_Tevarin.ini")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }
    QTemporaryDir dir;
};

} // namespace

TEST_F(CanTransportSetting, ValuesOfTheSection)
{
    // A refused value yields an empty transport and an error, yet transportName still returns the
    // refused text instead of falling back to the virtual bus. Surrounding blanks are trimmed, and
    // a missing, empty or plain vbus value selects the default.
    const struct {
        const char* value;
        bool valid;
        QString transport;   // of channelTransportSetting
        QString name;        // transportName of channel 1
    } cases[] = {
        {nullptr, true, "", "vbus:progbox"},
        {"", true, "", "vbus:progbox"},
        {"vbus", true, "", "vbus:progbox"},
        {"socketcan:can1", true, "socketcan:can1", "socketcan:can1"},
        {" socketcan:vcan0 ", true, "socketcan:vcan0", "socketcan:vcan0"},
        {"socketcan:", false, "", "socketcan:"},
        {"socketcan:can0_but_longer_x", false, "", "socketcan:can0_but_longer_x"},
        {"socketcan:can/1", false, "", "socketcan:can/1"},
        {"pcan:usb1", false, "", "pcan:usb1"},
    };
    for (const auto& c : cases) {
        // A null value writes a file without the section, which differs from the key being present
        // but empty.
        writeIni(c.value ? QByteArray("[CanTransport]\r\nChannel1=") + c.value + "\r\n" : QByteArray("[General]\r\n"));
        QString transport, error;
        EXPECT_EQ(channelTransportSetting(1, transport, error), c.valid) << (c.value ? c.value : "(missing)");
        EXPECT_EQ(transport, c.transport);
        // Anything from an @ onwards is dropped before the comparison, so just the bus part of the
        // name counts.
        EXPECT_EQ(transportName(kPcanUsb, 1).section('@', 0, 0), c.name);
        if (!c.valid) {
            EXPECT_TRUE(error.startsWith(QStringLiteral("Invalid CAN interface in the setting [CanTransport] Channel1=")))
                << error.toStdString();
            EXPECT_TRUE(error.contains(QString::fromLatin1(c.value))) << error.toStdString();
        }
        // Channel 0 keeps its own default.
        EXPECT_EQ(transportName(kPcanUsb, 0).section('@', 0, 0), QStringLiteral("vbus:main"));
    }
}

TEST_F(CanTransportSetting, SavedChoiceIsReadBack)
{
    QString error;
    EXPECT_TRUE(saveChannelTransport(0, QStringLiteral("socketcan:can0"), error));
    EXPECT_EQ(INI_Read_Key(QStringLiteral("CanTransport"), QStringLiteral("Channel0"), {}), QStringLiteral("socketcan:can0"));
    EXPECT_EQ(transportName(kPcanBasic, 0), QStringLiteral("socketcan:can0"));
    // An empty choice is stored as an explicit vbus, not as an empty key.
    EXPECT_TRUE(saveChannelTransport(0, QString(), error));
    EXPECT_EQ(INI_Read_Key(QStringLiteral("CanTransport"), QStringLiteral("Channel0"), {}), QStringLiteral("vbus"));
    EXPECT_FALSE(saveChannelTransport(0, QStringLiteral("socketcan:can 0"), error));
    EXPECT_TRUE(error.contains(QStringLiteral("Channel0=socketcan:can 0"))) << error.toStdString();
    // A refused save must leave the stored value alone, so the vbus written before is still there.
    EXPECT_EQ(INI_Read_Key(QStringLiteral("CanTransport"), QStringLiteral("Channel0"), {}), QStringLiteral("vbus"));
}

TEST_F(CanTransportSetting, AnOpenRefusesABadNameWithTheText)
{
    writeIni("[CanTransport]\r\nChannel0=socketcan:can0_but_longer_x\r\n");
    gCanInterface = kPcanUsb;
    // The bad name has to stop the open with code 2 and leave the channel marked closed.
    EXPECT_EQ(start(0x001C, 0), 2);
    EXPECT_TRUE(err.startsWith(QStringLiteral("Invalid CAN interface in the setting [CanTransport] Channel0="))) << err.toStdString();
    EXPECT_EQ(gCanChannelOpen[0], 0);
}

TEST_F(CanTransportSetting, TheTransportsReasonReachesTheOpenersText)
{
    // Every family: the driver library opens the interface the settings name and fails; its
    // reason is in the text the access layer gives back.
    writeIni("[CanTransport]\r\nChannel0=socketcan:kivnosuch0\r\n");
    // The expected reason depends on the machine: without CAN sockets the open fails before the
    // interface name matters.
    const std::string why = SocketCanTransport::available(nullptr) ? "no CAN interface kivnosuch0" : "no CAN sockets";
    for (const int16_t adapter : {kPcanUsb, kPcanPci, kPcanBasic, kSontheim, kVectorXl}) {
        gCanInterface = adapter;
        // Emptied for each adapter, so that a text left by the previous one cannot satisfy the
        // check.
        err.clear();
        EXPECT_NE(start(0x001C, 0), 0) << adapter;
        EXPECT_TRUE(err.contains(QString::fromStdString(why))) << adapter << ": " << err.toStdString();
        EXPECT_EQ(gCanChannelOpen[0], 0) << adapter;
    }
}

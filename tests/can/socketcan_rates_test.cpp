// The SocketCAN road's rules that need no CAN kernel: what an error frame of the kernel means,
// a failure carried across a driver library and put in the program's words, and the own word
// of the user-defined rate.
#include "can/can_access.h"
#include "can/can_baud_table.h"
#include "can/can_globals.h"
#include "can/can_socketcan_words.h"
#include "can/transport/socketcan_bittiming.h"
#include "shell/settings/settings_flasher.h"
#include "shell/texts/lng.h"
#include "tests/common/canbus_fixture.h"
#include "tests/common/station_profiles_low.h"

#include <QFile>
#include <QTemporaryDir>
#include <cerrno>
#include <gtest/gtest.h>
#include <linux/can.h>
#include <linux/can/error.h>

using namespace kiv::can;

// Checks the SocketCAN rules that are plain computation: classifying kernel error frames, the wait
// for a full queue, failures as text and the user-defined rate. A failure is a SocketCanFailure
// record; encodeSocketCanFailure() turns it into one line, decodeSocketCanFailure() reads it back,
// and socketCanFailureWords() makes the user's message from it in the current language. The
// user-rate tests also open channels through the access layer, for which they use the shared CAN
// fixture. Language and gPeakBaudRateUser are global, so the fixtures reset what their tests
// change.
TEST(ErrorFrameMeaning, OnlyRealBusErrorsCountAndOverrunsAreLostFrames)
{
    const struct {
        const char* name;
        uint32_t classes;
        uint8_t controller;   // data[1]
        bool busError, overrun, busOff, noAck, recovered;
    } cases[] = {
        {"no acknowledgement", CAN_ERR_ACK, 0, true, false, false, true, false},
        {"bus-off", CAN_ERR_BUSOFF, 0, true, false, true, false, false},
        {"protocol error", CAN_ERR_PROT | CAN_ERR_BUSERROR, 0, true, false, false, false, false},
        {"receive error passive", CAN_ERR_CRTL, CAN_ERR_CRTL_RX_PASSIVE, true, false, false, false, false},
        // what a sender alone on the bus comes to
        {"transmit error passive", CAN_ERR_CRTL, CAN_ERR_CRTL_TX_PASSIVE, true, false, false, true, false},
        {"receive overrun", CAN_ERR_CRTL, CAN_ERR_CRTL_RX_OVERFLOW, false, true, false, false, false},
        {"transmit overrun", CAN_ERR_CRTL, CAN_ERR_CRTL_TX_OVERFLOW, false, true, false, false, false},
        {"receive warning", CAN_ERR_CRTL, CAN_ERR_CRTL_RX_WARNING, false, false, false, false, false},
        {"transmit warning", CAN_ERR_CRTL, CAN_ERR_CRTL_TX_WARNING, false, false, false, false, false},
        {"back to error-active", CAN_ERR_CRTL, CAN_ERR_CRTL_ACTIVE, false, false, false, false, true},
        {"restarted", CAN_ERR_RESTARTED, 0, false, false, false, false, true},
        {"overrun while passive", CAN_ERR_CRTL, CAN_ERR_CRTL_RX_OVERFLOW | CAN_ERR_CRTL_RX_PASSIVE, true, true, false,
         false, false},
    };
    for (const auto& c : cases) {
        uint8_t data[8] = {};
        data[1] = c.controller;
        const ErrorFrameMeaning m = classifyErrorFrame(CAN_ERR_FLAG | c.classes, data);
        EXPECT_EQ(m.busError, c.busError) << c.name;
        EXPECT_EQ(m.overrun, c.overrun) << c.name;
        EXPECT_EQ(m.busOff, c.busOff) << c.name;
        EXPECT_EQ(m.noAck, c.noAck) << c.name;
        EXPECT_EQ(m.recovered, c.recovered) << c.name;
    }
    // a data frame is no error frame, whatever its bytes
    uint8_t data[8] = {0, CAN_ERR_CRTL_RX_PASSIVE};
    // Without CAN_ERR_FLAG the number is an ordinary identifier, here 4, and data[1] is payload.
    const ErrorFrameMeaning m = classifyErrorFrame(CAN_ERR_CRTL, data);
    EXPECT_FALSE(m.busError);
    EXPECT_FALSE(m.overrun);
    EXPECT_FALSE(m.recovered);
}

// A full queue is given the time its frames take at the rate, twice, and never less than the
// least wait: a full default queue of 10 frames at 10 kbit/s within a second.
TEST(DrainWait, FitsTheRateAndTheQueueLength)
{
    // The wait is the time of (queue + 9) frames of 160 bits, doubled. For 10 frames at 20000
    // bit/s that is 19 * 160 * 2 = 6080 bits or 304 ms; for 1 frame at 10000 bit/s 10 * 160 * 2 =
    // 3200 bits or 320 ms; for 100 frames at 5000 bit/s 34880 bits or 6976 ms.
    const struct {
        uint32_t bitrate, queue, ms;
    } cases[] = {
        {0, 10, kMinDrainWaitMs},            // vcan: no rate
        {1000000, 10, kMinDrainWaitMs},      {500000, 10, kMinDrainWaitMs},
        {125000, 10, kMinDrainWaitMs},       {20000, 10, 304},   // 19 frames of 160 bits, twice
        {10000, 10, 608},                    {10000, 1, 320},      {5000, 100, 6976},
    };
    for (const auto& c : cases) {
        // The table holds the computed time, which may lie below the least wait, so it is raised
        // to that floor before comparing.
        const uint32_t want = c.ms < kMinDrainWaitMs ? kMinDrainWaitMs : c.ms;
        EXPECT_EQ(drainWaitMs(c.bitrate, c.queue), want) << c.bitrate << " bit/s, " << c.queue << " frames";
    }
    // The computed time is 608 ms; the bound also fails if the least wait is ever set to a second
    // or more.
    EXPECT_LT(drainWaitMs(10000, 10), 1000u);
}

TEST(SocketCanFailureLine, CarriesEveryPartAcrossAndRefusesOtherLines)
{
    SocketCanFailure f;
    f.kind = SocketCanFault::RateMismatch;
    f.iface = "can0";
    f.have = 500000;
    f.need = 250000;
    f.word = 0x011C;
    f.err = EPERM;
    SocketCanFailure back;
    ASSERT_TRUE(decodeSocketCanFailure(encodeSocketCanFailure(f), back));
    EXPECT_EQ(back.kind, f.kind);
    EXPECT_EQ(back.iface, "can0");
    EXPECT_EQ(back.have, 500000u);
    EXPECT_EQ(back.need, 250000u);
    EXPECT_EQ(back.word, 0x011C);
    EXPECT_EQ(back.err, EPERM);
    f = SocketCanFailure{};
    f.kind = SocketCanFault::QueueFull;
    f.iface = "can1";
    f.waitedMs = 412;
    ASSERT_TRUE(decodeSocketCanFailure(encodeSocketCanFailure(f), back));
    EXPECT_EQ(back.kind, SocketCanFault::QueueFull);
    EXPECT_EQ(back.waitedMs, 412u);
    // f still holds can1 and 412 ms from above; only the kind changes.
    for (const SocketCanFault kind : {SocketCanFault::NoAck, SocketCanFault::BusOff}) {
        f.kind = kind;
        ASSERT_TRUE(decodeSocketCanFailure(encodeSocketCanFailure(f), back)) << int(kind);
        EXPECT_EQ(back.kind, kind);
        EXPECT_EQ(back.iface, "can1");
    }
    // the process that holds the interface, its name with a blank kept in one word
    f = SocketCanFailure{};
    f.kind = SocketCanFault::RateHeld;
    f.iface = "can0";
    f.have = 125000;
    f.need = 500000;
    f.holderPid = 4711;
    // Blanks separate the parts of the line, so a blank inside the name would split it; it comes
    // back as an underscore.
    f.holder = "KIV Tevarin";
    ASSERT_TRUE(decodeSocketCanFailure(encodeSocketCanFailure(f), back));
    EXPECT_EQ(back.kind, SocketCanFault::RateHeld);
    EXPECT_EQ(back.holderPid, 4711);
    EXPECT_EQ(back.holder, "KIV_Tevarin");
    EXPECT_EQ(back.have, 125000u);
    EXPECT_EQ(back.need, 500000u);
    // A record without a fault has nothing to carry and gives an empty line, which the decoder
    // refuses below.
    EXPECT_EQ(encodeSocketCanFailure(SocketCanFailure{}), "");
    // Refused are an empty line, the tag alone, the unknown kind 99, a foreign tag and kind 0.
    for (const char* other : {"", "socketcan", "socketcan 99 0 0 0 0 0 can0", "vbus 3 0 0 0 0 0 can0", "socketcan 0 0 0 0 0 0 x"})
        EXPECT_FALSE(decodeSocketCanFailure(other, back)) << other;
}

namespace {

class SocketCanWords : public ::testing::Test {
protected:
    // The language is global; without this a test that chose 2 would leave English to the tests
    // after it.
    void TearDown() override { kivtest::profiles::language(1); }
};

SocketCanFailure refusedRate()
{
    SocketCanFailure f;
    f.kind = SocketCanFault::RateMismatch;
    f.iface = "can0";
    f.have = 500000;
    f.need = 250000;
    // EPERM gives the system's words for the second line of the message; they are not translated.
    f.err = EPERM;
    return f;
}

} // namespace

TEST_F(SocketCanWords, ARefusedRateSpeaksOfTheInterfaceAndTheRatesInGerman)
{
    kivtest::profiles::language(1);
    const QString t = socketCanFailureWords(refusedRate());
    // The message is made of lines parted by CR LF: what is wrong, the system's answer, then the
    // remedy.
    const QStringList lines = t.split(QStringLiteral("\r\n"));
    ASSERT_GE(lines.size(), 3) << t.toStdString();
    EXPECT_EQ(lines[0], QStringLiteral("CAN-Schnittstelle can0 läuft mit 500000 bit/s und lässt sich nicht auf die "
                                       "benötigten 250000 bit/s umstellen."));
    // the kernel's own answer, then the command and the right that put it right
    EXPECT_EQ(lines[1], QStringLiteral("Antwort des Kernels: Operation not permitted."));
    // The command carries the needed rate 250000, not the running 500000, and takes the interface
    // down first because the bitrate cannot be set while it is up.
    EXPECT_TRUE(lines[2].contains(QStringLiteral("„ip link set can0 down; ip link set can0 up type can bitrate 250000“")))
        << lines[2].toStdString();
    EXPECT_TRUE(lines[2].contains(QStringLiteral("CAP_NET_ADMIN")));
    EXPECT_FALSE(t.contains(QStringLiteral("Ressource")));
    EXPECT_EQ(virtualBusHint(), QStringLiteral("Zurück zum virtuellen Bus: Menü „CAN-Schnittstelle wählen“, beim Bus "
                                               "0 = virtueller Bus wählen."));
}

TEST_F(SocketCanWords, EveryKindNamesTheInterfaceInEnglish)
{
    kivtest::profiles::language(2);
    EXPECT_TRUE(socketCanFailureWords(refusedRate())
                    .startsWith(QStringLiteral("CAN interface can0 runs at 500000 bit/s and cannot be set to the 250000 bit/s needed.")));
    const struct {
        SocketCanFault kind;
        const char* lead;
    } cases[] = {
        {SocketCanFault::NotFound, "There is no CAN interface can7 on this computer."},
        {SocketCanFault::Down, "CAN interface can7 is down and cannot be brought up."},
        {SocketCanFault::WentDown, "CAN interface can7 went down (bus failure)."},
        {SocketCanFault::Removed, "CAN interface can7 was removed (bus failure)."},
        {SocketCanFault::QueueFull, "CAN interface can7: the transmit queue is full and has not drained for 450 ms; "
                                    "no frame leaves the interface (bus failure)."},
        {SocketCanFault::SocketFailed, "CAN interface can7 cannot be opened."},
        {SocketCanFault::NoAck, "CAN interface can7: no node acknowledges the frame (the CAN controller reports missing "
                                "acknowledgements or is error passive); the transmit queue has not drained for 450 ms "
                                "(bus failure)."},
        {SocketCanFault::BusOff, "CAN interface can7 is bus-off: the CAN controller left the bus after too many errors "
                                 "(bus failure)."},
    };
    for (const auto& c : cases) {
        SocketCanFailure f;
        f.kind = c.kind;
        f.iface = "can7";
        f.need = 125000;
        // Set for all the kinds, though the queue-full and no-acknowledgement texts are the ones
        // here that print it.
        f.waitedMs = 450;
        EXPECT_EQ(socketCanFailureWords(f).section(QStringLiteral("\r\n"), 0, 0), QString::fromUtf8(c.lead));
    }
    SocketCanFailure held;
    held.kind = SocketCanFault::RateHeld;
    held.iface = "can0";
    held.have = 125000;
    held.need = 500000;
    held.holderPid = 4711;
    held.holder = "KIV_Tevarin";
    // The whole text is compared, so a held rate gets no kernel answer and no command after the
    // sentence.
    EXPECT_EQ(socketCanFailureWords(held), QStringLiteral("CAN interface can0 runs at 125000 bit/s and is held open by "
                                                         "KIV_Tevarin (process 4711); its rate is not changed to "
                                                         "500000 bit/s while that process holds it."));
    // the user's own word at the rate that runs, its segments refused: the command sets them
    SocketCanFailure timing;
    timing.kind = SocketCanFault::TimingMismatch;
    timing.iface = "can0";
    timing.have = 250000;
    // Both rates are equal on purpose: what differs is the split of the bit time, so the command
    // must give the segments rather than a bitrate.
    timing.need = 250000;
    // 0x411C splits into 0x41 and 0x1C. The low six bits of 0x41 are 1, so the prescaler is 2 and
    // a quantum lasts 250 ns; the top two bits give sjw 2. 0x1C gives 12 + 1 = 13 quanta before
    // the sample point, shown as 6 + 7, and 1 + 1 = 2 after it. With the sync quantum that is 16 *
    // 250 ns = 4 us, or 250 kbit/s.
    timing.word = 0x411C;
    timing.err = EPERM;
    const QStringList lines = socketCanFailureWords(timing).split(QStringLiteral("\r\n"));
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[0], QStringLiteral("CAN interface can0 runs at 250000 bit/s but not with the timing of the word 411Ch "
                                       "of [Flasher] PeakBaudRateUser, and it cannot be changed."));
    EXPECT_TRUE(lines[2].contains(QStringLiteral("ip link set can0 down; ip link set can0 up type can tq 250 prop-seg 6 "
                                                 "phase-seg1 7 phase-seg2 2 sjw 2")))
        << lines[2].toStdString();
    SocketCanFailure down;
    down.kind = SocketCanFault::Down;
    down.iface = "can7";
    down.need = 125000;
    // The opening quote stands right before the command, so an interface that is already down is
    // not taken down first.
    EXPECT_TRUE(socketCanFailureWords(down).contains(QStringLiteral("\"ip link set can7 up type can bitrate 125000\"")));
    EXPECT_EQ(virtualBusHint(), QStringLiteral("Back to the virtual bus: menu \"Choose CAN interface\", then choose "
                                               "0 = virtual bus for the bus."));
}

namespace {

class UserDefinedRate : public kivtest::CanBusFixture {
protected:
    void SetUp() override
    {
        CanBusFixture::SetUp();
        kivtest::profiles::language(1);
        saved = gPeakBaudRateUser;
    }
    void TearDown() override
    {
        gPeakBaudRateUser = saved;
        CanBusFixture::TearDown();
    }
    int32_t saved = 0;
};

} // namespace

TEST_F(UserDefinedRate, TheMarkerOpensWithTheUsersOwnWordOrIsRefusedNamingTheSetting)
{
    // For 0x432F the prescaler 4 gives quanta of 500 ns, and 1 + 16 + 3 = 20 of them make 10 us,
    // or 100 kbit/s. For 0x0014 the prescaler 1 gives quanta of 125 ns, and 1 + 5 + 2 = 8 of them
    // make 1 us, or 1000 kbit/s.
    const struct {
        int32_t user;
        bool taken;
    } cases[] = {
        {0x011C, true},  {0x432F, true},   {0x0014, true},   // 250k, 100k, 1000k
        {0, false},      {0x8888, false},  {kCanBaudUserMarker, false},
        {0x0000 + 0x10000, false},          // not a 16-bit word
        {0x0000, false},                    // prescaler 1, three quanta: 2.67 Mbit/s
    };
    // The marker is tried as the constant and as the plain 0x8888; both must lead to the user's
    // word.
    for (const int32_t marker : {kCanBaudUserMarker, int32_t(0x8888)}) {
        for (const auto& c : cases) {
            gPeakBaudRateUser = c.user;
            int32_t resolved = -1;
            QString err;
            EXPECT_EQ(resolveUserBaudCode(marker, resolved, err), c.taken) << std::hex << c.user;
            if (c.taken) {
                EXPECT_EQ(resolved, c.user);
                EXPECT_TRUE(err.isEmpty());
            } else {
                EXPECT_TRUE(err.contains(QStringLiteral("[Flasher] PeakBaudRateUser"))) << err.toStdString();
                EXPECT_TRUE(err.contains(QStringLiteral("Es wurde nichts gesendet"))) << err.toStdString();
            }
        }
    }
    // a table code is taken as it is, whatever the user's word
    gPeakBaudRateUser = 0;
    int32_t resolved = 0;
    QString err;
    EXPECT_TRUE(resolveUserBaudCode(0x031C, resolved, err));
    EXPECT_EQ(resolved, 0x031C);
}

TEST_F(UserDefinedRate, AnOpenOnTheMarkerWithoutAValidWordOpensNothing)
{
    for (const int16_t adapter : {kPcanUsb, kPcanPci, kPcanBasic}) {
        gCanInterface = adapter;
        // The pass before left 0x011C here, so the word must be cleared for the next adapter.
        gPeakBaudRateUser = 0;
        EXPECT_EQ(start(kCanBaudUserMarker, 0), 2) << adapter;
        EXPECT_TRUE(err.contains(QStringLiteral("PeakBaudRateUser"))) << err.toStdString();
        EXPECT_EQ(gCanChannelOpen[0], 0) << adapter;
        // with the user's word the channel opens
        gPeakBaudRateUser = 0x011C;
        // err still holds the refusal's text, which would otherwise show up in the failure message
        // below.
        err.clear();
        EXPECT_EQ(start(kCanBaudUserMarker, 0), 0) << adapter << ": " << err.toStdString();
        EXPECT_EQ(gCanChannelOpen[0], -1) << adapter;
        int16_t channel = 0;
        // The next adapter's refusal expects channel 0 closed, so this one must be closed before
        // the loop goes on.
        CAN_Interface_Close(channel);
    }
}

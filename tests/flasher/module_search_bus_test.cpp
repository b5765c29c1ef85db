// What the module search relies on of the bus and the simulated modules: traffic at
// another bit rate shows as bus errors in the adapter status, modules that start silently
// or answer the identifier-0 frame, and the bootloader window after power-on.
#include "can/can_access.h"
#include "can/can_status.h"
#include "sim/modsim_options.h"
#include "sim/sim_host.h"
#include "sim/sim_module.h"
#include "tests/common/modsim_bus.h"

#include <QElapsedTimer>
#include <QThread>
#include <gtest/gtest.h>

namespace {

// Polls the adapter status for up to ms; the last status read.
int32_t statusWithin(int ms)
{
    QElapsedTimer t;
    t.start();
    int32_t s = 0;
    // The status is read at least once. A non-zero value ends the wait at once, while 0 is
    // returned only after the full time, so checking for no errors costs all of ms.
    do {
        QString text;
        s = CAN_Interface_Status(text, 0);
        if (s != 0)
            return s;
        QThread::msleep(5);
    } while (t.elapsed() < ms);
    return s;
}

// Bootloader and application get the same rate, so the end of the boot window doesn't change the
// rate on the bus.
kiv::sim::ModuleConfig moduleAtRate(int baudNr)
{
    kiv::sim::ModuleConfig c = kivtest::modsimModule(0x1234);
    c.blBaud = baudNr;
    c.appBaud = baudNr;
    return c;
}

void powerCycle(kivtest::ModsimBus& bus)
{
    bus.withModule(0, [&](kiv::sim::SimModule& m) {
        m.powerOff();
        m.powerOn(bus.host().nowMs());
    });
}

TEST(SearchBus, TrafficAtAnotherRateShowsAsBusErrorsUntilTheReset)
{
    kivtest::ModsimBus bus({moduleAtRate(4)}, 5);   // module at 250k, adapter at 125k
    ASSERT_TRUE(bus.ok()) << bus.error().toStdString();
    int16_t channel = 0;
    QString err;
    // The reset gives a clean start: the status must read 0 before the power cycle, or the errors
    // below could be older.
    ASSERT_EQ(CAN_Interface_Reset_Complete(channel, err), 0);
    EXPECT_EQ(statusWithin(100), 0);

    powerCycle(bus);
    const int32_t s = statusWithin(1000);
    // One of the three bits 04h, 08h and 10h is enough.
    EXPECT_NE(s & 0x1C, 0) << s;
    CAN_Message m{};
    EXPECT_EQ(CAN_Interface_Read(m, channel), 32) << "the frame itself does not arrive";

    ASSERT_EQ(CAN_Interface_Reset_Complete(channel, err), 0);
    EXPECT_EQ(statusWithin(100), 0);
}

TEST(SearchBus, TrafficAtTheAdapterRateArrivesWithoutBusErrors)
{
    kivtest::ModsimBus bus({moduleAtRate(5)}, 5);
    ASSERT_TRUE(bus.ok()) << bus.error().toStdString();
    powerCycle(bus);
    CAN_Message m{};
    int16_t channel = 0;
    QElapsedTimer t;
    t.start();
    // Read returns 0 once a frame is there. If none comes within a second, m keeps its zeros and
    // the identifier check fails.
    while (CAN_Interface_Read(m, channel) != 0 && t.elapsed() < 1000)
        CAN_Interface_Wait(channel, 5);
    EXPECT_EQ(m.ID, 0x1FFFFFF0);
    EXPECT_EQ(m.LEN, 8);
    EXPECT_EQ(m.DATA[0] & 0x0F, 1) << "start-up message";
    QString text;
    EXPECT_EQ(CAN_Interface_Status(text, 0), 0);
}

// The braces zero the data, so the frame carries one byte of 00h.
CAN_Message idZeroFrame()
{
    CAN_Message f{};
    f.ID = 0;
    f.MSGTYPE = 0;
    f.LEN = 1;
    return f;
}

struct StartCase {
    const char* name;
    bool startupMessage;
    bool answersIdZero;
};
// GoogleTest prints the case by its name through this overload instead of as raw bytes.
void PrintTo(const StartCase& c, std::ostream* os) { *os << c.name; }

class SearchSimStart : public ::testing::TestWithParam<StartCase> {};

TEST_P(SearchSimStart, PowerOnAndTheIdentifierZeroFrame)
{
    kiv::sim::ModuleConfig c = moduleAtRate(4);
    c.startupMessage = GetParam().startupMessage;
    c.answersIdZero = GetParam().answersIdZero;
    kiv::sim::SimModule m(c);
    // This test has no bus: the module is driven directly and time is just the number passed in,
    // so nothing has to wait.
    m.powerOff();
    m.powerOn(1000);
    std::vector<kiv::sim::Outgoing> out = m.takeDue(1000);
    ASSERT_EQ(out.size(), GetParam().startupMessage ? 1u : 0u);
    if (!out.empty()) {
        EXPECT_EQ(out[0].frame.ID, 0x1FFFFFF0);
        EXPECT_EQ(out[0].baud, 4);
    }

    // The start-up message was taken out above, so what is due now can only be the reply: the
    // default module gives 1 frame before and 0 here.
    m.receive(idZeroFrame(), 1010);
    out = m.takeDue(1010);
    ASSERT_EQ(out.size(), GetParam().answersIdZero ? 1u : 0u);
    if (!out.empty()) {
        EXPECT_EQ(out[0].frame.ID, 0x1FFFFFF0);
        EXPECT_EQ(out[0].frame.LEN, 8);
        EXPECT_EQ(out[0].frame.DATA[0] & 0x0F, 1);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, SearchSimStart,
                         ::testing::Values(StartCase{"Default", true, false}, StartCase{"Silent", false, false},
                                           StartCase{"SilentAnswersIdZero", false, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SearchSim, ApplicationStartsAfterTheBootWindow)
{
    kiv::sim::ModuleConfig c = moduleAtRate(4);
    c.appBaud = 5;
    c.bootWindowMs = 100;
    kiv::sim::SimModule m(c);
    m.powerOff();
    m.powerOn(0);
    // The window of 100 ms covers 0 to 99; at 100 the application runs. Different rates for the
    // two make the change visible in currentBaud() too.
    m.advance(99);
    EXPECT_TRUE(m.inBootloader());
    EXPECT_EQ(m.currentBaud(), 4);
    m.advance(100);
    EXPECT_FALSE(m.inBootloader());
    EXPECT_EQ(m.currentBaud(), 5);
}

TEST(SearchSim, CommandLineSetsTheStartBehaviour)
{
    kiv::sim::ModsimOptions o;
    QString error;
    ASSERT_TRUE(kiv::sim::parseModsimOptions({"--silent-start", "--answer-id0", "--boot-window", "300"}, o, error))
        << error.toStdString();
    // No module is described on the command line, yet there is one, and the options apply to it.
    ASSERT_EQ(o.modules.size(), 1u);
    EXPECT_FALSE(o.modules[0].startupMessage);
    EXPECT_TRUE(o.modules[0].answersIdZero);
    EXPECT_EQ(o.modules[0].bootWindowMs, 300);
    EXPECT_FALSE(kiv::sim::parseModsimOptions({"--boot-window", "-1"}, o, error));
}

} // namespace

// What a sales-order run needs of the simulated module: the identification fields, the pin
// and baud words taking effect at the next start, the held bootloader pin, the software
// version of the application and its CANopen heartbeat.
#include "flasher/protocol/module_wire.h"
#include "sim/modsim_options.h"
#include "sim/simulator.h"

#include <gtest/gtest.h>

using namespace kiv::sim;
using namespace kiv::wire;

namespace {

// Drives the simulated module through its command-line options, the bytes of its EEPROM and the
// simulator's control lines, then looks at its bootloader state and the frames it sends. Bench
// holds one module and a clock moved by hand, so no test waits in real time. The usual path is to
// change an EEPROM word or hold a pin, cycle the power and step the clock with runFor(). That
// order matters: the words count from the next power-up, and the clock has to pass the boot window
// before the application starts.
QString text(const SimModule& m, int at, int n) { return QString::fromLatin1(m.eeprom().mid(at, n)); }

TEST(SimVaModule, IdentificationFieldsFromTheCommandLine)
{
    ModsimOptions o;
    QString error;
    ASSERT_TRUE(parseModsimOptions({"--part-number", "123456", "--drawing", "Z-100-200", "--order", "FA250001",
                                    "--test-date", "01.02.26", "--hw-version", "02", "--bl-can-bus", "2",
                                    "--sw-version", "APP 1.0", "--download-sw-version", "APP 2.0",
                                    "--heartbeat-period", "500", "--heartbeat-first", "1000", "--heartbeat-state",
                                    "5", "--heartbeat-dlc", "2", "--canopen-node", "5"},
                                   o, error))
        << error.toStdString();
    ASSERT_EQ(o.modules.size(), 1u);
    const ModuleConfig& c = o.modules[0];
    EXPECT_EQ(c.downloadSwVersion, "APP 2.0");
    EXPECT_EQ(c.heartbeatPeriodMs, 500);
    EXPECT_EQ(c.heartbeatFirstMs, 1000);
    EXPECT_EQ(c.heartbeatState, 5);
    EXPECT_EQ(c.heartbeatDlc, 2);
    const SimModule m(c);
    // Each text field has a fixed place and width and is filled up with blanks: 123456 takes bytes
    // 8 to 19, six characters and six blanks.
    EXPECT_EQ(text(m, 8, 12), "123456      ");
    EXPECT_EQ(text(m, 20, 12), "Z-100-200   ");
    EXPECT_EQ(text(m, 52, 8), "FA250001");
    EXPECT_EQ(text(m, 60, 8), "01.02.26");
    EXPECT_EQ(text(m, 68, 2), "02");
    EXPECT_EQ(uint8_t(m.eeprom()[157]), 2);
    // The version is in the EEPROM from the construction on, before any power cycle.
    EXPECT_EQ(text(m, 107, 7), "APP 1.0");

    const QString usage = modsimUsage();
    // The blank after the name makes this a match of the whole option, not of the start of a
    // longer one.
    for (const char* opt : {"--part-number", "--drawing", "--order", "--test-date", "--hw-version", "--bl-can-bus",
                            "--sw-version", "--download-sw-version", "--heartbeat-period", "--heartbeat-first",
                            "--heartbeat-state", "--heartbeat-dlc"})
        EXPECT_TRUE(usage.contains(QString::fromLatin1(opt) + ' ')) << opt;
}

TEST(SimVaModule, BadValuesAreNamed)
{
    struct Case {
        QStringList args;
        const char* error;
    };
    for (const Case& c : {Case{{"--bl-can-bus", "5"}, "--bl-can-bus: 5 is not a number from 0 to 4"},
                          Case{{"--heartbeat-dlc", "9"}, "--heartbeat-dlc: 9 is not a number from 0 to 8"},
                          Case{{"--heartbeat-state", "x"}, "--heartbeat-state: x is not a number from 0 to 255"},
                          Case{{"--drawing"}, "--drawing: value missing"}}) {
        ModsimOptions o;
        QString error;
        EXPECT_FALSE(parseModsimOptions(c.args, o, error));
        // The whole text is compared, so the option, the bad value and the allowed range are all
        // part of what the parser promises.
        EXPECT_EQ(error, QString::fromLatin1(c.error));
    }
}

struct Bench {
    Simulator sim;
    // Goes on from one runFor() to the next and is never set back.
    uint64_t now = 1000;
    explicit Bench(ModuleConfig c) { sim.addModule(c); }
    SimModule& m() { return sim.module(0); }
    // Asks for due frames every 10 ms from now up to, but not including, now + ms: runFor(990)
    // makes 99 steps. The frames of all steps come back in one list.
    std::vector<Outgoing> runFor(uint64_t ms)
    {
        std::vector<Outgoing> all;
        for (uint64_t end = now + ms; now < end; now += 10) {
            auto due = sim.takeDue(now);
            all.insert(all.end(), due.begin(), due.end());
        }
        return all;
    }
    // Off and on happen at the same clock value; nothing of the new start is seen until runFor()
    // steps the clock.
    void powerCycle()
    {
        m().powerOff();
        m().powerOn(now);
    }
};

// The pin word names port 2, bit 3.
void writePinWord(SimModule& m, int pin)
{
    // The first byte is 255 minus the second: for pin 0x23, which is 35, the bytes are 220 and 35.
    m.eeprom()[87] = char(255 - pin);
    m.eeprom()[88] = char(pin);
}

TEST(SimVaModule, PinWordTakesEffectAtTheNextStart)
{
    ModuleConfig c;
    c.hwBootloaderPin = 0x11;
    Bench b(c);
    EXPECT_EQ(b.m().latchedPin(), 0x11);
    writePinWord(b.m(), 0x23);
    EXPECT_EQ(b.m().latchedPin(), 0x11) << "not at once";
    // the new pin held at power-up: the old pin is still the one that counts until the start
    b.m().holdPin(0x23, true, b.now);
    EXPECT_FALSE(b.m().pinHeld());
    // The pin was pressed before this and must still count as held after it, now that the start
    // has latched 0x23.
    b.powerCycle();
    EXPECT_EQ(b.m().latchedPin(), 0x23);
    EXPECT_TRUE(b.m().pinHeld());
    // Twice the 1500 ms that suffice below for the application to start, so it is the pin that
    // keeps the bootloader running.
    b.runFor(3000);
    EXPECT_TRUE(b.m().inBootloader()) << "held at power-up: stays in the bootloader";
    // released while powered: the application starts
    b.m().holdPin(0x23, false, b.now);
    b.runFor(1500);
    EXPECT_FALSE(b.m().inBootloader());
}

TEST(SimVaModule, AnotherPinHeldDoesNotKeepTheBootloader)
{
    ModuleConfig c;
    c.hwBootloaderPin = 0x11;
    Bench b(c);
    b.m().holdPin(0x23, true, b.now);
    b.powerCycle();
    b.runFor(1500);
    EXPECT_FALSE(b.m().inBootloader());
}

TEST(SimVaModule, BaudWordTakesEffectAtTheNextStart)
{
    ModuleConfig c;
    c.blBaud = 5;
    // With no program there is no application to start, so the rate read below is the
    // bootloader's.
    c.programPresent = false;
    Bench b(c);
    EXPECT_EQ(b.m().currentBaud(), 5);
    // The same form as the pin word: 251 and 4 add up to 255.
    b.m().eeprom()[91] = char(255 - 4);
    b.m().eeprom()[92] = char(4);
    EXPECT_EQ(b.m().currentBaud(), 5);
    b.powerCycle();
    EXPECT_EQ(b.m().currentBaud(), 4);
}

TEST(SimVaModule, ApplicationWritesItsSoftwareVersionWhenItStarts)
{
    ModuleConfig c;
    c.swVersion = QStringLiteral("APP 1.0");
    Bench b(c);
    // The right text is there from the construction, so it is spoiled first; only the
    // application's start can bring it back.
    b.m().eeprom().replace(107, 7, "XXXXXXX");
    b.powerCycle();
    b.runFor(1500);
    ASSERT_FALSE(b.m().inBootloader());
    EXPECT_EQ(text(b.m(), 107, 7), "APP 1.0");
}

struct HeartbeatCase {
    const char* what;
    int period;
    int first;
    int state;
    int dlc;
    int expectFrames;   // within 1000 ms after the application start
};

class SimHeartbeat : public ::testing::TestWithParam<HeartbeatCase> {};

TEST_P(SimHeartbeat, FramesOfTheApplication)
{
    const HeartbeatCase& h = GetParam();
    ModuleConfig c;
    c.canOpenNode = 5;
    c.heartbeatPeriodMs = h.period;
    c.heartbeatFirstMs = h.first;
    c.heartbeatState = h.state;
    c.heartbeatDlc = h.dlc;
    c.bootWindowMs = 0;
    Bench b(c);
    b.powerCycle();
    b.runFor(10);   // the bootloader window ends, the application starts
    ASSERT_FALSE(b.m().inBootloader());
    int beats = 0;
    for (const Outgoing& o : b.runFor(990)) {
        // A CANopen heartbeat comes at 700h plus the node number, here 705h. The boot-up message
        // shares that identifier and is told apart by its single zero byte.
        if (o.frame.ID != 0x705 || o.frame.MSGTYPE != MSGTYPE_STANDARD)
            continue;
        if (o.frame.LEN == 1 && o.frame.DATA[0] == 0)
            continue;   // the boot-up message
        ++beats;
        EXPECT_EQ(o.frame.LEN, h.dlc);
        EXPECT_EQ(o.frame.DATA[0], h.state);
    }
    EXPECT_EQ(beats, h.expectFrames) << h.what;
}

// Five beats 200 ms apart span 800 ms and fit into the 990 ms looked at; a sixth would need 1000.
// A first beat after 1000 ms falls outside, and a period of 0 sends none.
INSTANTIATE_TEST_SUITE_P(Knobs, SimHeartbeat,
                         ::testing::Values(HeartbeatCase{"pre-operational", 200, 0, 0x7F, 1, 5},
                                           HeartbeatCase{"operational", 200, 0, 0x05, 1, 5},
                                           HeartbeatCase{"two bytes", 200, 0, 0x7F, 2, 5},
                                           HeartbeatCase{"first after 1000 ms", 200, 1000, 0x7F, 1, 0},
                                           HeartbeatCase{"none", 0, 0, 0x7F, 1, 0}));

TEST(SimVaModule, ModuleOffSendsNoHeartbeat)
{
    ModuleConfig c;
    c.canOpenNode = 7;
    c.bootWindowMs = 0;
    Bench b(c);
    b.powerCycle();
    // The frames of this stretch are dropped; only what comes after powerOff() is counted.
    b.runFor(300);
    b.m().powerOff();
    int beats = 0;
    for (const Outgoing& o : b.runFor(1000))
        beats += o.frame.ID == 0x707 ? 1 : 0;
    EXPECT_EQ(beats, 0);
}

TEST(SimVaModule, ControlLineHoldsANamedPin)
{
    Simulator sim;
    ModuleConfig c;
    c.hwBootloaderPin = 0x23;
    sim.addModule(c);
    // The control line takes the pin in decimal: 35 is 0x23, the module's own, and 17 is 0x11,
    // another one.
    EXPECT_EQ(applyControl(sim, "pin on 0 35", 0), "ok");
    EXPECT_TRUE(sim.module(0).pinHeld());
    EXPECT_EQ(applyControl(sim, "pin off 0 35", 0), "ok");
    EXPECT_FALSE(sim.module(0).pinHeld());
    EXPECT_EQ(applyControl(sim, "pin on 0 17", 0), "ok");
    EXPECT_FALSE(sim.module(0).pinHeld()) << "not the module's pin";
    EXPECT_TRUE(applyControl(sim, "pin on 0 300", 0).startsWith("error:"));
}

} // namespace

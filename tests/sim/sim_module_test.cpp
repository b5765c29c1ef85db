// The simulated module as a peer: frames in, frames out, no bus.
#include "flasher/protocol/module_wire.h"
#include "sim/sim_state.h"
#include "sim/simulator.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kiv::sim;
using namespace kiv::wire;

namespace {

// Plays the other side of the bus against simulated modules: a test builds a request, delivers it
// at a bit rate and time, and fetches the answers with takeDue. Peer wraps this for a single
// module and keeps the identifier base, frame type and clock; tests with several modules or the
// old generation drive the Simulator directly. Most commands need the module addressed first, and
// writes or program control also need guard bytes. Answers stay queued until they are fetched, so
// a forgotten takeDue shows up in the next check. The last tests save and reload flash and EEPROM
// and check S-record checksums.
CAN_Message frame(int32_t id, uint8_t type, std::initializer_list<uint8_t> data)
{
    CAN_Message m;
    m.ID = id;
    m.MSGTYPE = type;
    m.LEN = uint8_t(data.size());
    int i = 0;
    for (uint8_t b : data)
        m.DATA[i++] = b;
    return m;
}

// Takes LEN bytes and not the whole array, so comparing the result checks the length as well.
std::vector<uint8_t> bytes(const CAN_Message& m)
{
    return std::vector<uint8_t>(m.DATA, m.DATA + m.LEN);
}

struct Peer {
    Simulator sim;
    uint64_t now = 1000;
    int32_t base = 0x1FFFFFF0;
    uint8_t type = MSGTYPE_EXTENDED;
    // Base and frame type are copied from the configuration once; an identifier changed later in
    // the module's EEPROM would not be followed.
    explicit Peer(ModuleConfig c = {}) { sim.addModule(c); base = int32_t(c.blId); type = c.blExt ? 2 : 0; }
    int32_t id(IdRole r) const { return newId(base, sim.module(0).config().blNibble, r); }
    // 0xFF stands for the peer's own frame type; another value sends a type the module may not
    // listen to. The current rate is asked for each time, so a peer keeps contact after a restart
    // changes it.
    std::vector<Outgoing> send(int32_t id, std::initializer_list<uint8_t> data, uint8_t t = 0xFF)
    {
        sim.deliver(frame(id, t == 0xFF ? type : t, data), sim.module(0).currentBaud(), now);
        return sim.takeDue(now);
    }
    std::vector<Outgoing> cmd(std::initializer_list<uint8_t> data) { return send(id(IdRole::Cmd), data); }
    // Selects the module by type and 24-bit serial, high byte first, and discards the answer so
    // that it does not mix with the next command's. Tests that check this answer send the frame
    // themselves.
    void address()
    {
        const auto& m = sim.module(0);
        const uint32_t s = m.serial();
        sim.deliver(frame(id(IdRole::Cmd), type,
                          {0x20, 0x10, m.deviceType(), uint8_t(s >> 16), uint8_t(s >> 8), uint8_t(s)}),
                    m.currentBaud(), now);
        sim.takeDue(now);
    }
};

ModuleConfig config(uint8_t type, uint32_t serial)
{
    ModuleConfig c;
    c.deviceType = type;
    c.serial = serial;
    return c;
}

} // namespace

TEST(SimModule, ScanAnswerOnBase)
{
    ModuleConfig c = config(3, 66051);
    c.blVersion = 70;
    Peer p(c);
    auto out = p.cmd({0x00, 0x00});
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].frame.ID, 0x1FFFFFF0);
    EXPECT_EQ(out[0].frame.MSGTYPE, 2);
    // Serial 66051 is 010203h, sent high byte first. Byte 6 is 1 for extended identifiers with
    // counting digit 0, and byte 7 is the bootloader version.
    EXPECT_EQ(bytes(out[0].frame), (std::vector<uint8_t>{0x00, 3, 0x01, 0x02, 0x03, 0, 0x01, 70}));
}

TEST(SimModule, StandardIdentifiersFromItsEeprom)
{
    ModuleConfig c = config(3, 5);
    c.blId = 0x600;
    c.blExt = false;
    c.blNibble = 1;
    Peer p(c);
    EXPECT_EQ(p.sim.module(0).blIdFromEeprom(), 0x600u);
    // With nibble 1 the role is counted in the second hex digit, so the command identifier is 600h
    // + 10h and not 601h.
    EXPECT_EQ(p.id(IdRole::Cmd), 0x610);
    // An extended frame on the same identifier is ignored.
    EXPECT_TRUE(p.send(0x610, {0x00, 0x00}, MSGTYPE_EXTENDED).empty());
    auto out = p.cmd({0x00, 0x00});
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].frame.ID, 0x600);
    EXPECT_EQ(out[0].frame.MSGTYPE, 0);
    // The counting digit sits from bit 2 upward, and bit 0 is clear because the identifiers are
    // standard.
    EXPECT_EQ(out[0].frame.DATA[6], 1 << 2);
}

TEST(SimModule, OnlyTheAddressedModuleObeys)
{
    Simulator sim;
    sim.addModule(config(3, 1));
    sim.addModule(config(3, 2));
    const int32_t cmd = 0x1FFFFFF1;
    // Both modules hear this identifier; the serial in the last three bytes picks the second one.
    sim.deliver(frame(cmd, 2, {0x20, 0x10, 3, 0, 0, 2}), 5, 10);
    auto out = sim.takeDue(10);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(bytes(out[0].frame), (std::vector<uint8_t>{0x21, 0x10, 3, 0, 0, 2, 0, 0}));
    EXPECT_FALSE(sim.module(0).addressed());
    EXPECT_TRUE(sim.module(1).addressed());
    // Reads 4 bytes from EEPROM address 4, where type and serial are stored. One answer shows that
    // the module not addressed kept quiet.
    sim.deliver(frame(cmd, 2, {0x20, 0x03, 0x00, 0x04, 4}), 5, 11);
    out = sim.takeDue(11);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].frame.ID, 0x1FFFFFF4);
    EXPECT_EQ(bytes(out[0].frame), (std::vector<uint8_t>{3, 0, 0, 2}));
    // Addressing another module un-addresses this one.
    sim.deliver(frame(cmd, 2, {0x20, 0x10, 3, 0, 0, 9}), 5, 12);
    EXPECT_TRUE(sim.takeDue(12).empty());
    EXPECT_FALSE(sim.module(1).addressed());
}

TEST(SimModule, ProgramCommandsNeedTheirGuards)
{
    Peer p(config(3, 7));
    p.address();
    const uint8_t* g = kGuardUserStop;
    // One flipped bit in the last guard byte is enough for the command to be ignored without an
    // answer.
    EXPECT_TRUE(p.cmd({0x40, 0x22, g[0], g[1], g[2], g[3], g[4], uint8_t(g[5] ^ 1)}).empty());
    auto out = p.cmd({0x40, 0x22, g[0], g[1], g[2], g[3], g[4], g[5]});
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(bytes(out[0].frame), (std::vector<uint8_t>{0x41, 0x22, 0, 0, 0, 0, 0, 0}));
    // The user stop leaves a stop status of 3; the start command further down clears it to 0.
    EXPECT_EQ(p.sim.module(0).stopStatus(), 3);
    g = kGuardKivStop;
    out = p.cmd({0x60, 0x22, g[0], g[1], g[2], g[3], g[4], g[5]});
    ASSERT_EQ(out.size(), 2u);   // answer, then the start-up message of the bootloader
    EXPECT_EQ(out[0].frame.DATA[0], 0x61);
    EXPECT_EQ(out[1].frame.ID, 0x1FFFFFF0);
    EXPECT_EQ(out[1].frame.DATA[0] & 0x0F, 1);
    EXPECT_TRUE(p.sim.module(0).inBootloader());
    g = kGuardKivStart;
    out = p.cmd({0x70, 0x22, g[0], g[1], g[2], g[3], g[4], g[5]});
    // A start gives its answer alone, while the stop before it also brought the bootloader's
    // start-up message.
    ASSERT_EQ(out.size(), 1u);
    EXPECT_FALSE(p.sim.module(0).inBootloader());
    EXPECT_EQ(p.sim.module(0).stopStatus(), 0);
}

TEST(SimModule, RestartWithBaudChangeAnswers2FFFAndMovesToTheBootloaderRate)
{
    ModuleConfig c = config(3, 8);
    c.appBaud = 3;
    c.blBaud = 5;
    Peer p(c);
    p.address();
    // The application runs at rate 3 and the bootloader at 5. The answer still goes out at the old
    // rate, and the start-up message that follows at the new one.
    auto out = p.cmd({0x20, 0x00});
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(bytes(out[0].frame), (std::vector<uint8_t>{0x2F, 0xFF, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(out[0].baud, 3);
    EXPECT_EQ(out[1].baud, 5);
    EXPECT_EQ(out[1].frame.DATA[0], 0x01);
    EXPECT_EQ(p.sim.module(0).currentBaud(), 5);
    // Now the module is already at the bootloader rate, so the same command gets the ordinary
    // answer 21 00 instead of 2F FF.
    out = p.cmd({0x20, 0x00});
    ASSERT_GE(out.size(), 1u);
    EXPECT_EQ(out[0].frame.DATA[0], 0x21);
    EXPECT_EQ(out[0].frame.DATA[1], 0x00);
}

TEST(SimModule, EepromAreasAndRefusals)
{
    Peer p(config(3, 9));
    p.address();
    auto openWith = [&](uint8_t sub, const uint8_t* g) { return p.cmd({0x20, sub, g[0], g[1], g[2]}); };
    // A data frame starts with the address, high byte first, followed by the bytes to write. Lists
    // of up to 6 bytes fit the 8-byte frame.
    auto data = [&](uint16_t at, std::initializer_list<uint8_t> d) {
        std::vector<uint8_t> f{uint8_t(at >> 8), uint8_t(at)};
        f.insert(f.end(), d);
        CAN_Message m;
        m.ID = p.id(IdRole::EepromData);
        m.MSGTYPE = 2;
        m.LEN = uint8_t(f.size());
        std::copy(f.begin(), f.end(), m.DATA);
        p.sim.deliver(m, 5, p.now);
        return p.sim.takeDue(p.now);
    };
    // Not opened: refused with ERR_PROTECT.
    auto out = data(0x300, {1});
    ASSERT_EQ(out.size(), 1u);
    // Byte 2 tells refused (1) from done (0), and byte 4 carries the error code; the checks below
    // look at just one of the two.
    EXPECT_EQ(bytes(out[0].frame), (std::vector<uint8_t>{0x21, 0x05, 1, 0, 22, 0, 0, 0}));
    // Wrong guards: ignored.
    const uint8_t bad[3] = {0, 0, 0};
    EXPECT_TRUE(openWith(0x08, bad).empty());
    out = openWith(0x08, kGuardOpen3);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(bytes(out[0].frame), (std::vector<uint8_t>{0x21, 0x08, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(data(0x100, {1})[0].frame.DATA[4], 22);   // area 3 starts at 200h
    EXPECT_EQ(data(0x200, {7, 8})[0].frame.DATA[2], 0);
    EXPECT_EQ(data(2047, {1, 2})[0].frame.DATA[4], 2);  // beyond the EEPROM: ERR_RANGE
    p.cmd({0x20, 0x02});
    // Address 8 lies below the start of area 3, so it takes the other open command with its own
    // guards.
    openWith(0x11, kGuardOpen100);
    EXPECT_EQ(data(8, {'A'})[0].frame.DATA[2], 0);
    EXPECT_EQ(p.sim.module(0).eeprom()[0x200], 7);
    EXPECT_EQ(p.sim.module(0).eeprom()[8], 'A');
    // Read of 9 bytes or beyond the end: refusal on the answer identifier.
    out = p.cmd({0x20, 0x03, 0, 0, 9});
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].frame.ID, p.id(IdRole::Answer));
    out = p.cmd({0x20, 0x03, 0x07, 0xFF, 2});
    EXPECT_EQ(out[0].frame.ID, p.id(IdRole::Answer));
}

TEST(SimModule, LockBlocksWritesUntilTheUnlockCommand)
{
    ModuleConfig c = config(3, 12);
    c.locked = true;
    c.family = Family::HCS12;
    Peer p(c);
    p.address();
    EXPECT_EQ(p.sim.module(0).eeprom().size(), 3072);
    EXPECT_EQ(p.cmd({0, 0})[0].frame.DATA[5], 1);   // stop status NOT_STOP
    const uint8_t* g = kGuardOpen100;
    // Opening the area does not lift the lock: the write below is still refused with 22. The area
    // stays open across the unlock, so the same write then succeeds without opening it again.
    p.cmd({0x20, 0x11, g[0], g[1], g[2]});
    auto data = [&](uint16_t at) {
        CAN_Message m = frame(p.id(IdRole::EepromData), 2, {uint8_t(at >> 8), uint8_t(at), 0x5A});
        p.sim.deliver(m, 5, p.now);
        // Takes the first answer without a check, so each write must be answered at once, whether
        // done or refused.
        return p.sim.takeDue(p.now)[0].frame;
    };
    EXPECT_EQ(data(0x300).DATA[4], 22);
    const uint8_t* u = kGuardUnlock;
    // The unlock command is obeyed without any answer, so its effect has to be read from the
    // module itself.
    EXPECT_TRUE(p.cmd({0x55, 0x33, u[0], u[1], u[2], u[3], u[4], u[5]}).empty());
    EXPECT_FALSE(p.sim.module(0).locked());
    EXPECT_EQ(data(0x300).DATA[2], 0);
    EXPECT_EQ(data(3071).DATA[2], 0);      // the last byte of the larger EEPROM
    EXPECT_EQ(data(3072).DATA[4], 2);
}

TEST(SimModule, FaultsShapeTheAnswers)
{
    Peer p(config(3, 10));
    // Two faults on the same target both act on one answer: it is cut to 7 bytes and byte 3
    // becomes 55h.
    p.sim.module(0).addFault({FaultTarget::Address, FaultKind::Dlc, 0, 7, 1});
    p.sim.module(0).addFault({FaultTarget::Address, FaultKind::CorruptByte, 3, 0x55, 1});
    p.sim.deliver(frame(0x1FFFFFF1, 2, {0x20, 0x10, 3, 0, 0, 10}), 5, p.now);
    auto out = p.sim.takeDue(p.now);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].frame.LEN, 7);
    EXPECT_EQ(out[0].frame.DATA[3], 0x55);
    p.sim.module(0).addFault({FaultTarget::Scan, FaultKind::Delay, 0, 300, 1});
    p.sim.module(0).addFault({FaultTarget::Scan, FaultKind::OtherFrameType, 0, 0, 1});
    // The scan answer is held back by 300 ms. The peer's clock stands still, so the answer appears
    // only when takeDue is called with the later time.
    EXPECT_TRUE(p.cmd({0, 0}).empty());
    out = p.sim.takeDue(p.now + 300);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].frame.MSGTYPE, 0);
    // Any covers the scan as well, although no scan fault is left.
    p.sim.module(0).addFault({FaultTarget::Any, FaultKind::NoAnswer, 0, 0, -1});
    EXPECT_TRUE(p.cmd({0, 0}).empty());
}

TEST(SimModule, PowerCycleOpensTheBootloaderWindow)
{
    ModuleConfig c = config(3, 11);
    c.canOpenNode = 5;
    Peer p(c);
    SimModule& m = p.sim.module(0);
    m.powerOff();
    EXPECT_TRUE(p.cmd({0, 0}).empty());
    m.powerOn(p.now);
    auto out = p.sim.takeDue(p.now);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].frame.DATA[0], 0x01);
    EXPECT_TRUE(m.inBootloader());
    // The held pin keeps the module in the bootloader at 1500 ms. Once released it leaves by 2600
    // ms, and its application reports with the CANopen boot-up message on 700h + node 5.
    m.setHwBootloaderPin(true, p.now);
    p.sim.takeDue(p.now + 1500);
    EXPECT_TRUE(m.inBootloader());
    m.setHwBootloaderPin(false, p.now + 1500);
    out = p.sim.takeDue(p.now + 2600);
    EXPECT_FALSE(m.inBootloader());
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].frame.ID, 0x705);
}

TEST(SimModule, OldGenerationPeer)
{
    ModuleConfig c = config(1, 0x012345);
    c.generation = Generation::Old;
    c.oldName = "NAME16CHARSXXXXX";
    Simulator sim;
    sim.addModule(c);
    // The old generation is found with an empty standard frame on a fixed identifier, not on a
    // configurable base. Its answer carries the type and the serial 012345h.
    sim.deliver(frame(0x7EA, 0, {}), 5, 1);
    auto out = sim.takeDue(1);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].frame.ID, 0x7EB);
    EXPECT_EQ(bytes(out[0].frame), (std::vector<uint8_t>{1, 0x01, 0x23, 0x45, 0, 0x01, 0x23, 0x45}));
    sim.deliver(frame(0x7EC, 0, {1, 0x01, 0x23, 0x45, 0}), 5, 2);
    out = sim.takeDue(2);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].frame.ID, 0x7ED);
    sim.deliver(frame(0x7F0, 0, {0x0A}), 5, 3);
    out = sim.takeDue(3);
    ASSERT_EQ(out.size(), 4u);
    // The 16 characters of the name come in four frames of 4, each led by the command and an index
    // from 0 to 3. The last one holds characters 12 to 15.
    EXPECT_EQ(bytes(out[3].frame), (std::vector<uint8_t>{0x0A, 3, 'X', 'X', 'X', 'X'}));
    sim.deliver(frame(0x7F0, 0, {0x20, 0x03, 0, 4, 4}), 5, 4);
    out = sim.takeDue(4);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].frame.ID, 0x7E7);
    sim.deliver(frame(0x7F8, 0, {0x01, 0x00}), 5, 5);
    out = sim.takeDue(5);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].frame.ID, 0x7EF);
    EXPECT_EQ(out[0].frame.DATA[0], 0);
    // NEW frames mean nothing to it.
    sim.deliver(frame(0x1FFFFFF1, 2, {0, 0}), 5, 6);
    EXPECT_TRUE(sim.takeDue(6).empty());
}

TEST(SimState, FlashAndEepromRoundTrip)
{
    QTemporaryDir dir;
    Simulator a;
    a.addModule(config(3, 1));
    a.addModule(config(3, 2));
    a.module(1).flash()[0x1900] = 0x11;
    a.module(1).flash()[0x1901] = 0x22;
    // An address above 16 bits, far from the other two, checks that the saved state keeps long
    // addresses and gaps.
    a.module(1).flash()[0x0C08000] = 0x33;
    a.module(1).eeprom()[0x300] = 0x44;
    QString error;
    ASSERT_TRUE(saveState(a, dir.path(), error)) << error.toStdString();
    Simulator b;
    // The modules are added before loading, in the same order and with the same configuration,
    // because loading fills existing modules.
    b.addModule(config(3, 1));
    b.addModule(config(3, 2));
    ASSERT_TRUE(loadState(b, dir.path(), error)) << error.toStdString();
    EXPECT_EQ(b.module(1).flash(), a.module(1).flash());
    EXPECT_EQ(b.module(1).eeprom(), a.module(1).eeprom());
    // Flash written to module 1 must not turn up in module 0.
    EXPECT_TRUE(b.module(0).flash().empty());
}

TEST(SimState, BadS19IsRefused)
{
    std::map<uint32_t, uint8_t> flash;
    QString error;
    EXPECT_FALSE(s19ToFlash("S1051900AABB00\n", flash, error));
    EXPECT_TRUE(error.contains("checksum"));
    // 05h + 19h + 00h + AAh + BBh is 183h; the low byte 83h inverted is 7Ch. The text above
    // differs just in its checksum 00 and is refused.
    EXPECT_TRUE(s19ToFlash("S1051900AABB7C\n", flash, error)) << error.toStdString();
    EXPECT_EQ(flash.at(0x1901), 0xBB);
}

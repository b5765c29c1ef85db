// Faults a test injects into a simulated module: where they act and how often.
#include "can/transport/vbus_wire.h"
#include "flasher/protocol/module_wire.h"
#include "sim/simulator.h"

#include <QByteArray>
#include <gtest/gtest.h>

using namespace kiv::sim;
using namespace kiv::wire;

namespace {

using Bytes = std::vector<uint8_t>;

// One addressed module of the new generation with extended identifiers.
struct Module {
    Simulator sim;
    // Simulated time, moved on by the test alone, so delays cost no real waiting.
    uint64_t now = 1000;
    // Addresses the module by device type and serial, high byte first, so that tests can go
    // straight to commands an addressed module obeys. The answer is fetched by send and dropped.
    Module()
    {
        sim.addModule(ModuleConfig{});
        const uint32_t s = mod().serial();
        send(IdRole::Cmd, {kCmdBoot, 0x10, mod().deviceType(), uint8_t(s >> 16), uint8_t(s >> 8), uint8_t(s)});
    }
    SimModule& mod() { return sim.module(0); }
    int32_t id(IdRole r) { return newId(int32_t(mod().config().blId), 0, r); }
    std::vector<Outgoing> send(IdRole r, const QByteArray& data)
    {
        CAN_Message m;
        m.ID = id(r);
        m.MSGTYPE = MSGTYPE_EXTENDED;
        m.LEN = uint8_t(data.size());
        for (int i = 0; i < data.size(); ++i)
            m.DATA[i] = uint8_t(data[i]);
        // Uses the rate the module has now, as a restart can change it, and then returns just what
        // is due at this moment. Delayed answers stay queued until now is moved on.
        sim.deliver(m, mod().currentBaud(), now);
        return sim.takeDue(now);
    }
    std::vector<Outgoing> send(IdRole r, std::initializer_list<uint8_t> data)
    {
        QByteArray b;
        for (uint8_t x : data)
            b.append(char(x));
        return send(r, b);
    }
    // Brings the module into its bootloader, which the erase and flash data steps below build on.
    void restart() { send(IdRole::Cmd, {kCmdBoot, 0x00}); }
    // Every answer of an erase, the clock run on until it is over.
    std::vector<Outgoing> erase()
    {
        auto out = send(IdRole::Cmd, {0x02, 0x02});
        // Steps through 100 ms and keeps the answers in order, so back() is the final result and a
        // refusal is a single entry.
        for (int i = 0; i < 100; ++i) {
            now += 1;
            auto more = sim.takeDue(now);
            out.insert(out.end(), more.begin(), more.end());
        }
        return out;
    }
    // The answers of a block sent frame by frame.
    std::vector<Bytes> block(const QByteArray& b)
    {
        std::vector<Bytes> answers;
        // Cuts the block into frames of up to 8 bytes: the 22 bytes of exampleBlock go out as 8, 8
        // and 6.
        for (int at = 0; at < b.size(); at += 8)
            for (const Outgoing& o : send(IdRole::FlashData, b.mid(at, 8)))
                answers.emplace_back(o.frame.DATA, o.frame.DATA + o.frame.LEN);
        return answers;
    }
};

// "S1" + the bytes of S1 1900h with 0..15 and its checksum.
QByteArray exampleBlock()
{
    // The checksum is the inverted low byte of the sum: 13h + 19h + 00h + 78h for the data is A4h,
    // which gives 5Bh.
    return QByteArray("S1") + QByteArray::fromHex("131900000102030405060708090A0B0C0D0E0F5B");
}

} // namespace

TEST(SimFaults, RefusedEraseKeepsTheFlashAndAnswersTheCodeAsItsStatus)
{
    Module m;
    m.restart();
    m.erase();
    ASSERT_EQ(m.block(exampleBlock()).back(), (Bytes{0, 0}));
    ASSERT_EQ(m.mod().flash().size(), 16u);
    // The fields are target, kind, index, value and count: refuse one erase with status 0x29.
    m.mod().addFault({FaultTarget::Erase, FaultKind::Refuse, 0, 0x29, 1});
    const auto out = m.erase();
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(Bytes(out[0].frame.DATA, out[0].frame.DATA + out[0].frame.LEN), (Bytes{0x29, 0, 0, 1}));
    EXPECT_EQ(m.mod().flash().size(), 16u);
    // used up: the next erase runs
    EXPECT_EQ(m.erase().back().frame.DATA[0], 0);
    EXPECT_TRUE(m.mod().flash().empty());
}

TEST(SimFaults, RefusedFlashDataIsAnsweredWithTheCodeAndWritesNothing)
{
    Module m;
    m.restart();
    m.erase();
    m.mod().addFault({FaultTarget::FlashData, FaultKind::Refuse, 0, 4, 1});
    // An S9 record ends an S-record file, but refused with code 4 it has no effect: the module
    // stays in the bootloader and still takes the next block.
    const auto first = m.block(QByteArray("S900"));
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first[0], (Bytes{4, 0}));
    EXPECT_TRUE(m.mod().inBootloader());
    ASSERT_EQ(m.block(exampleBlock()).back(), (Bytes{0, 0}));
    EXPECT_EQ(m.mod().flash().size(), 16u);
}

TEST(SimFaults, ARefusalCountsEachRefusedFrameOnce)
{
    Module m;
    m.mod().addFault({FaultTarget::EepromRead, FaultKind::Refuse, 0, 6, 2});
    // Asks for 4 bytes from EEPROM address 32.
    auto read = [&] { return m.send(IdRole::Cmd, {kCmdBoot, kSubRead, 0, 32, 4}); };
    for (int i = 0; i < 2; ++i) {
        const auto out = read();
        ASSERT_EQ(out.size(), 1u) << i;
        EXPECT_EQ(out[0].frame.DATA[kAckRefusedIndex], kAckRefused) << i;
        EXPECT_EQ(out[0].frame.DATA[4], 6) << i;
    }
    // The count of 2 is used up by two requests, one refusal each, so the third gets its data on
    // the read identifier instead of a refusal.
    const auto out = read();
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].frame.ID, m.id(IdRole::EepromRead));
    EXPECT_EQ(out[0].frame.LEN, 4);
}

TEST(SimFaults, OtherTypeOfAnExtendedModuleIsAStandardFrameTheBusCarries)
{
    Module m;
    m.mod().addFault({FaultTarget::Scan, FaultKind::OtherFrameType, 0, 0, 1});
    const auto out = m.send(IdRole::Cmd, {0, 0});
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].frame.MSGTYPE, MSGTYPE_STANDARD);
    // A standard frame has room for 11 bits, so 1FFFFFF0 is cut to 7F0. With the full identifier
    // kept, the frame could not exist on a bus.
    EXPECT_EQ(out[0].frame.ID, m.id(IdRole::Base) & 0x7FF);
    kiv::can::CanFrame f;
    f.id = uint32_t(out[0].frame.ID);
    f.extended = false;
    f.dlc = out[0].frame.LEN;
    EXPECT_TRUE(kiv::can::wire::busCarries(f));
}

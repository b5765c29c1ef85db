// The simulated bootloader as a peer: erase answers, block frames and their answers, the
// flash image, with no bus in between.
#include "flasher/protocol/module_wire.h"
#include "sim/simulator.h"

#include <QByteArray>
#include <functional>
#include <gtest/gtest.h>

using namespace kiv::sim;
using namespace kiv::wire;

namespace {

// "S1" + the record's bytes from the count on: what the program sends as one block.
QByteArray blockOf(const char* line)
{
    // The two type characters stay text and only the digits after them become bytes. The
    // 42-character example line gives 2 + 20 = 22 bytes, and "S900" gives three: 'S', '9' and a
    // zero byte.
    QByteArray l(line);
    return l.left(2) + QByteArray::fromHex(l.mid(2));
}

// An S1/S2 record with a correct checksum.
QByteArray record(int type, uint32_t address, const QByteArray& data)
{
    // An S1 record has a two-byte address and an S2 record a three-byte one, so the type number
    // plus one is the address length.
    const int addrBytes = type + 1;
    QByteArray body;
    // The count covers address, data and checksum but not itself: 16 data bytes in an S1 record
    // give 2 + 16 + 1 = 19, or 0x13. It is one byte, so the three together must stay within 255.
    body.append(char(addrBytes + data.size() + 1));
    for (int i = addrBytes - 1; i >= 0; --i)
        body.append(char((address >> (8 * i)) & 0xFF));
    body.append(data);
    int sum = 0;
    for (char c : body)
        sum += uint8_t(c);
    // The checksum is the ones' complement of the low byte of the sum over count, address and
    // data. For the example block at 0x1900, 0x13 + 0x19 + 0x00 + 0x78 = 0xA4, and 0xFF - 0xA4 =
    // 0x5B.
    body.append(char(0xFF - (sum & 0xFF)));
    return "S" + QByteArray::number(type) + body;
}

// Holds a simulator with one module and a clock that moves only when a test or erase() advances
// it. Construction already addresses the module, so a test can erase or send blocks at once.
// Frames go out through send(), which returns what is due at the present time; block() and
// lastAnswer() build on it for whole records.
struct Bl {
    Simulator sim;
    uint64_t now = 1000;
    uint8_t type;
    explicit Bl(Family f, uint16_t blVersion = 70)
    {
        ModuleConfig c;
        c.family = f;
        c.blVersion = blVersion;
        sim.addModule(c);
        // Has to be set before the first send() below, which copies it into the frame; the member
        // has no initialiser.
        type = MSGTYPE_EXTENDED;
        const SimModule& m = sim.module(0);
        const uint32_t s = m.serial();
        // The module is addressed by its device type and the low three bytes of its serial number,
        // high byte first. They are read from the module itself, so the frame matches whatever
        // serial the simulator gave it.
        send(IdRole::Cmd, {0x20, 0x10, m.deviceType(), uint8_t(s >> 16), uint8_t(s >> 8), uint8_t(s)});
        send(IdRole::Cmd, {0x20, 0x00});
    }
    SimModule& mod() { return sim.module(0); }
    // Worked out from the module's configuration at each call, so the identifiers follow the
    // configured blId instead of being fixed in the tests.
    int32_t id(IdRole r) { return newId(int32_t(mod().config().blId), 0, r); }
    std::vector<Outgoing> send(IdRole r, const QByteArray& data)
    {
        CAN_Message m;
        m.ID = id(r);
        m.MSGTYPE = type;
        m.LEN = uint8_t(data.size());
        // The loop does not limit the length: callers must pass at most the eight bytes a CAN
        // frame holds. block() cuts its data to that size, and eepromWrite() reaches exactly eight
        // with a six-byte identifier block.
        for (int i = 0; i < data.size(); ++i)
            m.DATA[i] = uint8_t(data[i]);
        // The frame is delivered at the baud rate the module has at this moment, so bit rate never
        // decides whether it is heard. The clock stands still here, so answers that fall due later
        // stay in the simulator until a caller advances now and takes them.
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
    // Erase; all answers collected by running the clock on.
    std::vector<Outgoing> erase()
    {
        // The answer may come with a delay, so the clock runs on 100 steps of one and the answers
        // are gathered in the order they fall due. Afterwards now is 100 higher and a following
        // block meets a finished erase.
        auto out = send(IdRole::Cmd, {0x02, 0x02});
        for (int i = 0; i < 100; ++i) {
            now += 1;
            auto more = sim.takeDue(now);
            out.insert(out.end(), more.begin(), more.end());
        }
        return out;
    }
    // Sends a block frame by frame; the answers in order.
    std::vector<CAN_Message> block(const QByteArray& b)
    {
        std::vector<CAN_Message> answers;
        // The example block of 22 bytes goes out as frames of 8, 8 and 6 bytes. Time does not
        // advance between them, so only answers due at once are collected.
        for (int at = 0; at < b.size(); at += 8)
            for (const Outgoing& o : send(IdRole::FlashData, b.mid(at, 8)))
                answers.push_back(o.frame);
        return answers;
    }
    std::vector<uint8_t> lastAnswer(const QByteArray& b)
    {
        // Only the answer to the end of the block is kept; answers to earlier frames are dropped.
        // An empty result means that no frame of the block was answered.
        auto a = block(b);
        if (a.empty())
            return {};
        return std::vector<uint8_t>(a.back().DATA, a.back().DATA + a.back().LEN);
    }
};

using Bytes = std::vector<uint8_t>;

} // namespace

TEST(SimBootloader, EraseProgressThenFinalAnswer)
{
    struct Case { Family family; int progressLen; };
    for (Case c : {Case{Family::HCS08, 4}, Case{Family::HCS12, 6}, Case{Family::HCS08DZ128, 6}}) {
        Bl bl(c.family);
        // One byte is put into the flash first, so that the empty flash checked after the erase is
        // the work of the erase.
        bl.mod().flash()[0x1900] = 0x12;
        auto out = bl.erase();
        ASSERT_EQ(out.size(), 9u);
        // The bound leaves out the last answer: the first eight report progress and count 1 to 8
        // in byte 1. Byte 3 tells the two kinds apart, 0 while erasing and 1 in the final answer.
        for (size_t i = 0; i + 1 < out.size(); ++i) {
            EXPECT_EQ(out[i].frame.ID, bl.id(IdRole::Answer));
            EXPECT_EQ(out[i].frame.LEN, c.progressLen);
            EXPECT_EQ(out[i].frame.DATA[3], 0);
            EXPECT_EQ(out[i].frame.DATA[1], i + 1);
        }
        EXPECT_EQ(out.back().frame.LEN, 4);
        EXPECT_EQ(out.back().frame.DATA[0], 0);
        EXPECT_EQ(out.back().frame.DATA[3], 1);
        EXPECT_TRUE(bl.mod().flash().empty());
        EXPECT_EQ(bl.mod().stopStatus(), 4);
        // the program state word the module data read shows says the same as the scan
        EXPECT_EQ(bl.mod().eeprom().mid(85, 2), QByteArray("\x00\x04", 2));
    }
}

TEST(SimBootloader, EraseStatusReported)
{
    Bl bl(Family::HCS08);
    // Set before the erase, whose final answer then carries this status in byte 0.
    bl.mod().bootloader().options().eraseStatus = 0x29;
    auto out = bl.erase();
    EXPECT_EQ(out.back().frame.DATA[0], 0x29);
    // The block itself is valid, as the next test shows by writing it. It is refused with 22 here
    // because the erase did not succeed, so flash is not opened for writing.
    EXPECT_EQ(bl.lastAnswer(blockOf("S1131900000102030405060708090A0B0C0D0E0F5B")), (Bytes{0x00, 22, 0x00}));
}

TEST(SimBootloader, ExampleBlockWrittenFrameByFrame)
{
    Bl bl(Family::HCS08);
    bl.erase();
    const QByteArray b = blockOf("S1131900000102030405060708090A0B0C0D0E0F5B");
    ASSERT_EQ(b.size(), 22);
    auto answers = bl.block(b);
    // One answer for each of the three frames, not one for the whole block.
    ASSERT_EQ(answers.size(), 3u);
    for (const CAN_Message& a : answers)
        EXPECT_EQ(Bytes(a.DATA, a.DATA + a.LEN), (Bytes{0, 0}));
    // Of the 22 bytes sent only the 16 data bytes reach the flash; type, count, address and
    // checksum do not. The data bytes equal their offset, so a shifted or swapped byte shows up in
    // the loop.
    ASSERT_EQ(bl.mod().flash().size(), 16u);
    for (uint32_t i = 0; i < 16; ++i)
        EXPECT_EQ(bl.mod().flash().at(0x1900 + i), i);
    // The HCS08 family takes this three-byte end block and then leaves the bootloader, and the
    // stop status goes from 4 after the erase to 0. The HCS12 family refuses the same block, as a
    // refusal case below shows.
    EXPECT_EQ(bl.lastAnswer("S900"), (Bytes{0, 0}));
    EXPECT_FALSE(bl.mod().inBootloader());
    EXPECT_EQ(bl.mod().stopStatus(), 0);
    EXPECT_EQ(bl.mod().eeprom().mid(85, 2), QByteArray("\x00\x00", 2)) << "the program state word: OK";
}

TEST(SimBootloader, BlockErrorsByKind)
{
    struct Case { const char* what; Family family; QByteArray block; Bytes answer; uint16_t version = 70; };
    QByteArray badSum = blockOf("S1131900000102030405060708090A0B0C0D0E0F5B");
    badSum[badSum.size() - 1] = char(0x5C);
    // Errors in the record itself come as two bytes with the code first; refusals of its address
    // or of the write come as three with the code in the middle. The first case also has a wrong
    // checksum but reports 1, not 4, so the start character takes precedence. Where a record runs
    // past an end, its last byte matters: 16 bytes from 0x3BF0 end at 0x3BFF and pass, 32 end at
    // 0x3C0F and are refused. In the DZ128 S2 addresses the top byte is the page.
    const Case cases[] = {
        {"no start character", Family::HCS08, QByteArray("X1") + badSum.mid(2), {1, 0}},
        {"record checksum", Family::HCS08, badSum, {4, 0}},
        {"outside the windows", Family::HCS08, record(1, 0xBE00, QByteArray(16, 1)), {0, 2, 0}},
        {"straddles a window end", Family::HCS08, record(1, 0x13F8, QByteArray(16, 1)), {0, 2, 0}},
        {"S2 on HCS08", Family::HCS08, record(2, 0x1900, QByteArray(4, 1)), {0, 2, 0}},
        {"low flash, old bootloader", Family::HCS08, record(1, 0x1080, QByteArray(8, 1)), {0, 22, 0}, 61},
        {"low flash, new bootloader", Family::HCS08, record(1, 0x1080, QByteArray(8, 1)), {0, 0}, 62},
        {"DZ128 page 4", Family::HCS08DZ128, record(2, 0x048000, QByteArray(8, 1)), {0, 0}},
        {"DZ128 page 1", Family::HCS08DZ128, record(2, 0x018000, QByteArray(8, 1)), {0, 2, 0}},
        {"DZ128 page 4 at C000", Family::HCS08DZ128, record(2, 0x04C000, QByteArray(8, 1)), {0, 2, 0}},
        {"DZ128 S1 up to 3BFF", Family::HCS08DZ128, record(1, 0x3BF0, QByteArray(16, 1)), {0, 0}},
        {"DZ128 S1 running past 3BFF", Family::HCS08DZ128, record(1, 0x3BF0, QByteArray(32, 1)), {0, 2, 0}},
        {"DZ128 S1 running past BFFF", Family::HCS08DZ128, record(1, 0xBFF0, QByteArray(32, 1)), {0, 2, 0}},
        {"DZ128 page 4 running past BFFF", Family::HCS08DZ128, record(2, 0x04BFF0, QByteArray(32, 1)), {0, 2, 0}},
        {"HCS12X S2 window", Family::HCS12, record(2, 0xC08000, QByteArray(8, 1)), {0, 0}},
        {"HCS12X above the window", Family::HCS12, record(2, 0xFCC000, QByteArray(8, 1)), {0, 2, 0}},
        {"HCS12X S1 below 4020", Family::HCS12, record(1, 0x4010, QByteArray(8, 1)), {0, 2, 0}},
    };
    for (const Case& c : cases) {
        // A fresh module for each case, so neither flash written nor an error met in one case can
        // affect the next.
        Bl bl(c.family, c.version);
        bl.erase();
        EXPECT_EQ(bl.lastAnswer(c.block), c.answer) << c.what;
    }
}

TEST(SimBootloader, WritesOnlyErasedFlash)
{
    Bl bl(Family::HCS08);
    // The same record is sent three times. The last time it is refused although its bytes equal
    // those in flash: what counts is that the addresses were written since the erase, not whether
    // the content differs.
    const QByteArray r = record(1, 0x2000, QByteArray(8, 5));
    EXPECT_EQ(bl.lastAnswer(r), (Bytes{0, 22, 0})) << "before any erase";
    bl.erase();
    EXPECT_EQ(bl.lastAnswer(r), (Bytes{0, 0}));
    EXPECT_EQ(bl.lastAnswer(r), (Bytes{0, 22, 0})) << "written twice";
}

TEST(SimBootloader, Hcs12xCountRecordChecked)
{
    // The count record is an S1 record at 0x4000 with the number high byte first and four zero
    // bytes. The number is the data records sent before it plus two: two records need 4, one needs
    // 3, none needs 2.
    auto countRecord = [](int n) {
        QByteArray d;
        d.append(char(n >> 8));
        d.append(char(n & 0xFF));
        d.append(QByteArray(4, 0));
        return record(1, 0x4000, d);
    };
    const QByteArray end = QByteArray("S9") + QByteArray::fromHex("030000FC");
    {
        Bl bl(Family::HCS12);
        bl.erase();
        EXPECT_EQ(bl.lastAnswer(record(2, 0xC08000, QByteArray(16, 7))), (Bytes{0, 0}));
        EXPECT_EQ(bl.lastAnswer(record(1, 0x4020, QByteArray(16, 8))), (Bytes{0, 0}));
        EXPECT_EQ(bl.lastAnswer(countRecord(4)), (Bytes{0, 0}));
        EXPECT_EQ(bl.lastAnswer(end), (Bytes{0, 0}));
        // Two records of 16 bytes make 32; the count record was accepted but is not stored, so
        // 0x4000 stays absent from the flash.
        EXPECT_EQ(bl.mod().flash().size(), 32u);
        EXPECT_EQ(bl.mod().flash().count(0x4000), 0u);
        EXPECT_FALSE(bl.mod().inBootloader());
    }
    {
        Bl bl(Family::HCS12);
        bl.erase();
        bl.block(record(2, 0xC08000, QByteArray(16, 7)));
        // After a single data record the right number would be 3, so 4 is refused with code 3.
        EXPECT_EQ(bl.lastAnswer(countRecord(4)), (Bytes{0, 3, 0}));
    }
    {
        Bl bl(Family::HCS12);
        bl.erase();
        EXPECT_EQ(bl.lastAnswer(end), (Bytes{0, 3, 0})) << "end without count record";
        EXPECT_TRUE(bl.mod().inBootloader());
    }
}

TEST(SimBootloader, PowerLossKeepsWrittenBytesAndStaysInBootloader)
{
    Bl bl(Family::HCS08);
    bl.erase();
    bl.block(record(1, 0x1900, QByteArray(16, 3)));
    // Only the first of the three frames is sent, so power goes while the second record is
    // incomplete. None of its bytes may appear in flash, which is why 16 bytes are expected below.
    bl.block(record(1, 0x1910, QByteArray(16, 4)).left(8));
    bl.mod().powerOff();
    bl.now += 10;
    bl.mod().powerOn(bl.now);
    EXPECT_EQ(bl.mod().flash().size(), 16u);
    bl.now += 5000;
    // The returned frames are not needed; the call brings the simulator up to the new time, giving
    // the module its chance to leave the bootloader before the check.
    bl.sim.takeDue(bl.now);
    EXPECT_TRUE(bl.mod().inBootloader()) << "no program: the bootloader keeps running";
    EXPECT_EQ(bl.mod().stopStatus(), 4);
}

TEST(SimBootloader, SilentAfterErrorAndAckLimit)
{
    Bl bl(Family::HCS08);
    bl.mod().bootloader().options().silentAfterError = true;
    bl.erase();
    QByteArray bad = record(1, 0x1900, QByteArray(16, 3));
    // Adding one to the checksum makes it wrong whatever its value; the char conversion lets 0xFF
    // wrap to 0x00.
    bad[bad.size() - 1] = char(bad.back() + 1);
    EXPECT_EQ(bl.lastAnswer(bad), (Bytes{4, 0}));
    // The block is correct and would be answered frame by frame otherwise; the earlier checksum
    // error alone silences the module.
    EXPECT_TRUE(bl.block(record(1, 0x1910, QByteArray(16, 3))).empty());

    // A second module is needed, since the first one no longer answers. Its 22-byte block takes
    // three frames, of which only the first two are answered.
    Bl quiet(Family::HCS08);
    quiet.mod().bootloader().options().stopAckAfterFrames = 2;
    quiet.erase();
    EXPECT_EQ(quiet.block(record(1, 0x1900, QByteArray(16, 3))).size(), 2u);
}

TEST(SimBootloader, OldGenerationFixedIdentifiers)
{
    ModuleConfig c;
    c.generation = Generation::Old;
    Simulator sim;
    sim.addModule(c);
    uint64_t now = 100;
    // The fixture above works with newId() and extended frames, so this generation gets its own
    // sender with fixed identifiers. It advances the clock by 50 before collecting, which is
    // enough for the final erase answer to be among the frames returned.
    auto send = [&](int32_t id, const QByteArray& d) {
        CAN_Message m;
        m.ID = id;
        m.LEN = uint8_t(d.size());
        for (int i = 0; i < d.size(); ++i)
            m.DATA[i] = uint8_t(d[i]);
        sim.deliver(m, sim.module(0).currentBaud(), now);
        now += 50;
        return sim.takeDue(now);
    };
    const uint32_t s = sim.module(0).serial();
    send(kOldRestartTx, QByteArray::fromHex("0100"));
    // Starting from a one-byte QByteArray makes each + append a byte; adding the char values
    // directly would give an integer sum.
    send(kOldAddressTx, QByteArray(1, char(sim.module(0).deviceType())) + char(s >> 16) + char(s >> 8) + char(s) + char(0x35));
    auto erase = send(kOldCmdTx, QByteArray::fromHex("0202"));
    ASSERT_FALSE(erase.empty());
    EXPECT_EQ(erase.back().frame.ID, kOldAnswerRx);
    EXPECT_EQ(erase.back().frame.DATA[3], 1);
    auto ack = send(kOldFlashDataTx, blockOf("S1131900000102030405060708090A0B0C0D0E0F5B").left(8));
    ASSERT_EQ(ack.size(), 1u);
    EXPECT_EQ(ack[0].frame.ID, kOldFlashAnswerRx);
    EXPECT_EQ(ack[0].frame.MSGTYPE, MSGTYPE_STANDARD);
}

namespace {

// What a refusal test does with an addressed module in its bootloader; the bytes of the
// last answer it got.
struct RefusalCase {
    const char* name;
    Family family;
    bool locked;
    // Gets a newly addressed module, already locked if the case asks for it, and returns the bytes
    // to compare with answer. These are usually the last frame received, but may be state read
    // from the module.
    std::function<Bytes(Bl&)> run;
    Bytes answer;
};

// GoogleTest finds this function by argument type and prints the case name in messages instead of
// the raw bytes of the struct.
void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }

Bytes lastOf(const std::vector<Outgoing>& out)
{
    // Silence becomes an empty value that fails the comparison, where back() on an empty vector
    // would be undefined.
    if (out.empty())
        return {};
    const CAN_Message& f = out.back().frame;
    return Bytes(f.DATA, f.DATA + f.LEN);
}

// An EEPROM data frame into area 100 after the open.
Bytes eepromWrite(Bl& bl, int at, const QByteArray& bytes)
{
    // The area is opened anew before each write, so a case needs no preparation. The data frame
    // starts with the offset, high byte first: 95 becomes 00 5F. That leaves room for six data
    // bytes.
    const uint8_t* g = kGuardOpen100;
    bl.send(IdRole::Cmd, {0x20, 0x11, g[0], g[1], g[2]});
    return lastOf(bl.send(IdRole::EepromData, QByteArray(1, char(at >> 8)) + char(at & 0xFF) + bytes));
}

Bytes eraseThen(Bl& bl, std::initializer_list<QByteArray> blocks)
{
    // Only the answer to the last block is returned; a refusal of an earlier one goes unnoticed
    // unless it changes how the last is answered. With no blocks the result is empty.
    bl.erase();
    Bytes last;
    for (const QByteArray& b : blocks)
        last = bl.lastAnswer(b);
    return last;
}

QByteArray countOf(int n)
{
    // For n = 2 the record holds 00 02 and four zero bytes at 0x4000: nine counted bytes, 09 40 00
    // 00 02 00 00 00 00, with checksum 0xFF - 0x4B = 0xB4.
    QByteArray d;
    d.append(char(n >> 8));
    d.append(char(n & 0xFF));
    d.append(QByteArray(4, 0));
    return record(1, 0x4000, d);
}

const QByteArray kS9 = QByteArray("S9") + QByteArray::fromHex("030000FC");
// Differs from the S9 record in its three-byte address, hence count 4 and checksum 0xFF - 0x04 =
// 0xFB.
const QByteArray kS8 = QByteArray("S8") + QByteArray::fromHex("04000000FB");

QByteArray lastFrameBroken()
{
    QByteArray b = record(1, 0x1900, QByteArray(16, 3));
    // The checksum is the last of 22 bytes and so travels in the third frame; the first two frames
    // are those of a correct block. Flipping one bit makes it wrong whatever its value.
    b[b.size() - 1] = char(b.back() ^ 0x01);
    return b;
}

// The identifier block with its checksum, then byte 100 changed.
QByteArray idBlock(bool broken)
{
    // Six bytes for offsets 95 to 100, the last being the checksum: 01 + 1F + FF + FF + F0 =
    // 0x30E, and 0xFF - 0x0E = 0xF1. Index 5 is therefore byte 100.
    QByteArray b = QByteArray::fromHex("011FFFFFF0F1");
    if (broken)
        b[5] = char(0xF0);
    return b;
}

class Refusals : public ::testing::TestWithParam<RefusalCase> {};

} // namespace

TEST_P(Refusals, ModuleAnswersWithItsCode)
{
    const RefusalCase& c = GetParam();
    Bl bl(c.family);
    // The lock is set after the constructor has addressed the module, so the cases test what a
    // locked module does with commands, not whether it can be addressed.
    bl.mod().setLocked(c.locked);
    EXPECT_EQ(c.run(bl), c.answer);
}

// The position of the code depends on what was refused: first byte for an erase, whose answer ends
// in 1, middle byte for a flash block, fifth byte for a program command or EEPROM write. Paired
// EEPROM bytes must add up to 0xFF: FC and 03 are accepted, while FA and 04 give 0xFE and are
// refused with 3. A value written alone is checked against the partner already stored.
INSTANTIATE_TEST_SUITE_P(
    Bootloader, Refusals,
    ::testing::Values(
        RefusalCase{"LockedErase", Family::HCS08, true,
                    [](Bl& bl) { return lastOf(bl.erase()); }, {22, 0, 0, 1}},
        RefusalCase{"LockedEraseKeepsTheProgram", Family::HCS08, true,
                    [](Bl& bl) {
                        bl.erase();
                        // Returns the module's state instead of an answer: 0 for not erased, 1 for
                        // the program still present.
                        return Bytes{uint8_t(bl.mod().bootloader().erased()), uint8_t(bl.mod().config().programPresent)};
                    },
                    {0, 1}},
        RefusalCase{"LockedFlashData", Family::HCS08, true,
                    [](Bl& bl) { return bl.lastAnswer(record(1, 0x1900, QByteArray(4, 1))); }, {0, 22, 0}},
        RefusalCase{"LockedProgramCommand", Family::HCS08, true,
                    [](Bl& bl) {
                        const uint8_t* g = kGuardUserStop;
                        return lastOf(bl.send(IdRole::Cmd, {0x40, 0x22, g[0], g[1], g[2], g[3], g[4], g[5]}));
                    },
                    {0x21, 0x22, 1, 0, 22, 0, 0, 0}},
        RefusalCase{"LockedEepromWrite", Family::HCS08, true,
                    [](Bl& bl) { return eepromWrite(bl, 0x300, "\x01\x02"); }, {0x21, 0x05, 1, 0, 22, 0, 0, 0}},
        RefusalCase{"IdBlockChecksum", Family::HCS08, false,
                    [](Bl& bl) { return eepromWrite(bl, 95, idBlock(true)); }, {0x21, 0x05, 1, 0, 20, 0, 0, 0}},
        RefusalCase{"IdBlockChecksumRight", Family::HCS08, false,
                    [](Bl& bl) { return eepromWrite(bl, 95, idBlock(false)); }, {0x21, 0x05, 0, 0, 0, 0, 0, 0}},
        RefusalCase{"PinPairNotComplemented", Family::HCS08, false,
                    [](Bl& bl) { return eepromWrite(bl, 87, QByteArray::fromHex("DA26")); },
                    {0x21, 0x05, 1, 0, 3, 0, 0, 0}},
        RefusalCase{"BaudPairNotComplemented", Family::HCS08, false,
                    [](Bl& bl) { return eepromWrite(bl, 91, QByteArray::fromHex("FA04")); },
                    {0x21, 0x05, 1, 0, 3, 0, 0, 0}},
        RefusalCase{"BaudValueAloneAgainstItsComplement", Family::HCS08, false,
                    [](Bl& bl) { return eepromWrite(bl, 92, QByteArray::fromHex("03")); },
                    {0x21, 0x05, 1, 0, 3, 0, 0, 0}},
        RefusalCase{"BaudPairRight", Family::HCS08, false,
                    [](Bl& bl) { return eepromWrite(bl, 91, QByteArray::fromHex("FC03")); },
                    {0x21, 0x05, 0, 0, 0, 0, 0, 0}},
        RefusalCase{"ChecksumWrongOnlyInTheLastFrame", Family::HCS08, false,
                    [](Bl& bl) { return eraseThen(bl, {lastFrameBroken()}); }, {4, 0}},
        RefusalCase{"CountRecordOneShort", Family::HCS12, false,
                    [](Bl& bl) { return eraseThen(bl, {record(2, 0xC08000, QByteArray(16, 7)), countOf(2)}); },
                    {0, 3, 0}},
        RefusalCase{"DataAfterTheCountRecord", Family::HCS12, false,
                    [](Bl& bl) {
                        // The number 2 is right for no data records, so the refusal with 3 falls
                        // on the data record that follows the count.
                        return eraseThen(bl, {countOf(2), record(2, 0xC08000, QByteArray(16, 7))});
                    },
                    {0, 3, 0}},
        RefusalCase{"EndBlockNotTheFilesOwn", Family::HCS12, false,
                    [](Bl& bl) { return eraseThen(bl, {countOf(2), "S900"}); }, {0, 3, 0}},
        RefusalCase{"EndRecordChecksum", Family::HCS12, false,
                    [](Bl& bl) {
                        // A copy is changed, because kS9 is shared with the case that expects it
                        // to be accepted. With FD in place of FC the answer is the checksum code
                        // 4.
                        QByteArray end = kS9;
                        end[end.size() - 1] = char(0xFD);
                        return eraseThen(bl, {countOf(2), end});
                    },
                    {4, 0}},
        RefusalCase{"S8EndRecordAfterS1Data", Family::HCS12, false,
                    [](Bl& bl) { return eraseThen(bl, {record(1, 0x4020, QByteArray(16, 8)), countOf(3), kS8}); },
                    {0, 0}},
        RefusalCase{"S9EndRecord", Family::HCS12, false,
                    [](Bl& bl) { return eraseThen(bl, {countOf(2), kS9}); }, {0, 0}},
        RefusalCase{"LibraryEraseAnswered", Family::HCS08, false,
                    [](Bl& bl) {
                        // The second byte is 0x01 where Bl::erase() sends 0x02, so the clock is
                        // run on here by hand in the same way to reach the final answer.
                        auto out = bl.send(IdRole::Cmd, {0x02, 0x01});
                        for (int i = 0; i < 100; ++i) {
                            bl.now += 1;
                            auto more = bl.sim.takeDue(bl.now);
                            out.insert(out.end(), more.begin(), more.end());
                        }
                        return lastOf(out);
                    },
                    {0, 8, 8, 1}},
        RefusalCase{"LibraryEraseOpensNoProgramFlash", Family::HCS08, false,
                    [](Bl& bl) {
                        bl.send(IdRole::Cmd, {0x02, 0x01});
                        bl.now += 100;
                        // Runs the library erase to its end and drops its answers. The block is
                        // still refused with 22, so the refusal does not come from an erase still
                        // in progress.
                        bl.sim.takeDue(bl.now);
                        return bl.lastAnswer(record(1, 0x1900, QByteArray(4, 1)));
                    },
                    {0, 22, 0}},
        RefusalCase{"EraseFailsAfterTheFirstBlock", Family::HCS08, false,
                    [](Bl& bl) {
                        // The erase ends normally and the error comes only with the first block:
                        // its last answer has the form of a final erase answer, with the status in
                        // byte 0, instead of a block answer.
                        bl.mod().bootloader().options().lateEraseStatus = 0x29;
                        return eraseThen(bl, {record(1, 0x1900, QByteArray(16, 3))});
                    },
                    {0x29, 0, 0, 1}},
        RefusalCase{"BlocksAfterTheLateEraseErrorRefused", Family::HCS08, false,
                    [](Bl& bl) {
                        bl.mod().bootloader().options().lateEraseStatus = 0x29;
                        return eraseThen(bl, {record(1, 0x1900, QByteArray(16, 3)), record(1, 0x1910, QByteArray(16, 4))});
                    },
                    {0, 22, 0}},
        RefusalCase{"LockedLibraryErase", Family::HCS08, true,
                    [](Bl& bl) { return lastOf(bl.send(IdRole::Cmd, {0x02, 0x01})); }, {22, 0, 0, 1}}),
    [](const ::testing::TestParamInfo<RefusalCase>& i) { return std::string(i.param.name); });

TEST(SimBootloader, ModuleReadsOnlyConsistentSettings)
{
    // A broken identifier block or baud pair leaves the bootloader on its own settings.
    Bl bl(Family::HCS08);
    // Byte 99 belongs to the block at 95 to 100, and the checksum at 100 is left as it was, so the
    // block no longer adds up and the configured identifier is used.
    bl.mod().eeprom()[99] = char(0x00);
    EXPECT_EQ(bl.mod().blIdFromEeprom(), bl.mod().config().blId);
    // Replaces the whole block with a consistent one: 11 + 1F + FF + FF + 00 = 0x22E, so the
    // checksum is 0xFF - 0x2E = 0xD1. The identifier is now taken from the EEPROM.
    bl.mod().eeprom().replace(95, 6, QByteArray::fromHex("11") + QByteArray::fromHex("1FFFFF00") + char(0xFF - ((0x11 + 0x1F + 0xFF + 0xFF + 0x00) & 0xFF)));
    EXPECT_EQ(bl.mod().blIdFromEeprom(), 0x1FFFFF00u);
    EXPECT_EQ(bl.mod().blNibbleFromEeprom(), 1);
    // FA and 03 add up to 0xFD, not 0xFF, so the pair is ignored and the configured baud value
    // applies.
    bl.mod().eeprom()[91] = char(0xFA);
    bl.mod().eeprom()[92] = char(3);
    EXPECT_EQ(bl.mod().blBaudFromEeprom(), bl.mod().config().blBaud);
    // Changing only the complement is enough: FC and 03 give 0xFF, and the 3 already in byte 92
    // takes effect.
    bl.mod().eeprom()[91] = char(0xFC);
    EXPECT_EQ(bl.mod().blBaudFromEeprom(), 3);
}

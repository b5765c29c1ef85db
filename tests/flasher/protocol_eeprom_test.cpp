// EEPROM bytes, texts and typed values against simulated modules on the virtual bus.
#include "flasher/protocol/eeprom_access.h"
#include "tests/flasher/protocol_test_support.h"
#include "tests/common/shell_recorders.h"

using namespace kiv::sim;
using kivtest::modsimModule;

namespace {

// Gives each EEPROM test an addressed module, direct access to its simulated memory, and the error
// text that the calls of one test share.
class Eeprom : public ProtocolBusTest {
protected:
    void startAddressed(ModuleConfig c = modsimModule(0x123456))
    {
        start({c});
        ASSERT_EQ(address(), 0);
    }
    // Returns a copy taken under the bus's module access, so a result kept from before a write
    // stays as it was and can be compared later.
    QByteArray eeprom()
    {
        QByteArray e;
        bus->withModule(0, [&](SimModule& m) { e = m.eeprom(); });
        return e;
    }
    // Changes the simulated memory directly: no frame is sent and no area or value check applies.
    // As many bytes are replaced as are given, so the rest keeps its place.
    void poke(int at, QByteArray bytes)
    {
        bus->withModule(0, [&](SimModule& m) { m.eeprom().replace(at, bytes.size(), bytes); });
    }
    void fault(const Fault& f)
    {
        bus->withModule(0, [&](SimModule& m) { m.addFault(f); });
    }
    QString err;
};

} // namespace

TEST_F(Eeprom, ReadsTheIdentificationBlock)
{
    startAddressed();
    std::vector<uint8_t> data;
    // Address 4 holds a 3 and then the serial number, high byte first: 0x123456 gives 12 34 56.
    ASSERT_EQ(read_HCS08_EEPromdaten_Bytefeld(4, data, 4, 1, 1, err), 0) << err.toStdString();
    EXPECT_EQ(data, (std::vector<uint8_t>{3, 0x12, 0x34, 0x56}));
    ASSERT_EQ(read_HCS08_EEPromdaten_Bytefeld(95, data, 6, 1, 1, err), 0);
    // After the leading 01 come the base identifier 1FFFFFF0, high byte first, and a checksum. The
    // five bytes before it add up to 0x30E, and F1 is the complement of the low byte 0E.
    EXPECT_EQ(data, (std::vector<uint8_t>{0x01, 0x1F, 0xFF, 0xFF, 0xF0, 0xF1}));
    QString text;
    ASSERT_EQ(read_HCS08_EEPromdaten(127, text, 30, 1, 1, err), 0);
    // The text keeps the requested length of 30: 16 characters of name and 14 blanks.
    EXPECT_EQ(text, QString("Simulated module").leftJustified(30, ' '));
    int32_t v = 0;
    ASSERT_EQ(read_Modul_Value(91, v, "integer", 1, 1, err, 0), 0);
    // The value covers the bytes 91 and 92, the second being the low one. The mask keeps the baud
    // number 5 and leaves out its complement in the byte before.
    EXPECT_EQ(v & 0xFF, 5);
}

TEST_F(Eeprom, CountsZeroAndNine)
{
    startAddressed();
    poke(0x300, QByteArray("\x01\x02\x03\x04\x05\x06\x07\x08\x09", 9));
    // The marker bytes show that a read of 0 bytes leaves the caller's vector alone, its size
    // included.
    std::vector<uint8_t> data(2, 0xEE);
    int before = 0;
    bus->withModule(0, [&](SimModule& m) { before = m.framesSeen(); });
    EXPECT_EQ(read_HCS08_EEPromdaten_Bytefeld(0x300, data, 0, 1, 1, err), 0);
    bus->withModule(0, [&](SimModule& m) { EXPECT_EQ(m.framesSeen(), before); });
    EXPECT_EQ(data, (std::vector<uint8_t>{0xEE, 0xEE}));
    ASSERT_EQ(read_HCS08_EEPromdaten_Bytefeld(0x300, data, 9, 1, 1, err), 0);
    // The vector came in with two elements, so the read has sized it to the count.
    EXPECT_EQ(data, (std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 7, 8, 9}));
    // Nine bytes do not fit into one answer, so the read takes two requests.
    bus->withModule(0, [&](SimModule& m) { EXPECT_EQ(m.framesSeen(), before + 2); });
    // Write of 9 bytes: frames of 6 and 3 bytes between open and lock.
    std::vector<uint8_t> w{9, 8, 7, 6, 5, 4, 3, 2, 1};
    bus->withModule(0, [&](SimModule& m) { before = m.framesSeen(); });
    // Each data frame begins with a two-byte address, which leaves six of its eight bytes for
    // data. That is why nine bytes are split into 6 and 3.
    ASSERT_EQ(save_HCS08_EEPromdaten_Bytefeld(0x300, w, 9, 3, 1, 1, err), 0) << err.toStdString();
    bus->withModule(0, [&](SimModule& m) {
        EXPECT_EQ(m.framesSeen(), before + 4);
        EXPECT_EQ(m.eepromWrites(), 2);
    });
    EXPECT_EQ(eeprom().mid(0x300, 9), QByteArray("\x09\x08\x07\x06\x05\x04\x03\x02\x01", 9));
    // Count 0: open and lock only.
    bus->withModule(0, [&](SimModule& m) { before = m.framesSeen(); });
    EXPECT_EQ(save_HCS08_EEPromdaten_Bytefeld(0x300, w, 0, 3, 1, 1, err), 0);
    // With nothing to write, the area is still opened and locked again.
    bus->withModule(0, [&](SimModule& m) { EXPECT_EQ(m.framesSeen(), before + 2); });
}

TEST_F(Eeprom, TextReadTurnsZeroAndFFIntoBlanks)
{
    startAddressed();
    poke(0x240, QByteArray("\x41\x00\xFF\x42", 4));
    QString text;
    ASSERT_EQ(read_HCS08_EEPromdaten(0x240, text, 4, 1, 1, err), 0);
    // Zero and FF each become one blank, so the characters after them keep their position.
    EXPECT_EQ(text, "A  B");
}

TEST_F(Eeprom, TextsAndTypedValuesRoundTripInEveryArea)
{
    startAddressed();
    struct Case { int16_t area; int at; };
    for (const Case& c : {Case{100, 32}, Case{3, 0x200}, Case{2, 0x220}, Case{0, 0x240}}) {
        // The umlaut and the sharp s are there on purpose. Length is counted in characters on both
        // the write and the read, so the text survives only if each of them takes one byte.
        const QString text = QString::fromUtf8("Größe %1").arg(c.area);
        ASSERT_EQ(save_HCS08_EEPromdaten(c.at, text, text.size(), c.area, 1, 1, err), 0) << c.area;
        QString back;
        ASSERT_EQ(read_HCS08_EEPromdaten(c.at, back, text.size(), 1, 1, err), 0);
        EXPECT_EQ(back, text);
        // The area is chosen for one write only and must not carry over to the next.
        EXPECT_EQ(gEepromArea, 0);
    }
    // The order is 0 for high byte first and 1 for low byte first. The last column is the value as
    // read into 32 signed bits, which may differ from the one written: 4294967295 fills all 32
    // bits and comes back as -1, and INTEGER -1 is stored as FF FF and comes back as 65535.
    struct Value { const char* type; double v; int16_t order; int32_t back; };
    const Value values[] = {
        {"INTEGER", 65535, 0, 65535}, {"integer", 0, 1, 0}, {"LONG", 2147483647, 0, 2147483647},
        {"Long", -2147483648.0, 1, INT32_MIN}, {"LONG", 4294967295.0, 0, -1}, {"BYTE", 255, 0, 255},
        {"CHAR", 0, 0, 0}, {"LONG", 258, 0, 258}, {"INTEGER", -1, 0, 65535},
    };
    for (const Value& v : values) {
        ASSERT_EQ(save_Modul_Value(0x280, v.v, v.type, 100, 1, 1, err, v.order), 0) << v.type << v.v;
        // Differs from every expected value, so a read that stored nothing would be noticed.
        int32_t got = 12345;
        ASSERT_EQ(read_Modul_Value(0x280, got, v.type, 1, 1, err, v.order), 0);
        EXPECT_EQ(got, v.back) << v.type << " " << v.v;
    }
    ASSERT_EQ(save_Modul_Value(0x280, 258, "LONG", 100, 1, 1, err, 0), 0);
    // 258 is 0x0102; order 0 puts the high byte at the lowest address and fills the unused upper
    // bytes with zero. A round trip alone would not reveal a swapped order.
    EXPECT_EQ(eeprom().mid(0x280, 4), QByteArray("\x00\x00\x01\x02", 4));
    poke(0x290, QByteArray("\x12\x34", 2));
    int32_t v = 0;
    read_Modul_Value(0x290, v, "INTEGER", 1, 1, err, 0);
    // The bytes 12 34 give 0x1234, which is 4660, with order 0, and 0x3412, which is 13330, with
    // order 1.
    EXPECT_EQ(v, 4660);
    read_Modul_Value(0x290, v, "INTEGER", 1, 1, err, 1);
    EXPECT_EQ(v, 13330);
    poke(0x290, QByteArray("\xFF\xFE", 2));
    // The variable's type decides about the sign: FF FE read into 16 bits is -2, while the INTEGER
    // reads into 32 bits above stay positive.
    int16_t s = 0;
    read_Modul_Value(0x290, s, "INTEGER", 1, 1, err, 0);
    EXPECT_EQ(s, -2);
    // Out of range values are refused before anything is sent.
    EXPECT_EQ(save_Modul_Value(0x280, 4294967296.0, "LONG", 100, 1, 1, err, 0), 1);
}

TEST_F(Eeprom, UnknownTypeSendsNothingOnReadAndOnlyOpenAndLockOnWrite)
{
    startAddressed();
    int before = 0;
    bus->withModule(0, [&](SimModule& m) { before = m.framesSeen(); });
    int32_t v = 7;
    // An unknown type counts as success with the value set to 0, so the result alone does not tell
    // the caller that nothing was read.
    EXPECT_EQ(read_Modul_Value(0x280, v, "WORD", 1, 1, err, 0), 0);
    EXPECT_EQ(v, 0);
    EXPECT_EQ(save_Modul_Value(0x280, 1, "WORD", 100, 1, 1, err, 0), 0);
    bus->withModule(0, [&](SimModule& m) { EXPECT_EQ(m.framesSeen(), before + 2); });
}

TEST_F(Eeprom, AreaChoiceAndReset)
{
    startAddressed();
    // The default and area 3 cannot reach the identification block; area 100 can.
    std::vector<uint8_t> one{0x42};
    // Result 5 stands for a refusal by the module, with the module's error in the text.
    EXPECT_EQ(save_HCS08_EEPromdaten_Bytefeld(8, one, 1, 3, 1, 1, err), 5);
    EXPECT_EQ(err, "ERR_PROTECT - Protection error is detected.");
    EXPECT_EQ(gEepromArea, 0);
    // The stored area would be refused at this address. The write succeeds because the argument
    // 100 takes precedence.
    gEepromArea = 3;
    EXPECT_EQ(save_HCS08_EEPromdaten_Bytefeld(8, one, 1, 100, 1, 1, err), 0);
    EXPECT_EQ(gEepromArea, 0);
    EXPECT_EQ(eeprom()[8], 0x42);
    gEepromArea = 100;
    // With argument 0 the stored area is used, so this write reaches the identification block
    // through the 100 set above.
    EXPECT_EQ(save_HCS08_EEPromdaten_Bytefeld(9, one, 1, 0, 1, 1, err), 0);
    EXPECT_EQ(eeprom()[9], 0x42);
}

TEST_F(Eeprom, RefusedWriteGivesTheModuleErrorAndStillLocks)
{
    startAddressed();
    // The 22 is the error number the module answers with; it appears in the text as ERR_PROTECT.
    fault({FaultTarget::EepromData, FaultKind::Refuse, 0, 22, -1});
    std::vector<uint8_t> d{1, 2, 3, 4, 5, 6, 7, 8};
    EXPECT_EQ(save_HCS08_EEPromdaten_Bytefeld(0x300, d, 8, 3, 1, 0, err), 5);
    EXPECT_EQ(err, "ERR_PROTECT - Protection error is detected.");
    // The call was not quiet, yet a refusal shows no box. The caller has to pass on the error text
    // itself.
    EXPECT_TRUE(kivtest::promptHistory().empty());
    bus->withModule(0, [](SimModule& m) { EXPECT_EQ(m.eepromWrites(), 0); });
    bus->withModule(0, [](SimModule& m) {
        // The lock has to follow a failed write too, or the EEPROM would be left open.
        EXPECT_FALSE(m.eepromOpen());
        m.clearFaults();
    });
    EXPECT_EQ(save_HCS08_EEPromdaten_Bytefeld(0x300, d, 8, 3, 1, 0, err), 0);
    // A refused text write is a failure too, never reported as written.
    fault({FaultTarget::EepromData, FaultKind::Refuse, 0, 22, -1});
    // The text write goes through the same refusal as the byte write and must give the same result
    // and text.
    EXPECT_EQ(save_HCS08_EEPromdaten(0x300, "abc", 3, 3, 1, 1, err), 5);
    EXPECT_EQ(err, "ERR_PROTECT - Protection error is detected.");
    bus->withModule(0, [](SimModule& m) { EXPECT_FALSE(m.eepromOpen()); });
}

TEST_F(Eeprom, AddressBeyondTheEepromIsRefused)
{
    startAddressed();
    std::vector<uint8_t> data;
    const QString before = err;
    EXPECT_EQ(read_HCS08_EEPromdaten_Bytefeld(2046, data, 4, 1, 0, err), 5);
    // A refused read returns 5 but leaves the error text as it was, whereas the refused write
    // below fills it in.
    EXPECT_EQ(err, before);
    EXPECT_TRUE(kivtest::promptHistory().empty());
    std::vector<uint8_t> w{1, 2, 3, 4};
    EXPECT_EQ(save_HCS08_EEPromdaten_Bytefeld(2046, w, 4, 100, 1, 1, err), 5);
    EXPECT_EQ(err, "ERR_RANGE - Parameter out of range.");
    // The second byte would lie at 65536, which no longer fits the two address bytes of a request.
    // The result is 1, not the 5 of a module refusal.
    EXPECT_EQ(read_HCS08_EEPromdaten_Bytefeld(65535, data, 2, 1, 1, err), 1);
}

TEST_F(Eeprom, WrongReadLengthIsRetriedNotReported)
{
    startAddressed();
    poke(0x300, QByteArray("\x11\x22\x33\x44", 4));
    fault({FaultTarget::EepromRead, FaultKind::Dlc, 0, 3, 1});
    std::vector<uint8_t> data(4, 0);
    // The fault shortens one answer only. That answer is dropped, and the re-send delivers all
    // four bytes.
    EXPECT_EQ(read_HCS08_EEPromdaten_Bytefeld(0x300, data, 4, 1, 1, err), 0);
    EXPECT_EQ(data, (std::vector<uint8_t>{0x11, 0x22, 0x33, 0x44}));
    fault({FaultTarget::EepromRead, FaultKind::Dlc, 0, 3, -1});
    data.assign(4, 0);
    EXPECT_EQ(read_HCS08_EEPromdaten_Bytefeld(0x300, data, 4, 1, 1, err), 1);
    // None of the short answers may leave partial data in the caller's vector.
    EXPECT_EQ(data, (std::vector<uint8_t>{0, 0, 0, 0}));
    // The request quoted in the text holds the address 03 00 followed by the count 04.
    EXPECT_TRUE(err.startsWith("Timeout beim Lesen im EEPROM (1FFFFFF1h L:5   20 03 03 00 04")) << err.toStdString();
}

TEST_F(Eeprom, SilentModuleRetriesWithResetAndOneBox)
{
    startAddressed();
    fault({FaultTarget::Any, FaultKind::NoAnswer, 0, 0, -1});
    std::vector<uint8_t> data;
    int before = 0;
    bus->withModule(0, [&](SimModule& m) { before = m.framesSeen(); });
    clock.start();
    // Two retries make three sends of about half a second each, and the box comes once at the end,
    // not per send.
    EXPECT_EQ(read_HCS08_EEPromdaten_Bytefeld(0x300, data, 4, 2, 0, err), 1);
    EXPECT_GE(clock.elapsed(), 1500);
    EXPECT_LT(clock.elapsed(), 3000);
    bus->withModule(0, [&](SimModule& m) { EXPECT_EQ(m.framesSeen() - before, 3); });
    ASSERT_EQ(kivtest::promptHistory().size(), 1u);
    EXPECT_EQ(kivtest::promptHistory()[0].title, "read_HCS08_EEPromdaten_Bytefeld");
}

TEST_F(Eeprom, RetriesZeroSendsOnceAndElevenCountsAsOne)
{
    startAddressed();
    fault({FaultTarget::Any, FaultKind::NoAnswer, 0, 0, -1});
    // Same rule as for addressing: the argument counts re-sends, and 11 falls back to 1.
    for (auto [retries, sends] : {std::pair<int16_t, int>{0, 1}, {11, 2}}) {
        int before = 0;
        bus->withModule(0, [&](SimModule& m) { before = m.framesSeen(); });
        QString text;
        EXPECT_EQ(read_HCS08_EEPromdaten(0x300, text, 2, retries, 1, err), 1);
        bus->withModule(0, [&](SimModule& m) { EXPECT_EQ(m.framesSeen() - before, sends) << retries; });
    }
}

TEST_F(Eeprom, TimeoutInTheDataPhaseStillLocks)
{
    startAddressed();
    // Only the data frames go unanswered; open and lock still work, so the module can show whether
    // the lock was sent.
    fault({FaultTarget::EepromData, FaultKind::NoAnswer, 0, 0, -1});
    std::vector<uint8_t> d{1, 2};
    EXPECT_EQ(save_HCS08_EEPromdaten_Bytefeld(0x300, d, 2, 3, 1, 0, err), 1);
    // The text quotes the data frame: address 03 00, then the two bytes 01 02.
    EXPECT_TRUE(err.startsWith("Timeout beim Schreiben im EEPROM (1FFFFFF5h L:4   03 00 01 02")) << err.toStdString();
    ASSERT_EQ(kivtest::promptHistory().size(), 1u);
    EXPECT_EQ(kivtest::promptHistory()[0].title, "save_HCS08_EEPromdaten_Bytefeld");
    bus->withModule(0, [](SimModule& m) { EXPECT_FALSE(m.eepromOpen()); });
    // The chosen area is reset after a failure as well, so a later write does not inherit it.
    EXPECT_EQ(gEepromArea, 0);
}

TEST_F(Eeprom, OldGenerationReadsAndWrites)
{
    ModuleConfig c = modsimModule(0x000102);
    c.generation = Generation::Old;
    startAddressed(c);
    std::vector<uint8_t> w{0xCA, 0xFE};
    // Address 8 lies in the identification block, so area 100 is needed here too.
    ASSERT_EQ(save_HCS08_EEPromdaten_Bytefeld(8, w, 2, 100, 1, 1, err), 0) << err.toStdString();
    std::vector<uint8_t> r;
    ASSERT_EQ(read_HCS08_EEPromdaten_Bytefeld(8, r, 2, 1, 1, err), 0) << err.toStdString();
    EXPECT_EQ(r, w);
    QString text;
    ASSERT_EQ(read_HCS08_EEPromdaten(127, text, 9, 1, 1, err), 0);
    EXPECT_EQ(text, "Simulated");
}

namespace {

// One write and its expected outcome. Accepted and refused writes stand side by side, so each
// check is seen to let the right bytes through as well.
struct RefusedWrite {
    const char* name;
    bool locked;
    int at;
    QByteArray bytes;
    const char* error;   // nullptr: written
};

void PrintTo(const RefusedWrite& c, std::ostream* os) { *os << c.name; }

// Builds on Eeprom so that the parameterised test can use the same start and memory helpers.
class EepromRefusals : public Eeprom, public ::testing::WithParamInterface<RefusedWrite> {};

} // namespace

// The module checks what it later reads itself: the identifier block's checksum and the
// complement pairs of the pin and the baud number; a locked module takes no write at all.
TEST_P(EepromRefusals, ModuleRefusesWithItsErrorAndKeepsItsBytes)
{
    const RefusedWrite& c = GetParam();
    ModuleConfig m = modsimModule(0x123456);
    m.locked = c.locked;
    startAddressed(m);
    // Taken before the write and compared whole at the end, so a change outside the written range
    // would be noticed too.
    const QByteArray before = eeprom();
    std::vector<uint8_t> d(c.bytes.begin(), c.bytes.end());
    // Area 100 opens every address used here, so a refusal comes from the module's check of the
    // bytes or its lock, not from the choice of area.
    const int16_t r = save_HCS08_EEPromdaten_Bytefeld(c.at, d, int32_t(d.size()), 100, 1, 1, err);
    if (!c.error) {
        EXPECT_EQ(r, 0) << err.toStdString();
        EXPECT_EQ(eeprom().mid(c.at, c.bytes.size()), c.bytes);
        return;
    }
    EXPECT_EQ(r, 5);
    EXPECT_EQ(err, QString::fromUtf8(c.error));
    EXPECT_EQ(eeprom(), before);
}

// A pair is valid when its two bytes are complements: FA and 05 together make FF, FA and 04 only
// FE. The two identifier blocks differ just in the checksum, F1 against F0.
INSTANTIATE_TEST_SUITE_P(
    Module, EepromRefusals,
    ::testing::Values(
        RefusedWrite{"IdBlockWithItsChecksum", false, 95, QByteArray::fromHex("011FFFFFF0F1"), nullptr},
        RefusedWrite{"IdBlockChecksumWrong", false, 95, QByteArray::fromHex("011FFFFFF0F0"),
                     "ERR_CRC - CRC error is detected."},
        RefusedWrite{"BaudPairComplemented", false, 91, QByteArray::fromHex("FA05"), nullptr},
        RefusedWrite{"BaudPairNotComplemented", false, 91, QByteArray::fromHex("FA04"),
                     "ERR_VALUE - Parameter of incorrect value."},
        RefusedWrite{"PinPairNotComplemented", false, 87, QByteArray::fromHex("0025"),
                     "ERR_VALUE - Parameter of incorrect value."},
        RefusedWrite{"LockedModule", true, 0x300, QByteArray::fromHex("0102"),
                     "ERR_PROTECT - Protection error is detected."}),
    [](const ::testing::TestParamInfo<RefusedWrite>& i) { return std::string(i.param.name); });

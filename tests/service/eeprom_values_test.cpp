// The EEPROM values service against a scripted module: refusals and their messages, call
// order, listings, dumps, the writes and the "Write all" sources.
#include "windows/service/eeprom/eeprom_rules.h"
#include "windows/service/eeprom/eeprom_values.h"

#include "windows/service/eeprom/shared_random.h"
#include "shell/prompt/prompt.h"
#include "tests/common/recorders.h"
#include "shell/texts/lng.h"
#include "tests/service/fake_module_access.h"
#include "tests/common/station_profiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using kiv::eeprom::EepromValuesService;
using kiv::prompt::Request;

namespace {

// Runs the service without a window: the tests set the fields of svc.c, call the click methods and
// look at the fake's call list, its EEPROM bytes and the recorded prompts.
class EepromValuesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        kivtest::profiles::language(2);
        kiv::service::setModuleAccess(&fake);
        // Restarts the random generator shared across the program, so a test does not depend on
        // how many numbers earlier tests have drawn.
        kiv::service::resetSharedRandom();
        kivtest::clearPromptHistory();
        kiv::prompt::setScriptedHandler([this](const Request& r) {
            boxes << r.text;
            titles << r.title;
            kiv::prompt::Answer a;
            a.button = answer;
            return a;
        });
        // Records the enable calls in order, so a test can see that the controls were locked and
        // released again.
        svc.enableControls = [this](bool enable) { busyChanges << enable; };
        svc.Form_Load();
        svc.dumpFolder = dir.path();
        fake.family = 2;
    }
    void TearDown() override
    {
        // The fake is a member and is destroyed after TearDown, so the global pointer to it is
        // dropped while it is still alive.
        kiv::service::setModuleAccess(nullptr);
        kiv::prompt::clearScriptedHandler();
    }
    // The fake's EEPROM is indexed by the module address itself, so `at` is the same number that
    // the service sends in its calls.
    void setBytes(int at, std::initializer_list<int> bytes)
    {
        int k = at;
        for (int b : bytes)
            fake.eeprom[k++] = char(b);
    }

    servicetest::FakeAccess fake;
    EepromValuesService svc;
    QTemporaryDir dir;
    QStringList boxes, titles;
    QList<bool> busyChanges;
    int answer = kiv::prompt::Yes;
};

TEST_F(EepromValuesTest, LoadShowsTheAddressMap)
{
    EXPECT_TRUE(svc.c.values.startsWith("Address range HCS08/12:\r\n0x0 - 0xA7: Factory data\r\n"));
    EXPECT_TRUE(svc.c.values.endsWith("Proceed a double click in this textbox to see this message again."));
    EXPECT_EQ(svc.c.address, "0x200");
    EXPECT_EQ(svc.ElementSize, 1);
    EXPECT_EQ(svc.ElementType, "Byte");
    svc.opMode_Click(1);
    EXPECT_EQ(svc.c.address, "0");
    EXPECT_EQ(svc.ElementSize, 2);
    EXPECT_FALSE(svc.c.typeEnabled);
    // User mode addresses two-byte elements by index from 512, so index n lies at 512 + 2 * n.
    // That is why the address becomes 0 and the type can no longer be chosen.
    EXPECT_EQ(svc.AddressBase, 512);
    EXPECT_EQ(svc.AddressStep, 2);
    svc.opMode_Click(0);
    EXPECT_EQ(svc.ElementSize, 2);   // the selection stays
    EXPECT_TRUE(svc.c.typeEnabled);
}

struct ReadRefusal {
    const char* name;
    const char* address;
    const char* length;
    bool selected;
    int family;
    QString box;   // message text
};
void PrintTo(const ReadRefusal& c, std::ostream* os) { *os << c.name; }
class EepromReadRefusal : public EepromValuesTest, public ::testing::WithParamInterface<ReadRefusal> {};

// The cases share one pattern: one message, no call to the module, the old listing kept. Setting
// "old" first makes an unwanted clearing visible.
TEST_P(EepromReadRefusal, ShowsItsMessageAndSendsNothing)
{
    const ReadRefusal& c = GetParam();
    svc.c.address = c.address;
    svc.c.length = c.length;
    fake.selected = c.selected;
    fake.family = int16_t(c.family);
    svc.c.values = "old";
    svc.cdRead_Click();
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0], c.box);
    EXPECT_TRUE(fake.calls.isEmpty());
    EXPECT_EQ(svc.c.values, "old");
    // The controls are released after a refusal too, otherwise the window would stay locked.
    EXPECT_EQ(busyChanges, (QList<bool>{false, true}));
}

// 2147483648 passes as a four-byte pattern but is negative as an int32, so the check for > 0
// refuses it. The two limit cases lie one byte too far: 512 + 1537 = 2049 against 2048, and 512 +
// 2561 = 3073 against 3072.
INSTANTIATE_TEST_SUITE_P(
    Table, EepromReadRefusal,
    ::testing::Values(
        ReadRefusal{"hex_marker_only", "0x", "5", true, 2, "Start address must be > 0 and valid: 0x"},
        ReadRefusal{"bad_hex", "0xZZ", "5", true, 2, "Start address must be > 0 and valid: 0xZZ"},
        ReadRefusal{"nine_digits", "0x123456789", "5", true, 2, "Start address must be > 0 and valid: 0x123456789"},
        ReadRefusal{"negative_pattern", "2147483648", "5", true, 2, "Start address must be > 0 and valid: 2147483648"},
        ReadRefusal{"length_zero", "0x200", "0", true, 2, "Length must be > 0 and valid: 0"},
        ReadRefusal{"not_selected", "0x200", "5", false, 2, "Proceed a scan of the module first!"},
        ReadRefusal{"beyond_hcs08", "0x200", "1537", true, 2,
                    "At maximum you could read 2048b. Limit the length to 1536 (=1536b).\r\n0x200(512) + 1537b = "
                    "2049\r\nTherfore the end address is 2049 higher than the allowed address 2048."},
        ReadRefusal{"beyond_hcs12", "0x200", "2561", true, 3,
                    "At maximum you could read 3072b. Limit the length to 2560 (=2560b).\r\n0x200(512) + 2561b = "
                    "3073\r\nTherfore the end address is 3073 higher than the allowed address 3072."}),
    [](const ::testing::TestParamInfo<ReadRefusal>& i) { return std::string(i.param.name); });

TEST_F(EepromValuesTest, ABlockEndingAtTheLimitIsRead)
{
    // 512 + 1536 = 2048 is the limit itself and is allowed, because the end address is the one
    // behind the last byte.
    svc.c.length = "1536";
    svc.cdRead_Click();
    EXPECT_TRUE(boxes.isEmpty());
    // The module is addressed first, then the whole block is read with a single call.
    EXPECT_EQ(fake.calls, (QStringList{"address", "read bytes 512 1536"}));
    EXPECT_TRUE(svc.c.values.startsWith("000 : Addr 512 => 255\t(0xFF)\r\n"));
    EXPECT_EQ(svc.c.values.count("\r\n"), 1536);
}

TEST_F(EepromValuesTest, UserModeListsIndexedWords)
{
    // 0x214 is 532, the place of index 10: 512 + 10 * 2. The length counts elements, so 2 words
    // are read as 4 bytes.
    setBytes(0x214, {0x12, 0x34, 0xFF, 0xFE});
    svc.opMode_Click(1);
    svc.c.address = "10";
    svc.c.length = "2";
    svc.cdRead_Click();
    EXPECT_EQ(fake.calls, (QStringList{"address", "read bytes 532 4"}));
    EXPECT_EQ(svc.c.values, "00: 4660\t(0x1234)\r\n01: 65534\t(0xFFFE)\r\n");
    // The flag is set before the click method runs, so the method meets the new state.
    svc.c.signedBox = true;
    svc.chSigned_Click();
    svc.c.format = 1;
    svc.cdRead_Click();
    // In little order FF FE is 0xFEFF = 65279, and as a signed word 65279 - 65536 = -257.
    EXPECT_EQ(svc.c.values, "00: 13330\t(0x3412)\r\n01: -257\t(0xFEFF)\r\n");
}

TEST_F(EepromValuesTest, FailedReadShowsOneLineAndNoDump)
{
    svc.c.logActive = true;
    svc.c.logFile = "dump";
    // A call fails when its exact text is in this set. 512 and 50 are the address and length left
    // by Form_Load, so a changed default would let the read succeed.
    fake.failing.insert("read bytes 512 50");
    svc.cdRead_Click();
    EXPECT_EQ(svc.c.values, "------Error during reading");
    EXPECT_FALSE(QFile::exists(dir.filePath("dump")));
    // Assigning replaces the set, so now addressing the module fails. No read follows, and the old
    // text stays instead of the error line.
    fake.failing = {"address"};
    svc.c.values = "kept";
    svc.cdRead_Click();
    EXPECT_EQ(svc.c.values, "kept");
}

TEST_F(EepromValuesTest, DumpFiles)
{
    setBytes(0x200, {0x01, 0xFF, 0x3C});
    svc.c.length = "3";
    svc.c.logActive = true;
    svc.c.logFile = "dump";
    // Format 0 writes the raw bytes to dump.txt; format 1 below writes hex text to dump without an
    // extension. The two reads therefore make two files and no question about overwriting comes
    // up.
    svc.c.logFormat = 0;
    svc.cdRead_Click();
    QFile bin(dir.filePath("dump.txt"));
    ASSERT_TRUE(bin.open(QIODevice::ReadOnly));
    EXPECT_EQ(bin.readAll(), QByteArray("\x01\xFF\x3C", 3));
    svc.c.logFormat = 1;
    svc.cdRead_Click();
    QFile text(dir.filePath("dump"));
    ASSERT_TRUE(text.open(QIODevice::ReadOnly));
    EXPECT_EQ(text.readAll(), QByteArray("0200 01 FF 3C\r\n"));
    text.close();
    EXPECT_TRUE(boxes.isEmpty());

    // an existing file: No keeps it, the listing still shows
    setBytes(0x200, {0x02});
    // The byte changes to 2 before this read, so the old file and the new listing can be told
    // apart: No protects the file but does not stop the reading.
    answer = kiv::prompt::No;
    svc.cdRead_Click();
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0], "File dump already exists, overwrite?");
    ASSERT_TRUE(text.open(QIODevice::ReadOnly));
    EXPECT_EQ(text.readAll(), QByteArray("0200 01 FF 3C\r\n"));
    EXPECT_TRUE(svc.c.values.startsWith("000 : Addr 512 => 2\t"));

    // no name: the message, the listing
    boxes.clear();
    // A name made of blanks counts as no name.
    svc.c.logFile = "  ";
    svc.cdRead_Click();
    EXPECT_EQ(boxes, QStringList{"Specify a filename for the logfile!"});
    EXPECT_FALSE(svc.c.values.isEmpty());

    // a folder that cannot be written: path and reason, the listing
    boxes.clear();
    // The path is absolute, so the dump folder is not put in front, and the missing folders are
    // not created.
    svc.c.logFile = dir.filePath("missing/sub/dump");
    svc.cdRead_Click();
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes[0].startsWith("The logfile could not be written: " + dir.filePath("missing/sub/dump")));
    EXPECT_TRUE(svc.c.values.startsWith("000 : Addr 512 => 2\t"));
}

TEST_F(EepromValuesTest, SingleReadInBothOrders)
{
    setBytes(0x200, {0x12, 0x34});
    svc.opType_Click(1);
    svc.cdReadByte_Click();
    // The format goes to the module access as the order, and the value comes back already
    // combined.
    EXPECT_EQ(fake.calls, (QStringList{"address", "read 512 Integer order 0"}));
    EXPECT_EQ(svc.c.values, "Addr 512 => 4660\t(0x1234)\r\n");
    svc.c.format = 1;
    svc.cdReadByte_Click();
    EXPECT_EQ(svc.c.values, "Addr 512 => 13330\t(0x3412)\r\n");
    svc.c.address = "0xZZ";
    svc.cdReadByte_Click();
    // The single read puts its errors into the text field, where the block read shows a message
    // box.
    EXPECT_EQ(svc.c.values, "Start address must be > 0 and valid: 0xZZ");
    EXPECT_TRUE(boxes.isEmpty());
    svc.c.address = "0x5000";   // no limit on one element
    // 0x5000 is 20480. The call is made to fail so that the test sees it reach the module access
    // instead of a limit message.
    fake.failing = {"read 20480 Integer order 1"};
    svc.cdReadByte_Click();
    EXPECT_EQ(svc.c.values, "Error during reading");
}

// One row of the single write table. An empty `bytes` marks a refused value, and `box` is then the
// refusal instead of the question.
struct WriteCase {
    const char* name;
    int type;
    bool isSigned;
    int format;
    const char* value;
    std::vector<uint8_t> bytes;   // at 0x200 afterwards, empty when refused
    QString box;                  // first message
};
void PrintTo(const WriteCase& c, std::ostream* os) { *os << c.name; }
class EepromWriteOne : public EepromValuesTest, public ::testing::WithParamInterface<WriteCase> {};

TEST_P(EepromWriteOne, WritesOrRefuses)
{
    const WriteCase& c = GetParam();
    svc.opType_Click(c.type);
    svc.c.signedBox = c.isSigned;
    svc.chSigned_Click();
    svc.c.format = c.format;
    svc.c.value = c.value;
    svc.cdWrite_Click();
    ASSERT_FALSE(boxes.isEmpty());
    EXPECT_EQ(boxes[0], c.box);
    // A refused value shows its one message and must not reach the module, not even to address it.
    if (c.bytes.empty()) {
        EXPECT_EQ(boxes.size(), 1);
        EXPECT_TRUE(fake.calls.isEmpty());
        return;
    }
    EXPECT_EQ(titles[0], "cdWrite");
    for (size_t i = 0; i < c.bytes.size(); ++i)
        EXPECT_EQ(uint8_t(fake.eeprom[0x200 + int(i)]), c.bytes[i]) << i;
    EXPECT_EQ(svc.c.values, QStringLiteral("The value%1 has been successfully written to address 0x200.").arg(c.value));
}

// The question repeats the value as typed, so 0x1234 appears in hex and not as 4660.
const QString kAsk = QStringLiteral("Are you really sure that you want to write the EEPROM value %1 to the address 0x200.");
// Types 0, 1 and 2 write one, two and four bytes. Format 1 reverses them, so 0x1234 is stored as
// 34 12. The sign box changes what is accepted: 255 is fine without it and 128 is too large with
// it, while -1 is stored as FF.
INSTANTIATE_TEST_SUITE_P(
    Table, EepromWriteOne,
    ::testing::Values(WriteCase{"u8_255", 0, false, 0, "255", {0xFF}, kAsk.arg("255")},
                      WriteCase{"u8_256", 0, false, 0, "256", {}, "The value 256 is not in the allowed range 0 - 255"},
                      WriteCase{"s8_minus1", 0, true, 0, "-1", {0xFF}, kAsk.arg("-1")},
                      WriteCase{"s8_128", 0, true, 0, "128", {}, "The value 128 is not in the allowed range -128 - 127"},
                      WriteCase{"u16_big", 1, false, 0, "0x1234", {0x12, 0x34}, kAsk.arg("0x1234")},
                      WriteCase{"u16_little", 1, false, 1, "0x1234", {0x34, 0x12}, kAsk.arg("0x1234")},
                      WriteCase{"u32_big", 2, false, 0, "0xFFFFFFFE", {0xFF, 0xFF, 0xFF, 0xFE}, kAsk.arg("0xFFFFFFFE")}),
    [](const ::testing::TestParamInfo<WriteCase>& i) { return std::string(i.param.name); });

TEST_F(EepromValuesTest, WriteOneFailureAndNo)
{
    svc.c.value = "5";
    answer = kiv::prompt::No;
    svc.cdWrite_Click();
    // With No nothing is sent, so the question has to come before the module is addressed.
    EXPECT_TRUE(fake.calls.isEmpty());
    answer = kiv::prompt::Yes;
    fake.failing = {"write 512 = 5 Byte area 100 order 0"};
    // A different value than the 5 being written, so the line at the end of the message can only
    // come from reading the element back.
    fake.eeprom[512] = char(9);
    svc.cdWrite_Click();
    // the failure with its error text, then what the element holds
    EXPECT_EQ(svc.c.values, "Fehler beim Schreiben an die Adresse 512 (0x200)\r\nwrite 512 = 5 Byte area 100 order 0 failed\r\n" +
                                LNG_Get_Text(3724) + "\r\n" + LNG_Get_Text(3727) + "\r\n" +
                                kiv::eeprom::singleReadLine(512, "9", 9, 1));
    EXPECT_EQ(fake.calls.last(), "read 512 Byte order 0");
    // Now the read back fails too, and text 3728 closes the message in place of 3727 and the
    // value.
    fake.failing.insert("read 512 Byte order 0");
    svc.cdWrite_Click();
    EXPECT_TRUE(svc.c.values.endsWith(LNG_Get_Text(3724) + "\r\n" + LNG_Get_Text(3728))) << svc.c.values.toStdString();
}

TEST_F(EepromValuesTest, WriteAllFixedValueAndReport)
{
    svc.opType_Click(1);
    svc.c.value = "0x1234";
    svc.c.length = "3";
    svc.cdWriteAll_Click();
    ASSERT_EQ(boxes.size(), 1);
    // Three words start at 512, 514 and 516, so the question names 516, the start of the last
    // element, and not the last byte 517.
    EXPECT_EQ(boxes[0], "Are you really sure that you want to write the EEPROM value 0x1234 to the addresses512 - 516.");
    // The values are packed into one block of 3 * 2 = 6 bytes and written with a single call.
    EXPECT_EQ(fake.calls, (QStringList{"address", "write bytes 512 6 area 100"}));
    EXPECT_EQ(fake.eeprom.mid(0x200, 6), QByteArray("\x12\x34\x12\x34\x12\x34", 6));
    EXPECT_EQ(svc.c.values, "001: Addr 512: 4660 (0x1234)\r\n002: Addr 514: 4660 (0x1234)\r\n"
                            "003: Addr 516: 4660 (0x1234)\r\n");
}

TEST_F(EepromValuesTest, WriteAllLengthZeroGivesBothMessages)
{
    svc.c.value = "1";
    svc.c.length = "0";
    svc.cdWriteAll_Click();
    // Two messages in this order: the one from the length check, then the general one from the
    // write that gave up because of it.
    EXPECT_EQ(boxes, (QStringList{"Length must be > 0 and valid: 0", "Fehler mit Startaddresse oder Länge!"}));
    EXPECT_TRUE(fake.calls.isEmpty());
}

TEST_F(EepromValuesTest, WriteAllRandomStaysInItsRange)
{
    svc.c.value = "rnd*100";
    svc.c.length = "10";
    svc.cdWriteAll_Click();
    // The star is taken out of the text in the field itself, so the second click below starts from
    // rnd100.
    EXPECT_EQ(svc.c.value, "rnd100");
    // One call addresses the module and one writes the block, so the ten numbers are drawn before
    // anything is sent.
    ASSERT_EQ(fake.calls.size(), 2);
    std::vector<int> seen;
    for (int i = 0; i < 10; ++i) {
        const int b = uint8_t(fake.eeprom[0x200 + i]);
        EXPECT_LE(b, 100);
        seen.push_back(b);
    }
    EXPECT_TRUE(svc.c.values.startsWith(QStringLiteral("001: Addr 512: %1 (0x").arg(seen[0])));
    EXPECT_TRUE(svc.c.values.contains("010: Addr 521: "));

    // the same sequence after a restart of the generator
    kiv::service::resetSharedRandom();
    const QByteArray first = fake.eeprom.mid(0x200, 10);
    // Overwrites the range so that the comparison cannot succeed on bytes left from the first
    // write. `first` was copied before that.
    fake.eeprom.fill(char(0xFF));
    svc.cdWriteAll_Click();
    EXPECT_EQ(fake.eeprom.mid(0x200, 10), first);

    // a negative limit with the signed box: -50..0
    svc.c.signedBox = true;
    svc.chSigned_Click();
    // A negative limit turns the range round: the numbers run from the limit up to 0. Reading the
    // bytes as int8_t brings the sign back.
    svc.c.value = "RND-50";
    svc.c.length = "40";
    svc.cdWriteAll_Click();
    for (int i = 0; i < 40; ++i) {
        const int v = int8_t(fake.eeprom[0x200 + i]);
        EXPECT_GE(v, -50);
        EXPECT_LE(v, 0);
    }
    // 200 would fit an unsigned byte, but the sign box is still on and the upper limit is 127.
    svc.c.value = "RND200";
    fake.calls.clear();
    boxes.clear();
    svc.cdWriteAll_Click();
    EXPECT_EQ(boxes, QStringList{"You entered RND200. The allowed range is -128 - 127."});
    EXPECT_TRUE(fake.calls.isEmpty());
}

TEST_F(EepromValuesTest, WriteAllFromTheBox)
{
    svc.c.value = "BOX";
    svc.c.values = "10\r\n0x20\r\n30h\r\n";
    svc.cdWriteAll_Click();
    // The length follows from the lines in the box, whatever it was before, so three values go to
    // 512, 513 and 514.
    EXPECT_EQ(svc.c.length, "3");
    EXPECT_EQ(fake.eeprom.mid(0x200, 3), QByteArray("\x0A\x20\x30", 3));
    EXPECT_EQ(boxes[0], "Are you sure to write the entered values 3 values in the textbox to the adresses 512 - 514?");

    // an empty box writes nothing
    boxes.clear();
    fake.calls.clear();
    // The box parser accepts this as an empty list, so the refusal has to come from the write
    // itself.
    svc.c.values = "\r\n";
    svc.cdWriteAll_Click();
    EXPECT_EQ(boxes, QStringList{"The inserted text is invalid. Copy and paste the text 1:1 so that no error occurs!"});
    EXPECT_TRUE(fake.calls.isEmpty());
}

TEST_F(EepromValuesTest, ListingReadBackAndWrittenWithBox)
{
    setBytes(0x300, {0x01, 0x02, 0xFF, 0xFE, 0x80, 0x00, 0x7F, 0xFF, 0x00, 0x00});
    svc.opType_Click(1);
    svc.c.address = "0x300";
    svc.c.length = "5";
    svc.cdRead_Click();
    const QString listing = svc.c.values;
    // Type, address, length and memory are changed on purpose. The write can only succeed if it
    // takes size, address and count from the text of the listing.
    svc.opType_Click(0);
    svc.c.address = "0";
    svc.c.length = "1";
    fake.eeprom.replace(0x300, 10, QByteArray(10, '\0'));
    svc.c.value = "BOX";
    svc.c.values = listing;
    svc.cdWriteAll_Click();
    // The listing steps by two addresses per line, 768 to 770 and on, which gives two-byte
    // elements again.
    EXPECT_EQ(svc.ElementSize, 2);
    EXPECT_EQ(svc.c.address, "0x300");
    EXPECT_EQ(svc.c.length, "5");
    EXPECT_EQ(fake.eeprom.mid(0x300, 10), QByteArray("\x01\x02\xFF\xFE\x80\x00\x7F\xFF\x00\x00", 10));
}

TEST_F(EepromValuesTest, RefusedRangeWriteAppendsTheError)
{
    svc.c.value = "7";
    svc.c.length = "4";
    fake.failing = {"write bytes 512 4 area 100"};
    // Four values unlike the 7 being written, so the lines after the error must show what the
    // module holds and not what was sent.
    fake.eeprom.replace(512, 4, QByteArray("\x01\x02\x03\x04", 4));
    svc.cdWriteAll_Click();
    // the failure with its error text, then what the range holds
    QString held;
    for (int i = 0; i < 4; ++i)
        held += kiv::eeprom::normalListingLine(i, 512 + i, QString::number(i + 1), i + 1, 1);
    EXPECT_EQ(svc.c.values, "Error while writing: write bytes 512 4 area 100 failed\r\n" + LNG_Get_Text(3724) + "\r\n" +
                                LNG_Get_Text(3727) + "\r\n" + held);
    // The read back covers the same four bytes as the failed write and is the last call.
    EXPECT_EQ(fake.calls.last(), "read bytes 512 4");
    fake.failing.insert("read bytes 512 4");
    svc.cdWriteAll_Click();
    EXPECT_TRUE(svc.c.values.endsWith(LNG_Get_Text(3724) + "\r\n" + LNG_Get_Text(3728))) << svc.c.values.toStdString();
}

TEST_F(EepromValuesTest, RangeBeyondTheLimit)
{
    svc.c.value = "7";
    svc.c.length = "1537";
    svc.cdWriteAll_Click();
    // One byte too many: 512 + 1537 = 2049. The write is refused as a whole, not cut to the 1536
    // bytes that would fit.
    EXPECT_EQ(boxes, QStringList{"At maximum you could write 2048b. Limit the length to 1536 (=1536b)"});
    EXPECT_TRUE(fake.calls.isEmpty());
}

TEST_F(EepromValuesTest, PasteAppliesTheSettings)
{
    svc.opMode_Click(1);
    svc.c.values = "000: Addr 768 => 1\t(0x00000001)\r\n001: Addr 772 => 2\t(0x00000002)\r\n";
    // Starts as 6, the refusal code, so a result of 0 has to be set by the method.
    int16_t r = 6;
    svc.Auto_Settings_Paste(r);
    EXPECT_EQ(r, 0);
    EXPECT_EQ(svc.c.mode, 0);
    // The listing carries real addresses, so the user mode chosen above must be left, and its base
    // of 512 with it. The step 772 - 768 = 4 and the eight hex digits fit the four-byte type.
    EXPECT_EQ(svc.AddressBase, 0);
    EXPECT_EQ(svc.ElementSize, 4);
    EXPECT_EQ(svc.ElementType, "Long");
    EXPECT_EQ(svc.c.address, "0x300");
    EXPECT_EQ(svc.c.length, "2");
    EXPECT_EQ(svc.c.value, "box");
    EXPECT_TRUE(boxes.isEmpty());
}

} // namespace

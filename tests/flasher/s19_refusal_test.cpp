// Files refused when opened for a download, before anything goes to the module: a bad
// record anywhere in the file, or no data block for the family.
#include "flasher/s19/s19_readers.h"
#include "tests/common/s19_test_support.h"
#include "shell/prompt/prompt.h"
#include "tests/common/shell_recorders.h"
#include "tests/common/test_paths.h"

#include <functional>
#include <gtest/gtest.h>

using namespace s19test;

namespace {

QByteArray data(int n)
{
    QByteArray d;
    for (int i = 0; i < n; ++i)
        d.append(char((i * 7 + 3) & 0xFF));
    return d;
}

// A line of records with one of them changed by edit.
QStringList withLine(int index, const std::function<QString(QString)>& edit)
{
    QStringList lines{s0Record("HDR")};
    for (int i = 0; i < 4; ++i)
        lines << record("S1", 0x1900 + 16 * quint32(i), data(16));
    lines << "S9030000FC";
    lines[index] = edit(lines[index]);
    return lines;
}

struct RefusalCase {
    const char* name;
    int family;
    QStringList lines;
    const char* says;   // part of the error text ("@" the file's path)
};

void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }

QString lastTwoReplaced(QString l, const char* by) { return l.left(l.size() - 2) + by; }

const RefusalCase kCases[] = {
    {"BadChecksum", S19_FAMILY_HCS08, withLine(3, [](QString l) { return lastTwoReplaced(l, l.endsWith("00") ? "01" : "00"); }),
     "@:4: Checksumme stimmt nicht. Soll="},
    {"NonHexDigit", S19_FAMILY_HCS08, withLine(2, [](QString l) { l[12] = 'G'; return l; }),
     "@:3: Ein ASCII-Wert ist ungültig: &H"},
    {"OddLength", S19_FAMILY_HCS08, withLine(4, [](QString l) { return l.left(l.size() - 1); }),
     "@:5: s19-Zeile ungültig da ungerade Anzahl Zeichen."},
    {"CountDiffers", S19_FAMILY_HCS12, {s0Record("HDR"), record("S2", 0xC08000, data(16)), "S2150C0800000", "S804000000FB"},
     "@:3: "},
    {"BadEndRecord", S19_FAMILY_HCS08, withLine(5, [](QString) { return QString("S9030000FD"); }),
     "@:6: Checksumme stimmt nicht. Soll=FC, Ist=FD"},
    {"Hcs08NothingInItsWindows", S19_FAMILY_HCS08, {s0Record("HDR"), record("S1", 0xC000, data(16)), "S9030000FC"},
     "Die s19-Datei @ ist nicht kompatibel mit dem HCS08 - Mikrocontroller!"},
    {"Hcs08OnlyS0AndS9", S19_FAMILY_HCS08, {s0Record("HDR"), "S9030000FC"},
     "Die s19-Datei @ ist nicht kompatibel mit dem HCS08 - Mikrocontroller!"},
    {"Dz128NothingInItsWindows", S19_FAMILY_HCS08DZ128,
     {s0Record("HDR"), record("S2", 0x018000, data(16)), "S9030000FC"},
     "Die s19-Datei @ ist nicht kompatibel mit dem HCS08DZ128 - Mikrocontroller!"},
    {"Hcs12OnlyOutsideItsWindows", S19_FAMILY_HCS12,
     {s0Record("HDR"), record("S2", 0xFD0000, data(16)), "S804000000FB"},
     "Die s19-Datei @ ist nicht kompatibel mit dem HCS12 - Mikrocontroller!"},
    // one address given twice with different data: refused before the erase, both lines named
    {"Hcs08OneAddressTwiceWithOtherData", S19_FAMILY_HCS08,
     {s0Record("HDR"), record("S1", 0x1900, data(16)), record("S1", 0x1A00, data(4)), record("S1", 0x190C, QByteArray(4, 'x')),
      "S9030000FC"},
     "Die s19-Datei @ gibt der Adresse 190C in Zeile 2 und in Zeile 4 verschiedene Daten"},
    {"Dz128OneAddressTwiceWithOtherData", S19_FAMILY_HCS08DZ128,
     {s0Record("HDR"), record("S2", 0x048000, data(16)), record("S2", 0x048000, QByteArray(16, 'x')), "S9030000FC"},
     "Die s19-Datei @ gibt der Adresse 48000 in Zeile 2 und in Zeile 3 verschiedene Daten"},
    {"Hcs12OneAddressTwiceWithOtherData", S19_FAMILY_HCS12,
     {s0Record("HDR"), record("S2", 0xC08010, QByteArray(8, 'y')), record("S2", 0xC08000, data(32)), "S804000000FB"},
     "Die s19-Datei @ gibt der Adresse C08010 in Zeile 2 und in Zeile 3 verschiedene Daten"},
    // records one after the other: the line named is that of the record that gave the address
    {"Hcs08OtherDataInsideRecordsOneAfterTheOther", S19_FAMILY_HCS08,
     {s0Record("HDR"), record("S1", 0x1900, data(16)), record("S1", 0x1910, data(16)), record("S1", 0x1920, data(16)),
      record("S1", 0x1918, QByteArray(4, 'x')), "S9030000FC"},
     "Die s19-Datei @ gibt der Adresse 1918 in Zeile 3 und in Zeile 5 verschiedene Daten"},
    {"Hcs12OtherDataInsideRecordsOneAfterTheOther", S19_FAMILY_HCS12,
     {s0Record("HDR"), record("S2", 0xC08000, data(16)), record("S2", 0xC08010, data(16)), record("S2", 0xC08020, data(16)),
      record("S2", 0xC08024, QByteArray(4, 'y')), "S804000000FB"},
     "Die s19-Datei @ gibt der Adresse C08024 in Zeile 4 und in Zeile 5 verschiedene Daten"},
    // a record below the ones before it does not hide the highest address given so far
    {"Hcs08RecordBelowThenOtherDataAtTheTop", S19_FAMILY_HCS08,
     {s0Record("HDR"), record("S1", 0x1A00, data(4)), record("S1", 0x1900, data(16)), record("S1", 0x1950, data(4)),
      record("S1", 0x1A02, QByteArray(2, 'x')), "S9030000FC"},
     "Die s19-Datei @ gibt der Adresse 1A02 in Zeile 2 und in Zeile 5 verschiedene Daten"},
    // a line that is neither empty nor a record refuses the file, named with its number, in
    // every family (never dropped in silence)
    {"Hcs08LineThatIsNoRecord", S19_FAMILY_HCS08, withLine(2, [](QString l) { l[0] = 'X'; return l; }),
     "@:3: die Zeile ist kein S-Record: X113"},
    {"Hcs12LineThatIsNoRecord", S19_FAMILY_HCS12,
     {s0Record("HDR"), record("S2", 0xC08000, data(16)), "X2" + record("S2", 0xC08010, data(16)).mid(2), "S804000000FB"},
     "@:3: die Zeile ist kein S-Record: X214C08010"},
    {"Dz128LineThatIsNoRecord", S19_FAMILY_HCS08DZ128,
     {s0Record("HDR"), record("S2", 0x048000, data(16)), "  :10000000", "S9030000FC"},
     "@:3: die Zeile ist kein S-Record: :10000000"},
    {"VantoLineThatIsNoRecord", S19_FAMILY_ST7521, withLine(1, [](QString l) { return "\t1" + l; }),
     "@:2: die Zeile ist kein S-Record: 1S1"},
    {"VantoOneAddressTwiceWithOtherData", S19_FAMILY_ST7521,
     {s0Record("HDR"), record("S1", 0x1000, data(16)), "", record("S1", 0x100F, QByteArray(2, 'x')), "S9030000FC"},
     "Die s19-Datei @ gibt der Adresse 100F in Zeile 2 und in Zeile 4 verschiedene Daten"},
};

class S19Refusal : public ::testing::TestWithParam<RefusalCase> {
protected:
    void SetUp() override
    {
        useGerman();
        kiv::s19::resetS19Readers();
        kivtest::clearPromptHistory();
    }
    void TearDown() override { kiv::s19::resetS19Readers(); }
    kivtest::ScratchDir dir;
};

TEST_P(S19Refusal, FileIsRefusedWithItsReason)
{
    const RefusalCase& c = GetParam();
    QString path = dir.file("app.s19");
    writeBytes(path, crlf(c.lines));
    int script = 0;
    QString err, baudErr;
    EXPECT_EQ(kiv::s19::openS19File(c.family, 2, path, script, err, 1, baudErr), 4);
    EXPECT_TRUE(err.contains(QString::fromUtf8(c.says).replace("@", path))) << err.toStdString();
    EXPECT_TRUE(gS19FileName.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Files, S19Refusal, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<RefusalCase>& i) { return std::string(i.param.name); });

// Lower-case hex digits are still a valid file, and the blocks stay those of the records.
TEST(S19RefusalGood, LowerCaseRecordsPassAndGiveTheSameBlocks)
{
    useGerman();
    kiv::s19::resetS19Readers();
    kivtest::ScratchDir dir;
    QStringList lines{s0Record("HDR"), record("S1", 0x1900, data(16)), record("S1", 0x1910, data(16)), "S9030000FC"};
    QString upper = dir.file("upper.s19"), lower = dir.file("lower.s19");
    writeBytes(upper, crlf(lines));
    QStringList low = lines;
    for (int i = 1; i < low.size(); ++i)
        low[i] = low[i].toLower();
    writeBytes(lower, crlf(low));
    int script = 0;
    QString err, baudErr;
    ASSERT_EQ(kiv::s19::openS19File(S19_FAMILY_HCS08, 2, upper, script, err, 1, baudErr), 0) << err.toStdString();
    const QList<QByteArray> blocks = gS19Blocks;
    ASSERT_EQ(kiv::s19::openS19File(S19_FAMILY_HCS08, 2, lower, script, err, 1, baudErr), 0) << err.toStdString();
    EXPECT_EQ(gS19Blocks, blocks);
    ASSERT_EQ(blocks.size(), 3);
    EXPECT_EQ(blocks[0], QByteArray("S1") + QByteArray::fromHex(lines[1].mid(2).toLatin1()));
    kiv::s19::resetS19Readers();
}

// A record line with white space before or after it is the record: each family's blocks are
// those of the file without it (a record left out would be a program with a hole).
TEST(S19RefusalGood, BlanksAroundARecordDoNotCount)
{
    useGerman();
    kivtest::ScratchDir dir;
    struct FamilyFile {
        int family;
        QStringList lines;
    };
    const FamilyFile files[] = {
        {S19_FAMILY_HCS08, {s0Record("HDR"), record("S1", 0x1900, data(16)), record("S1", 0x1910, data(16)), "S9030000FC"}},
        {S19_FAMILY_HCS12,
         {s0Record("HDR"), record("S2", 0xC08000, data(16)), record("S2", 0xC08010, data(16)), "S804000000FB"}},
        {S19_FAMILY_HCS08DZ128,
         {s0Record("HDR"), record("S2", 0x048000, data(16)), record("S2", 0x048010, data(16)), "S9030000FC"}},
        {S19_FAMILY_ST7521, {s0Record("HDR"), record("S1", 0x1000, data(16)), record("S1", 0x1010, data(16)), "S9030000FC"}},
    };
    for (const FamilyFile& f : files) {
        SCOPED_TRACE(f.family);
        kiv::s19::resetS19Readers();
        QString plain = dir.file("plain.s19"), blanks = dir.file("blanks.s19");
        writeBytes(plain, crlf(f.lines));
        QStringList padded = f.lines;
        padded[0] = " " + padded[0];
        padded[1] = "\t" + padded[1] + " ";
        padded[2] = "  " + padded[2] + "\t";
        padded[3] = " " + padded[3];
        writeBytes(blanks, crlf(padded));
        int script = 0;
        QString err, baudErr;
        ASSERT_EQ(kiv::s19::openS19File(f.family, 2, plain, script, err, 1, baudErr), 0) << err.toStdString();
        const QList<QByteArray> blocks = gS19Blocks;
        const int count = gS19BlockCount;
        ASSERT_EQ(kiv::s19::openS19File(f.family, 2, blanks, script, err, 1, baudErr), 0) << err.toStdString();
        EXPECT_EQ(gS19Blocks, blocks);
        EXPECT_EQ(gS19BlockCount, count);
        // both data records are sent: two blocks, or for VANTO four pieces of five bytes or less each
        EXPECT_EQ(count, f.family == S19_FAMILY_ST7521 ? 8 : f.family == S19_FAMILY_HCS12 ? 3 : 2);
    }
    kiv::s19::resetS19Readers();
}

// Records that give bytes again with the same data: each byte is sent once, in the block of
// the record that gave it first; the rest of a partly repeated record keeps its own block.
TEST(S19RefusalGood, RepeatedDataAlikeIsSentOnce)
{
    useGerman();
    kiv::s19::resetS19Readers();
    kivtest::ScratchDir dir;
    const QByteArray d = data(24);
    const QString first = record("S1", 0x1900, d.left(16));
    QStringList lines{s0Record("HDR"), first, first, record("S1", 0x1908, d.mid(8, 16)), "S9030000FC"};
    const QString path = dir.file("repeat.s19");
    writeBytes(path, crlf(lines));
    int script = 0;
    QString err, baudErr, p = path;
    ASSERT_EQ(kiv::s19::openS19File(S19_FAMILY_HCS08, 2, p, script, err, 1, baudErr), 0) << err.toStdString();
    auto blockOf = [](const QString& line) { return QByteArray("S1") + QByteArray::fromHex(line.mid(2).toLatin1()); };
    EXPECT_EQ(gS19Blocks, (QList<QByteArray>{blockOf(first), blockOf(record("S1", 0x1910, d.mid(16, 8))), "S900"}));
    EXPECT_EQ(gS19BlockCount, 2);

    // the same for a VANTO module: the blocks of the new bytes only
    p = path;
    ASSERT_EQ(kiv::s19::openS19File(S19_FAMILY_ST7521, 2, p, script, err, 1, baudErr), 0) << err.toStdString();
    ASSERT_EQ(gS19Blocks.size(), 4 + 2 + 1);   // 16 bytes in 4 pieces, 8 bytes in 2, the end block
    EXPECT_EQ(gS19Blocks[4], QByteArray("031910") + d.mid(16, 5).toHex().toUpper());
    EXPECT_EQ(gS19Blocks[5], QByteArray("031915") + d.mid(21, 3).toHex().toUpper());
    EXPECT_EQ(gS19Blocks.last(), QByteArray("0326"));
    kiv::s19::resetS19Readers();
}

} // namespace

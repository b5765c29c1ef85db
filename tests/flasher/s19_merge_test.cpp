// Merging a bootloader and an application S19 file per controller type, checked line by
// line and with srec_cat as an independent reader, and the merge, S0 viewer and S0 writer
// of the main menu with scripted dialogs and answers.
#include "flasher/s19/s0_header.h"
#include "flasher/s19/s19_line.h"
#include "flasher/s19tools/s19_menu_tools.h"
#include "flasher/s19tools/s19_merge.h"
#include "flasher/s19tools/s19_tools_port.h"
#include "platform/ini/ini_file.h"
#include "tests/common/s19_test_support.h"
#include "shell/helpers/textfile.h"
#include "shell/prompt/prompt.h"
#include "shell/settings/settings_file.h"
#include "shell/shell_globals.h"
#include "tests/common/state_reset.h"
#include "tests/common/test_paths.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <deque>
#include <gtest/gtest.h>

using namespace s19test;
using namespace kiv::s19tools;
namespace P = kiv::prompt;

namespace {

// Merges made-up bootloader and application records for each controller type and compares the
// result line by line, as a memory image, and as a file that a strict reader accepts. The images
// and the reader's complaints come from the external programs srec_cat and srec_info, which must
// be installed for these checks to pass. Merge supplies a scratch folder, MergeFile runs a table
// of cases on it, and MenuTools drives the menu handlers with scripted answers. Those answers wait
// in queues that a test fills before it calls a handler; an empty queue means the user cancels.
QByteArray bytes(int n, int seed)
{
    QByteArray b;
    // The step of 7 is odd, so values repeat only after 256 bytes, and the seed moves the start by
    // 31: seed 1 begins 1F, 26, 2D. Blocks with different seeds can thus be told apart in an
    // image.
    for (int i = 0; i < n; ++i)
        b.append(char((seed * 31 + i * 7) & 0xFF));
    return b;
}

int srecCat(const QStringList& args)
{
    QProcess p;
    p.start(QStringLiteral("srec_cat"), args);
    // This also fails when the program cannot be started, so -1 stands for not installed, too slow
    // or crashed, and never for an exit code of the tool.
    if (!p.waitForFinished(20000))
        return -1;
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

// What srec_info says about a file: its exit code and its complaints (warnings included).
struct SrecInfo {
    // Stays -1 when the program did not finish, so a missing tool cannot pass for a clean file.
    int exitCode = -1;
    QString complaints;
    int headers = 0; // header records it names
};
SrecInfo srecInfo(const QString& file)
{
    QProcess p;
    p.start(QStringLiteral("srec_info"), {file});
    SrecInfo r;
    if (!p.waitForFinished(20000))
        return r;
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.complaints = QString::fromLocal8Bit(p.readAllStandardError());
    // The tool names each header record that has text on its standard output, while warnings
    // arrive separately on the error output.
    r.headers = int(QString::fromLocal8Bit(p.readAllStandardOutput()).count(QStringLiteral("Header:")));
    return r;
}
// The reader's complaints about a file, less the one it makes about every header record after
// the first: a file of this system carries several (check text, program data, script), each
// saying something of its own. A header said twice stays a complaint.
QStringList complaintsBeyondFurtherHeaders(const QString& file, const QString& complaints)
{
    QFile f(file);
    // If the file cannot be read the list stays empty, no line number fits it, and all complaints
    // are kept.
    const QStringList lines =
        f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()).split(QStringLiteral("\r\n")) : QStringList();
    static const QRegularExpression further(QStringLiteral(": (\\d+): warning: redundant header record$"));
    QStringList left;
    for (const QString& c : complaints.split(u'\n', Qt::SkipEmptyParts)) {
        const QRegularExpressionMatch m = further.match(c);
        // Without a match n is 0, which the test for n >= 2 below turns into a complaint that is
        // kept.
        const int n = m.hasMatch() ? m.captured(1).toInt() : 0;
        const bool another = n >= 2 && n <= lines.size() && lines[n - 1].startsWith(QStringLiteral("S0"))
                             && !lines.mid(0, n - 1).contains(lines[n - 1]);
        if (!another)
            left << c;
    }
    return left;
}
// A macro, so that a failure is reported at the line of the calling test. The argument is expanded
// twice, so an expression passed here is evaluated twice and must name the same file both times.
#define EXPECT_STRICT_READER_TAKES(file)                                                              \
    do {                                                                                            \
        const SrecInfo info_ = srecInfo(file);                                                      \
        EXPECT_EQ(info_.exitCode, 0) << info_.complaints.toStdString();                             \
        const QStringList left_ = complaintsBeyondFurtherHeaders(file, info_.complaints);           \
        EXPECT_TRUE(left_.isEmpty()) << left_.join(u'\n').toStdString();                           \
    } while (0)

// The memory image [from, to) of a file as srec_cat reads it (gaps 0xEE).
QByteArray image(const kivtest::ScratchDir& dir, const QString& file, uint32_t from, uint32_t to)
{
    // The start address is part of the name, so images of different ranges from one test do not
    // overwrite each other.
    const QString out = dir.file(QStringLiteral("img_%1.bin").arg(from, 0, 16));
    // The order of the steps matters: gaps are filled first, then the range is cut out, then it is
    // moved down to address 0. Without the move, the binary file would begin with padding up to
    // the start address.
    EXPECT_EQ(srecCat({file, "-fill", "0xEE", QString::number(from), QString::number(to), "-crop",
                       QString::number(from), QString::number(to), "-offset", QStringLiteral("-%1").arg(from), "-o",
                       out, "-binary"}),
              0);
    return readBytes(out);
}

// The image the records describe, gaps 0xEE.
QByteArray expectedImage(const QStringList& records, uint32_t from, uint32_t to)
{
    // Must be the same fill byte as the one passed to srec_cat, or every gap would count as a
    // difference.
    QByteArray img(int(to - from), char(0xEE));
    for (const QString& r : records) {
        // The record type fixes the number of address bytes. Headers, counts and end records get 0
        // and are skipped, as they carry no memory data.
        const int ab = r.startsWith("S1") ? 2 : r.startsWith("S2") ? 3 : r.startsWith("S3") ? 4 : 0;
        if (!ab)
            continue;
        const int count = r.mid(2, 2).toInt(nullptr, 16);
        const uint32_t a = r.mid(4, ab * 2).toUInt(nullptr, 16);
        // The count includes the address and the checksum: an S1 record with 16 data bytes has
        // count 19, and 19 - 2 - 1 gives 16.
        for (int i = 0; i < count - ab - 1; ++i) {
            const uint32_t at = a + uint32_t(i);
            // Bytes outside the range are ignored, so a record may reach over either end of the
            // image.
            if (at >= from && at < to)
                img[int(at - from)] = char(r.mid(4 + ab * 2 + i * 2, 2).toInt(nullptr, 16));
        }
    }
    return img;
}

TEST(MergeGuess, ByRecordTypeAndLineCount)
{
    // An S2 or S3 record decides for type 1 whatever its address. With S1 records alone the line
    // count decides: up to 200 lines gives 2 here, and 500 gives 0.
    EXPECT_EQ(Merge_S19_Guess_Type({record("S1", 0x8000, bytes(4, 1)), record("S2", 0x10000, bytes(4, 1))}), 1);
    EXPECT_EQ(Merge_S19_Guess_Type({record("S3", 0x8000, bytes(4, 1))}), 1);
    EXPECT_EQ(Merge_S19_Guess_Type(QStringList(150, record("S1", 0x8000, bytes(4, 1)))), 2);
    EXPECT_EQ(Merge_S19_Guess_Type(QStringList(200, record("S1", 0x8000, bytes(4, 1)))), 2);
    EXPECT_EQ(Merge_S19_Guess_Type(QStringList(500, record("S1", 0x8000, bytes(4, 1)))), 0);
}

class Merge : public ::testing::Test {
protected:
    // The refusal texts that the merge cases compare are German.
    void SetUp() override { useGerman(); }
    // Writes the lines with CRLF ends, which complaintsBeyondFurtherHeaders relies on when it
    // splits the file again. A second call with the same name replaces the file.
    QString write(const QString& name, const QStringList& lines)
    {
        const QString path = dir.file(name);
        writeBytes(path, crlf(lines));
        return path;
    }
    kivtest::ScratchDir dir;
};

TEST_F(Merge, Hcs08KeepsTheApplicationBelowBE00AndTheBootloaderAbove)
{
    const QString appS0 = s0Record("APP"), blS0 = s0Record("BL");
    // a2 fills BDF0 to BDFF and so ends exactly below the border, while aHigh starts on it and
    // must be dropped.
    const QString a1 = record("S1", 0x8000, bytes(16, 1)), a2 = record("S1", 0xBDF0, bytes(16, 2)),
                  aHigh = record("S1", 0xBE00, bytes(16, 3)), aEnd = record("S9", 0x8000, {});
    // bLow lies below the border and is dropped from the bootloader, and b2 runs up to the last
    // address, FFFF.
    const QString b1 = record("S1", 0xBE00, bytes(32, 4)), b2 = record("S1", 0xFFF0, bytes(16, 5)),
                  bLow = record("S1", 0x1000, bytes(8, 6)), bEnd = record("S9", 0xBE00, {});
    QStringList merged;
    // The bootloader is the first argument and the application the second, although the
    // application's header comes first in the result.
    ASSERT_EQ(Merge_S19_Lines(MERGE_HCS08, {blS0, bLow, b1, b2, bEnd}, {appS0, a1, a2, aHigh, aEnd}, merged), 0);
    // each file's header once first, the data in order, the bootloader's end record last
    EXPECT_EQ(merged, (QStringList{appS0, blS0, a1, a2, b1, b2, bEnd}));
    const QString file = write("merged.s19", merged);
    EXPECT_EQ(image(dir, file, 0x8000, 0x10000), expectedImage({a1, a2, b1, b2}, 0x8000, 0x10000));
    EXPECT_STRICT_READER_TAKES(file);
}

TEST_F(Merge, Aw8aTakesTheBootloaderFromItsFirstLineAtFA00On)
{
    const QString appS0 = s0Record("APP"), blS0 = s0Record("BL");
    const QString a1 = record("S1", 0xE000, bytes(16, 1)), aHigh = record("S1", 0xFA00, bytes(16, 2)),
                  aEnd = record("S9", 0xE000, {});
    // For this type the position in the file decides, not the address alone. bSkip stands before
    // the first line at FA00 and is dropped; bAfter has an address below FA00 too but stands
    // behind that line, so it is kept.
    const QString bSkip = record("S1", 0xF000, bytes(16, 3)), b1 = record("S1", 0xFA00, bytes(16, 4)),
                  bAfter = record("S1", 0xF800, bytes(16, 5)), bEnd = record("S9", 0xFA00, {});
    QStringList merged;
    Merge_S19_Lines(MERGE_AW8A, {blS0, bSkip, b1, bAfter, bEnd}, {appS0, a1, aHigh, aEnd}, merged);
    // The kept lines are sorted by address, which puts F800 in front of FA00 although the
    // bootloader file has them the other way round.
    EXPECT_EQ(merged, (QStringList{appS0, blS0, a1, bAfter, b1, bEnd}));
    const QString file = write("merged.s19", merged);
    EXPECT_EQ(image(dir, file, 0xE000, 0x10000), expectedImage({a1, b1, bAfter}, 0xE000, 0x10000));
    EXPECT_STRICT_READER_TAKES(file);
}

TEST_F(Merge, Hcs12xBootloaderBeforeTheFirstRecordFillerRightAfterIt)
{
    const QString appS0 = s0Record("APP"), blS0 = s0Record("BL");
    // The two paged records are kept, while aOut at 0F8000 lies outside the accepted range and
    // must not appear.
    const QString a1 = record("S2", 0xE08000, bytes(32, 1)), a2 = record("S2", 0xE08020, bytes(32, 2)),
                  aOut = record("S2", 0x0F8000, bytes(16, 3)), aEnd = record("S9", 0, {});
    // The bootloader ends up on both sides of the application: C000 sorts before E08000 and FFFF00
    // after it. bLow is dropped.
    const QString b1 = record("S1", 0xC000, bytes(32, 4)), b2 = record("S2", 0xFFFF00, bytes(32, 5)),
                  bLow = record("S1", 0x2000, bytes(8, 6)), bEnd = record("S9", 0xC000, {});
    QStringList merged;
    Merge_S19_Lines(MERGE_HCS12X, {blS0, bLow, b1, b2, bEnd}, {appS0, a1, a2, aOut, aEnd}, merged);
    const QString filler = QString::fromLatin1(kMergeFillerRecord);
    // Here the end record is the application's, unlike the HCS08 and AW8A merges, which prefer the
    // bootloader's.
    EXPECT_EQ(merged, (QStringList{appS0, blS0, filler, b1, a1, a2, b2, aEnd}));
    QString line = filler, text;
    EXPECT_EQ(s19_Check_Line(line, text, QString(), 0), 0);   // the filler is a valid record
    const QString file = write("merged.s19", merged);
    EXPECT_EQ(image(dir, file, 0xE08000, 0xE08040), expectedImage({a1, a2}, 0xE08000, 0xE08040));
    EXPECT_EQ(image(dir, file, 0xC000, 0xC020), expectedImage({b1}, 0xC000, 0xC020));
    // The filler has to arrive at 4000h as real data and not just as a line in the list.
    EXPECT_EQ(image(dir, file, 0x4000, 0x4020), expectedImage({filler}, 0x4000, 0x4020));
    EXPECT_STRICT_READER_TAKES(file);
}

TEST_F(Merge, Hcs12xWithoutHighRecordsAppendsTheBootloaderAndTheLastLineAgain)
{
    const QString appS0 = s0Record("APP"), blS0 = s0Record("BL");
    const QString a1 = record("S1", 0x4000, bytes(16, 1)), aEnd = record("S9", 0x4000, {});
    // No end record here, and the application has no high records either, so the merge must find
    // its place for the bootloader without them.
    const QString b1 = record("S1", 0xC000, bytes(16, 2));
    QStringList merged;
    Merge_S19_Lines(MERGE_HCS12X, {blS0, b1}, {appS0, a1, aEnd}, merged);
    // the application's data at 4000h leaves the filler out; its end record comes once, last
    EXPECT_EQ(merged, (QStringList{appS0, blS0, a1, b1, aEnd}));
    EXPECT_STRICT_READER_TAKES(write("merged.s19", merged));
    QStringList none;
    // With an empty bootloader nothing is merged; the application is not passed through on its
    // own.
    Merge_S19_Lines(MERGE_HCS12X, {}, {appS0, a1}, none);
    EXPECT_TRUE(none.isEmpty());
}

// What strict readers need of a merged file, case by case: one header first, data by
// address without a byte given twice, no stale count record, one end record last.
struct MergeFileCase {
    // Also becomes part of the test name, so it has to be unique and may hold letters, digits and
    // underscores only.
    const char* name;
    int16_t type;
    QStringList bl;
    QStringList app;
    QStringList merged;     // expected lines (empty when refused)
    const char* refusal;    // part of the error text; nullptr when merged
};

// Prints the name alone; a failing case would otherwise print the whole record lists.
void PrintTo(const MergeFileCase& c, std::ostream* os) { *os << c.name; }

// WithParamInterface adds the parameter to the existing fixture. TestWithParam would bring in a
// second Test base class beside the one from Merge.
class MergeFile : public Merge, public ::testing::WithParamInterface<MergeFileCase> {};

TEST_P(MergeFile, StrictReadersTakeTheResult)
{
    const MergeFileCase& c = GetParam();
    QStringList merged;
    QString err;
    const int16_t r = Merge_S19_Lines(c.type, c.bl, c.app, merged, &err);
    // A refused merge returns 1, leaves the list empty and gives the reason; there is then no file
    // for the reader to check.
    if (c.refusal) {
        EXPECT_EQ(r, 1);
        EXPECT_TRUE(merged.isEmpty());
        EXPECT_TRUE(err.contains(QString::fromUtf8(c.refusal))) << err.toStdString();
        return;
    }
    // Stops here on a failure, so the reason is shown and no half-made result goes to the external
    // reader.
    ASSERT_EQ(r, 0) << err.toStdString();
    EXPECT_EQ(merged, c.merged);
    const QString file = write("merged.s19", merged);
    EXPECT_STRICT_READER_TAKES(file);
    // the independent reader names every header record the merge keeps (the empty one it made
    // has no text to name)
    EXPECT_EQ(srecInfo(file).headers,
              int(c.merged.filter(QRegularExpression(QStringLiteral("^S0"))).size() - c.merged.count("S0030000FC")));
}

// Placed at BDF0, these 32 bytes run to BE0F, so half of them reach over the HCS08 border at BE00.
// The cases use mid(16, 16) as the part that a bootloader record at BE00 would repeat.
const QByteArray kData = bytes(32, 9);

// When both files give the same address, the data decides. Equal bytes come once: a bootloader
// record of 24 bytes at BE00 whose first 16 repeat the application shrinks to 8 bytes at BE10.
// Different bytes refuse the merge and name the address with both line numbers, counted from 1 and
// including headers. A header appears once per distinct text, application first. If neither file
// has a header or an end record, S0030000FC and S9030000FC are added.
INSTANTIATE_TEST_SUITE_P(
    Cases, MergeFile,
    ::testing::Values(
        MergeFileCase{"CountRecordLeftOut", MERGE_HCS08,
                      {s0Record("BL"), record("S1", 0xBE00, bytes(16, 1)), record("S9", 0xBE00, {})},
                      {s0Record("APP"), record("S1", 0x8000, bytes(16, 2)), "S5030001FB", record("S9", 0x8000, {})},
                      {s0Record("APP"), s0Record("BL"), record("S1", 0x8000, bytes(16, 2)),
                       record("S1", 0xBE00, bytes(16, 1)), record("S9", 0xBE00, {})},
                      nullptr},
        MergeFileCase{"BootloaderHeaderWhenTheApplicationHasNone", MERGE_HCS08,
                      {s0Record("BL"), record("S1", 0xBE00, bytes(16, 1)), record("S9", 0xBE00, {})},
                      {record("S1", 0x8000, bytes(16, 2)), record("S9", 0x8000, {})},
                      {s0Record("BL"), record("S1", 0x8000, bytes(16, 2)), record("S1", 0xBE00, bytes(16, 1)),
                       record("S9", 0xBE00, {})},
                      nullptr},
        MergeFileCase{"EndRecordOfTheApplicationWhenTheBootloaderHasNone", MERGE_HCS08,
                      {s0Record("BL"), record("S1", 0xBE00, bytes(16, 1))},
                      {s0Record("APP"), record("S1", 0x8000, bytes(16, 2)), record("S9", 0x8000, {})},
                      {s0Record("APP"), s0Record("BL"), record("S1", 0x8000, bytes(16, 2)),
                       record("S1", 0xBE00, bytes(16, 1)), record("S9", 0x8000, {})},
                      nullptr},
        MergeFileCase{"HeaderAndEndRecordMadeWhenNeitherHasThem", MERGE_HCS08, {record("S1", 0xBE00, bytes(16, 1))},
                      {record("S1", 0x8000, bytes(16, 2))},
                      {"S0030000FC", record("S1", 0x8000, bytes(16, 2)), record("S1", 0xBE00, bytes(16, 1)), "S9030000FC"},
                      nullptr},
        MergeFileCase{"RecordGivenAgainAlikeComesOnce", MERGE_HCS08,
                      {record("S1", 0xBE00, kData.mid(16, 16)), record("S9", 0xBE00, {})},
                      {record("S1", 0xBDF0, kData), record("S9", 0x8000, {})},
                      {"S0030000FC", record("S1", 0xBDF0, kData), record("S9", 0xBE00, {})}, nullptr},
        MergeFileCase{"PartlyGivenAgainKeepsTheRestInARecordOfItsOwn", MERGE_HCS08,
                      {record("S1", 0xBE00, kData.mid(16, 16) + bytes(8, 4)), record("S9", 0xBE00, {})},
                      {record("S1", 0xBDF0, kData), record("S9", 0x8000, {})},
                      {"S0030000FC", record("S1", 0xBDF0, kData), record("S1", 0xBE10, bytes(8, 4)),
                       record("S9", 0xBE00, {})},
                      nullptr},
        MergeFileCase{"RecordReachingIntoTheBootloaderWithOtherDataIsRefused", MERGE_HCS08,
                      {s0Record("BL"), record("S1", 0xBE00, bytes(16, 3)), record("S9", 0xBE00, {})},
                      {s0Record("APP"), record("S1", 0xBDF0, kData), record("S9", 0x8000, {})}, {},
                      "Die Adresse BE00 hat in Zeile 2 der Applikation und in Zeile 2 des Bootloaders verschiedene Daten"},
        MergeFileCase{"EqualHeadersOfBothFilesComeOnce", MERGE_HCS08,
                      {s0Record("V1"), record("S1", 0xBE00, bytes(16, 1)), record("S9", 0xBE00, {})},
                      {s0Record("V1"), record("S1", 0x8000, bytes(16, 2)), record("S9", 0x8000, {})},
                      {s0Record("V1"), record("S1", 0x8000, bytes(16, 2)), record("S1", 0xBE00, bytes(16, 1)),
                       record("S9", 0xBE00, {})},
                      nullptr},
        MergeFileCase{"ApplicationWithSeveralHeadersKeepsThemAllThenTheBootloaders", MERGE_HCS08,
                      {s0Record("BL 1.2"), record("S1", 0xBE00, bytes(16, 1)), record("S9", 0xBE00, {})},
                      {s0Record("KIV-Check>>>4711<<<A // V1.39.1 Lib-HCS08-v14"),
                       s0Record("KIV-ProgData>>>125 KBIT;V3.0"), s0Record("KIV-Script>>>BAUD 125k"),
                       record("S1", 0x8000, bytes(16, 2)), record("S9", 0x8000, {})},
                      {s0Record("KIV-Check>>>4711<<<A // V1.39.1 Lib-HCS08-v14"),
                       s0Record("KIV-ProgData>>>125 KBIT;V3.0"), s0Record("KIV-Script>>>BAUD 125k"), s0Record("BL 1.2"),
                       record("S1", 0x8000, bytes(16, 2)), record("S1", 0xBE00, bytes(16, 1)), record("S9", 0xBE00, {})},
                      nullptr},
        MergeFileCase{"Hcs12xHeadersOfBothFilesAndThePagedData", MERGE_HCS12X,
                      {s0Record("BL12X"), record("S1", 0xC000, bytes(16, 1)), record("S9", 0xC000, {})},
                      {s0Record("KIV-Check>>>12X"), s0Record("KIV-ProgData>>>250 KBIT;V1.0"),
                       record("S2", 0xE08000, bytes(16, 2)), record("S9", 0, {})},
                      {s0Record("KIV-Check>>>12X"), s0Record("KIV-ProgData>>>250 KBIT;V1.0"), s0Record("BL12X"),
                       record("S1", 0xC000, bytes(16, 1)),
                       record("S2", 0xE08000, bytes(16, 2)), record("S9", 0, {})},
                      nullptr},
        MergeFileCase{"Aw8aEqualHeaderOnceAndTheBootloaderFromFA00", MERGE_AW8A,
                      {s0Record("AW"), record("S1", 0xF000, bytes(16, 1)), record("S1", 0xFA00, bytes(16, 3)),
                       record("S9", 0xFA00, {})},
                      {s0Record("AW"), s0Record("KIV-Script>>>WAIT 200"), record("S1", 0xE000, bytes(16, 2)),
                       record("S9", 0xE000, {})},
                      {s0Record("AW"), s0Record("KIV-Script>>>WAIT 200"), record("S1", 0xE000, bytes(16, 2)),
                       record("S1", 0xFA00, bytes(16, 3)), record("S9", 0xFA00, {})},
                      nullptr},
        // a record is taken without white space at either end and written without it
        MergeFileCase{"BlanksAroundRecordsAreNotWritten", MERGE_HCS08,
                      {" " + s0Record("BL"), "\t" + record("S1", 0xBE00, bytes(16, 1)), record("S9", 0xBE00, {}) + " "},
                      {"  " + s0Record("APP"), " " + record("S1", 0x8000, bytes(16, 2)) + "\t", "\t" + record("S9", 0x8000, {})},
                      {s0Record("APP"), s0Record("BL"), record("S1", 0x8000, bytes(16, 2)),
                       record("S1", 0xBE00, bytes(16, 1)), record("S9", 0xBE00, {})},
                      nullptr},
        MergeFileCase{"Hcs12xBlanksAroundRecords", MERGE_HCS12X,
                      {s0Record("BL12X"), " " + record("S1", 0xC000, bytes(16, 1)), record("S9", 0xC000, {})},
                      {s0Record("APP"), "\t" + record("S2", 0xE08000, bytes(16, 2)), " " + record("S9", 0, {})},
                      {s0Record("APP"), s0Record("BL12X"), record("S1", 0xC000, bytes(16, 1)),
                       record("S2", 0xE08000, bytes(16, 2)), record("S9", 0, {})},
                      nullptr},
        // a line that is neither empty nor a record refuses the merge, also where the type
        // would not take it
        MergeFileCase{"ApplicationLineThatIsNoRecordIsRefused", MERGE_HCS08, {record("S1", 0xBE00, bytes(16, 1))},
                      {s0Record("APP"), "X" + record("S1", 0x8000, bytes(16, 2)).mid(1), record("S9", 0x8000, {})}, {},
                      "Kein gültiger S-Record in Zeile 2 der Applikation: die Zeile ist kein S-Record: X1138000"},
        MergeFileCase{"BootloaderLineThatIsNoRecordIsRefused", MERGE_HCS12X,
                      {s0Record("BL12X"), record("S1", 0xC000, bytes(16, 1)), "garbage", record("S9", 0xC000, {})},
                      {s0Record("APP"), record("S2", 0xE08000, bytes(16, 2)), record("S9", 0, {})}, {},
                      "Kein gültiger S-Record in Zeile 3 des Bootloaders: die Zeile ist kein S-Record: garbage"},
        MergeFileCase{"InvalidDataRecordIsRefused", MERGE_HCS08, {record("S1", 0xBE00, bytes(16, 1))},
                      {s0Record("APP"), "S1130000GG", record("S9", 0x8000, {})}, {},
                      "Kein gültiger S-Record in Zeile 2 der Applikation: "}),
    [](const ::testing::TestParamInfo<MergeFileCase>& i) { return std::string(i.param.name); });

// ---- the menu tools ----------------------------------------------------------

class MenuTools : public Merge {
protected:
    // Replaces the SetUp of Merge without calling it, so the language has to be set here again.
    void SetUp() override
    {
        kivtest::resetAllState();
        useGerman();
        gAppPath = dir.path();
        // A remembered file name changes what the next dialog proposes, so each test starts
        // without any.
        mergeMemory() = {};
        P::setScriptedHandler([this](const P::Request& r) {
            requests.push_back(r);
            P::Answer a;
            if (r.kind == P::Request::Kind::Input) {
                // Handlers that ask again after a bad answer would loop forever on a repeated one;
                // when the answers run out the prompt is cancelled instead.
                if (inputs.empty())
                    a.text = std::nullopt;
                else {
                    a.text = inputs.front();
                    inputs.pop_front();
                }
            } else if (r.kind == P::Request::Kind::Custom) {
                a.button = 1;
            } else {
                // The low three bits of the style select the button set. The answer is always the
                // one that carries on: Retry, Yes or Ok.
                a.button = (r.style & 7) == P::RetryCancel ? P::Retry : (r.style & 7) == P::YesNo ? P::Yes : P::Ok;
            }
            return a;
        });
        S19ToolsPort p;
        p.openFile = [this](const FileQuestion& q) -> std::optional<QString> {
            // Noted before the answer is chosen, so a cancelled dialog is counted too.
            asked.push_back(q);
            if (opens.empty())
                return std::nullopt;
            QString f = opens.front();
            opens.pop_front();
            return f;
        };
        p.saveFile = [this](const FileQuestion& q) -> std::optional<QString> {
            asked.push_back(q);
            // An empty saveTo stands for a cancelled save dialog.
            return saveTo.isEmpty() ? std::nullopt : std::optional<QString>(saveTo);
        };
        p.projectFolder = [this] { return dir.path(); };
        p.projectsRoot = [] { return QString(); };
        p.runAndWait = [this](const QString& program) {
            // Only notes the program and reports 0; nothing is started, so the converter file in
            // the tests may be a dummy.
            ran << program;
            return 0;
        };
        p.openInEditor = [](const QString&) {};
        setS19ToolsPort(p);
    }
    void TearDown() override
    {
        // The prompt handler and the port functions refer to this fixture, so both are removed
        // before it is destroyed.
        P::clearScriptedHandler();
        resetS19ToolsPort();
        mergeMemory() = {};
        kivtest::resetAllState();
    }
    // Returns the texts of one kind of prompt in the order they appeared, so a test can compare
    // messages without the inputs between them.
    QStringList texts(P::Request::Kind kind) const
    {
        QStringList t;
        for (const P::Request& r : requests)
            if (r.kind == kind)
                t << r.text;
        return t;
    }
    // The front entry answers the next open dialog; a merge takes the bootloader first and then
    // the application.
    std::deque<QString> opens;
    // An entry without a value cancels that one prompt, while an empty string is an answer with
    // nothing typed.
    std::deque<std::optional<QString>> inputs;
    QString saveTo;
    std::vector<FileQuestion> asked;
    std::vector<P::Request> requests;
    QStringList ran;
};

TEST_F(MenuTools, MergeAsksTheTypeAgainForBadAnswersAndSavesTheFile)
{
    const QString bl = write("bl.s19", {s0Record("BL"), record("S1", 0xBE00, bytes(16, 1)), record("S9", 0xBE00, {})});
    const QString app = write("app.s19", {s0Record("APP"), record("S1", 0x8000, bytes(16, 2)), record("S9", 0x8000, {})});
    opens = {bl, app};
    // The first three answers are refused in different ways: 3 is no listed type, x is no number,
    // and the third is empty. Each brings its own message, in this order, before 0 is accepted.
    inputs = {QString("3"), QString("x"), QString(""), QString("0")};
    saveTo = dir.file("out.s19");
    MDIForm1::mMergeS19_Click();
    EXPECT_EQ(texts(P::Request::Kind::MessageBox),
              (QStringList{LNG_Get_Text(2349), LNG_Get_Text(2348), LNG_Get_Text(2347)}));
    const QStringList inputsAsked = texts(P::Request::Kind::Input);
    ASSERT_FALSE(inputsAsked.isEmpty());
    EXPECT_EQ(inputsAsked[0], "0 = HCS08\r\n1 = HCS12X\r\n2 = AW8A");
    // The proposal comes from the line count of the application. The user's 0 overrides it, and
    // the file below is merged as HCS08.
    EXPECT_EQ(requests[0].defaultText, "2");   // a small S1 file is proposed as AW8A
    EXPECT_EQ(readBytes(saveTo), crlf({s0Record("APP"), s0Record("BL"), record("S1", 0x8000, bytes(16, 2)),
                                       record("S1", 0xBE00, bytes(16, 1)), record("S9", 0xBE00, {})}));
    EXPECT_EQ(texts(P::Request::Kind::Custom),
              QStringList{LNG_Get_Text(2359) + saveTo + LNG_Get_Text(2360)});
    EXPECT_EQ(srecCat({saveTo, "-o", dir.file("check.s19")}), 0);
    ASSERT_EQ(asked.size(), 3u);
    EXPECT_EQ(asked[0].title, LNG_Get_Text(2344));
    EXPECT_EQ(asked[1].title, LNG_Get_Text(2345));
    EXPECT_EQ(asked[1].startFolder, dir.path());   // beside the bootloader
    EXPECT_EQ(asked[2].title, LNG_Get_Text(2350));
    // a second run starts at the remembered files
    opens.clear();
    asked.clear();
    // The queue is empty, so the first dialog is cancelled and the run ends there; that one
    // question already shows the remembered name.
    MDIForm1::mMergeS19_Click();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].fileName, "bl.s19");
}

TEST_F(MenuTools, EmptyOrMissingInputEndsTheMergeWithoutAWord)
{
    const QString empty = dir.file("empty.s19");
    writeBytes(empty, QByteArray());
    const QString app = write("app.s19", {s0Record("APP"), record("S1", 0x8000, bytes(16, 2))});
    saveTo = dir.file("out.s19");
    // The pairs are an empty bootloader, a missing bootloader and an empty application, each
    // combined with a usable second file.
    for (const QStringList& files : {QStringList{empty, app}, QStringList{dir.file("gone.s19"), app},
                                     QStringList{app, empty}}) {
        opens = {files[0], files[1]};
        requests.clear();
        MDIForm1::mMergeS19_Click();
        // The text behind the check is built only when it fails, and then requests has a first
        // entry, so reading it is valid.
        EXPECT_TRUE(requests.empty()) << files.join(", ").toStdString() << ": " << requests[0].text.toStdString();
        EXPECT_FALSE(QFileInfo::exists(saveTo));
        // Forgets the files of this pair, so the next one does not start with remembered names.
        mergeMemory() = {};
    }
}

TEST_F(MenuTools, CancelledTypeLeavesNoFile)
{
    const QString bl = write("bl.s19", {record("S1", 0xBE00, bytes(16, 1))});
    const QString app = write("app.s19", {record("S1", 0x8000, bytes(16, 2))});
    opens = {bl, app};
    inputs = {std::nullopt};
    saveTo = dir.file("out.s19");
    MDIForm1::mMergeS19_Click();
    EXPECT_FALSE(QFileInfo::exists(saveTo));
    // Just the two open dialogs: after the cancelled type no save dialog may appear.
    EXPECT_EQ(asked.size(), 2u);
}

TEST_F(MenuTools, Hcs12xMergeWithAndWithoutTheConverter)
{
    const QString bl = write("bl.s19", {s0Record("BL"), record("S1", 0xC000, bytes(16, 1))});
    const QString app = write("app.s19", {s0Record("APP"), record("S2", 0xE08000, bytes(16, 2)), record("S9", 0, {})});
    opens = {bl, app};
    inputs = {QString("1")};
    saveTo = dir.file("hcs12x.s19");
    // The setting names a converter that does not exist yet, so the first run has to end with the
    // merged file and a message.
    INI_Write_Key("Flasher", "Log2PhyProgram", dir.file("conv/Log2Phy_12_Console.exe"));
    MDIForm1::mMergeS19_Click();
    EXPECT_TRUE(QFileInfo::exists(saveTo));   // the merge stays usable
    EXPECT_TRUE(texts(P::Request::Kind::MessageBox)
                    .contains(LNG_Get_Text(2355) + dir.file("conv/Log2Phy_12_Console.exe") + LNG_Get_Text(2356)));
    EXPECT_TRUE(ran.isEmpty());

    QDir().mkpath(dir.file("conv"));
    // The handler looks for the file before it calls the port. Its content does not matter, since
    // the port only notes the call.
    writeBytes(dir.file("conv/Log2Phy_12_Console.exe"), "#!/bin/sh\n");
    // Left beside the output on purpose: the run with the converter has to remove it.
    writeBytes(saveTo + ".extra", "x");
    requests.clear();
    // The first run used up both queues, so they are filled again; otherwise the second merge
    // would be cancelled at its first dialog.
    opens = {bl, app};
    inputs = {QString("1")};
    MDIForm1::mMergeS19_Click();
    EXPECT_EQ(ran, QStringList{dir.file("conv/Log2Phy_12_Console.exe")});
    // The converter gets its input through this INI file in its own folder and not through
    // arguments; the port receives the program path alone.
    const QString ini = dir.file("conv/Log2Phy_12.ini");
    EXPECT_EQ(kiv::ini::readKey(ini, "FILENAMES", "LOGICAL").value_or(""), saveTo);
    // The output name is made from the merged file by putting .phy before the extension:
    // hcs12x.s19 becomes hcs12x.phy.s19.
    EXPECT_EQ(kiv::ini::readKey(ini, "FILENAMES", "PHYSICAL").value_or(""), dir.file("hcs12x.phy.s19"));
    EXPECT_EQ(kiv::ini::readKey(ini, "DEVICE_TYPE", "INDEX").value_or(""), "74");
    EXPECT_EQ(kiv::ini::readKey(ini, "DEVICE_TYPE", "PAGES").value_or(""), "E0FFNAFDFEFF");
    EXPECT_EQ(kiv::ini::readKey(ini, "DEVICE_TYPE", "XOFFSET").value_or(""), "4194304");
    EXPECT_FALSE(QFileInfo::exists(saveTo + ".extra"));
    EXPECT_TRUE(texts(P::Request::Kind::MessageBox)
                    .contains(LNG_Get_Text(2351) + dir.file("hcs12x.phy.s19") + LNG_Get_Text(2352)));
    // Text 4241 belongs to a converter that did not start, so it must be absent when the port
    // returns 0.
    EXPECT_FALSE(texts(P::Request::Kind::MessageBox)
                     .contains(LNG_Get_Text(4241).arg(dir.file("conv/Log2Phy_12_Console.exe"), dir.file("hcs12x.phy.s19"))));

    // a converter that could not be started: said, with the file it did not make
    s19ToolsPort().runAndWait = [this](const QString& program) {
        ran << program;
        // Only this port function is replaced; the dialogs keep answering from the queues. The
        // return value is what selects text 4241.
        return kConverterNotStarted;
    };
    requests.clear();
    opens = {bl, app};
    inputs = {QString("1")};
    MDIForm1::mMergeS19_Click();
    EXPECT_TRUE(texts(P::Request::Kind::MessageBox)
                    .contains(LNG_Get_Text(4241).arg(dir.file("conv/Log2Phy_12_Console.exe"), dir.file("hcs12x.phy.s19"))))
        << texts(P::Request::Kind::MessageBox).join('|').toStdString();
}

TEST_F(MenuTools, S0ViewerShowsTheFirstRecordsText)
{
    // The header does not stand on the first line, so the viewer has to search for it and must
    // stop at the first of the two.
    const QString file = write("a.s19", {record("S1", 0x8000, bytes(4, 1)), s0Record("First text"), s0Record("Second")});
    opens = {file};
    MDIForm1::mS19ReadS0_Click();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].title, LNG_Get_Text(2333));
    // The text is shown as the proposed value of an input prompt. The input queue is empty, so the
    // prompt is cancelled.
    EXPECT_EQ(requests[0].defaultText, "First text");
    EXPECT_EQ(asked[0].startFolder, dir.path());

    const QString none = write("none.s19", {record("S1", 0x8000, bytes(4, 1))});
    opens = {none};
    requests.clear();
    MDIForm1::mS19ReadS0_Click();
    ASSERT_EQ(requests.size(), 1u);
    // Without a header there is one message instead of the input prompt. Only its beginning is
    // compared.
    EXPECT_TRUE(requests[0].text.startsWith(LNG_Get_Text(2325)));
}

TEST_F(MenuTools, S0WriterLeavesExactlyOneRecordFirst)
{
    const QString data = record("S1", 0x8000, bytes(16, 1));
    // Headers stand before and behind the data, so the writer must remove them throughout the file
    // and not just at the top.
    const QString file =
        write("a.s19", {s0Record("KIV-Check>>>x"), s0Record("KIV-ProgData>>>125k"), data, s0Record("KIV-Script>>>y")});
    opens = {file};
    // The empty answer leads to the question whether to try again. The scripted handler agrees,
    // and the second answer is written.
    inputs = {QString(""), QString("Test")};
    MDIForm1::mS19WriteS0_Click();
    QStringList lines;
    ASSERT_EQ(Read_Textfile(file, lines), 0);
    // All three old headers are gone, the new one comes first and the data record is unchanged.
    EXPECT_EQ(lines, (QStringList{s0Record("Test"), data}));
    EXPECT_EQ(texts(P::Request::Kind::MessageBox),
              (QStringList{"Sie haben nichts eingegeben, nochmals versuchen?",
                           "Die S0 Zeile wurde erfolgreich in die s19-Datei geschrieben."}));
}

} // namespace

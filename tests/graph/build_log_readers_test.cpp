// The readers of the tool chain's map, parameter file and log on small texts made here.
#include "graph/controller/build_log_readers.h"

#include "tests/common/test_paths.h"
#include "tests/graph/eagle_rig.h"

#include <QBuffer>
#include <gtest/gtest.h>

using namespace kiv::graphwin;

namespace {

// Gives a text id as its number in angle brackets, so an expected explanation such as
// "<1127>128<1128>" shows which ids were asked for and what was put between them, whatever the
// language.
QString text(int16_t id) { return QStringLiteral("<%1>").arg(id); }

// Builds scan settings without a project. An empty usedRom makes both map callbacks return false,
// which plays a project without map data; any other value makes both succeed, even with missing
// left at 0. The library version is fixed at 60, so a lack found by a scan can be compared with
// romLack called with 60.
ErrorScanContext context(int16_t family, int32_t stack = 512, QString usedRom = {}, int32_t missing = 0)
{
    ErrorScanContext c;
    c.family = family;
    c.libraryVersion = 60;
    c.text = text;
    // The callbacks hold copies of the parameters, because the scan calls them after this function
    // has returned.
    c.stackSize = [stack] { return stack; };
    c.projectMapRom = [usedRom](QString& used) {
        used = usedRom;
        return !usedRom.isEmpty();
    };
    c.projectMapLack = [usedRom, missing](int32_t& m) {
        m = missing;
        return !usedRom.isEmpty();
    };
    return c;
}

} // namespace

TEST(BuildLogReaders, MapLinesGiveUsedRomAndRam)
{
    struct Case {
        QStringList lines;
        QString rom, ram;
    };
    // The value taken is the decimal number after "dec:", without the blanks before it, not the
    // hexadecimal one. A line that does not occur leaves "0".
    const Case cases[] = {
        {{"READ_ONLY (R):     0x1F40 (dec:    8000)", "READ_WRITE (R/W):  0x0200 (dec:  512)"}, "8000", "512"},
        {{"Summary READ_ONLY (R): (dec: 8000)"}, "8000", "0"},
        {{"nothing here"}, "0", "0"},
        // reading ends with the RAM line
        {{"READ_WRITE (R/W):  0x0200 (dec:  512)", "READ_ONLY (R):     0x1F40 (dec:    8000)"}, "0", "512"},
    };
    for (const Case& c : cases) {
        const MapFileData d = mapFileData(c.lines);
        EXPECT_EQ(d.rom, c.rom) << c.lines.join('|').toStdString();
        EXPECT_EQ(d.ram, c.ram) << c.lines.join('|').toStdString();
    }
}

TEST(BuildLogReaders, RomLackAddsErrorSizesUpToTheStatistic)
{
    // Sizes are read as hexadecimal, so "10" counts 16. The *toCopyDownBeg line carries no
    // readable number and counts 61, which gives 16 + 61 + 2 = 79.
    EXPECT_EQ(mapFileRomLack({"  foo 0'Error 10", "  bar 0'Error  0x?? *toCopyDownBeg", "  baz 0'Error 2"}), 0x10 + 61 + 2);
    EXPECT_EQ(mapFileRomLack({"a 0'Error 10", "MODULE STATISTIC", "b 0'Error 20"}), 0x10);
    // A size that is no hexadecimal number adds nothing.
    EXPECT_EQ(mapFileRomLack({"a 0'Error zz"}), 0);
}

TEST(BuildLogReaders, StackSizeFromTheParameterFile)
{
    struct Case {
        QStringList lines;
        int32_t stack;
    };
    // The size may be hexadecimal or decimal, the last STACKSIZE line wins, and a comment after
    // the number does no harm. A file without the line and a size of 0 both give 512.
    const Case cases[] = {
        {{"STACKSIZE 0x100"}, 256},
        {{"STACKSIZE 300"}, 300},
        {{"NAMES END"}, 512},
        {{"STACKSIZE 0x100", "STACKSIZE 0x80"}, 128},
        {{"STACKSIZE 0"}, 512},
        {{"  STACKSIZE 0x40 /* small */"}, 64},
    };
    for (const Case& c : cases)
        EXPECT_EQ(prmStackSize(c.lines), c.stack) << c.lines.join('|').toStdString();
}

TEST(BuildLogReaders, OverflowLacksByFamily)
{
    // The next line has the same address and stack but another family: 128 here, 0 there.
    EXPECT_EQ(ramLack(0x1000, 256, 2), 128);
    EXPECT_EQ(ramLack(0x1000, 256, 4), 0); // negative is shown as 0
    EXPECT_EQ(ramLack(0x2000, 256, 5), 256);
    // Here 42000 and 300 give 63. The ROM case of the error scan below reaches the same 63 from
    // 42200 and 100, as both pairs add up to 42300.
    EXPECT_EQ(romLack(42000, 300, 2, 60), 63);
    EXPECT_EQ(romLack(39000, 1000, 2, 58), 67);
    EXPECT_EQ(romLack(98000, 300, 6, 60), 92);
    EXPECT_EQ(romLack(1000, 0, 2, 60), 0);
    // For family 3 the result is 0 even with a size this large.
    EXPECT_EQ(romLack(999999, 1, 3, 60), 0);
}

TEST(BuildLogReaders, FirstErrorWithItsContextAndExplanation)
{
    struct Case {
        const char* what;
        QStringList log;
        ErrorScanContext c;
        int16_t result;
        QString found;
        QString explanation;
    };
    const QString twice = "\r\n\r\n";
    // An ordinary error or a message box gives 4, while L1102 and L4025 give 0. The scan ends at
    // its first hit, so "overflow without address" does not go on to the C1 line. The caret line
    // is left out of the found context. RAM family 2 repeats ramLack(0x1000, 256, 2) = 128, and
    // the licence number is 40000 - 32768 = 7232.
    const Case cases[] = {
        {"message box only", {"compiling", "ERROR MSGBOX shown"}, context(2), 4, "", ""},
        {"no error", {"all fine", "WARNING C1: x"}, context(2), 0, "", ""},
        {"context",
         {"a", ">> in \"x.c\", line 3", "  y = ;", "      ^", "ERROR C2801: ';' missing", "ERROR C9: later"},
         context(2), 4, ">> in \"x.c\", line 3\r\n  y = ;\r\nERROR C2801: ';' missing", ""},
        {"no context", {"FATAL L1: broken"}, context(2), 4, "FATAL L1: broken", ""},
        {"RAM family 2", {"ERROR L1102: Out of allocation space in segment RAM at address 0x1000"}, context(2, 256), 0,
         "ERROR L1102: Out of allocation space in segment RAM at address 0x1000", twice + "<1126>" + twice + "<1127>128<1128>"},
        {"RAM family 4", {"ERROR L1102: Out of allocation space in segment RAM at address 0x1000"}, context(4, 256), 0,
         "ERROR L1102: Out of allocation space in segment RAM at address 0x1000", twice + "<1126>" + twice + "<1127>0<1128>"},
        {"ROM", {"ERROR L1102: Out of allocation space in segment ROM at address 0x9000"}, context(2, 512, "42200", 100), 0,
         "ERROR L1102: Out of allocation space in segment ROM at address 0x9000", twice + "<1132>" + twice + "<1133>63<1134>"},
        {"ROM without map", {"ERROR L1102: segment ROM at 0x9000"}, context(2), 0, "ERROR L1102: segment ROM at 0x9000",
         twice + "<1132>"},
        {"overflow without address", {"ERROR L1102: no address", "ERROR C1: next"}, context(2), 0, "ERROR L1102: no address", ""},
        {"licence", {"ERROR L4025: code size limit"}, context(2, 512, "40000"), 0, "ERROR L4025: code size limit",
         twice + "<1129>" + twice + "<1130>7232<1131>"},
    };
    for (const Case& c : cases) {
        const LogScan s = scanLogError(c.log, c.c);
        EXPECT_EQ(s.result, c.result) << c.what;
        EXPECT_EQ(s.found, c.found) << c.what;
        EXPECT_EQ(s.explanation, c.explanation) << c.what;
    }
}

TEST(BuildLogReaders, TheExplanationGoesAfterItsLineAndTheRestOfTheLogStays)
{
    const QStringList log{"start", "ERROR L4025: limit", "more lines", "end"};
    // This context has no map data, so the explanation ends after text 1129 and names no amount.
    const LogScan s = scanLogError(log, context(2));
    const QStringList out = logWithExplanation(log, s);
    ASSERT_EQ(out.size(), 5);
    EXPECT_EQ(out[1], "ERROR L4025: limit");
    EXPECT_EQ(out[2], "\r\n\r\n<1129>\r\n\r\n");
    EXPECT_EQ(out.mid(3), (QStringList{"more lines", "end"}));
    // A scan that found nothing must leave the log as it was.
    EXPECT_EQ(logWithExplanation(log, LogScan{}), log);
}

TEST(BuildLogReaders, TheLogIsReadFromADeviceAcrossItsBlocksAndEveryOtherByteStays)
{
    // Mixed line ends, a context that spans the reader's 1 MiB blocks, the error as the last
    // line without a break.
    struct Case {
        const char* what;
        QByteArray before;  // lines ahead of the context
        QByteArray last;    // the error line and what follows
        QString found;
        bool explained;
    };
    QByteArray filler;
    // A filler line has 19 bytes, and the loop stops at the first size not below 1048556: 55188
    // lines or 1048572 bytes. The context that follows therefore starts 4 bytes before the 1 MiB
    // border. With the filler doubled, the error line starts 8 bytes before the second border. A
    // change to the filler text moves both positions.
    while (filler.size() < (1 << 20) - 20)
        filler += "Compiling module.c\n";
    // The byte 0xE4 is no valid UTF-8 here and must be found as the letter U+00E4. This local name
    // hides the helper function, which is why the scan below calls ::context.
    const QByteArray context = ">> in \"x.c\", line 3\r\n  y = \xe4;\n      ^\r\n";
    const Case cases[] = {
        {"context across a block border", filler, context + "ERROR C2801: ';' missing\r\nERROR C9: later\r\n",
         ">> in \"x.c\", line 3\r\n  y = \u00e4;\r\nERROR C2801: ';' missing", false},
        {"licence at the end without a break", filler + filler, "ERROR L4025: limit", "ERROR L4025: limit", true},
        {"licence with LF ends", "a\nb\n", "ERROR L4025: limit\nmore\nend", "ERROR L4025: limit", true},
        {"nothing", filler, "all fine\r\n", "", false},
    };
    for (const Case& c : cases) {
        QByteArray log = c.before + c.last;
        // QBuffer works on the array it points to and keeps no copy, so log must be a named
        // variable that outlives the buffer.
        QBuffer b(&log);
        ASSERT_TRUE(b.open(QIODevice::ReadOnly));
        const LogScan s = scanLogError(b, ::context(2));
        EXPECT_EQ(s.found, c.found) << c.what;
        EXPECT_EQ(!s.explanation.isEmpty(), c.explained) << c.what;
        const QByteArray out = logWithExplanation(log, s);
        // Without an explanation the whole log has to come back byte for byte, mixed line ends
        // included.
        if (!c.explained) {
            EXPECT_EQ(out, log) << c.what;
            continue;
        }
        const QByteArray line = "ERROR L4025: limit";
        const qsizetype at = log.indexOf(line) + line.size();
        // Tells whether a break follows the error line. With "a\nb\n" in front, the 18 byte line
        // ends at 22, brk is 1 and the text goes in at 23, behind the existing break. At the end
        // of a log without a break, the inserted text has to bring its own first.
        const qsizetype brk = log.mid(at).startsWith("\n") ? 1 : 0;
        const QByteArray inserted = (brk ? QByteArray() : QByteArray("\r\n")) + "\r\n\r\n<1129>\r\n\r\n\r\n";
        EXPECT_EQ(out, log.left(at + brk) + inserted + log.mid(at + brk)) << c.what;
    }
}

TEST(BuildLogReaders, FirstWarningFromADevice)
{
    // The input has plain LF ends and no break after its last line, but the found text is joined
    // with CRLF.
    QByteArray log = ">> in \"a.c\", line 1\nint x\n    ^\nWARNING C5: unused\nWARNING C6: other";
    QBuffer b(&log);
    ASSERT_TRUE(b.open(QIODevice::ReadOnly));
    const LogScan s = scanLogWarning(b);
    EXPECT_EQ(s.result, 4);
    EXPECT_EQ(s.found, ">> in \"a.c\", line 1\r\nint x\r\nWARNING C5: unused");
}

TEST(BuildLogReaders, FirstWarningWithContext)
{
    const LogScan s = scanLogWarning({">> in \"a.c\", line 1", "int x", "    ^", "WARNING C5: unused", "WARNING C6: other"});
    // For warnings 4 means that one was found; a log without any gives 0.
    EXPECT_EQ(s.result, 4);
    EXPECT_EQ(s.found, ">> in \"a.c\", line 1\r\nint x\r\nWARNING C5: unused");
    EXPECT_EQ(scanLogWarning({"clean"}).result, 0);
}

TEST(BuildLogReaders, FileReadersReportAMissingFile)
{
    kivtest::ScratchDir dir;
    // Values no reader would return, so the "0" below proves that rom is set even when the file is
    // missing.
    QString rom = "x", ram = "y";
    int16_t status = 0;
    Get_Map_File_Data(dir.file("none.map"), rom, ram, status);
    EXPECT_EQ(status, 4);
    EXPECT_EQ(rom, "0");
    int32_t stack = 0;
    Get_Prm_File_Data(dir.file("none.prm"), stack, status);
    EXPECT_EQ(status, 4);
    // A missing file still delivers the default of 512 along with status 4.
    EXPECT_EQ(stack, 512);
    kivtest::writeAll(dir.file("p.map"), "READ_ONLY (R):  (dec:    1234)\r\nREAD_WRITE (R/W): (dec:   99)\r\n");
    Get_Map_File_Data(dir.file("p.map"), rom, ram, status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(rom, "1234");
    EXPECT_EQ(ram, "99");
    // Starts at -1 so that the 0 must come from the reader: the map exists but has no error lines.
    int32_t lack = -1;
    Get_Map_File_ROM_Lack(dir.file("p.map"), lack, status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(lack, 0);
}

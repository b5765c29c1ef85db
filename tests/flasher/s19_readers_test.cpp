// S19 readers: kept records, ignored ranges, refusals and the end blocks of each family.
#include "flasher/download/flasher_window.h"
#include "flasher/protocol/protocol_globals.h"
#include "flasher/s19/s0_header.h"
#include "flasher/s19/s19_readers.h"
#include "tests/common/s19_test_support.h"
#include "shell/prompt/prompt.h"
#include "tests/common/shell_recorders.h"
#include "tests/common/test_paths.h"

#include <QDir>
#include <gtest/gtest.h>

using namespace s19test;

namespace {

// Yields n consecutive byte values beginning at start. The mask wraps them after 0xFF, so data(3,
// 0xFE) gives FE 00 01. Counting values make a shifted or cut payload visible when blocks are
// compared.
QByteArray data(int n, int start = 0)
{
    QByteArray d;
    for (int i = 0; i < n; ++i)
        d.append(char((start + i) & 0xFF));
    return d;
}

// The block of a record line: type letters and the record's bytes.
QByteArray blockOf(const QString& line)
{
    // The two type letters stay text while the hex digits after them become raw bytes, so
    // "S804C08000B3" turns into "S8" plus 04 C0 80 00 B3. Length, address and checksum stay in the
    // block.
    return line.left(2).toLatin1() + QByteArray::fromHex(line.mid(2).toLatin1());
}

// Shared fixture. The readers deliver their results in globals such as gS19Blocks and
// gS19BlockCount, so they are reset on both sides of each test to stop one file's blocks from
// leaking into the next test.
class S19Readers : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The expected messages below are compared as exact German text, so the language has to be
        // set before a reader runs.
        useGerman();
        kiv::s19::resetS19Readers();
        // the status line of the flasher window, open
        gFlasherVisible = 1;
        // The callback captures this fixture, so TearDown must reset the port before the object
        // goes away.
        kiv::download::flasherWindowPort().setStatusPanel = [this](const QString& text) { statusLines.append(text); };
        kivtest::clearPromptHistory();
        // Answers each prompt with button 1 so that no test waits for a user. The history cleared
        // just above lets a test count the prompts it caused.
        kiv::prompt::setScriptedHandler([](const kiv::prompt::Request&) { kiv::prompt::Answer a; a.button = 1; return a; });
    }
    void TearDown() override
    {
        kiv::prompt::clearScriptedHandler();
        kiv::s19::resetS19Readers();
        kiv::download::resetFlasherWindowPort();
        gFlasherVisible = 0;
    }
    // Writes the lines through crlf() and returns the full path, which tests also need for
    // messages that quote it. The default name is reused, so a test that needs several files side
    // by side passes its own names.
    QString write(const QStringList& lines, const QString& name = "f.s19")
    {
        const QString path = dir.file(name);
        writeBytes(path, crlf(lines));
        return path;
    }
    // Reports of ignored ranges (status texts that are not the clearing "").
    QStringList reports() const
    {
        QStringList out;
        for (const QString& s : statusLines)
            if (!s.isEmpty())
                out.append(s);
        return out;
    }
    kivtest::ScratchDir dir;
    QStringList statusLines;   // what the readers put into the status line
};

// The suffix of each HCS08 range report. Both ends of a window are inclusive: a record ending at
// 13FF is kept, and one starting at BE00 is ignored.
const QString kHcs08Allowed = "[Erlaubt: 1080 - 13FF, 1900 - BDFF]";

} // namespace

TEST_F(S19Readers, Hcs08KeepsWindowRecordsAndReportsStraddling)
{
    const QString kept = record("S1", 0x13F0, data(16));
    // One byte more than the kept record: 13F0 + 17 - 1 = 1400, just past the window. The whole
    // record is dropped, not trimmed, and the report names its full range.
    const QString straddle = record("S1", 0x13F0, data(17));
    const QString path = write({s0Record("HDR"), kept, straddle, record("S1", 0x1900, data(4)), "S9030000FC"});
    QString err;
    ASSERT_EQ(Read_S19_File_HCS08(path, 2, err), 0) << err.toStdString();
    // Asserted, not just expected, because the indexing below would run past the end of a shorter
    // list.
    ASSERT_EQ(gS19Blocks.size(), 3);
    EXPECT_EQ(gS19Blocks[0], blockOf(kept));
    EXPECT_EQ(gS19Blocks[1], blockOf(record("S1", 0x1900, data(4))));
    // The end block here is the four characters "S900", not the converted bytes of the S9 line. It
    // sits in gS19Blocks but is not counted in gS19BlockCount, hence 3 blocks and a count of 2.
    EXPECT_EQ(gS19Blocks[2], QByteArray("S900"));
    EXPECT_EQ(gS19BlockCount, 2);
    EXPECT_EQ(gS19LowFlash, 1);
    EXPECT_EQ(reports(), QStringList{"Adresse in S19-Datei ignoriert: 13F0-1400 " + kHcs08Allowed});
}

TEST_F(S19Readers, Hcs08MergesAdjacentIgnoredRecords)
{
    // BE00-BE0F and BE10-BE1F touch and become one report, while C000 follows a gap and gets its
    // own. The records at 0000 and 0010 are also outside the windows, yet no report is expected
    // for the range that starts at address 0.
    const QString path = write({s0Record("HDR"), record("S1", 0xBE00, data(16)), record("S1", 0xBE10, data(16)),
                                record("S1", 0xC000, data(16)), record("S1", 0x0000, data(16)),
                                record("S1", 0x0010, data(16)), "S9030000FC"});
    QString err;
    ASSERT_EQ(Read_S19_File_HCS08(path, 2, err), 0);
    EXPECT_EQ(reports(), (QStringList{"Adresse in S19-Datei ignoriert: BE00-BE1F " + kHcs08Allowed,
                                      "Adresse in S19-Datei ignoriert: C000-C00F " + kHcs08Allowed}));
    EXPECT_EQ(gS19BlockCount, 0);
    EXPECT_EQ(gS19LowFlash, 0);
}

TEST_F(S19Readers, Hcs08RangeStartingAtOneIsReported)
{
    // Counterpart to the unreported range at 0: a start address of 1 is enough for a report. The
    // text also fixes the number format, hex without leading zeros.
    const QString path = write({record("S1", 0x0001, data(4)), "S9030000FC"});
    QString err;
    ASSERT_EQ(Read_S19_File_HCS08(path, 2, err), 0);
    EXPECT_EQ(reports(), QStringList{"Adresse in S19-Datei ignoriert: 1-4 " + kHcs08Allowed});
}

TEST_F(S19Readers, Hcs08Refusals)
{
    QString err;
    // A valid S1 record comes first, so a single S2 line is enough to refuse the file even after
    // usable data.
    const QString s2 = write({record("S1", 0x1900, data(4)), record("S2", 0x010000, data(4)), "S9030000FC"}, "s2.s19");
    EXPECT_EQ(Read_S19_File_HCS08(s2, 2, err), 4);
    EXPECT_EQ(err, "Die s19-Datei " + s2 + " ist nicht kompatibel mit dem HCS08 - Mikrocontroller!");
    const QString noEnd = write({record("S1", 0x1900, data(4))}, "noend.s19");
    EXPECT_EQ(Read_S19_File_HCS08(noEnd, 2, err), 4);
    EXPECT_EQ(err, "In der s19-Datei " + noEnd + " fehlt die letzte Zeile mit S8 oder S9!");
    EXPECT_EQ(Read_S19_File_HCS08(dir.file("none.s19"), 2, err), 4);
    EXPECT_EQ(err, "Datei: " + dir.file("none.s19") + " nicht vorhanden");
}

TEST_F(S19Readers, Hcs08AcceptsS8AndLfOnlyFiles)
{
    const QString path = dir.file("lf.s19");
    // Bypasses write() because that helper goes through crlf(). The record starts at 1080, the
    // first allowed address, so it is kept and sets gS19LowFlash.
    writeBytes(path, (record("S1", 0x1080, data(2)) + "\n" + "S804000000FB\n").toLatin1());
    QString err;
    ASSERT_EQ(Read_S19_File_HCS08(path, 2, err), 0);
    EXPECT_EQ(gS19Blocks.size(), 2);
    EXPECT_EQ(gS19LowFlash, 1);
}

TEST_F(S19Readers, Dz128PagesAndWindows)
{
    // In an S2 address the top byte is the page and the lower 16 bits are the address within it,
    // so 048000 is page 4, address 8000. Page 1 is not in the allowed list, and 04C000 has a good
    // page but lies above BFFF.
    const QString page4 = record("S2", 0x048000, data(16));
    const QString page4End = record("S2", 0x04BFF0, data(16));
    const QString page1 = record("S2", 0x018000, data(16));
    const QString page4High = record("S2", 0x04C000, data(16));
    const QString s1 = record("S1", 0x2180, data(8));
    const QString s1Out = record("S1", 0x3C00, data(8));
    const QString path = write({s0Record("HDR"), page4, page4End, page1, page4High, s1, s1Out, "S9030000FC"});
    QString err;
    ASSERT_EQ(Read_S19_File_HCS08DZ128(path, 2, err), 0) << err.toStdString();
    ASSERT_EQ(gS19Blocks.size(), 4);
    EXPECT_EQ(gS19Blocks[0], blockOf(page4));
    EXPECT_EQ(gS19Blocks[1], blockOf(page4End));
    EXPECT_EQ(gS19Blocks[2], blockOf(s1));
    EXPECT_EQ(gS19Blocks[3], QByteArray("S900"));
    const QString allowed = "[Erlaubt: PAGE 0,4,5,6,7 Adressen 8000-BFFF]";
    // Reports follow the order of the file, and S1 and S2 ranges share the same suffix.
    EXPECT_EQ(reports(), (QStringList{"Adresse in S19-Datei ignoriert: 18000-1800F " + allowed,
                                      "Adresse in S19-Datei ignoriert: 4C000-4C00F " + allowed,
                                      "Adresse in S19-Datei ignoriert: 3C00-3C07 " + allowed}));
}

// A record whose first byte lies in a window but whose last byte does not is ignored and
// reported before anything is sent, as the module would refuse it.
struct Dz128RunPastCase {
    const char* name;
    // Passed to record() as the line type. It decides whether the address is a plain 16-bit one or
    // carries a page.
    const char* type;
    uint32_t address;
    int length;
    // Message without the bracketed list of allowed ranges, which the test appends because it is
    // the same for each case.
    const char* report;
};

class Dz128RunPast : public S19Readers, public ::testing::WithParamInterface<Dz128RunPastCase> {};

TEST_P(Dz128RunPast, IsReportedAsIgnoredAndNotSent)
{
    const Dz128RunPastCase& c = GetParam();
    // This reader refuses a file without S2 lines, so the S1 cases need a good S2 record beside
    // them. It also shows that ignoring one record leaves its neighbour in place.
    const QString keptS2 = record("S2", 0x048000, data(16));
    const QString past = record(c.type, c.address, data(c.length));
    const QString path = write({s0Record("HDR"), keptS2, past, "S9030000FC"});
    QString err;
    ASSERT_EQ(Read_S19_File_HCS08DZ128(path, 2, err), 0) << err.toStdString();
    ASSERT_EQ(gS19Blocks.size(), 2);
    EXPECT_EQ(gS19Blocks[0], blockOf(keptS2));
    EXPECT_EQ(gS19Blocks[1], QByteArray("S900"));
    EXPECT_EQ(reports(), QStringList{QString::fromUtf8(c.report) + " [Erlaubt: PAGE 0,4,5,6,7 Adressen 8000-BFFF]"});
}

// Each record is 32 bytes long and crosses a window end. For example, 3BF0 + 32 - 1 = 3C0F, past
// the low window, and 04BFF0 reaches 04C00F, whereas 16 bytes from the same start still fit. The
// name of each case becomes part of the test name, so it must be unique and use characters valid
// there.
INSTANTIATE_TEST_SUITE_P(
    Cases, Dz128RunPast,
    ::testing::Values(Dz128RunPastCase{"LowWindowEnd", "S1", 0x3BF0, 32, "Adresse in S19-Datei ignoriert: 3BF0-3C0F"},
                      Dz128RunPastCase{"MiddleWindowEnd", "S1", 0xA170, 32, "Adresse in S19-Datei ignoriert: A170-A18F"},
                      Dz128RunPastCase{"HighWindowEnd", "S1", 0xBFF0, 32, "Adresse in S19-Datei ignoriert: BFF0-C00F"},
                      Dz128RunPastCase{"PageEnd", "S2", 0x04BFF0, 32, "Adresse in S19-Datei ignoriert: 4BFF0-4C00F"}),
    [](const ::testing::TestParamInfo<Dz128RunPastCase>& i) { return std::string(i.param.name); });

TEST_F(S19Readers, Dz128Refusals)
{
    QString err;
    // The address 2180 is allowed, so the refusal comes from the missing S2 lines and not from the
    // range.
    const QString s1Only = write({record("S1", 0x2180, data(8)), "S9030000FC"}, "s1.s19");
    EXPECT_EQ(Read_S19_File_HCS08DZ128(s1Only, 2, err), 4);
    EXPECT_EQ(err, "Die s19-Datei ist vermutlich nicht für den HCS08DZ128 geeignet, da keine S2-Zeilen vorhanden sind!");
    const QString s3 = write({record("S2", 0x048000, data(8)), record("S3", 0x048000, data(8)), "S9030000FC"}, "s3.s19");
    EXPECT_EQ(Read_S19_File_HCS08DZ128(s3, 2, err), 4);
    EXPECT_EQ(err, "Die s19-Datei " + s3 + " ist nicht kompatibel mit dem HCS08DZ128 - Mikrocontroller!");
    // An empty line between records is refused with 4, although the records around it are good.
    const QString empty = write({record("S2", 0x048000, data(8)), "", "S9030000FC"}, "empty.s19");
    EXPECT_EQ(Read_S19_File_HCS08DZ128(empty, 2, err), 4);
    const QString noEnd = write({record("S2", 0x048000, data(8))}, "noend.s19");
    EXPECT_EQ(Read_S19_File_HCS08DZ128(noEnd, 2, err), 4);
    EXPECT_EQ(err, "In der s19-Datei " + noEnd + " fehlt die letzte Zeile mit S8 oder S9!");
    EXPECT_EQ(Read_S19_File_HCS08DZ128(dir.file("x.s19"), 2, err), 4);
    // The wording differs from the HCS08 reader, which puts a colon after "Datei". The texts are
    // compared exactly, so the two cannot be swapped.
    EXPECT_EQ(err, "Datei " + dir.file("x.s19") + " nicht vorhanden");
}

TEST_F(S19Readers, Hcs12xCountRecordBeforeTheEnd)
{
    QStringList lines{s0Record("HDR")};
    // Ten adjacent records from C08000 to C0809F. The start value i gives each a different
    // payload.
    for (int i = 0; i < 10; ++i)
        lines.append(record("S2", 0xC08000 + 0x10 * i, data(16, i)));
    lines.append(record("S2", 0xFCC000, data(16)));  // above the window
    // 32 bytes from 4000 end at 401F, one below the window, so the record is ignored as a whole.
    lines.append(record("S1", 0x4000, data(32)));    // below 0x4020
    lines.append("S804C08000B3");
    const QString path = write(lines);
    QString err;
    ASSERT_EQ(Read_S19_File_HCS12x(path, 2, err), 0) << err.toStdString();
    // Ten kept records, the inserted count record and the end block make 12. gS19BlockCount is 11
    // because it includes the count record but not the end block.
    ASSERT_EQ(gS19Blocks.size(), 12);
    EXPECT_EQ(gS19BlockCount, 11);
    EXPECT_EQ(gS19Blocks[0], blockOf(lines[1]));
    // The inserted S1 record at 4000 carries 000C, which is 12, the final size of the list
    // including itself and the end block. The explicit length 6 is needed because the data begins
    // with a zero byte, where a plain C string would end.
    EXPECT_EQ(gS19Blocks[10], blockOf(record("S1", 0x4000, QByteArray("\x00\x0C\x00\x00\x00\x00", 6))));
    // Unlike the HCS08 readers' "S900", the end block keeps the full bytes of the S8 line,
    // including its address.
    EXPECT_EQ(gS19Blocks[11], blockOf("S804C08000B3"));
    const QString allowed = "[Erlaubt: 4020 - 7FFF, C08000 - FCBFFF]";
    EXPECT_EQ(reports(), (QStringList{"Adresse in S19-Datei ignoriert: FCC000-FCC00F " + allowed,
                                      "Adresse in S19-Datei ignoriert: 4000-401F " + allowed}));
}

TEST_F(S19Readers, Hcs12xRefusals)
{
    QString err;
    // 4020 is the first allowed address, so the range is not the reason for the refusal. The file
    // has no S2 line.
    const QString s1 = write({record("S1", 0x4020, data(8)), "S9030000FC"}, "s1.s19");
    EXPECT_EQ(Read_S19_File_HCS12x(s1, 2, err), 4);
    EXPECT_EQ(err, "Die s19-Datei " + s1 + " ist nicht kompatibel mit dem HCS12 - Mikrocontroller!");
    const QString noEnd = write({record("S2", 0xC08000, data(8))}, "n.s19");
    EXPECT_EQ(Read_S19_File_HCS12x(noEnd, 2, err), 4);
    EXPECT_EQ(err, "In der s19-Datei " + noEnd + " fehlt die letzte Zeile mit S8 oder S9!");
}

TEST_F(S19Readers, VantoCutsRecordsIntoPieces)
{
    const QString path = write({s0Record("HDR"), record("S1", 0x1000, data(16)), record("S1", 0xE000, data(2)), "S9030000FC"});
    ASSERT_EQ(Read_S19_File_VANTO(path, 2), 0);
    ASSERT_EQ(gS19Blocks.size(), 5);
    // Blocks are hex text here, not raw bytes: 03, the 16-bit address, then up to five data bytes.
    // Sixteen bytes from 1000 give pieces at 1000, 1005 and 100A, and a last one at 100F with a
    // single byte.
    EXPECT_EQ(gS19Blocks[0], QByteArray("0310000001020304"));
    EXPECT_EQ(gS19Blocks[1], QByteArray("0310050506070809"));
    EXPECT_EQ(gS19Blocks[2], QByteArray("03100A0A0B0C0D0E"));
    EXPECT_EQ(gS19Blocks[3], QByteArray("03100F0F"));
    // The closing block, which gS19BlockCount leaves out. The record at E000 is reported but does
    // not make the read fail.
    EXPECT_EQ(gS19Blocks[4], QByteArray("0326"));
    EXPECT_EQ(gS19BlockCount, 4);
    EXPECT_EQ(reports(), QStringList{"Fehler im S19 -File => Adresse : E000 ist nicht im erlaubten Bereich (1000....DFFF) "});
}

TEST_F(S19Readers, ArmIntelHexLines)
{
    // The line without a colon leaves no block. The data line is repeated after the end record, so
    // a size of 3 shows that reading stops there.
    const QString path = write({":020000040000FA", "junk", ":0400000001020304F2", ":00000001FF", ":0400000001020304F2"}, "a.hex");
    ASSERT_EQ(Read_Hex_File_ARM(path, 2), 0);
    ASSERT_EQ(gS19Blocks.size(), 3);
    EXPECT_EQ(gS19Blocks[1], QByteArray(":") + QByteArray::fromHex("0400000001020304F2"));
    EXPECT_EQ(gS19Blocks[2], QByteArray(":") + QByteArray::fromHex("00000001FF"));
    EXPECT_EQ(gS19BlockCount, 2);
}

TEST_F(S19Readers, OpenRefusesFileWithoutS0BeforeAnyReader)
{
    QString path = write({record("S1", 0x1900, data(4)), "S9030000FC"});
    int script = 0;
    QString err, baudErr;
    // A marker from an earlier load. It must survive, which proves that the S0 check comes before
    // anything clears or refills the blocks.
    gS19Blocks = {QByteArray("old")};
    EXPECT_EQ(kiv::s19::openS19File(S19_FAMILY_HCS08, 2, path, script, err, 1, baudErr), 6);
    EXPECT_EQ(err, "Fehler: Keine S0-Zeile gefunden: " + path);
    EXPECT_EQ(gS19Blocks, QList<QByteArray>{QByteArray("old")});
    EXPECT_TRUE(kivtest::promptHistory().empty());

    // Same file with the sixth argument 0 instead of 1: the result is still 6, but now one prompt
    // is shown.
    EXPECT_EQ(kiv::s19::openS19File(S19_FAMILY_HCS08, 2, path, script, err, 0, baudErr), 6);
    ASSERT_EQ(kivtest::promptHistory().size(), 1u);
    EXPECT_EQ(kivtest::promptHistory()[0].title, "Open_s19_File");
    EXPECT_TRUE(gS19FileName.isEmpty());
}

TEST_F(S19Readers, OpenReadsFamilyAndHandsBackBaudProblem)
{
    QString path = write({s0Record("KIV-ProgData>>>xyzh"), record("S1", 0x1900, data(4)), "S9030000FC"});
    // Starts at 1 on purpose, so the 0 checked below must have been written by the call.
    int script = 1;
    QString err, baudErr;
    EXPECT_EQ(kiv::s19::openS19File(S19_FAMILY_HCS08, 2, path, script, err, 1, baudErr), 0);
    EXPECT_EQ(script, 0);
    EXPECT_EQ(gS19Blocks.size(), 2);
    EXPECT_EQ(gS0ProgBaud, 796);
    // A baud problem is handed back separately: the result stays 0 and the blocks are still read.
    EXPECT_FALSE(baudErr.isEmpty());
    EXPECT_EQ(gS19FileName, path);

    QString missing = dir.file("none.s19");
    EXPECT_EQ(kiv::s19::openS19File(S19_FAMILY_HCS08, 2, missing, script, err, 1, baudErr), 4);
    EXPECT_EQ(err, "Datei existiert nicht: " + missing);

    // An empty path also gives 4, but without a prompt even though the sixth argument is 0.
    QString empty;
    EXPECT_EQ(kiv::s19::openS19File(S19_FAMILY_HCS08, 2, empty, script, err, 0, baudErr), 4);
    EXPECT_TRUE(kivtest::promptHistory().empty());
}

TEST_F(S19Readers, OpenNoticesEmbeddedScript)
{
    // The script sits in a second S0 line. The file also has a valid S1 record, yet no blocks are
    // expected once a script is found.
    QString path = write({s0Record("HDR"), s0Record("KIV-Script>>>SCAN;"), record("S1", 0x1900, data(4)), "S9030000FC"});
    // the flasher window's log, open
    QStringList log;
    // Both callbacks write to one list, so the comparison also checks that the log is cleared
    // before the message appears.
    kiv::download::flasherWindowPort().clearLog = [&log] { log.append("<cleared>"); };
    kiv::download::flasherWindowPort().writeLogLocal = [&log](const QString& l) { log.append(l); };
    int script = 1;
    QString err, baudErr;
    EXPECT_EQ(kiv::s19::openS19File(S19_FAMILY_HCS08, 2, path, script, err, 1, baudErr), 0);
    EXPECT_EQ(script, 1);
    EXPECT_TRUE(gS19Blocks.isEmpty());
    EXPECT_EQ(log, (QStringList{"<cleared>", "Script gelesen und gestartet\r\n"}));

    // A failing script reader decides the result: its code 6 is passed on, and its text follows a
    // fixed heading in err.
    kiv::s19::setScriptReader([](const QString&, QString& e) { e = "Zeile 1"; return 6; });
    EXPECT_EQ(kiv::s19::openS19File(S19_FAMILY_HCS08, 2, path, script, err, 1, baudErr), 6);
    EXPECT_EQ(err, "Fehler im Script der s19-Datei:\r\nZeile 1");
}

TEST_F(S19Readers, OpenFindsStoredPathsWithOtherCaseAndBackslashes)
{
    QDir(dir.path()).mkpath("Programme/Modul");
    const QString real = dir.file("Programme/Modul/Prog.S19");
    writeBytes(real, crlf({s0Record("HDR"), record("S1", 0x1900, data(4)), "S9030000FC"}));
    // On a case-sensitive file system this text names no existing file, so the open must match
    // each part of the path regardless of case.
    QString stored = dir.path() + "\\programme\\MODUL\\prog.s19";
    int script = 0;
    QString err, baudErr;
    ASSERT_EQ(kiv::s19::openS19File(S19_FAMILY_HCS08, 2, stored, script, err, 1, baudErr), 0) << err.toStdString();
    // The path argument is also an output: the caller gets back the real spelling, and
    // gS19FileName holds the same.
    EXPECT_EQ(stored, real);
    EXPECT_EQ(gS19FileName, real);
}

// Our reading of whole S-record files compared with an independent tool (srec_cat).
#include "flasher/download/flasher_window.h"
#include "flasher/protocol/protocol_globals.h"
#include "flasher/s19/s0_header.h"
#include "flasher/s19/s19_line.h"
#include "flasher/s19/s19_readers.h"
#include "shell/helpers/textfile.h"
#include "tests/common/s19_test_support.h"
#include "tests/common/test_paths.h"

#include <QMap>
#include <QProcess>
#include <gtest/gtest.h>

using namespace s19test;

namespace {

// Checks the S19 readers against srec_cat, which must be installed and on the search path. For two
// families the tool generates a file, openS19File turns it into gS19Blocks, and the bytes in those
// blocks are compared with the same address range cut out by the tool. The last test goes the
// other way and lets the tool read a file with our S0 records. A tool that does not start, crashes
// or takes over 20 seconds counts as -1 and fails the caller.
int srecCat(const QStringList& args)
{
    QProcess p;
    p.start(QStringLiteral("srec_cat"), args);
    if (!p.waitForFinished(20000))
        return -1;
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

// The data bytes of the download blocks by address (S1/S2/S3 blocks).
QMap<uint32_t, char> blockData()
{
    QMap<uint32_t, char> map;
    for (const QByteArray& b : gS19Blocks) {
        // Blocks are two type characters followed by raw bytes: count, address, data. End records
        // and other types get 0 here and are skipped.
        const int addrBytes = b.startsWith("S1") ? 2 : b.startsWith("S2") ? 3 : b.startsWith("S3") ? 4 : 0;
        if (addrBytes == 0 || b.size() < 3 + addrBytes)
            continue;
        const int count = uchar(b[2]);
        uint32_t address = 0;
        // The address is big-endian. Without uchar a byte such as C0 could be sign-extended and
        // spoil the upper bits.
        for (int i = 0; i < addrBytes; ++i)
            address = (address << 8) | uchar(b[3 + i]);
        // The count covers address, data and checksum: an S1 count of 19 leaves 19 - 2 - 1 = 16
        // data bytes.
        const int n = count - addrBytes - 1;
        if (address == 0x4000 && n == 6 && b.startsWith("S1"))
            continue; // the HCS12X count record
        for (int i = 0; i < n; ++i)
            map.insert(address + uint32_t(i), b[3 + addrBytes + i]);
    }
    return map;
}

// An address no block supplies becomes EE, a value the generated data never contains, so a hole
// shows up as a difference. The end is exclusive, as in srec_cat's -crop.
QByteArray windowOf(const QMap<uint32_t, char>& map, uint32_t from, uint32_t to)
{
    QByteArray out;
    for (uint32_t a = from; a < to; ++a)
        out.append(map.value(a, '\xEE'));
    return out;
}

class SrecordOracle : public ::testing::Test {
protected:
    void SetUp() override
    {
        useGerman();
        kiv::s19::resetS19Readers();
        // the status line of the flasher window, open
        gFlasherVisible = 1;
        // The callback holds a pointer to this fixture, so TearDown must reset the port before the
        // fixture goes away.
        kiv::download::flasherWindowPort().setStatusPanel = [this](const QString& text) { statusLines.append(text); };
    }
    void TearDown() override
    {
        kiv::download::resetFlasherWindowPort();
        gFlasherVisible = 0;
    }
    QByteArray cropped(const QString& file, uint32_t from, uint32_t to)
    {
        const QString out = dir.file(QStringLiteral("crop_%1.bin").arg(from, 0, 16));
        // Binary output places bytes at their addresses, so the range is shifted down to 0;
        // otherwise the file would start with filler up to the address in from.
        EXPECT_EQ(srecCat({file, "-crop", QString::number(from), QString::number(to), "-offset",
                           QStringLiteral("-%1").arg(from), "-o", out, "-binary"}), 0);
        return readBytes(out);
    }
    // Every line of the file passes the line check (checksums written by the other tool).
    void expectLinesValid(const QString& file)
    {
        QStringList lines;
        ASSERT_EQ(Read_Textfile(file, lines), 0);
        for (QString line : lines) {
            QString text;
            EXPECT_EQ(s19_Check_Line(line, text, QString(), 0), 0) << line.toStdString() << " " << text.toStdString();
        }
    }
    kivtest::ScratchDir dir;
    QStringList statusLines;   // what the readers put into the status line
};

} // namespace

TEST_F(SrecordOracle, Hcs08FileFromSrecCat)
{
    const QString file = dir.file("hcs08.s19");
    // The first two ranges are allowed for the family; the third, from BE00 on, lies outside and
    // must be ignored.
    ASSERT_EQ(srecCat({"-generate", "0x1080", "0x1400", "-repeat-string", "Kiv08",
                       "-generate", "0x1900", "0xBE00", "-repeat-string", "abcdefg",
                       "-generate", "0xBE00", "0xC100", "-constant", "0x55",
                       "-o", file, "-header", "KIV-Check>>>T1,T2<<<A", "-execution-start-address", "0",
                       "-obs=32"}), 0);
    expectLinesValid(file);

    QString path = file, err, baudErr;
    int script = 1;
    ASSERT_EQ(kiv::s19::openS19File(S19_FAMILY_HCS08, 2, path, script, err, 1, baudErr), 0) << err.toStdString();
    EXPECT_EQ(gS0Tnr, (QStringList{"T1", "T2"}));
    EXPECT_EQ(gS19Blocks.last(), QByteArray("S900"));
    // The end block S900 is in the list but not in the count.
    EXPECT_EQ(gS19BlockCount, gS19Blocks.size() - 1);
    EXPECT_EQ(gS19LowFlash, 1);
    const auto map = blockData();
    EXPECT_EQ(windowOf(map, 0x1080, 0x1400), cropped(file, 0x1080, 0x1400));
    EXPECT_EQ(windowOf(map, 0x1900, 0xBE00), cropped(file, 0x1900, 0xBE00));
    // Equal windows alone would not reveal extra bytes; the total proves nothing from BE00 on got
    // in.
    EXPECT_EQ(map.size(), (0x1400 - 0x1080) + (0xBE00 - 0x1900));
    EXPECT_EQ(statusLines.last(),
              "Adresse in S19-Datei ignoriert: BE00-C0FF [Erlaubt: 1080 - 13FF, 1900 - BDFF]");
}

TEST_F(SrecordOracle, Hcs12xFileFromSrecCat)
{
    const QString file = dir.file("hcs12x.s19");
    // The last range straddles the window end at FCC000: 0x20 bytes below it are kept, 0x40 above
    // are dropped.
    ASSERT_EQ(srecCat({"-generate", "0x4000", "0x8000", "-repeat-string", "lowpage",
                       "-generate", "0xC08000", "0xC0A000", "-repeat-string", "HCS12X",
                       "-generate", "0xFCBFE0", "0xFCC040", "-constant", "0x77",
                       "-o", file, "-header", "KIV-ProgData>>>500k;1.0;X", "-address-length=3",
                       "-execution-start-address", "0xC08000", "-obs=32"}), 0);
    expectLinesValid(file);

    QString path = file, err, baudErr;
    int script = 0;
    ASSERT_EQ(kiv::s19::openS19File(S19_FAMILY_HCS12, 2, path, script, err, 1, baudErr), 0) << err.toStdString();
    EXPECT_EQ(gS0ProgBaud, 0x001C);
    const auto map = blockData();
    // The comparison starts at 4020 because the first 0x20 bytes from 4000 on are not sent as
    // data; the total below counts without them.
    EXPECT_EQ(windowOf(map, 0x4020, 0x8000), cropped(file, 0x4020, 0x8000));
    EXPECT_EQ(windowOf(map, 0xC08000, 0xC0A000), cropped(file, 0xC08000, 0xC0A000));
    EXPECT_EQ(windowOf(map, 0xFCBFE0, 0xFCC000), cropped(file, 0xFCBFE0, 0xFCC000));
    EXPECT_EQ(map.size(), (0x8000 - 0x4020) + 0x2000 + 0x20);
    // count record, then the end record as written by the tool
    const QByteArray& count = gS19Blocks[gS19BlockCount - 1];
    EXPECT_EQ((uchar(count[5]) << 8) | uchar(count[6]), gS19Blocks.size());
    EXPECT_TRUE(gS19Blocks.last().startsWith("S8"));
}

TEST_F(SrecordOracle, S0HeaderWrittenByUsReadByTheTool)
{
    const QString file = dir.file("ours.s19");
    QString check, prog;
    s19_Generate_S0("KIV-Check>>>Z1;T1<<<A // test", check);
    s19_Generate_S0("KIV-ProgData>>>250k;1.0;MOD", prog);
    writeBytes(file, crlf({check, prog, record("S1", 0x1900, QByteArray("\x01\x02\x03", 3)), "S9030000FC"}));
    const QString out = dir.file("tool.bin");
    ASSERT_EQ(srecCat({file, "-o", out, "-binary"}), 0);
    // The output has filler below 1900, so only its last three bytes are the data.
    EXPECT_EQ(readBytes(out).right(3), QByteArray("\x01\x02\x03", 3));
}

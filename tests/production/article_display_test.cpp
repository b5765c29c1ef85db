// The article display of gVA and gFA: S19 file markers by file time, the S0 check text over
// several records, the not-flashed article, the clamps and the FA rows. S19 files are made
// in code.
#include "flasher/s19/s0_header.h"
#include "flasher/s19/s19_line.h"
#include "production/orders/article_display.h"
#include "tests/production/order_fakes.h"

#include <QFile>
#include <QTemporaryDir>

namespace {

using namespace kiv::production;

// Checks the rows, colours and captions that buildArticleDisplay derives from the global records
// gVA and gFA. The fixture fills gVA with an article whose program file belongs in a temporary
// folder; a test then writes that file or alters fields, and builds. Passing false shows the gVA
// article, passing true the gFA order. Building also changes gVA, by clamping or emptying fields,
// so some tests look at the record as well as at the display.
const QDateTime kStored(QDate(2026, 2, 1), QTime(8, 30, 15));

QString s0(const QString& text)
{
    QString r;
    s19_Generate_S0(text, r);
    return r;
}

QString s1(int address, const QByteArray& data)
{
    // The count covers two address bytes, the data and the checksum byte, hence size plus 3. Four
    // bytes 01 02 03 04 at 0x1000 give 07 1000 01020304; these bytes add up to 0x21, whose
    // complement DE is the checksum. The leading S1 is not part of the sum.
    QString hex = QStringLiteral("%1%2").arg(data.size() + 3, 2, 16, QLatin1Char('0')).arg(address, 4, 16, QLatin1Char('0'));
    for (char c : data)
        hex += QStringLiteral("%1").arg(uchar(c), 2, 16, QLatin1Char('0'));
    hex = hex.toUpper();
    return QStringLiteral("S1") + hex + s19_Checksum(hex);
}

class Display : public kivtest::orders::IntakeFixture {
protected:
    void SetUp() override
    {
        IntakeFixture::SetUp();
        ASSERT_TRUE(dir.isValid());
        gVA.VA_Artikelnummer = QStringLiteral("VA500000");
        gVA.Programmcode_Pfad = dir.path();
        gVA.Programmcode_Name = QStringLiteral("prog.s19");
        // The stored time is text with whole seconds, so a file time can match it exactly only if
        // it has no fraction of a second, as kStored has none.
        gVA.Programmcode_DateTime = kStored.toString(QStringLiteral("dd.MM.yyyy HH:mm:ss"));
        gVA.Programm_Baudrate = 5;
        gVA.Bootloader_ID = QStringLiteral("1FFFFFF0");
        gVA.Bootloader_ID_ext = 2;
    }
    void writeS19(const QStringList& s0Texts, const QDateTime& time)
    {
        QFile f(dir.filePath(QStringLiteral("prog.s19")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        for (const QString& t : s0Texts)
            f.write((s0(t) + QStringLiteral("\r\n")).toLatin1());
        f.write((s1(0x1000, QByteArray("\x01\x02\x03\x04", 4)) + QStringLiteral("\r\n")).toLatin1());
        f.write("S9030000FC\r\n");
        f.close();
        // setFileTime needs an open file. The time is set in a second session, after the content
        // has been flushed, because a later write would move it to the present again.
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(time, QFileDevice::FileModificationTime));
        f.close();
    }
    QTemporaryDir dir;
};

struct MarkerCase {
    const char* name;
    bool file;
    int offsetSeconds;  // file time minus stored time
    const char* suffix;
    int32_t colour;
};
void PrintTo(const MarkerCase& c, std::ostream* os) { *os << c.name; }

class Markers : public Display, public ::testing::WithParamInterface<MarkerCase> {};

TEST_P(Markers, FileTimeGivesTheMarker)
{
    const MarkerCase& c = GetParam();
    if (c.file)
        writeS19({"KIV-Check>>>100200"}, kStored.addSecs(c.offsetSeconds));
    const ArticleDisplay d = buildArticleDisplay(false);
    ASSERT_EQ(d.rows.size(), 8u);
    EXPECT_EQ(d.rows[3].value, QStringLiteral("prog.s19") + QString::fromUtf8(c.suffix));
    EXPECT_EQ(d.rows[3].colour, c.colour);
    // The folder and the name are joined with a backslash whatever separator the folder itself
    // uses.
    EXPECT_EQ(d.s19Path, dir.path() + QStringLiteral("\\prog.s19"));
}
// The rule is not a tolerance of up to an hour: a difference of 3600 seconds either way passes,
// but one of a single second is marked, and so is one of 7200.
const MarkerCase kMarkers[] = {
    {"missing", false, 0, " - nicht gefunden", 255},
    {"same_time", true, 0, "", 0},
    {"one_hour_later", true, 3600, "", 0},
    {"one_hour_earlier", true, -3600, "", 0},
    {"two_hours_later", true, 7200, " - Änderungsdatum ungleich", 255},
    {"one_second_later", true, 1, " - Änderungsdatum ungleich", 255},
};
INSTANTIATE_TEST_SUITE_P(Cases, Markers, ::testing::ValuesIn(kMarkers),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Display, EmptyStoredTimeIsMarked)
{
    writeS19({"KIV-Check>>>100200"}, kStored);
    // Blanks alone count as empty. The ISO form set further down is accepted as well as the
    // day-first form of the fixture.
    gVA.Programmcode_DateTime = QStringLiteral("  ");
    EXPECT_TRUE(buildArticleDisplay(false).rows[3].value.endsWith(" - Änderungsdatum leer"));
    gVA.Programmcode_DateTime = kStored.toString(Qt::ISODate);
    EXPECT_EQ(buildArticleDisplay(false).rows[3].value, "prog.s19");
}

TEST_F(Display, CheckTextOverThreeRecordsGivesTheSecondsCommentAndTheThirdsText)
{
    // The text after // in the second record gives "SW 2.4 Lib 7.1", and the third record adds ",
    // HCS08" with its outer blanks removed. The first record has no // and adds nothing to the
    // result.
    writeS19({"KIV-Check>>>100200;Z-44<<<A", "KIV-Check>>>100200 // SW 2.4 Lib 7.1", "KIV-Check>>>  , HCS08  "}, kStored);
    const ArticleDisplay d = buildArticleDisplay(false);
    EXPECT_EQ(d.libText, "SW 2.4 Lib 7.1, HCS08");
    EXPECT_EQ(d.libBack, 0x00FF00);
}

TEST_F(Display, NoCheckRecordLeavesNa)
{
    // A program data record is an S0 record too, but it does not count as check text.
    writeS19({"KIV-ProgData>>>B=5"}, kStored);
    const ArticleDisplay d = buildArticleDisplay(false);
    EXPECT_EQ(d.libText, "n/a");
    EXPECT_EQ(d.libBack, 0x8080FF);
}

TEST_F(Display, NotFlashedArticleShowsParametrisationOnlyAndEmptiesTheProgramFields)
{
    // No file is written here, yet the row carries no marker for a missing file: this flag takes
    // precedence over the file check.
    gVA.Programm_Disable = 1;
    gVA.Programm_SW_Version = QStringLiteral("1.0");
    const ArticleDisplay d = buildArticleDisplay(false);
    EXPECT_EQ(d.rows[3].value, "- Nur Parametrierung -");
    EXPECT_EQ(d.rows[3].colour, 0);
    EXPECT_EQ(d.rows[4].value, "- Nur Parametrierung -");
    EXPECT_EQ(d.rows[5].title, "Bootloader-Baudrate");
    EXPECT_EQ(d.progBaudCaption, "Bootloader-Baudrate");
    // The fixture had set name and path, so it was the build that emptied them. Code that uses gVA
    // after a build sees the emptied fields.
    EXPECT_TRUE(gVA.Programmcode_Name.isEmpty());
    EXPECT_TRUE(gVA.Programmcode_Pfad.isEmpty());
    EXPECT_TRUE(gVA.Programm_SW_Version.isEmpty());
}

struct ClampCase {
    int16_t kivCodes;
    int16_t bus;
    int16_t kivAfter;
    int kivPosition;
    int16_t busAfter;
};
void PrintTo(const ClampCase& c, std::ostream* os) { *os << "kiv" << c.kivCodes << "_bus" << c.bus; }
class Clamps : public Display, public ::testing::WithParamInterface<ClampCase> {};
TEST_P(Clamps, OutOfRangeBecomesZero)
{
    const ClampCase& c = GetParam();
    gVA.KIV_Codes = c.kivCodes;
    gVA.Bootloader_CAN_Bus = c.bus;
    const ArticleDisplay d = buildArticleDisplay(false);
    EXPECT_EQ(gVA.KIV_Codes, c.kivAfter);
    EXPECT_EQ(d.kivCodesPosition, c.kivPosition);
    EXPECT_EQ(gVA.Bootloader_CAN_Bus, c.busAfter);
    EXPECT_EQ(d.blCanPosition, c.busAfter);
}
// KIV_Codes may run from -1 to 5, and its list position is the value plus 1: 5 gives 6 and -1
// gives 0. The values 6 and -2 fall back to 0, which is position 1. The bus runs from 0 to 4 and
// is its own position, so here -1 is out of range and becomes 0.
const ClampCase kClamps[] = {{6, 5, 0, 1, 0}, {-2, 4, 0, 1, 4}, {5, 0, 5, 6, 0}, {-1, -1, -1, 0, 0}};
INSTANTIATE_TEST_SUITE_P(Cases, Clamps, ::testing::ValuesIn(kClamps));

TEST_F(Display, FaRowsShowTheSerialNumberChangeAndTheCounter)
{
    gFA.Teilenummer = QStringLiteral("100001");
    gFA.Seriennummer = 4711;
    gFA.Seriennummer_Alt = 4700;
    gFA.HW_Version = QStringLiteral("B");
    gFA.CAN_HW_Type = 1;
    gFA.Bootloader_ID = 0x1FFFFFF0;
    gFA.Bootloader_ID_ext = 2;
    gFA.Stueck = 10;
    gFA.Stueck_Geloggt = 3;
    gFA.Label_Typ = QStringLiteral("1;2");
    gFA_Mode = 1;
    const ArticleDisplay d = buildArticleDisplay(true);
    ASSERT_EQ(d.rows.size(), 7u);
    EXPECT_EQ(d.rows[0].value, "4711 (ändern)");
    EXPECT_TRUE(d.rows[0].bold);
    EXPECT_EQ(d.rows[3].value, "CAN - Lowspeed");
    EXPECT_EQ(d.rows[6].value, "0 - 0");
    // The logged pieces come first, then the size of the order.
    EXPECT_EQ(d.stueckzahl, "3 / 10");
    EXPECT_TRUE(d.warning.isEmpty());
    EXPECT_TRUE(d.labelTooltip.endsWith("Labeltypen = 1;2"));
    // A serial number of 0 does not stop the build; it only fills the warning, which was empty for
    // 4711.
    gFA.Seriennummer = 0;
    gFA.Fertigungsauftrag = QStringLiteral("FA261234");
    gFA.Teilenummer = QStringLiteral("100001");
    EXPECT_EQ(buildArticleDisplay(true).warning,
              "Achtung, als nächstes wird die S/N 0 programmiert. Ist das wirklich richtig?");
}

} // namespace

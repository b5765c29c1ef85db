// The S0 information records of a built project: check texts and their slices, the
// program-data text and its baud text, writing them into an S19 file, and the part-number
// update of a file and its I/O definition databases.
#include "flasher/s19/s0_header.h"
#include "flasher/s19/s19_line.h"
#include "graph/graph_globals.h"
#include "graph/s0_check.h"
#include "graph/s0_check_update.h"
#include "graph/s0_project.h"
#include "projectdb/FKT_DB/fkt_db.h"
#include "projectdb/dbaccess/db_catalogue.h"
#include "shell/prompt/prompt.h"
#include "tests/common/recorders.h"
#include "shell/shell_globals.h"
#include "shell/texts/lng.h"
#include "tests/common/all_state.h"
#include "tests/common/test_paths.h"
#include "tests/common/station_profiles.h"

#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <gtest/gtest.h>

namespace P = kiv::prompt;

namespace {

// Fits family 2 with library version 7, the values SetUp chooses; a test with another family
// spells out its own tail.
const QString kTail = QStringLiteral(" // V1.39.1 Lib-HCS08-v7");

CAN_BAUDRATE_STR bus(const char* baud, int16_t presc = 0, int16_t t1 = 0, int16_t t2 = 0, int16_t source = 0)
{
    CAN_BAUDRATE_STR b;
    b.Baudrate = QString::fromLatin1(baud);
    b.Prescaler = presc;
    b.Time_Segment1 = t1;
    b.Time_Segment2 = t2;
    b.Clock_Source = source;
    return b;
}

void setBuses(std::vector<CAN_BAUDRATE_STR> buses)
{
    gProject_CAN_Baudrate = std::move(buses);
    gProject_CAN_Baudrate_Count = int16_t(gProject_CAN_Baudrate.size());
}

// The record comes from the flasher's own generator, so count and checksum need no hand
// calculation.
QString s0Record(const QString& text)
{
    QString rec;
    s19_Generate_S0(text, rec);
    return rec;
}

QString s1Record()
{
    // Count 07 covers two address bytes (0010), four data bytes and the checksum.
    const QString body = QStringLiteral("0700100102030A");
    return QStringLiteral("S1") + body + s19_Checksum(body);
}

void writeFile(const QString& path, const QStringList& lines)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // Lines end in CR LF, the last included. The folder must already exist, since nothing here
    // creates it.
    f.write((lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toLatin1());
}

// Trims every line and drops blank ones, so comparisons do not depend on the line ending. A file
// that cannot be opened gives a marker text in place of an empty list.
QStringList fileLines(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {QStringLiteral("<missing>")};
    QStringList out;
    for (const QByteArray& l : f.readAll().split('\n'))
        if (!l.trimmed().isEmpty())
            out << QString::fromLatin1(l.trimmed());
    return out;
}

// The decoded texts of the file's S0 records, in file order.
QStringList s0Texts(const QString& path)
{
    QStringList lines, out;
    // A failed read gives a marker text, since an empty list would look like a file without S0
    // records.
    if (s19_Read_S0(path, lines) != 0)
        return {QStringLiteral("<unreadable>")};
    for (QString l : lines) {
        QString text;
        out << (s19_Check_Line(l, text, QStringLiteral("S0"), 0) == 0 ? text : QStringLiteral("<bad>"));
    }
    return out;
}

// Reads the part-number list from the first row of MCU_HW_DEF. An empty table or a failed query
// gives a marker text, while a database that cannot be opened gives an empty string.
QString partNumbers(const QString& mdb)
{
    const QString name = QStringLiteral("s0test_%1").arg(quintptr(&mdb));
    QString value;
    {
        // The inner block ends the life of db and the query before removeDatabase runs; Qt
        // requires that no object still uses the connection.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(mdb);
        if (db.open()) {
            QSqlQuery q(db);
            if (q.exec(QStringLiteral("SELECT Infor_Teilenummer FROM MCU_HW_DEF")) && q.next())
                value = q.value(0).toString();
            else
                value = QStringLiteral("<no row>");
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return value;
}

// Baseline for the S0 tests: family 2, library 7, two part numbers, two revisions and one 125 KBIT
// bus. A test changes just the globals it is about.
class S0Records : public ::testing::Test {
protected:
    void SetUp() override
    {
        kivtest::resetAllState();
        kivtest::profiles::language(2);
        kiv::shell::fillMcuFamilyNames();
        gMcuFamilyIndex = 2;
        gProjectLibVersion = 7;
        gMCU_HW_DEF.Infor_Teilenummer = QStringLiteral("4711,4712");
        gMCU_HW_DEF.HW_Version = QStringLiteral("A,B");
        gMCU_HW_DEF.HW_OSC_CLK = QStringLiteral("OSC_CLK_8MHZ");
        gMCU_HW_DEF.HW_BUS_CLK = 16;
        gMCU_HW_DEF.HW_CAN_Mask = QStringLiteral("3");
        gMCU_HW_DEF.HW_CAN_Default = QStringLiteral("0");
        setBuses({bus("125 KBIT")});
        kivtest::clearPromptHistory();
        P::setScriptedHandler([](const P::Request& r) { return P::defaultAnswer(r); });
    }
    void TearDown() override { P::clearScriptedHandler(); }
    QStringList boxes() const
    {
        QStringList out;
        for (const auto& r : kivtest::promptHistory())
            out << r.title + QStringLiteral(": ") + r.text;
        return out;
    }
    kivtest::ScratchDir dir;
};

// ---- check texts ----

TEST_F(S0Records, CheckTextPartsInOrder)
{
    // Expected layout: marker, drawing number and semicolon, part numbers, list marker, revisions,
    // tail, and at the end the optional argument after a space.
    gDrawingNumber = QStringLiteral("Z-100");
    EXPECT_EQ(S19_Get_S0_Line_Check(QString()),
              QStringList{QStringLiteral("KIV-Check>>>Z-100;4711,4712<<<A,B") + kTail});
    EXPECT_EQ(S19_Get_S0_Line_Check(QStringLiteral("Codewarrior")),
              QStringList{QStringLiteral("KIV-Check>>>Z-100;4711,4712<<<A,B") + kTail + QStringLiteral(" Codewarrior")});
    // Without a drawing number its semicolon disappears too; the new family and library number
    // change only the tail.
    gDrawingNumber.clear();
    gMcuFamilyIndex = 4;
    gProjectLibVersion = 12;
    EXPECT_EQ(S19_Get_S0_Line_Check(QString()),
              QStringList{QStringLiteral("KIV-Check>>>4711,4712<<<A,B // V1.39.1 Lib-HCS12XEQ-v12")});
}

TEST_F(S0Records, NoFamilyNameGivesNoRecords)
{
    // Index 7 has no family name. The check text then comes back empty, and the writer gives 6 and
    // leaves the file as it was.
    gMcuFamilyIndex = 7;
    EXPECT_TRUE(S19_Get_S0_Line_Check(QString()).isEmpty());
    writeFile(dir.file("N.s19"), {s1Record()});
    EXPECT_EQ(S19_Set_S0_Line_Project(dir.file("N.s19"), 0), 6);
    EXPECT_EQ(fileLines(dir.file("N.s19")), QStringList{s1Record()});
}

struct SliceCase {
    // Characters of the check text without the 12-character marker that each record repeats.
    int length;
    int records;
    int lastSliceLength;
};
void PrintTo(const SliceCase& c, std::ostream* os) { *os << c.length << " characters"; }

class CheckSlices : public S0Records, public ::testing::WithParamInterface<SliceCase> {};

TEST_P(CheckSlices, CutInto240Characters)
{
    const SliceCase& c = GetParam();
    // The check text is drawing number ";" parts "<<<" revision + tail; fill the parts to length.
    const int fixed = int(QStringLiteral("<<<").size() + kTail.size());
    // With no revision the fixed share is 3 characters for the list marker and 24 for kTail, so a
    // length of 241 takes 214 sevens.
    gMCU_HW_DEF.HW_Version.clear();
    gMCU_HW_DEF.Infor_Teilenummer = QString(c.length - fixed, u'7');
    const QStringList records = S19_Get_S0_Line_Check(QString());
    ASSERT_EQ(records.size(), c.records);
    QString joined;
    for (const QString& r : records) {
        ASSERT_TRUE(r.startsWith(QStringLiteral("KIV-Check>>>")));
        // The limit of 252 is the marker's 12 characters plus a slice of 240; mid(12) then removes
        // the marker again.
        EXPECT_LE(r.size(), 252);
        joined += r.mid(12);
    }
    EXPECT_EQ(joined, S19_Get_S0_Check_Text(QString()));
    EXPECT_EQ(records.last().size() - 12, c.lastSliceLength);
}

// The lengths sit on both sides of the cuts: 240 fills one record without an empty second one, 241
// spills a single character, and 480 and 481 repeat this at the next cut.
INSTANTIATE_TEST_SUITE_P(Lengths, CheckSlices,
                         ::testing::Values(SliceCase{239, 1, 239}, SliceCase{240, 1, 240}, SliceCase{241, 2, 1},
                                           SliceCase{480, 2, 240}, SliceCase{481, 3, 1}));

// ---- program data ----
// A user-defined timing gives the register word of the best PCAN search result (its SJW
// included).

struct ProgCase {
    const char* name;
    int family;
    std::vector<CAN_BAUDRATE_STR> buses;
    // Bus number and bit mask, both as text; mask 3 stands for buses 0 and 1.
    const char* canDefault;
    const char* canMask;
    bool canInitDisabled;
    const char* sw;
    const char* module;
    const char* expected;
    int box; // text id of the box shown, 0 none
};
void PrintTo(const ProgCase& c, std::ostream* os) { *os << c.name; }

class ProgData : public S0Records, public ::testing::WithParamInterface<ProgCase> {};

TEST_P(ProgData, BaudTextAndFields)
{
    const ProgCase& c = GetParam();
    gMcuFamilyIndex = int16_t(c.family);
    setBuses(c.buses);
    // For families 4 and 5 the default bus counts only if its bit is in the mask and its rate text
    // is not empty. Default 1 with mask 3 gives the 500 KBIT of bus 1. Mask 1 lacks bit 1, and
    // mask 2 meets an empty rate, so both fall back to bus 0 with text 451.
    gMCU_HW_DEF.HW_CAN_Default = QString::fromLatin1(c.canDefault);
    gMCU_HW_DEF.HW_CAN_Mask = QString::fromLatin1(c.canMask);
    // Family 2 then leaves the rate empty and reports text 463; family 4 ignores the flag.
    gCanInitDisabled = c.canInitDisabled;
    gSWVersion = QString::fromLatin1(c.sw);
    gModuleName = QString::fromLatin1(c.module);
    EXPECT_EQ(S19_Get_S0_Line_ProgData(), QString::fromLatin1(c.expected));
    const QStringList shown = boxes();
    if (c.box == 0) {
        EXPECT_TRUE(shown.isEmpty()) << shown.join(u'\n').toStdString();
    } else {
        ASSERT_EQ(shown.size(), 1) << shown.join(u'\n').toStdString();
        EXPECT_TRUE(shown[0].startsWith(QStringLiteral("S19_Get_S0_Line_ProgData: ") + LNG_Get_Text(int16_t(c.box))))
            << shown[0].toStdString();
        EXPECT_EQ(kivtest::promptHistory()[0].style & 0xF0, int(P::Critical));
    }
}

// DEF-USER rates follow from clock / prescaler / (1 + segment 1 + segment 2). With the 8 MHz
// oscillator, 1, 13, 2 gives 8 / 1 / 16 = 500 kbit/s; clock source 1 takes the 16 MHz bus clock,
// where prescaler 2 gives the same rate and so the same word 401Ch. Segments 1 and 2 give 2
// Mbit/s, for which no word is found, so the text stays DEF-USER and text 462 is shown. An empty
// software version keeps its semicolon when a module follows, so the module stays third.
INSTANTIATE_TEST_SUITE_P(
    Cases, ProgData,
    ::testing::Values(
        ProgCase{"kbit as stored", 2, {bus("125 KBit")}, "0", "1", false, "1.2", "Pump", "KIV-ProgData>>>125 KBit;1.2;Pump", 0},
        ProgCase{"no sw version keeps module third", 2, {bus("250 KBIT")}, "0", "1", false, "", "Pump", "KIV-ProgData>>>250 KBIT;;Pump", 0},
        ProgCase{"sw version only", 2, {bus("250 KBIT")}, "0", "1", false, "3.0", "", "KIV-ProgData>>>250 KBIT;3.0", 0},
        ProgCase{"can init disabled", 2, {bus("250 KBIT")}, "0", "1", true, "3.0", "M", "KIV-ProgData>>>;3.0;M", 463},
        ProgCase{"def-user 500k", 2, {bus("DEF-USER", 1, 13, 2)}, "0", "1", false, "", "", "KIV-ProgData>>>401Ch", 0},
        ProgCase{"def-user 125k any case", 2, {bus("def-user", 4, 13, 2)}, "0", "1", false, "", "", "KIV-ProgData>>>431Ch", 0},
        ProgCase{"def-user 100k", 2, {bus("DEF-USER", 5, 13, 2)}, "0", "1", false, "", "", "KIV-ProgData>>>432Fh", 0},
        ProgCase{"def-user bus clock", 2, {bus("DEF-USER", 2, 13, 2, 1)}, "0", "1", false, "", "", "KIV-ProgData>>>401Ch", 0},
        ProgCase{"def-user without pcan match", 2, {bus("DEF-USER", 1, 1, 2)}, "0", "1", false, "", "", "KIV-ProgData>>>DEF-USER", 462},
        ProgCase{"unknown text", 2, {bus("fast")}, "0", "1", false, "", "", "KIV-ProgData>>>fast", 463},
        ProgCase{"xeq default bus 1", 4, {bus("125 KBIT"), bus("500 KBIT")}, "1", "3", false, "", "", "KIV-ProgData>>>500 KBIT", 0},
        ProgCase{"xeg default bus 1 not in mask", 5, {bus("125 KBIT"), bus("500 KBIT")}, "1", "1", false, "", "", "KIV-ProgData>>>125 KBIT", 451},
        ProgCase{"xeq default bus empty text", 4, {bus("125 KBIT"), bus("")}, "1", "2", false, "", "", "KIV-ProgData>>>125 KBIT", 451},
        ProgCase{"xeq ignores can init disabled", 4, {bus("125 KBIT")}, "0", "1", true, "", "", "KIV-ProgData>>>125 KBIT", 0}),
    [](const auto& info) {
        // googletest accepts only letters, digits and underscores in case names, so the readable
        // names are converted; they must stay distinct afterwards. The cast keeps isalnum from
        // getting a negative value.
        std::string n = info.param.name;
        for (char& ch : n)
            if (!isalnum(uchar(ch)))
                ch = '_';
        return n;
    });

TEST_F(S0Records, DefaultBusWarningNamesMaskAndBus0)
{
    gMcuFamilyIndex = 4;
    setBuses({bus("125 KBIT"), bus("500 KBIT")});
    gMCU_HW_DEF.HW_CAN_Default = QStringLiteral("1");
    // 29 is 1Dh, binary 11101: bit 1 is clear, so default bus 1 is refused. The box shows the mask
    // in hexadecimal and names the rate of bus 0 used in its place.
    gMCU_HW_DEF.HW_CAN_Mask = QStringLiteral("29");
    S19_Get_S0_Line_ProgData();
    ASSERT_EQ(kivtest::promptHistory().size(), 1u);
    EXPECT_EQ(kivtest::promptHistory()[0].text, LNG_Get_Text(451) + QStringLiteral("1") + LNG_Get_Text(452) + QStringLiteral("1D\r\n")
                                        + LNG_Get_Text(453) + QStringLiteral("125 KBIT") + LNG_Get_Text(454));
}

// ---- writing into the file ----

TEST_F(S0Records, MissingFileIsReported)
{
    EXPECT_EQ(S19_Set_S0_Line_Project(dir.file("none.s19"), 0), 6);
    ASSERT_EQ(kivtest::promptHistory().size(), 1u);
    EXPECT_EQ(kivtest::promptHistory()[0].title, QStringLiteral("S19_Set_S0_Line_Project"));
    EXPECT_EQ(kivtest::promptHistory()[0].text, LNG_Get_Text(294) + dir.file("none.s19"));
}

TEST_F(S0Records, WrittenRecordsReadBackByTheS19Readers)
{
    gDrawingNumber = QStringLiteral("Z-100");
    gSWVersion = QStringLiteral("2.1");
    const QString path = dir.file("N.s19");
    // With flag 0 the old check record has to vanish, while the S1 and S9 records stay behind the
    // new S0 records.
    writeFile(path, {s0Record(QStringLiteral("KIV-Check>>>old")), s1Record(), QStringLiteral("S9030000FC")});
    ASSERT_EQ(S19_Set_S0_Line_Project(path, 0), 0) << boxes().join(u'\n').toStdString();
    EXPECT_EQ(s0Texts(path), (QStringList{QStringLiteral("KIV-Check>>>Z-100;4711,4712<<<A,B") + kTail,
                                          QStringLiteral("KIV-ProgData>>>125 KBIT;2.1")}));
    const QStringList lines = fileLines(path);
    ASSERT_EQ(lines.size(), 4);
    EXPECT_EQ(lines.mid(2), (QStringList{s1Record(), QStringLiteral("S9030000FC")}));
    QString err, baudErr;
    // The flasher's own parser reads the file back, so writer and reader have to agree on
    // separators and on the rate text.
    ASSERT_EQ(s19_Parse_S0_Info(path, err, baudErr), 0) << err.toStdString();
    EXPECT_EQ(gS0Znr, QStringList{QStringLiteral("Z-100")});
    EXPECT_EQ(gS0HwRev, (QStringList{QStringLiteral("A"), QStringLiteral("B")}));
    EXPECT_NE(gS0ProgBaud, -1) << baudErr.toStdString();
    EXPECT_TRUE(boxes().isEmpty()) << boxes().join(u'\n').toStdString();
}

TEST_F(S0Records, KeepFlagLeavesOldRecordsInFront)
{
    const QString path = dir.file("N.s19");
    writeFile(path, {s0Record(QStringLiteral("KIV-Script>>>x")), s1Record()});
    // Flag 1 keeps the existing S0 record; the new check and program-data records are put behind
    // it.
    ASSERT_EQ(S19_Set_S0_Line_Project(path, 1), 0);
    const QStringList texts = s0Texts(path);
    ASSERT_EQ(texts.size(), 3);
    EXPECT_EQ(texts[0], QStringLiteral("KIV-Script>>>x"));
    EXPECT_TRUE(texts[1].startsWith(QStringLiteral("KIV-Check>>>")));
    EXPECT_EQ(texts[2], QStringLiteral("KIV-ProgData>>>125 KBIT"));
}

TEST_F(S0Records, LongCheckTextGivesSeveralRecords)
{
    // 300 digits, 3 characters for the list marker, 3 for the revisions A,B and 24 for kTail make
    // 330, cut into 240 and 90; the program-data record is the third.
    gMCU_HW_DEF.Infor_Teilenummer = QString(300, u'1');
    const QString path = dir.file("N.s19");
    writeFile(path, {s1Record()});
    ASSERT_EQ(S19_Set_S0_Line_Project(path, 0), 0);
    const QStringList texts = s0Texts(path);
    ASSERT_EQ(texts.size(), 3);
    EXPECT_EQ(texts[0].mid(12) + texts[1].mid(12), S19_Get_S0_Check_Text(QString()));
}

// ---- part-number update ----

struct UpdateCase {
    const char* name;
    QStringList checks; // check texts after the marker, one record each
    const char* part;
    const char* rev;
    QString expected; // the joined check text afterwards
};
void PrintTo(const UpdateCase& c, std::ostream* os) { *os << c.name; }

class PartUpdate : public S0Records, public ::testing::WithParamInterface<UpdateCase> {};

TEST_P(PartUpdate, ListsAreExtendedByWholeEntries)
{
    const UpdateCase& c = GetParam();
    const QString path = dir.file("N.s19");
    QStringList lines;
    for (const QString& t : c.checks)
        lines << s0Record(QStringLiteral("KIV-Check>>>") + t);
    // These lines follow the check records, so the test can tell that rewriting leaves the rest of
    // the file in place.
    lines << s0Record(QStringLiteral("KIV-ProgData>>>125 KBIT")) << s1Record();
    writeFile(path, lines);
    ASSERT_EQ(Update_S0_Check_Teilenummer(path, QString::fromLatin1(c.part), QString::fromLatin1(c.rev)), 0)
        << boxes().join(u'\n').toStdString();
    const QStringList texts = s0Texts(path);
    QString joined;
    int checkRecords = 0;
    for (const QString& t : texts)
        if (t.startsWith(QStringLiteral("KIV-Check>>>"))) {
            EXPECT_LE(t.size(), 252);
            joined += t.mid(12);
            ++checkRecords;
        }
    EXPECT_EQ(joined, c.expected);
    // Rounds up to whole slices: 240 characters need 239 / 240 + 1 = 1 record, 241 need 2. A
    // rewrite must not leave spare check records.
    EXPECT_EQ(checkRecords, (joined.size() - 1) / 240 + 1);
    EXPECT_EQ(texts.last(), QStringLiteral("KIV-ProgData>>>125 KBIT"));
    EXPECT_EQ(fileLines(path).last(), s1Record());
}

// 50 numbers of five digits and 49 commas make 299 characters. The cut at 240 falls just behind
// the comma after 10039, so 10049 lies in the second record.
const QString kLongParts = [] {
    QStringList p;
    for (int i = 0; i < 50; ++i)
        p << QString::number(10000 + i);
    return p.join(u',');
}();

// Entries are compared whole: 47 is new beside 4711, and A is new beside A1. A number in front of
// the semicolon is the drawing number and does not count as listed. A missing list marker is added
// only together with a revision, and an empty list gets no leading comma. In the last case 234
// ones and the 5-character tail are 239 characters; adding ,22 makes 242, which needs a second
// record.
INSTANTIATE_TEST_SUITE_P(
    Cases, PartUpdate,
    ::testing::Values(
        UpdateCase{"new part and revision", {"Z1;4711<<<A // V1.39.1 Lib-HCS08-v7"}, "4712", "B",
                   "Z1;4711,4712<<<A,B // V1.39.1 Lib-HCS08-v7"},
        UpdateCase{"both listed", {"Z1;4711<<<A // V1.39.1 Lib-HCS08-v7"}, "4711", "A",
                   "Z1;4711<<<A // V1.39.1 Lib-HCS08-v7"},
        UpdateCase{"shorter number beside a longer one", {"4711<<<A1 // V"}, "47", "A", "4711,47<<<A1,A // V"},
        UpdateCase{"longer number beside a shorter one", {"47,4711<<<A // V"}, "4711", "", "47,4711<<<A // V"},
        UpdateCase{"empty revision kept out of a list", {"4711<<<A,B // V"}, "4712", "", "4711,4712<<<A,B // V"},
        UpdateCase{"no list marker and no revision", {"Z1;4711 // V"}, "4712", "", "Z1;4711,4712 // V"},
        UpdateCase{"no list marker, new revision", {"4711 // V"}, "4712", "C", "4711,4712<<<C // V"},
        UpdateCase{"empty parts", {"<<<A // V"}, "4712", "", "4712<<<A // V"},
        UpdateCase{"drawing number is no part number", {"4711;4712<<<A // V"}, "4711", "", "4711;4712,4711<<<A // V"},
        UpdateCase{"spanning two records",
                   {kLongParts.left(240), kLongParts.mid(240) + QStringLiteral("<<<A // V1.39.1 Lib-HCS08-v7")},
                   "10049", "B", kLongParts + QStringLiteral("<<<A,B // V1.39.1 Lib-HCS08-v7")},
        UpdateCase{"growing into a second record", {QString(234, u'1') + QStringLiteral(" // V")}, "22", "",
                   QString(234, u'1') + QStringLiteral(",22 // V")}),
    [](const auto& info) {
        std::string n = info.param.name;
        for (char& ch : n)
            if (!isalnum(uchar(ch)))
                ch = '_';
        return n;
    });

TEST_F(S0Records, UpdateWithoutCheckRecordGives6AndLeavesTheFile)
{
    const QString path = dir.file("N.s19");
    // Without a KIV-Check record there is nothing to extend: the result is 6 and no record is
    // created. A missing file and an empty path give the same result.
    writeFile(path, {s0Record(QStringLiteral("KIV-ProgData>>>125 KBIT")), s1Record()});
    const QStringList before = fileLines(path);
    EXPECT_EQ(Update_S0_Check_Teilenummer(path, QStringLiteral("4711"), QStringLiteral("A")), 6);
    EXPECT_EQ(fileLines(path), before);
    EXPECT_EQ(Update_S0_Check_Teilenummer(dir.file("none.s19"), QStringLiteral("4711"), QString()), 6);
    EXPECT_EQ(Update_S0_Check_Teilenummer(QString(), QStringLiteral("4711"), QString()), 6);
}

TEST_F(S0Records, UpdateReachesBothIoDefinitionFiles)
{
    const QString project = dir.file("project"), data = dir.file("DATA");
    QDir().mkpath(project);
    QDir().mkpath(data);
    QString err;
    // The two names differ in case, and the local one also differs in case from the product name
    // Pump; both files must be found all the same.
    const QString local = project + QStringLiteral("/IO_DEF_PUMP.MDB"), central = data + QStringLiteral("/IO_DEF_Pump.MDB");
    for (const QString& mdb : {local, central}) {
        ASSERT_TRUE(kiv::db::createCatalogueDatabase(mdb, kiv::db::DbKind::IoDef, kiv::db::kIoDefTemplateVersion, err))
            << err.toStdString();
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("s0setup"));
        db.setDatabaseName(mdb);
        ASSERT_TRUE(db.open());
        QSqlQuery(db).exec(QStringLiteral("UPDATE MCU_HW_DEF SET Infor_Teilenummer='4711'"));
        db.close();
        // The handle is released first, since removeDatabase needs the connection unused; the
        // second pass then registers the same name again.
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("s0setup"));
    }
    // Confirms that the new database has a row for the UPDATE to hit; otherwise the later checks
    // would prove nothing.
    ASSERT_EQ(partNumbers(local), QStringLiteral("4711"));
    gDataPath = data;
    PRODUCT_STR product;
    product.Product_Name = QStringLiteral("Pump");
    gProduct_List = {product};
    gProduct_Count = 1;
    gProduct_Index = 0;
    gProjectOpen = true;
    const QString path = project + QStringLiteral("/N.s19");
    writeFile(path, {s0Record(QStringLiteral("KIV-Check>>>4711<<<A // V")), s1Record()});
    // 47 is added although 4711 contains it, and the databases follow the same whole-entry rule as
    // the file.
    EXPECT_EQ(Update_S0_Check_Teilenummer(path, QStringLiteral("47"), QStringLiteral("B")), 0)
        << boxes().join(u'\n').toStdString();
    EXPECT_EQ(s0Texts(path), QStringList{QStringLiteral("KIV-Check>>>4711,47<<<A,B // V")});
    EXPECT_EQ(partNumbers(local), QStringLiteral("4711,47"));
    EXPECT_EQ(partNumbers(central), QStringLiteral("4711,47"));
    EXPECT_TRUE(boxes().isEmpty()) << boxes().join(u'\n').toStdString();

    // Without an open project only the file's own folder learns the number.
    gProjectOpen = false;
    EXPECT_EQ(Update_S0_Check_Teilenummer(path, QStringLiteral("99"), QString()), 0);
    EXPECT_EQ(partNumbers(local), QStringLiteral("4711,47,99"));
    // The central list keeps its earlier state although gDataPath and the product still point to
    // it.
    EXPECT_EQ(partNumbers(central), QStringLiteral("4711,47"));
}

} // namespace

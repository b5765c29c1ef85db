// Label-plate text, hexadecimal text, CAN mask complement, the path test and the week code.
#include "codegen/shared_conversions.h"
#include "shell/helpers/textfile.h"
#include "tests/common/all_state.h"

#include <gtest/gtest.h>
#include <ostream>

namespace {

struct KlischeeCase {
    const char* in;
    int16_t status;
    const char* out;
    const char* messageStart;
};
void PrintTo(const KlischeeCase& c, std::ostream* os) { *os << '"' << c.in << '"'; }

class Klischee : public ::testing::TestWithParam<KlischeeCase> {};

TEST_P(Klischee, CleansOrExplains)
{
    const KlischeeCase& c = GetParam();
    QString text = QString::fromUtf8(c.in), message;
    EXPECT_EQ(Check_Klischee_Text(text, message), c.status);
    EXPECT_EQ(text, QString::fromUtf8(c.out));
    if (c.status == 0)
        EXPECT_TRUE(message.isEmpty()) << message.toStdString();
    else
        EXPECT_TRUE(message.startsWith(QString::fromUtf8(c.messageStart))) << message.toStdString();
    if (c.status != 0)
        EXPECT_TRUE(message.endsWith(QStringLiteral("\r\n Originaltext = ") + QString::fromUtf8(c.in)));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Klischee,
    ::testing::Values(KlischeeCase{"  Typ AB 123456-A ", 0, "123456-A", ""},
                      KlischeeCase{"123456", 5, "", "Länge des Klischeetextes 123456 ist 6). Es muss"},
                      KlischeeCase{"123456 ABC", 5, "", "Bindestrich im Klischeetext nicht gefunden: 123456 ABC"},
                      KlischeeCase{"123456 AB-", 5, "", "Revisionsangabe am Ende des Klischeetexts fehlt: 123456 AB-"}));

TEST(Conversions, HexTextToNumber)
{
    struct Case { const char* hex; double value; bool ok; };
    const Case cases[] = {{"1F", 31, true}, {"1 F", 31, true}, {"", 0, true}, {"ff", 255, true},
                          {"0x1", 0, false}, {"G", 0, false}, {"FFFFFFFF", 4294967295.0, true}};
    for (const Case& c : cases) {
        bool ok = !c.ok;
        EXPECT_EQ(Hex_To_Double(QString::fromLatin1(c.hex), &ok), c.value) << c.hex;
        EXPECT_EQ(ok, c.ok) << c.hex;
    }
}

TEST(Conversions, MaskComplementOf11And29Bits)
{
    struct Case { const char* mask; const char* inverted; bool ok; };
    const Case cases[] = {{"7F0", "F", true},       {"1FFFFFF0", "F", true}, {"0", "7FF", true},
                          {"1F00F00F", "FF0FF0", true}, {"    7F0", "F", true},  {"80000000", "", false},
                          {"xyz", "", false}};
    for (const Case& c : cases) {
        bool ok = !c.ok;
        EXPECT_EQ(Invert_CAN_Mask_Hex(QString::fromLatin1(c.mask), &ok), QString::fromLatin1(c.inverted)) << c.mask;
        EXPECT_EQ(ok, c.ok) << c.mask;
    }
}

TEST(Conversions, PathTestTakesDrivePathsAndPosixPaths)
{
    struct Case { const char* path; bool textOnly; bool ok; };
    const Case cases[] = {
        {"C:\\Daten\\log\\run.txt", true, true},   {"C:\\Daten\\run.doc", true, false},
        {"C:\\Daten\\run.doc", false, true},      {"C:\\Daten\\run.db", false, false},
        {"C:\\Da(ten)\\run.txt", true, false},    {"Daten\\run.txt", true, false},
        {"\\\\server\\share\\x.LOG", true, true},  {"/home/me/run.txt", true, true},
        {"/home/me/Übung 1/run.log", true, true}, {"/home/me/run.s19", false, true},
        {"/home/me/run.db", false, false},        {"home/me/run.txt", true, false},
        {"/home/me/../run.txt", true, false},     {"/home/me;x/run.txt", true, false},
        {"", true, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Check_Path_Name(QString::fromUtf8(c.path), c.textOnly), c.ok) << c.path;
}

TEST(Conversions, WeekCodeOfDates)
{
    struct Case { QDate day; const char* code; };
    const Case cases[] = {{QDate(2009, 1, 1), "MO"},  {QDate(2009, 1, 3), "MO"},  {QDate(2009, 1, 4), "MP"},
                          {QDate(2009, 3, 21), "MZ"}, {QDate(2009, 3, 22), "NA"}, {QDate(2008, 12, 28), "MO"}};
    for (const Case& c : cases) {
        QString value = c.day.toString(QStringLiteral("dd.MM.yyyy"));
        EXPECT_EQ(KW_Code_Convert(value), QString::fromLatin1(c.code)) << value.toStdString();
        // The code of a date is the code the date's own week checks out with.
        EXPECT_EQ(kiv::graph::weekCodeOf(c.day), QString::fromLatin1(c.code));
    }
}

// A code decodes into the one cycle from 29 December 2008 to 6 December 2021, whatever
// day it is today.
TEST(Conversions, WeekCodeDecodesIntoTheCycleFrom2008To2021)
{
    kivtest::resetAllState();
    struct Case { const char* code; QDate monday; };
    const Case cases[] = {{"MO", QDate(2008, 12, 29)}, {"MP", QDate(2009, 1, 5)}, {"NA", QDate(2009, 3, 23)},
                          {"MA", QDate(2021, 9, 6)},   {"MN", QDate(2021, 12, 6)}};
    for (const QDate today : {QDate(2009, 6, 1), QDate(2021, 9, 8), QDate(2026, 12, 16), QDate(2031, 2, 2)}) {
        kiv::graph::setConversionClock([today] { return today; });
        for (const Case& c : cases) {
            QString value = QString::fromLatin1(c.code);
            EXPECT_EQ(KW_Code_Convert(value), c.monday.toString(QStringLiteral("dd.MM.yyyy")))
                << c.code << " " << today.toString().toStdString();
        }
        // An empty value is today; its code comes back as a Monday of the cycle, a whole
        // number of cycles before the Monday of today's week.
        QString empty;
        const QString code = KW_Code_Convert(empty);
        EXPECT_EQ(empty, today.toString(QStringLiteral("dd.MM.yyyy")));
        QString codeValue = code;
        const QDate monday = kiv::graph::parseWeekDate(KW_Code_Convert(codeValue));
        EXPECT_EQ(monday.dayOfWeek(), 1);
        EXPECT_GE(monday, QDate(2008, 12, 29));
        EXPECT_LE(monday, QDate(2021, 12, 6));
        const QDate weekMonday = today.addDays(1 - today.dayOfWeek() % 7); // weeks begin on Sunday
        const qint64 back = monday.daysTo(weekMonday);
        EXPECT_EQ(back % (26 * 26 * 7), 0) << code.toStdString() << " " << today.toString().toStdString();
        EXPECT_EQ(kiv::graph::weekCodeOf(monday.addDays(-1)), code); // Sunday started the week
    }
    QString bad = QStringLiteral("no date");
    EXPECT_EQ(KW_Code_Convert(bad), QString());
    kiv::graph::setConversionClock(nullptr);
}

} // namespace

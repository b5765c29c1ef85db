// Label-plate text, hexadecimal text, CAN mask complement, the path test and the week code.
#include "codegen/shared_conversions.h"
#include "factorydb/logdb/week_code.h"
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

// A code repeats every 676 weeks; it decodes into the latest week of that code that has
// begun by today (the week begins on the Sunday before its Monday), never into a week to come.
TEST(Conversions, WeekCodeDecodesIntoTheLatestWeekThatHasBegun)
{
    kivtest::resetAllState();
    struct Case { QDate today; const char* code; QDate monday; };
    const Case cases[] = {
        // a code of this year is this year's week, not one 13 years back
        {QDate(2026, 12, 17), "WP", QDate(2026, 12, 14)},
        {QDate(2026, 12, 19), "WP", QDate(2026, 12, 14)},
        // next week's code names the week 676 weeks earlier
        {QDate(2026, 12, 17), "WQ", QDate(2014, 1, 6)},
        // on a Sunday the week that began today
        {QDate(2026, 12, 20), "WQ", QDate(2026, 12, 21)},
        {QDate(2026, 12, 17), "MO", QDate(2021, 12, 13)},
        {QDate(2026, 12, 17), "MP", QDate(2021, 12, 20)},
        {QDate(2026, 12, 17), "NA", QDate(2022, 3, 7)},
        {QDate(2026, 12, 17), "MA", QDate(2021, 9, 6)},
        {QDate(2026, 12, 17), "MN", QDate(2021, 12, 6)},
        // the turn of the cycle: the second MO begins on Sunday 12 December 2021
        {QDate(2021, 12, 11), "MO", QDate(2008, 12, 29)},
        {QDate(2021, 12, 12), "MO", QDate(2021, 12, 13)},
        {QDate(2021, 12, 12), "MP", QDate(2009, 1, 5)},
        {QDate(2009, 6, 1), "MO", QDate(2008, 12, 29)},
        {QDate(2009, 6, 1), "NA", QDate(2009, 3, 23)},
        // a week that lies wholly before the first cycle still decodes into the past
        {QDate(2009, 6, 1), "MA", QDate(2008, 9, 22)},
        {QDate(2035, 1, 1), "MO", QDate(2034, 11, 27)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(kiv::graph::mondayOfWeekCode(QString::fromLatin1(c.code), c.today), c.monday)
            << c.code << " " << c.today.toString(Qt::ISODate).toStdString();
        kiv::graph::setConversionClock([today = c.today] { return today; });
        QString value = QString::fromLatin1(c.code);
        EXPECT_EQ(KW_Code_Convert(value), c.monday.toString(QStringLiteral("dd.MM.yyyy"))) << c.code;
    }
    // today's code, as the writers write it, comes back as the Monday of today's week
    for (QDate today = QDate(2026, 11, 29); today <= QDate(2027, 1, 9); today = today.addDays(1)) {
        kiv::graph::setConversionClock([today] { return today; });
        QString empty;
        QString code = KW_Code_Convert(empty);
        EXPECT_EQ(empty, today.toString(QStringLiteral("dd.MM.yyyy")));
        EXPECT_EQ(code, kiv::factorydb::logdb::productionWeekCode(today));
        const QDate monday = kiv::graph::parseWeekDate(KW_Code_Convert(code));
        const QDate weekMonday = today.addDays(1 - today.dayOfWeek() % 7);
        EXPECT_EQ(monday, weekMonday) << today.toString(Qt::ISODate).toStdString();
    }
    QString bad = QStringLiteral("no date");
    EXPECT_EQ(KW_Code_Convert(bad), QString());
    kiv::graph::setConversionClock(nullptr);
}

} // namespace

// The Velk and parameter-mask windows' pure rules, as tables.
#include "windows/service/orn/orn_rules.h"
#include "windows/service/velk/velk_rules.h"

#include "shell/texts/lng.h"
#include "tests/common/station_profiles.h"

#include <gtest/gtest.h>

namespace {

// Each refusal case has a single flag false, which ties each number to one condition; 0 means the
// action may go ahead.
TEST(VelkRules, GateAndLayout)
{
    using kiv::velk::Gate;
    EXPECT_EQ(kiv::velk::gateRefusal(Gate{false, true, true}), 705);
    EXPECT_EQ(kiv::velk::gateRefusal(Gate{true, false, true}), 706);
    EXPECT_EQ(kiv::velk::gateRefusal(Gate{true, true, false}), 707);
    EXPECT_EQ(kiv::velk::gateRefusal(Gate{true, true, true}), 0);
    EXPECT_EQ(kiv::velk::layoutText(4664), QStringLiteral("V0"));
    EXPECT_EQ(kiv::velk::layoutText(4665), QStringLiteral("V1"));
    // A layout word that is not known is shown with its number in brackets; 65535 is what an
    // erased word reads as.
    EXPECT_EQ(kiv::velk::layoutText(65535), QStringLiteral("n/a [65535]"));
    EXPECT_TRUE(kiv::velk::lastParameterEditable(4665));
    EXPECT_FALSE(kiv::velk::lastParameterEditable(4664));
    // The layout word takes 0x200 and the parameters follow from 0x202 with two bytes each: 0x202
    // + 2 * 5 = 0x20C.
    EXPECT_EQ(kiv::velk::parameterAddress(5), 0x20C);
}

// Separates numbers outside the unsigned 16-bit range from text that is no number. A refused text
// gives the value 0, so callers must look at ok first. The empty text leaves two spaces in its
// message.
TEST(VelkRules, ValueCheck)
{
    kivtest::profiles::language(2);
    struct C {
        const char* text;
        bool ok;
        int32_t value;
        const char* message;
    };
    const C cases[] = {{"65535", true, 65535, ""},
                       {"0", true, 0, ""},
                       {"65536", false, 0, "Value 65536 must be in range 0-65535!"},
                       {"-1", false, 0, "Value -1 must be in range 0-65535!"},
                       {"12a", false, 0, "Value 12a is invalid"},
                       {"", false, 0, "Value  is invalid"}};
    for (const auto& c : cases) {
        const auto r = kiv::velk::checkValue(QString::fromUtf8(c.text));
        EXPECT_EQ(r.ok, c.ok) << c.text;
        EXPECT_EQ(r.value, c.value) << c.text;
        EXPECT_EQ(r.message, QString::fromUtf8(c.message)) << c.text;
    }
}

// Parses the built-in list anew for each test, because gtest creates a fresh fixture object every
// time. A test can therefore change table without affecting the others.
class OrnRules : public ::testing::Test {
protected:
    void SetUp() override
    {
        kivtest::profiles::language(2);
        QString message;
        // 0 means the list was parsed. A failed ASSERT in SetUp keeps the test body from running
        // on an incomplete table.
        ASSERT_EQ(kiv::orn::initFieldFrom(kiv::orn::builtInListPieces(), table, message), 0) << message.toStdString();
    }
    std::vector<ORN_Parameter> table;
};

TEST_F(OrnRules, BuiltInListHas49Rows)
{
    ASSERT_EQ(table.size(), 49u);
    EXPECT_EQ(table[0].Name, QStringLiteral("Kippen"));
    EXPECT_EQ(table[6].Name, QStringLiteral("Pumpe"));
    EXPECT_EQ(table[0].Unit, QStringLiteral("an/aus"));
    EXPECT_TRUE(kiv::orn::isSwitch(table[3]));
    EXPECT_FALSE(kiv::orn::isSwitch(table[7]));
    EXPECT_EQ(table[7].Default, 750);
    EXPECT_EQ(table[18].Default, 10300);
    EXPECT_EQ(table[19].Default, 0);
    // The trailing space belongs to the name in the list.
    EXPECT_EQ(table[12].Name, QStringLiteral("5_Joystick_AH_kippen analog_mitte_min "));
    // A row without a name still takes its place, so the rows after it keep their index and
    // address.
    EXPECT_TRUE(table[28].Name.isEmpty());
    EXPECT_EQ(table[44].Name, QStringLiteral("Übersetz. Sich.sys-KranV"));
    EXPECT_EQ(table[48].Name, QStringLiteral("Y-Achse Kalibrierwert"));
    // 0x204 + 2 * 48 = 0x264; a row added or removed earlier in the list would move this address.
    EXPECT_EQ(table[48].Address, 0x264);
    EXPECT_EQ(table[30].Min, -20000);
    EXPECT_EQ(kiv::orn::rowCaption(3, table[3]), QStringLiteral("05: Unterfahrschutz"));
}

TEST_F(OrnRules, ListErrors)
{
    std::vector<ORN_Parameter> t;
    QString message;
    // Splitting at the commas gives five elements, but a row needs six. Nothing is added to the
    // table.
    EXPECT_EQ(kiv::orn::initFieldFrom({"1,0,1,0,a"}, t, message), 5);
    EXPECT_EQ(message, QStringLiteral("Error: Number of elements (5) cannot be divided by 6."));
    EXPECT_TRUE(t.empty());
    // Six elements this time, so the count passes and the x in second place is what fails. The
    // message quotes the first four elements, the numeric ones; the texts a and b are left out.
    // The result is again 5, so only the message tells the two errors apart.
    EXPECT_EQ(kiv::orn::initFieldFrom({"1,x,1,0,a,b"}, t, message), 5);
    EXPECT_EQ(message, QStringLiteral("Error: value not numeric: 1, x, 1, 0"));
}

// A number row accepts its limits and falls back to the default outside them. A switch row does
// not apply its 0 to 1 range to stored words: 5 is shown as 1.
TEST_F(OrnRules, ShownValues)
{
    EXPECT_EQ(kiv::orn::shownValue(table[10], 30000), 5600) << "out of range shows the default";
    EXPECT_EQ(kiv::orn::shownValue(table[10], int16_t(-1)), -1);
    EXPECT_EQ(kiv::orn::shownValue(table[10], -20000), -20000);
    EXPECT_EQ(kiv::orn::shownValue(table[4], 5), 1) << "a switch storing 5 is on";
    EXPECT_EQ(kiv::orn::shownValue(table[4], 0), 0);
}

TEST_F(OrnRules, RowChecks)
{
    struct C {
        int row;
        const char* text;
        bool ok;
        const char* tail;
    };
    // The cases cover three refusals: not numeric, not an integer, out of range. "007" and "+5"
    // are whole numbers by value but are refused as well, so only the plain notation passes. The
    // limit -20000 itself is valid.
    const C cases[] = {{10, "12.5", false, " is not an integer"}, {10, "1.5", false, " is not an integer"},
                       {10, "007", false, " is not an integer"},  {10, "+5", false, " is not an integer"},
                       {10, "abc", false, " is not numeric"},     {10, "30000", false, " must be in range -20000 - 20000!"},
                       {10, "-20000", true, ""},                  {0, "1", true, ""},
                       {0, "2", false, " must be in range 0 - 1!"}};
    for (const auto& c : cases) {
        const QString caption = kiv::orn::rowCaption(c.row, table[size_t(c.row)]);
        const auto r = kiv::orn::checkRow(table[size_t(c.row)], caption, QString::fromUtf8(c.text));
        EXPECT_EQ(r.ok, c.ok) << c.text;
        if (!c.ok) {
            // Only the start and the end of the message are compared; the start must quote the
            // text exactly as typed.
            EXPECT_TRUE(r.message.startsWith(QStringLiteral("Value at ") + caption + " = " + c.text)) << r.message.toStdString();
            EXPECT_TRUE(r.message.endsWith(QString::fromUtf8(c.tail))) << r.message.toStdString();
        }
    }
}

// Row i fills bytes 2 * i and 2 * i + 1, so 49 rows make 98 bytes and row 48 ends the block at 96
// and 97. The negative value checks that the sign survives both directions.
TEST_F(OrnRules, BlockIsMostSignificantByteFirst)
{
    table[0].Value = 1;
    table[1].Value = -1;
    table[48].Value = 0x1234;
    const auto b = kiv::orn::valueBlock(table);
    ASSERT_EQ(b.size(), 98u);
    EXPECT_EQ(b[0], 0);
    EXPECT_EQ(b[1], 1);
    EXPECT_EQ(b[2], 0xFF);
    EXPECT_EQ(b[3], 0xFF);
    EXPECT_EQ(b[96], 0x12);
    EXPECT_EQ(b[97], 0x34);
    // The second argument is the row number, not the byte offset.
    EXPECT_EQ(kiv::orn::blockWord(b, 1), -1);
    EXPECT_EQ(kiv::orn::blockWord(b, 48), 0x1234);
}

} // namespace

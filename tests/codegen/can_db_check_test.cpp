// The CAN database check: each chain on one block, the cross checks, data points and routes.
#include "codegen/checks/can_db_check.h"
#include "codegen/checks/can_readings.h"
#include "shell/texts/lng.h"
#include "shell/shell_globals.h"
#include "tests/codegen/codegen_fixture.h"
#include "tests/common/station_profiles_low.h"

#include <random>

using namespace kiv::codegen;
using namespace kivtest;

namespace {

class CanDbCheck : public CodegenTest {};

// A block without findings, from which the tests spoil single fields. The fields are text, as the
// check reads them. A mux_length of 0 means no multiplexer, a mask of 0 leaves no identifier bit
// open, and NONE means that the block is not routed.
CAN_BLOCK_STR goodBlock(const QString& name, const QString& id = "0x100")
{
    CAN_BLOCK_STR b;
    b.name = name;
    b.can_bus = "CAN_BUS_0";
    b.can_id = id;
    b.can_id_extended = "0";
    b.send_Period_ms_max = "100";
    b.send_Period_ms_min = "10";
    b.data_length = "8";
    b.send = "0";
    b.can_bus_gw = "NONE";
    b.can_id_mask = "0";
    b.mux_start = "0";
    b.mux_length = "0";
    b.mux_val = "0";
    return b;
}

// The factor is 1 because 0 is a finding of its own. Sign and data format keep their defaults;
// tests that need others set them afterwards.
CAN_DP_STR goodDp(const QString& name, const QString& block, const QString& start, const QString& length)
{
    CAN_DP_STR d;
    d.variable_Name = name;
    d.CAN_Block_Name = block;
    d.bit_start = start;
    d.bit_length = length;
    d.factor = 1;
    return d;
}

// Findings are separated by an empty line, and each starts with a numbered label and a tab. Only
// the text after the first tab is kept, so "Fehler 1:\tBeim ..." becomes "Beim ...". A single line
// break inside a finding stays, as in the long multiplexer message.
QStringList messages(const QString& text)
{
    QStringList out;
    for (const QString& part : text.split("\r\n\r\n", Qt::SkipEmptyParts))
        out << part.section('\t', 1);
    return out;
}

// Runs the check and returns the bare messages. The text is filled beforehand to show that a run
// without findings leaves it untouched; a run with findings must return 5.
QStringList check(const CanCheckInput& in)
{
    QString text = "unchanged";
    const int16_t s = validateCanDb(in, text);
    if (s == 0) {
        EXPECT_EQ(text, "unchanged");
        return {};
    }
    EXPECT_EQ(s, 5);
    return messages(text);
}

// The mask is a bit set of the module's buses: 3 has bits 0 and 1 set, so CAN_BUS_0 and CAN_BUS_1
// exist and CAN_BUS_2 does not.
CanCheckInput oneBlock(const CAN_BLOCK_STR& b)
{
    CanCheckInput in;
    in.blocks = {b};
    in.hwCanMask = "3";
    return in;
}

// The lists are joined into one text so that a failure prints readable lines. A braced list with
// commas must stand in parentheses in the call, or the preprocessor takes its parts for further
// macro arguments.
#define EXPECT_MSGS(a, b) EXPECT_EQ((a).join("\n").toStdString(), QStringList(b).join("\n").toStdString())
const QString kAt = "At CAN block 'B' ";

} // namespace

TEST_F(CanDbCheck, BlockChains)
{
    // spoil changes a fresh good block, and expected holds the messages in the order in which the
    // check reports them.
    struct Case {
        const char* what;
        std::function<void(CAN_BLOCK_STR&)> spoil;
        QStringList expected;
    };
    // Name, period and bus form one chain that stops at its first finding, while the CAN-ID has
    // its own. So a bad period hides the missing bus, and an empty name hides it too but not the
    // missing 0x. The multiplexer is measured in bits: with 2 data bytes, 12 + 4 = 16 just fits
    // and 13 + 4 = 17 does not, while a length of 0 is not measured at all.
    const std::vector<Case> cases{
        {"good", [](CAN_BLOCK_STR&) {}, {}},
        {"std limit", [](CAN_BLOCK_STR& b) { b.can_id = "0x7FF"; }, {}},
        {"std over", [](CAN_BLOCK_STR& b) { b.can_id = "0x800"; }, {"At CAN block 'B' the maximum value of CAN-ID is '0x7FF'. Otherwise use 'extended CAN-ID'."}},
        {"std four digits", [](CAN_BLOCK_STR& b) { b.can_id = "0x07FF"; }, {"At CAN block 'B' the maximum value of CAN-ID is '0x7FF'. Otherwise use 'extended CAN-ID'."}},
        {"ext limit", [](CAN_BLOCK_STR& b) { b.can_id = "0x3FFFFFFF"; b.can_id_extended = "1"; }, {}},
        {"ext over", [](CAN_BLOCK_STR& b) { b.can_id = "0x7FFFFFFF"; b.can_id_extended = "1"; }, {"At CAN block 'B' the maximum value of CAN-ID is '0x3FFFFFFF'."}},
        {"letter O", [](CAN_BLOCK_STR& b) { b.can_id = "Ox100"; },
         {"At CAN block 'B' as prefix of the CAN-ID write '0x'. Instead of number 'Null' + 'x' you wrote the sign 'O' + 'x' - please correct it."}},
        {"no 0x", [](CAN_BLOCK_STR& b) { b.can_id = "100"; }, {"At CAN block 'B' in CAN-ID the '0x' is missing."}},
        {"bare 0x", [](CAN_BLOCK_STR& b) { b.can_id = "0x"; }, {"In table CAN-Block in line 0 there's no correct CAN-ID in hex format 0x... specified."}},
        {"inner 0x", [](CAN_BLOCK_STR& b) { b.can_id = "1230x45"; b.can_id_extended = "1"; }, {}},
        {"trailing h", [](CAN_BLOCK_STR& b) { b.can_id = "0x1FFh"; }, {"At CAN block 'B' the CAN-ID wasn't specified as valid hex value with prefix '0x'."}},
        {"dlc 9", [](CAN_BLOCK_STR& b) { b.data_length = "9"; },
         {"At CAN block 'B' no valid DLC was entered [0..8]!", "At CAN block 'B' the data length may not exceed 8 bytes."}},
        {"dlc -1", [](CAN_BLOCK_STR& b) { b.data_length = "-1"; }, {"At CAN block 'B' no valid DLC was entered [0..8]!"}},
        {"mux 0xFF", [](CAN_BLOCK_STR& b) { b.mux_val = "0xFF"; }, {}},
        {"mux 256", [](CAN_BLOCK_STR& b) { b.mux_val = "256"; }, {"At CAN block 'B' the valid range of Mux val is 0-255 (0x0-0xFF)."}},
        {"mux zz", [](CAN_BLOCK_STR& b) { b.mux_val = "zz"; }, {"At CAN block 'B' the value Mux val '&HZZ' invalid."}},
        {"mux beyond the data length", [](CAN_BLOCK_STR& b) { b.data_length = "2"; b.mux_start = "56"; b.mux_length = "8"; },
         {"At CAN block 'B' the multiplexer (Mux_start + Mux_length) may not exceed the size of data bytes. The data length "
          "could be extended to 8 bytes."}},
        {"mux at the data length's end", [](CAN_BLOCK_STR& b) { b.data_length = "2"; b.mux_start = "12"; b.mux_length = "4"; }, {}},
        {"mux a bit beyond", [](CAN_BLOCK_STR& b) { b.data_length = "2"; b.mux_start = "13"; b.mux_length = "4"; },
         {"At CAN block 'B' the multiplexer (Mux_start + Mux_length) may not exceed the size of data bytes. The data length "
          "could be extended to 8 bytes."}},
        {"no mux beyond", [](CAN_BLOCK_STR& b) { b.data_length = "0"; b.mux_start = "56"; b.mux_length = "0"; }, {}},
        {"mask no 0x", [](CAN_BLOCK_STR& b) { b.can_id_mask = "7FF"; }, {"At CAN block 'B' in CAN-ID mask the '0x' is missing."}},
        {"mask over", [](CAN_BLOCK_STR& b) { b.can_id_mask = "0x800"; },
         {"At CAN block 'B' the maximum value of CAN-ID mask is '0x7FF'. Otherwise use 'extended CAN-ID'."}},
        {"period and bus", [](CAN_BLOCK_STR& b) { b.send_Period_ms_max = "x"; b.can_bus = "CAN_BUS_2"; },
         {"At CAN block 'B' no valid maximum cycle time was entered!"}},
        {"bus missing", [](CAN_BLOCK_STR& b) { b.can_bus = "CAN_BUS_2"; },
         {"At CAN block 'B' the CAN bus was CAN_BUS_2 was used. It's in this module not available. The CAN bus number 0,1 are available and can be used."}},
        {"bus 31", [](CAN_BLOCK_STR& b) { b.can_bus = "31"; },
         {"At CAN block 'B' the CAN bus was 31 was used. It's in this module not available. The CAN bus number 0,1 are available and can be used."}},
        {"carriage return", [](CAN_BLOCK_STR& b) { b.name = "B\r"; }, {"At CAN block 'B\r' for the name the invalid sign '#13' was used. Remove it!"}},
        {"self route", [](CAN_BLOCK_STR& b) { b.can_bus_gw = "CAN_BUS_0"; },
         {"At CAN block 'B' CAN bus GW must be routed to another bus than CAN_BUS_0."}},
        {"empty name", [](CAN_BLOCK_STR& b) { b.name = ""; b.can_bus = "CAN_BUS_4"; b.can_id = "100"; },
         {"At CAN block '' no description was entered!", "At CAN block '' in CAN-ID the '0x' is missing."}},
    };
    for (const Case& c : cases) {
        // Built anew for each case, so no spoiled field carries over into the next.
        CAN_BLOCK_STR b = goodBlock("B");
        c.spoil(b);
        EXPECT_MSGS(check(oneBlock(b)), c.expected) << c.what;
    }
    (void)kAt;
}

TEST_F(CanDbCheck, MaskOverlapAndLaterBlocks)
{
    CanCheckInput in = oneBlock(goodBlock("A", "0x100"));
    // The set bits of the mask are the open ones. With 0x00F, block A takes 0x100 to 0x10F, and
    // 0x105 lies within that range.
    in.blocks[0].can_id_mask = "0x00F";
    in.blocks.push_back(goodBlock("C", "0x105"));
    EXPECT_MSGS(check(in), (QStringList{"The CAN-ID '0x105' of CAN block 'C' is in CAN mask of block 'A'. Select another CAN-ID for "
                                      "block 'C' or in another mask for the block 'A '."}));
    // Once block C is a sending block, the same overlap is no finding.
    in.blocks[1].send = "1";
    EXPECT_MSGS(check(in), QStringList{});
    in.blocks[1].send = "0";
    // Overlapping identifiers are allowed when both blocks have a multiplexer at the same place
    // and of the same length but with different values, here 1 and 2.
    in.blocks[0].mux_length = in.blocks[1].mux_length = "8";
    in.blocks[0].mux_val = "1";
    in.blocks[1].mux_val = "2";
    EXPECT_MSGS(check(in), QStringList{});

    // Three blocks of one name: one finding; same identifier with default multiplexer fields.
    CanCheckInput twice = oneBlock(goodBlock("Speed"));
    twice.blocks.push_back(goodBlock("Speed", "0x101"));
    twice.blocks.push_back(goodBlock("Speed", "0x102"));
    twice.blocks.push_back(goodBlock("Other", "0x102"));
    twice.dataPoints = {goodDp("Speed", "Other", "0", "8")};
    // The data point "Speed" gives no C1: the name was reported already.
    EXPECT_MSGS(check(twice), (QStringList{"The block name 'Speed' is declared several times. Use it only for one block!",
                                         "The block name 'Speed' conatins a MUX definition because e.g. the CAN block 'Other' has "
                                         "the same CAN ID.\r\nAll MUX blocks need the same definition of Mux_start(0, 0), "
                                         "Mux_length (0, 0) and different Mux_val (0, 0)."}));
}

TEST_F(CanDbCheck, DataPointsAndRoutes)
{
    CanCheckInput in = oneBlock(goodBlock("B"));
    // Two data bytes leave 16 bits in block B, so that points c and d below run past its end.
    in.blocks[0].data_length = "2";
    in.blocks.push_back(goodBlock("M", "0x200"));
    // The multiplexer of M now takes bits 0 to 7, exactly the bits of "Temp-1", which is therefore
    // not reported as cutting into it.
    in.blocks[1].mux_length = "8";
    // In B, a covers bits 0 to 15 and b, at 4 to 9, lies inside it. c would end at bit 17 and d at
    // 23, beyond 16 bits, and they get only the size finding although they also touch a. In M, b2
    // and c2 lie within a2. e covers bits 4 to 11 and so meets both "Temp-1" and the multiplexer.
    in.dataPoints = {goodDp("a", "B", "0", "16"), goodDp("b", "B", "4", "6"), goodDp("c", "B", "8", "10"),
                     goodDp("a2", "M", "16", "16"), goodDp("b2", "M", "20", "2"), goodDp("c2", "M", "24", "2"),
                     goodDp("d", "B", "8", "16"), goodDp("Temp-1", "M", "0", "8"), goodDp("e", "M", "4", "8"),
                     goodDp("f", "Engine", "0", "8"), goodDp("g", "M", "abc", "8"), goodDp("h", "M", "16", "1")};
    // Index 11 is h: a signed value needs at least 2 bits, and h has one. That finding ends its
    // checks, so its overlap with a2 is not reported.
    in.dataPoints[11].is_signed = 1;
    // Index 8 is e. A zero factor does not stop its other checks, so e appears three times in the
    // expected list.
    in.dataPoints[8].factor = 0;
    // The first route has a blank output, the second names a bus outside the mask 3, and the third
    // has no number after its prefix.
    in.routes = {CAN_GATEWAY_STR{"CAN_BUS_0", " "}, CAN_GATEWAY_STR{"CAN_BUS_0", "CAN_BUS_3"},
                 CAN_GATEWAY_STR{"CAN_BUS_x", "CAN_BUS_1"}};
    // The order of the messages is checked as well: data points in table order, then the routes.
    EXPECT_MSGS(check(in),
              (QStringList{
                  "The value range of CAN datapoint 'b' overlapps with a range of another datapoint of the same CAN block 'B'. Correct the datapoints.",
                  "At CAN datapoint 'c' the value range may not exceed the size of data bytes of CAN block 'B' exceeded. The data length could be extended to 8 bytes.",
                  "The value range of CAN datapoint 'b2' overlapps with a range of another datapoint of the same CAN block 'M'. Correct the datapoints.",
                  "The value range of CAN datapoint 'c2' overlapps with a range of another datapoint of the same CAN block 'M'. Correct the datapoints.",
                  "At CAN datapoint 'd' the value range may not exceed the size of data bytes of CAN block 'B' exceeded. The data length could be extended to 8 bytes.",
                  "At CAN datapoint 'Temp-1' the name contains a hyphen '-'. Remove it!",
                  "At CAN datapoint 'e' the factor '0' was entered. It must be > 0!",
                  "The value range of CAN datapoint 'e' overlapps with a range of another datapoint of the same CAN block 'M'. Correct the datapoints.",
                  "The value range of CAN datapoint 'e' overlapps with a range of the multiplex datapoint of CAN block 'M'. Correct the datapoints.",
                  "At CAN datapoint 'f' the appropriate CAN block name was not found.",
                  "At CAN datapoint 'g' no valid bit start was entered.",
                  "At CAN datapoint 'h' a datapoint length of minimum 2 instead of 1 bit required because data type is 'SIGNED'.",
                  "The gateway CAN bus in line 0 is invalid!",
                  "The gateway CAN bus CAN_BUS_3' is invalid because this CAN bus doesn't exist in module!",
                  "The gateway CAN bus CAN_BUS_x' is invalid because this CAN bus doesn't exist in module!"}));
}

// Overlaps by the bits each data point occupies, Intel (0) and Motorola (1) alike, the
// multiplexer (Intel) included: the later data point in start order gets the finding.
TEST_F(CanDbCheck, OverlapsAreTheBitsTheDataPointsShare)
{
    // The order value goes into dataformat.
    struct Point {
        const char* name;
        const char* start;
        const char* length;
        int32_t order;
    };
    struct Case {
        const char* what;
        std::vector<Point> points;
        const char* muxStart;
        const char* muxLength;
        QStringList overlapping; // data points that share bits with an earlier one
        QStringList onTheMux;    // data points that cut into the multiplexer
    };
    // An Intel position p is bit p % 8 of byte p / 8, while a Motorola position counts each byte
    // from its top, so it is bit 7 - p % 8. In the first case Intel 21 to 29 takes bits 5 to 7 of
    // byte 2 and 0 to 5 of byte 3; Motorola 19 to 25 takes bits 4 to 0 of byte 2 and 7 and 6 of
    // byte 3, so nothing is shared. A point on exactly the multiplexer's bits counts as the
    // multiplexer itself; one that shares only some bits, or holds more, is reported.
    const std::vector<Case> cases{
        {"Intel 21,9 beside Motorola 19,7", {{"A", "21", "9", 0}, {"B", "19", "7", 1}}, "0", "0", {}, {}},
        {"low nibble of byte 0 twice", {{"A", "0", "4", 0}, {"B", "4", "4", 1}}, "0", "0", {"B"}, {}},
        {"Motorola ends in bit 0", {{"A", "0", "8", 0}, {"B", "7", "8", 1}}, "0", "0", {"B"}, {}},
        {"Motorola byte 0, Intel byte 1", {{"A", "0", "8", 1}, {"B", "8", "8", 0}}, "0", "0", {}, {}},
        {"Motorola over two bytes", {{"A", "0", "16", 1}, {"B", "8", "4", 0}}, "0", "0", {"B"}, {}},
        {"Motorola nibbles", {{"A", "0", "4", 1}, {"B", "4", "4", 1}}, "0", "0", {}, {}},
        {"Motorola nibbles sharing", {{"A", "0", "6", 1}, {"B", "4", "4", 1}}, "0", "0", {"B"}, {}},
        {"Intel after Intel", {{"A", "16", "8", 0}, {"B", "24", "8", 0}}, "0", "0", {}, {}},
        {"Intel within an earlier Intel", {{"A", "0", "16", 0}, {"B", "4", "2", 0}, {"C", "8", "2", 0}}, "0", "0", {"B", "C"}, {}},
        {"Motorola over the multiplexer's bit 0", {{"A", "7", "8", 1}}, "0", "8", {}, {"A"}},
        {"Intel after the multiplexer", {{"A", "8", "8", 0}}, "0", "8", {}, {}},
        {"the multiplexer itself, Intel", {{"S", "0", "8", 0}}, "0", "8", {}, {}},
        {"the multiplexer itself, Motorola", {{"S", "0", "8", 1}}, "0", "8", {}, {}},
        {"Intel holding the multiplexer and more", {{"A", "0", "16", 0}}, "0", "8", {}, {"A"}},
        {"Motorola in the multiplexer's nibble", {{"A", "4", "2", 1}}, "0", "4", {}, {"A"}},
        {"Motorola beside the multiplexer's nibble", {{"A", "0", "4", 1}}, "0", "4", {}, {}},
    };
    for (const Case& c : cases) {
        // The block has 8 data bytes, and the points end within them, so no size finding mixes
        // with the overlaps.
        CanCheckInput in = oneBlock(goodBlock("M"));
        in.blocks[0].mux_start = c.muxStart;
        in.blocks[0].mux_length = c.muxLength;
        for (const Point& p : c.points) {
            in.dataPoints.push_back(goodDp(p.name, "M", p.start, p.length));
            in.dataPoints.back().dataformat = p.order;
        }
        // The expected texts are built point by point, the overlap with other data points before
        // the one with the multiplexer, which is the order the check reports them in.
        QStringList expected;
        for (const Point& p : c.points) {
            if (c.overlapping.contains(p.name))
                expected << QString("The value range of CAN datapoint '%1' overlapps with a range of another datapoint of the "
                                    "same CAN block 'M'. Correct the datapoints.").arg(p.name);
            if (c.onTheMux.contains(p.name))
                expected << QString("The value range of CAN datapoint '%1' overlapps with a range of the multiplex datapoint "
                                    "of CAN block 'M'. Correct the datapoints.").arg(p.name);
        }
        EXPECT_MSGS(check(in), expected) << c.what;
    }
}

// A data point name used twice: one finding at its first data point, naming its block and the
// block of its second; names differing in case are two names.
TEST_F(CanDbCheck, ADataPointNameUsedTwiceIsReportedOnceAtItsFirst)
{
    struct Case {
        const char* what;
        std::vector<CAN_DP_STR> points;
        QStringList expected;
    };
    // Both markers are filled by one call of arg(), the block of the first use and then that of
    // the second. With the name in B, C and A the message names B and C; the third use is not
    // mentioned.
    const QString twice = "At CAN datapoint 'Speed' of CAN block '%1' the datapoint name is declared several times. "
                          "It's also in block '%2'. Use this name only for one datapoint!";
    // Points that share a block start at bits 0 and 8, so they do not overlap and the name is the
    // only thing that can be reported.
    const std::vector<Case> cases{
        {"once each", {goodDp("Speed", "A", "0", "8"), goodDp("Level", "B", "0", "8")}, {}},
        {"two blocks", {goodDp("Speed", "A", "0", "8"), goodDp("Speed", "B", "0", "8")}, {twice.arg("A", "B")}},
        {"three blocks", {goodDp("Speed", "B", "0", "8"), goodDp("Speed", "C", "0", "8"), goodDp("Speed", "A", "8", "8")},
         {twice.arg("B", "C")}},
        {"one block", {goodDp("Speed", "A", "0", "8"), goodDp("Speed", "A", "8", "8")}, {twice.arg("A", "A")}},
        {"letter case", {goodDp("Speed", "A", "0", "8"), goodDp("speed", "B", "0", "8")}, {}},
    };
    for (const Case& c : cases) {
        // Three identifiers that differ, since equal ones would add a multiplexer finding to the
        // expected list.
        CanCheckInput in = oneBlock(goodBlock("A", "0x100"));
        in.blocks.push_back(goodBlock("B", "0x101"));
        in.blocks.push_back(goodBlock("C", "0x102"));
        in.dataPoints = c.points;
        EXPECT_MSGS(check(in), c.expected) << c.what;
    }
}

TEST_F(CanDbCheck, SharedTablesAndTheGermanTexts)
{
    // Switches the messages to German; the expected text below depends on it.
    kivtest::profiles::language(1);
    // This entry point takes its input from the shared tables instead of a CanCheckInput. The
    // identifier lacks its 0x, which gives exactly one finding.
    gCAN_Block = {goodBlock("B", "100")};
    gCAN_Block_Count = 1;
    gMCU_HW_DEF.HW_CAN_Mask = "1";
    QString text;
    // The raw text is compared here, with the number, the tab and the empty line at the end that
    // messages() takes off in the other tests.
    ASSERT_EQ(Validate_CAN_DP(text), 5);
    EXPECT_EQ(text, QString::fromUtf8("Fehler 1:\tBeim CAN-Block 'B' fehlt bei der CAN-ID das '0x'.\r\n\r\n"));
    // The count decides how many blocks are checked: the faulty block is still in the table, yet
    // nothing is reported.
    gCAN_Block_Count = 0;
    text = "kept";
    EXPECT_EQ(Validate_CAN_DP(text), 0);
    // Without findings the caller's text is left as it was, not cleared.
    EXPECT_EQ(text, "kept");
}

TEST_F(CanDbCheck, ReadingsOfHexAndBuses)
{
    // The digits are read without a 0x in front. An empty text has no value, and neither does
    // 100000000, which needs 33 bits.
    EXPECT_EQ(hexNumber("7FF"), 0x7FFu);
    EXPECT_EQ(hexNumber(""), std::nullopt);
    EXPECT_EQ(hexNumber("100000000"), std::nullopt);
    // Three digits are inverted within 11 bits, so 00F gives 0x7FF - 0x00F = 0x7F0. Eight digits
    // are inverted within 29 bits, which gives 0x1FFFFFF0 for the same mask.
    EXPECT_EQ(invertedMask("00F"), 0x7F0u);
    EXPECT_EQ(invertedMask("0000000F"), 0x1FFFFFF0u);
    EXPECT_EQ(invertedMask("0Z"), std::nullopt);
    // The bus number is read after the prefix or from a bare number. "1.4" gives 1, while "31"
    // gives no bus at all, which fits the "bus 31" case of the block chains.
    EXPECT_EQ(busNumber("CAN_BUS_2"), 2);
    EXPECT_EQ(busNumber("CAN_BUS_x"), std::nullopt);
    EXPECT_EQ(busNumber("31"), std::nullopt);
    EXPECT_EQ(busNumber("1.4"), 1);
}

TEST_F(CanDbCheck, RandomTablesNeverThrowAndReportExactlyWhenFound)
{
    // The fixed seed gives the same tables on each run of a build, so the round printed by a
    // failure can be reached again.
    std::mt19937 rng(3);
    // Valid values stand next to ones that are empty, malformed, too large or meant for another
    // field. With one pool for the text fields, each of them also gets values of the wrong kind.
    const QStringList pool{"", "0", "1", "0x7FF", "0xZZ", "Ox1", "9", "-1", "abc", "CAN_BUS_0", "CAN_BUS_9", "NONE", " ",
                           "0x3FFFFFFF", "1e5", "255", "31", "x-y", "int", "\r"};
    auto pick = [&] { return pool[int(rng() % uint32_t(pool.size()))]; };
    for (int round = 0; round < 2000; ++round) {
        CanCheckInput in;
        in.hwCanMask = pick();
        // The number of rows, 0 to 3, is drawn once in the loop header. Drawn in the condition, it
        // would change on each pass and use up further random values.
        for (int i = 0, n = int(rng() % 4); i < n; ++i) {
            CAN_BLOCK_STR b;
            b.name = pick(); b.can_bus = pick(); b.can_id = pick(); b.can_id_extended = pick();
            b.send_Period_ms_max = pick(); b.send_Period_ms_min = pick(); b.data_length = pick(); b.send = pick();
            b.can_bus_gw = pick(); b.can_id_mask = pick(); b.mux_start = pick(); b.mux_length = pick(); b.mux_val = pick();
            in.blocks.push_back(b);
        }
        for (int i = 0, n = int(rng() % 4); i < n; ++i) {
            CAN_DP_STR d = goodDp(pick(), pick(), pick(), pick());
            // Zero comes up in about half of the points, so the factor finding is met often.
            d.factor = double(rng() % 2);
            d.is_signed = int16_t(rng() % 2);
            in.dataPoints.push_back(d);
        }
        for (int i = 0, n = int(rng() % 3); i < n; ++i)
            in.routes.push_back(CAN_GATEWAY_STR{pick(), pick()});
        QString text;
        // Called directly and not through check(), because the raw text is needed. An exception
        // here would end the test as failed.
        const int16_t s = validateCanDb(in, text);
        ASSERT_TRUE(s == 0 || s == 5);
        // The text started empty, so both directions are covered: a 5 must come with a message,
        // and a message must come with a 5.
        ASSERT_EQ(s == 5, !text.isEmpty()) << round;
    }
}

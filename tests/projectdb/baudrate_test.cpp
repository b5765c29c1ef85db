// Bit timings: the module's definitions by oscillator and bus clock, the user's own timing
// written back, gateway inputs of the project rows.
#include "projectdb/can_baudrate.h"
#include "projectdb/mcu_hw_def.h"
#include "tests/projectdb/projectdb_fixture.h"

using kiv::db::DbKind;

namespace kivtest {
namespace {

// makeDefs writes a definition file in the layout of a given version, and load reads it into the
// global table and returns each entry as "Baudrate/Prescaler/Clock_Source". load leaves the
// connection open, so a test closes it before opening the next file. The globals outlive the file,
// which the case with the empty table depends on.
class Baudrates : public ProjectDbTest {
protected:
    // An I/O definition database of that version with the given rows
    // (Baudrate, Osc_Clk, Bus_Clk, Prescaler, Clock_Source).
    QString makeDefs(int version, const QString& osc, int busClock, const QList<QVariantList>& rows)
    {
        // The counter gives each database its own folder b1, b2 and so on, so one test can build
        // several.
        const QString path = makeDb(DbKind::IoDef, version, QStringLiteral("b%1/IO_DEF_TEST.MDB").arg(++m_n));
        RawSql raw(path);
        // The clock columns exist from version 8 and 26 on; an UPDATE on an older layout would
        // name an unknown column.
        if (version >= 8)
            raw.exec(QStringLiteral("UPDATE MCU_HW_DEF SET HW_OSC_CLK=?"), {osc});
        if (version >= 26)
            raw.exec(QStringLiteral("UPDATE MCU_HW_DEF SET HW_BUS_CLK=?"), {busClock});
        for (const QVariantList& r : rows) {
            QString cols = QStringLiteral("Baudrate, activ, Jump_Width, Prescaler, Time_Segment1, Time_Segment2, Comment");
            // Values are appended in the same order as the column names, which differs from the
            // order in the row: {"500K", 0, 16, 3, 1} at version 26 ends with clock source 1,
            // oscillator 0, bus clock 16.
            QVariantList v = {r[0], 1, 1, r[3], 13, 2, QStringLiteral("c")};
            if (version >= 5) {
                cols += QStringLiteral(", Clock_Source");
                v << r[4];
            }
            if (version >= 8) {
                cols += QStringLiteral(", Osc_Clk");
                v << r[1];
            }
            if (version >= 26) {
                cols += QStringLiteral(", Bus_Clk");
                v << r[2];
            }
            // One mark per value, as the number depends on the version: 7 at version 4, 8 from 5,
            // 9 from 8 and 10 from 26.
            QStringList marks;
            for (int i = 0; i < v.size(); ++i)
                marks << QStringLiteral("?");
            EXPECT_TRUE(raw.exec(QStringLiteral("INSERT INTO CAN_BAUDRATEN_DEF (%1) VALUES (%2)").arg(cols, marks.join(u',')), v))
                << raw.lastError().toStdString();
        }
        return path;
    }
    // The module's hardware row is read before the bit timings because its clocks choose which of
    // them are kept.
    QStringList load(const QString& path)
    {
        EXPECT_EQ(DB_ADO_Open_IODEF(path), 0);
        EXPECT_EQ(DB_ADO_Read_MCU_HW_def(), 0);
        EXPECT_EQ(DB_ADO_Read_CAN_BAUDRATEN_DEF(), 0);
        QStringList out;
        for (int i = 0; i < gCAN_BAUDRATEN_DEF_Count; ++i)
            out << gCAN_BAUDRATEN_DEF[size_t(i)].Baudrate + u'/' + QString::number(gCAN_BAUDRATEN_DEF[size_t(i)].Prescaler) +
                       u'/' + QString::number(gCAN_BAUDRATEN_DEF[size_t(i)].Clock_Source);
        return out;
    }
    int m_n = 0;
};

// Each row has its own prescaler, so the result tells which rows were taken. Oscillator 0 goes
// with 4 MHz and 1 with 8 MHz; a bus clock of 0 or NULL fits every module.
const QList<QVariantList> kRows = {{"125K", 0, 0, 1, 1}, {"250K", 1, 0, 2, 1}, {"500K", 0, 16, 3, 1},
                                   {"500K", 0, 24, 4, 1}, {"1M", 0, QVariant(), 5, 1}};

TEST_F(Baudrates, OscillatorAndBusClockChooseTheRows)
{
    // 250K drops out by its oscillator and the second 500K by its bus clock, 24 against the
    // module's 16.
    EXPECT_EQ(load(makeDefs(26, QStringLiteral("OSC_CLK_4MHZ"), 16, kRows)), QStringList({"125K/1/1", "500K/3/1", "1M/5/1"}));
    DB_ADO_Close_CANDP_IODEF();
    EXPECT_EQ(load(makeDefs(26, QStringLiteral("OSC_CLK_8MHZ"), 16, kRows)), QStringList({"250K/2/1"}));
    DB_ADO_Close_CANDP_IODEF();
    // Version 25 has no bus clock column, so both 500K rows stay.
    EXPECT_EQ(load(makeDefs(25, QStringLiteral("OSC_CLK_4MHZ"), 16, kRows)),
              QStringList({"125K/1/1", "500K/3/1", "500K/4/1", "1M/5/1"}));
    DB_ADO_Close_CANDP_IODEF();
    // Below version 8 there is no oscillator column either and all five rows are taken.
    EXPECT_EQ(load(makeDefs(7, QString(), 0, kRows)).size(), 5);
    DB_ADO_Close_CANDP_IODEF();
    // Version 4 has no Clock_Source column: the entries get 0 although the rows were given 1.
    EXPECT_EQ(load(makeDefs(4, QString(), 0, kRows)),
              QStringList({"125K/1/0", "250K/2/0", "500K/3/0", "500K/4/0", "1M/5/0"}));
    DB_ADO_Close_CANDP_IODEF();
    // An empty table leaves the definitions read before.
    EXPECT_EQ(load(makeDefs(26, QStringLiteral("OSC_CLK_4MHZ"), 16, {})),
              QStringList({"125K/1/0", "250K/2/0", "500K/3/0", "500K/4/0", "1M/5/0"}));
    EXPECT_TRUE(boxes().isEmpty()) << boxes().join(u'\n').toStdString();
}

// The first user row of the oscillator takes the timing, whatever bus clock it is for.
TEST_F(Baudrates, UserTimingGoesIntoTheFirstUserRowOfTheOscillator)
{
    // The prescalers 7, 8 and 9 identify the rows. The first one is for bus clock 24 while the
    // module runs at 16, and still it is the one rewritten.
    const QList<QVariantList> rows = {{"DEF-USER", 0, 24, 7, 0}, {"def-user", 0, 16, 8, 0}, {" DEF-USER", 0, 0, 9, 0}};
    const QString path = makeDefs(26, QStringLiteral("OSC_CLK_4MHZ"), 16, rows);
    load(path);
    // Prescaler 11 and Time_Segment1 12 are the values looked for in the file after the save.
    gProject_CAN_Baudrate = {CAN_BAUDRATE_STR{QStringLiteral("CAN_BUS_0"), 0, QStringLiteral("DEF-USER"), QStringLiteral("1"),
                                              3, 11, 12, 4, 0, QString()}};
    gProject_CAN_Baudrate_Count = 1;
    EXPECT_EQ(DB_ADO_Save_CAN_BAUDRATEN_DEF_User(0), 0);
    EXPECT_EQ(DB_ADO_Save_CAN_BAUDRATEN_DEF_User(1), 3); // past the rows: fails, nothing written
    DB_ADO_Close_CANDP_IODEF();
    RawSql raw(path);
    EXPECT_EQ(raw.scalar(QStringLiteral("SELECT group_concat(Prescaler) FROM CAN_BAUDRATEN_DEF")).toString(),
              QStringLiteral("11,8,9"));
    EXPECT_EQ(raw.scalar(QStringLiteral("SELECT Time_Segment1 FROM CAN_BAUDRATEN_DEF WHERE Prescaler=11")).toInt(), 12);
    // The one box belongs to the failed call with index 1; the successful save shows none.
    ASSERT_EQ(boxes().size(), 1);
    EXPECT_TRUE(boxes()[0].startsWith(QStringLiteral("DB_ADO_Save_Project_CAN_BAUDRATE: ERROR: ")));
}

TEST_F(Baudrates, NoUserRowForTheOscillatorIsThreeWithoutABox)
{
    // The row is for oscillator 0 (4 MHz) and the module has 8 MHz, so no row fits.
    const QString path = makeDefs(26, QStringLiteral("OSC_CLK_8MHZ"), 16, {{"DEF-USER", 0, 0, 7, 0}});
    load(path);
    gProject_CAN_Baudrate = {CAN_BAUDRATE_STR{}};
    gProject_CAN_Baudrate_Count = 1;
    // The digest is compared after the save to show that the failing call wrote nothing.
    const QByteArray before = fileDigest(path);
    EXPECT_EQ(DB_ADO_Save_CAN_BAUDRATEN_DEF_User(0), 3);
    DB_ADO_Close_CANDP_IODEF();
    EXPECT_EQ(fileDigest(path), before);
    EXPECT_TRUE(boxes().isEmpty());
}

// input is the route's input bus as written in the file, bus the id of the bit-timing row, and
// marked the expected gw_input: -1 for true, 0 for false.
struct GatewayCase {
    const char* name;
    const char* input;
    const char* bus;
    int16_t marked;
};
// googletest finds this by argument-dependent lookup and prints the case name instead of the bytes
// of the struct.
void PrintTo(const GatewayCase& c, std::ostream* os) { *os << c.name; }
class GatewayInputs : public ProjectDbTest, public ::testing::WithParamInterface<GatewayCase> {};

TEST_P(GatewayInputs, MarkTheInputBus)
{
    const GatewayCase& c = GetParam();
    const QString path = makeDb(DbKind::CanDp, 11, QStringLiteral("CAN_DP.mdb"));
    {
        // The block ends this connection before the code under test opens the same file.
        RawSql raw(path);
        raw.exec(QStringLiteral("INSERT INTO CAN_GATEWAY VALUES (?, 'CAN_BUS_2')"), {QString::fromLatin1(c.input)});
        raw.exec(QStringLiteral("INSERT INTO CAN_BAUDRATE (Baudrate, activ, Jump_Width, Prescaler, Time_Segment1, "
                                "Time_Segment2, Comment, can_bus_id, Clock_Source) VALUES ('x', 1, 1, 1, 1, 1, '', ?, 0)"),
                 {QString::fromLatin1(c.bus)});
    }
    ASSERT_EQ(DB_ADO_Open_CANDP(path), 0);
    ASSERT_EQ(DB_ADO_Read_All_CANDP(), 0) << boxes().join(u'\n').toStdString();
    ASSERT_EQ(gProject_CAN_Baudrate_Count, 1);
    EXPECT_EQ(gProject_CAN_Baudrate[0].gw_input, c.marked);
    EXPECT_EQ(gProject_CAN_Baudrate[0].Comment, QString());
}

// A bare number is completed to the bus name, so "1" meets CAN_BUS_1 and "2" does not. A full name
// is compared with its case, which is why can_bus_1 marks nothing.
INSTANTIATE_TEST_SUITE_P(Cases, GatewayInputs,
                         ::testing::Values(GatewayCase{"number", "1", "CAN_BUS_1", -1},
                                           GatewayCase{"full_name", "CAN_BUS_1", "CAN_BUS_1", -1},
                                           GatewayCase{"lower_case", "can_bus_1", "CAN_BUS_1", 0},
                                           GatewayCase{"other_bus", "2", "CAN_BUS_1", 0}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace kivtest

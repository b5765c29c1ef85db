// The CAN database: derived fields, the Enums text, loads of every layout version with
// their defaults, saves and round trips.
#include "projectdb/can_baudrate.h"
#include "projectdb/can_db.h"
#include "projectdb/mcu_hw_def.h"
#include "projectdb/dbaccess/save_chain.h"
#include "tests/projectdb/projectdb_fixture.h"

using kiv::db::DbKind;

namespace kivtest {
namespace {

// An id as it is typed in the database and the number it must give.
struct IdCase {
    const char* text;
    int32_t canId;
};
class CanIds : public ::testing::TestWithParam<IdCase> {};
TEST_P(CanIds, ReadAsHexadecimal) { EXPECT_EQ(kiv::projectdb::canIdValue(QString::fromLatin1(GetParam().text)), GetParam().canId); }
// The prefix is optional and case does not matter. Blanks are dropped, so " 1 0" is read as 0x10 =
// 16, and text that is no hex number gives 0 instead of an error. 0x1FFFFFFF, the largest 29-bit
// id, still fits the signed result.
INSTANTIATE_TEST_SUITE_P(Texts, CanIds,
                         ::testing::Values(IdCase{"0x7FF", 2047}, IdCase{"0X7ff", 2047}, IdCase{"7FF", 2047},
                                           IdCase{"0x1FFFFFFF", 536870911}, IdCase{"zz", 0}, IdCase{" 1 0", 16}));

// Unlike a CAN id, a mux value without prefix is decimal: "10" gives 10 here, where canIdValue
// would give 16. Empty text gives 0.
TEST(MuxValues, HexWithPrefixElseDecimal)
{
    EXPECT_EQ(kiv::projectdb::muxValue(QStringLiteral("0x10")), 16);
    EXPECT_EQ(kiv::projectdb::muxValue(QStringLiteral("0X1f")), 31);
    EXPECT_EQ(kiv::projectdb::muxValue(QStringLiteral("10")), 10);
    EXPECT_EQ(kiv::projectdb::muxValue(QString()), 0);
}

TEST(EnumsText, GearComesOutByteForByte)
{
    // Enum values are written as signed 16-bit numbers, so 65535 comes out as 65535 - 65536 = -1.
    EnumList list{ENUM_STR{QStringLiteral("GEAR"), {QStringLiteral("P"), QStringLiteral("N")}, {0, 65535}}};
    QString text, error;
    ASSERT_TRUE(kiv::projectdb::buildEnumsText(list, 1, text, error));
    // The name fills a field of 30 characters, here one letter and 29 blanks, before the equals
    // sign. Each entry but the last ends with a comma, line ends are CR LF, and three empty lines
    // follow the closing brace.
    const QString want = QStringLiteral("enum GEAR\r\n{\r\n    P") + QString(29, u' ') + QStringLiteral("= 0,\r\n    N") +
                         QString(29, u' ') + QStringLiteral("= -1\r\n};\r\n\r\n\r\n\r\n");
    EXPECT_EQ(text, want);
}

TEST(EnumsText, ValuesAndLongNames)
{
    // One character longer than the field of 30: the name is not cut, and the equals sign follows
    // it without a blank.
    const QString longName(31, u'X');
    // 32768 and -32768 have the same 16 bits, so both are written as -32768.
    EnumList list{ENUM_STR{QStringLiteral("E"), {longName, QStringLiteral("B")}, {32768, -32768}}};
    QString text, error;
    ASSERT_TRUE(kiv::projectdb::buildEnumsText(list, 1, text, error));
    EXPECT_TRUE(text.contains(QStringLiteral("    ") + longName + QStringLiteral("= -32768,\r\n")));
    EXPECT_TRUE(text.contains(QStringLiteral("= -32768\r\n};")));
    // The nearest values outside the accepted range of -32768 to 65535; they are refused rather
    // than wrapped.
    for (int32_t bad : {65536, -32769}) {
        EnumList b{ENUM_STR{QStringLiteral("E"), {QStringLiteral("A")}, {bad}}};
        EXPECT_FALSE(kiv::projectdb::buildEnumsText(b, 1, text, error)) << bad;
    }
    // No enums is a valid state: the call succeeds and the text is empty.
    EXPECT_TRUE(kiv::projectdb::buildEnumsText({}, 0, text, error));
    EXPECT_TRUE(text.isEmpty());
}

// makeCanDp writes a file in the layout of any version from one full set of values, and insert
// leaves out the columns which that version does not have. The tests then load it through the
// DB_ADO functions into globals and check those, or change them, save and read the file again.
class CanDb : public ProjectDbTest {
protected:
    // A CAN_DP.mdb of that version with one block, one data point, one gateway route and
    // one bit-timing row, every column of the version filled.
    QString makeCanDp(int version)
    {
        const QString path = makeDb(DbKind::CanDp, version, QStringLiteral("v%1/CAN_DP.mdb").arg(version));
        RawSql raw(path);
        const QVariantMap block = {{"name", "BLK"},          {"can_id", "0x100"},        {"can_id_extended", "0"},
                                   {"send_Period_ms_max", "100"}, {"send_Period_ms_min", "10"}, {"data_length", "8"},
                                   {"send", "1"},            {"can_id_mask", "0x0F"},    {"can_bus", "CAN_BUS_1"},
                                   {"can_bus_gw", "CAN_BUS_2"}, {"hide", 1},             {"mux_start", "8"},
                                   {"mux_length", "4"},      {"mux_val", "0x0A"}};
        // Several values differ on purpose of the check from what a load fills in for a missing
        // column, such as factor 0.5 against 1.0 and decimal_point 2 against 0, so a test can tell
        // a read value from a default.
        const QVariantMap dp = {{"variable_Name", "v1"}, {"CAN_Block_Name", "BLK"}, {"bit_start", 0},
                                {"bit_length", 8},       {"datatype", "SIGNED"},    {"eeprom_init_id", "E1"},
                                {"unit", "km"},          {"factor", 0.5},           {"offset", -1},
                                {"output_format", "HEX"}, {"enum", "EN"},           {"decimal_point", 2},
                                {"default_value", 2.5},  {"dataformat", 1},         {"hide", 1}};
        // Input "1" means CAN_BUS_1, the bus of the bit-timing row below. That row stores gw_input
        // 0, so a loaded -1 can come just from this route.
        const QVariantMap gw = {{"input_bus_id", "1"}, {"output_bus_id", "CAN_BUS_2"}};
        const QVariantMap baud = {{"Baudrate", "500K"}, {"activ", 1},          {"Jump_Width", 1},     {"Prescaler", 2},
                                  {"Time_Segment1", 13}, {"Time_Segment2", 2}, {"Comment", " c "}, {"can_bus_id", "CAN_BUS_1"},
                                  {"gw_input", 0},       {"Clock_Source", 1}};
        insert(raw, "CAN_BLOCK", version, block);
        insert(raw, "CAN_DP", version, dp);
        insert(raw, "CAN_GATEWAY", version, gw);
        insert(raw, "CAN_BAUDRATE", version, baud);
        // Version 0 skips this statement, so neither the enum text nor the checksum is set there.
        if (version >= 1) {
            // The statement is cut down for older layouts, and the order matters: the first
            // replacement looks for the comma before Enum_Read_Active, which the second one would
            // take away with "Enums=?, ". At version 2 "SET Sym_CRC='crc'" is left, with no value
            // to bind. Replacing an empty text by an empty text changes nothing, so version 5 and
            // later keep it whole.
            EXPECT_TRUE(raw.exec(QStringLiteral("UPDATE DB_DATA SET Enums=?, Enum_Read_Active=7, Sym_CRC='crc'")
                                     .replace(version < 5 ? QStringLiteral(", Enum_Read_Active=7") : QString(), QString())
                                     .replace(version < 4 ? QStringLiteral("Enums=?, ") : QString(), QString()),
                                 version >= 4 ? QVariantList{QStringLiteral("enum X")} : QVariantList{}))
                << raw.lastError().toStdString();
        }
        return path;
    }
    static void insert(RawSql& raw, const char* table, int version, const QVariantMap& values)
    {
        QStringList cols, marks;
        QVariantList binds;
        // The catalogue's columns for this version lead the loop, so names, marks and values stay
        // in step and a value without a column in that layout is dropped.
        for (const auto& c : kiv::db::catalogueColumns(DbKind::CanDp, QString::fromLatin1(table), version)) {
            const QString name = QString::fromLatin1(c.column);
            if (!values.contains(name))
                continue;
            cols << u'"' + name + u'"';
            marks << QStringLiteral("?");
            binds << values.value(name);
        }
        // A table with no matching column in this version, such as one added later, gets no row.
        if (cols.isEmpty())
            return;
        EXPECT_TRUE(raw.exec(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                 .arg(QString::fromLatin1(table), cols.join(u','), marks.join(u',')),
                             binds))
            << raw.lastError().toStdString();
    }
};

class CanVersions : public CanDb, public ::testing::WithParamInterface<int> {};

TEST_P(CanVersions, LoadGivesTheDefaultsOfOlderFiles)
{
    // Each check below names the first version that has the column; the other branch is the
    // default which a load must give for older files.
    const int v = GetParam();
    const QString path = makeCanDp(v);
    ASSERT_EQ(DB_ADO_Open_CANDP(path), 0) << boxes().join(u'\n').toStdString();
    ASSERT_EQ(DB_ADO_Read_All_CANDP(), 0) << boxes().join(u'\n').toStdString();
    // The checks run on the globals, which keep their content after the file is closed.
    DB_ADO_Close_CANDP_IODEF();
    EXPECT_EQ(gCANDP_DB_Version, v >= 1 ? QString::number(v) : QStringLiteral("0"));
    ASSERT_EQ(gCAN_Block_Count, 1);
    const CAN_BLOCK_STR& b = gCAN_Block[0];
    EXPECT_EQ(b.name, QStringLiteral("BLK"));
    EXPECT_EQ(b.can_id_num, 256);
    EXPECT_EQ(b.send_num, 1);
    EXPECT_EQ(b.can_id_mask, v >= 2 ? QStringLiteral("0x0F") : QString());
    EXPECT_EQ(b.can_bus, v >= 2 ? QStringLiteral("CAN_BUS_1") : QStringLiteral("0"));
    EXPECT_EQ(b.can_bus_gw, v >= 9 ? QStringLiteral("CAN_BUS_2") : QStringLiteral("NONE"));
    // The file holds 1 and the global gets -1, the value used for true in these flags.
    EXPECT_EQ(b.hide, v >= 10 ? -1 : 0);
    EXPECT_EQ(b.mux_val, v >= 11 ? QStringLiteral("0x0A") : QStringLiteral("0"));
    EXPECT_EQ(b.mux_val_num, v >= 11 ? 10 : 0);
    ASSERT_EQ(gCAN_DP_Count, 1);
    const CAN_DP_STR& d = gCAN_DP[0];
    // The index is found through the block name: BLK is entry 0.
    EXPECT_EQ(d.block_index, 0);
    EXPECT_EQ(d.is_signed, 1);
    EXPECT_EQ(d.unit, v >= 2 ? QStringLiteral("km") : QString());
    EXPECT_DOUBLE_EQ(d.factor, v >= 2 ? 0.5 : 1.0);
    EXPECT_DOUBLE_EQ(d.offset, v >= 2 ? -1.0 : 0.0);
    EXPECT_EQ(d.output_format, v >= 2 ? QStringLiteral("HEX") : QStringLiteral("DEZ"));
    EXPECT_EQ(d.decimal_point, v >= 6 ? 2 : 0);
    EXPECT_EQ(d.default_num, v >= 6 ? 2 : 0); // 2.5 to even
    // The text follows the rounded number, so 2.5 becomes "2" and not "2.5".
    EXPECT_EQ(d.default_text, v >= 6 ? QStringLiteral("2") : QStringLiteral("0"));
    EXPECT_EQ(d.dataformat, v >= 8 ? 1 : 0);
    EXPECT_EQ(d.hide, v >= 10 ? -1 : 0);
    EXPECT_EQ(gCAN_Gateway_Count, v >= 2 ? 1 : 0);
    ASSERT_EQ(gProject_CAN_Baudrate_Count, 1);
    const CAN_BAUDRATE_STR& r = gProject_CAN_Baudrate[0];
    EXPECT_EQ(r.can_bus_id, v >= 2 ? QStringLiteral("CAN_BUS_1") : QStringLiteral("CAN_BUS_0"));
    // Worked out from the gateway route, which exists from version 2 on, and not from the stored
    // 0.
    EXPECT_EQ(r.gw_input, v >= 2 ? -1 : 0);
    EXPECT_EQ(r.Clock_Source, v >= 3 ? 1 : 0);
    // The blanks around the comment must survive the load.
    EXPECT_EQ(r.Comment, QStringLiteral(" c "));
    EXPECT_EQ(r.Time_Segment1, 13);
    if (v >= 4) {
        EXPECT_EQ(gCANDP_Enums, QStringLiteral("enum X"));
    }
    // The stored 7 is reduced to 1: the global is a flag and does not keep the number.
    EXPECT_EQ(gCANDP_Enum_Read_Active, v >= 5 ? 1 : 0);
    EXPECT_TRUE(boxes().isEmpty()) << boxes().join(u'\n').toStdString();
}

// The limits 3 and 6 used in the checks are first reached by the runs for versions 4 and 8.
INSTANTIATE_TEST_SUITE_P(Versions, CanVersions, ::testing::Values(0, 1, 2, 4, 5, 8, 9, 10, 11));

TEST_F(CanDb, EveryTableRoundTrips)
{
    const QString path = makeCanDp(11);
    ASSERT_EQ(DB_ADO_Open_CANDP(path), 0);
    ASSERT_EQ(DB_ADO_Read_All_CANDP(), 0);
    // A name of blanks alone is replaced on saving by NOT_DEFINED, in memory as well as in the
    // file.
    gCAN_DP[0].CAN_Block_Name = QStringLiteral("  ");
    // The saved Enums text is built from this list, not from the loaded "enum X", which is why the
    // file later starts with "enum GEAR".
    gEnum_List = {ENUM_STR{QStringLiteral("GEAR"), {QStringLiteral("P")}, {1}}};
    gEnum_List_Count = 1;
    gCANDP_Sym_ChangeDate = QStringLiteral("2026-01-02");
    // A copy, because the reset below clears the global it is compared with.
    const CanBlockList blocks = gCAN_Block;
    EXPECT_EQ(DB_ADO_Save_CAN_DP(), 0);
    EXPECT_EQ(gCAN_DP[0].CAN_Block_Name, QStringLiteral("NOT_DEFINED"));
    EXPECT_EQ(DB_ADO_save_CAN_BLOCK_STR(), 0);
    EXPECT_EQ(DB_ADO_Save_CAN_GATEWAY_STR(), 0);
    EXPECT_EQ(DB_ADO_Save_Project_CAN_BAUDRATE(), 0);
    EXPECT_EQ(DB_ADO_Save_CAN_DB_DATA_STR(), 0);
    DB_ADO_Close_CANDP_IODEF();
    // Without the reset the checks could pass on values left from before the save.
    kiv::projectdb::resetProjectDbGlobals();
    ASSERT_EQ(DB_ADO_Open_CANDP(path), 0);
    ASSERT_EQ(DB_ADO_Read_All_CANDP(), 0);
    DB_ADO_Close_CANDP_IODEF();
    ASSERT_EQ(gCAN_Block_Count, 1);
    EXPECT_EQ(gCAN_Block[0].mux_val, blocks[0].mux_val);
    EXPECT_EQ(gCAN_Block[0].hide, -1);
    EXPECT_EQ(gCAN_Block[0].can_id_mask, QStringLiteral("0x0F"));
    EXPECT_EQ(gCAN_DP[0].CAN_Block_Name, QStringLiteral("NOT_DEFINED"));
    // No block is called NOT_DEFINED, so the data point has no index after loading.
    EXPECT_EQ(gCAN_DP[0].block_index, -1);
    EXPECT_DOUBLE_EQ(gCAN_DP[0].factor, 0.5);
    EXPECT_EQ(gCAN_DP[0].output_format, QStringLiteral("HEX"));
    EXPECT_EQ(gCAN_Gateway[0].input_bus_id, QStringLiteral("1"));
    EXPECT_EQ(gProject_CAN_Baudrate[0].Comment, QStringLiteral(" c "));
    EXPECT_EQ(gCANDP_Sym_ChangeDate, QStringLiteral("2026-01-02"));
    EXPECT_EQ(gCANDP_Sym_CRC, QStringLiteral("crc"));
    EXPECT_TRUE(gCANDP_Enums.startsWith(QStringLiteral("enum GEAR")));
}

// DEZ is what a load gives for files without the column, but it is not a value the file keeps: the
// save lets the column default DEC take its place.
TEST_F(CanDb, OutputFormatOtherThanHexOrDecTakesTheColumnDefault)
{
    const QString path = makeCanDp(11);
    ASSERT_EQ(DB_ADO_Open_CANDP(path), 0);
    ASSERT_EQ(DB_ADO_Read_All_CANDP(), 0);
    gCAN_DP[0].output_format = QStringLiteral("DEZ");
    ASSERT_EQ(DB_ADO_Save_CAN_DP(), 0);
    DB_ADO_Close_CANDP_IODEF();
    RawSql raw(path);
    EXPECT_EQ(raw.scalar(QStringLiteral("SELECT output_format FROM CAN_DP")).toString(), QStringLiteral("DEC"));
}

// A good file of the given version is damaged by sql; box is the start of the message expected for
// it.
struct BadCanCase {
    const char* name;
    int version;
    const char* sql;
    const char* box;
};
void PrintTo(const BadCanCase& c, std::ostream* os) { *os << c.name; }
class CanBadFiles : public CanDb, public ::testing::WithParamInterface<BadCanCase> {};

TEST_P(CanBadFiles, LoadStopsWithItsMessage)
{
    const BadCanCase& c = GetParam();
    const QString path = makeCanDp(c.version);
    {
        RawSql raw(path);
        ASSERT_TRUE(raw.exec(QString::fromLatin1(c.sql))) << raw.lastError().toStdString();
    }
    // Opening still succeeds on the damaged file; the error must come from the read, as 3.
    ASSERT_EQ(DB_ADO_Open_CANDP(path), 0);
    EXPECT_EQ(DB_ADO_Read_All_CANDP(), 3);
    DB_ADO_Close_CANDP_IODEF();
    ASSERT_FALSE(boxes().isEmpty());
    EXPECT_TRUE(boxes()[0].startsWith(QString::fromLatin1(c.box))) << boxes()[0].toStdString();
}

// The missing row has a message of its own, checked in full length. The other two are checked up
// to "ERROR: ", since the text after it depends on the error met.
INSTANTIATE_TEST_SUITE_P(
    Cases, CanBadFiles,
    ::testing::Values(BadCanCase{"data_row_missing", 11, "DELETE FROM DB_DATA",
                                 "DB_ADO_Read_CAN_DB_DATA_STR: No data in table CAN_DB_DATA of CAN_DP.MDB"},
                      BadCanCase{"version_abc", 11, "UPDATE DB_DATA SET DB_Version='abc'", "DB_ADO_Read_CAN_DB_DATA_STR: ERROR: "},
                      BadCanCase{"empty_factor", 2, "UPDATE CAN_DP SET factor=''", "DB_ADO_Read_CAN_DP_STR: ERROR: "}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CanDb, EmptyBaudrateTableKeepsTheRowsReadBefore)
{
    // Stands for a row from an earlier load. It is set before the read so that the test can see it
    // survive.
    gProject_CAN_Baudrate = {CAN_BAUDRATE_STR{QStringLiteral("CAN_BUS_0"), 0, QStringLiteral("250K")}};
    gProject_CAN_Baudrate_Count = 1;
    const QString path = makeCanDp(11);
    {
        RawSql raw(path);
        raw.exec(QStringLiteral("DELETE FROM CAN_BAUDRATE"));
    }
    ASSERT_EQ(DB_ADO_Open_CANDP(path), 0);
    EXPECT_EQ(DB_ADO_Read_All_CANDP(), 0);
    // Count and array have to stay in step: loops over the rows run up to the count.
    ASSERT_EQ(gProject_CAN_Baudrate_Count, 1);
    ASSERT_EQ(gProject_CAN_Baudrate.size(), 1u);
    EXPECT_EQ(gProject_CAN_Baudrate[0].Baudrate, QStringLiteral("250K"));
}

TEST_F(CanDb, FailedSaveLeavesTheFileAsItWas)
{
    const QString path = makeCanDp(11);
    ASSERT_EQ(DB_ADO_Open_CANDP(path), 0);
    ASSERT_EQ(DB_ADO_Read_All_CANDP(), 0);
    DB_ADO_Close_CANDP_IODEF();
    // Taken with the connection closed, so it covers the file as the load left it.
    const QByteArray before = fileDigest(path);
    ASSERT_EQ(DB_ADO_Open_CANDP(path), 0);
    gCAN_Block.resize(3, gCAN_Block[0]);
    gCAN_Block_Count = 5; // past the array: fails before anything is written
    EXPECT_EQ(DB_ADO_save_CAN_BLOCK_STR(), 3);
    gCAN_Block_Count = 3;
    gCAN_Block[2].name = QString(); // accepted
    gCAN_DP[0].factor = 0;
    {
        // A refused row part-way through the data points.
        RawSql raw(path);
        // The trigger is stored in the file and changes its bytes, hence the new digest after it;
        // the comparison of the two at the end also shows that a digest notices a change.
        ASSERT_TRUE(raw.exec(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON CAN_DP WHEN NEW.variable_Name = 'bad' "
                                            "BEGIN SELECT RAISE(ABORT, 'refused'); END")));
    }
    const QByteArray withTrigger = fileDigest(path);
    // The first data point is accepted and the second, named bad, is refused. An unchanged file
    // therefore means that the rows already replaced were rolled back.
    gCAN_DP.resize(2, gCAN_DP[0]);
    gCAN_DP[1].variable_Name = QStringLiteral("bad");
    gCAN_DP_Count = 2;
    EXPECT_EQ(DB_ADO_Save_CAN_DP(), 3);
    // The failed save leaves the list in memory whole, so the user's data is still there to be
    // saved again.
    EXPECT_EQ(gCAN_DP_Count, 2);
    DB_ADO_Close_CANDP_IODEF();
    EXPECT_EQ(fileDigest(path), withTrigger);
    EXPECT_NE(before, withTrigger);
    // One box for each of the two failed saves.
    EXPECT_EQ(boxes().size(), 2);
}

TEST_F(CanDb, ChainCommitsBothFilesOrNeither)
{
    const QString project = makeProject(33, 11);
    {
        // The user row that the second save of the chain writes to; its prescaler starts at 1.
        RawSql io(project + QStringLiteral("/IO_DEF_TEST.MDB"));
        ASSERT_TRUE(io.exec(QStringLiteral("INSERT INTO CAN_BAUDRATEN_DEF (Baudrate, activ, Jump_Width, Prescaler, "
                                           "Time_Segment1, Time_Segment2, Clock_Source, Osc_Clk, Bus_Clk) "
                                           "VALUES ('DEF-USER', 1, 1, 1, 1, 1, 0, 0, 0)")));
    }
    const QString can = project + QStringLiteral("/CAN_DP.mdb"), io = project + QStringLiteral("/IO_DEF_TEST.MDB");
    const QByteArray canBefore = fileDigest(can), ioBefore = fileDigest(io);
    ASSERT_EQ(DB_ADO_Open_CANDP_IODEF(project), 0);
    ASSERT_EQ(DB_ADO_Read_MCU_HW_def(), 0);
    // Set by hand because this test does not call DB_ADO_Read_All_CANDP, which otherwise fills it.
    gCANDP_DB_Version = QStringLiteral("11");
    gProject_CAN_Baudrate = {CAN_BAUDRATE_STR{QStringLiteral("CAN_BUS_0"), 0, QStringLiteral("DEF-USER"), QStringLiteral("1"),
                                              2, 3, 4, 5, 0, QString()}};
    gProject_CAN_Baudrate_Count = 1;
    {
        // begin starts the work on both connections, note collects the result of each save, and
        // finish commits only when none of them failed.
        kiv::db::SaveChain chain({&gConn_CANDP, &gConn_IODEF});
        ASSERT_TRUE(chain.begin());
        chain.note(DB_ADO_Save_Project_CAN_BAUDRATE());
        // With one bus row, index 1 is past the end and gives 3. finish hands that on, and the
        // first save in the other file has to be undone with it.
        chain.note(DB_ADO_Save_CAN_BAUDRATEN_DEF_User(1)); // no such bus row
        EXPECT_EQ(chain.finish(), 3);
    }
    DB_ADO_Close_CANDP_IODEF();
    EXPECT_EQ(fileDigest(can), canBefore);
    EXPECT_EQ(fileDigest(io), ioBefore);

    // The same chain with the existing row 0, on connections opened anew.
    ASSERT_EQ(DB_ADO_Open_CANDP_IODEF(project), 0);
    {
        kiv::db::SaveChain chain({&gConn_CANDP, &gConn_IODEF});
        ASSERT_TRUE(chain.begin());
        chain.note(DB_ADO_Save_Project_CAN_BAUDRATE());
        chain.note(DB_ADO_Save_CAN_BAUDRATEN_DEF_User(0));
        EXPECT_EQ(chain.finish(), 0);
    }
    DB_ADO_Close_CANDP_IODEF();
    RawSql raw(io);
    // 1 became 3, the prescaler of the project row, so the commit reached the second file too.
    EXPECT_EQ(raw.scalar(QStringLiteral("SELECT Prescaler FROM CAN_BAUDRATEN_DEF")).toInt(), 3);
}

} // namespace
} // namespace kivtest

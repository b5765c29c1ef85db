// The five generated C sources: content, golden files, compiling them, and failed writes.
#include "codegen/table_writers.h"
#include "codegen/writers/codegen_input.h"
#include "projectdb/left_align_text.h"
#include "projectdb/FKT_DB/fkt_db.h"
#include "shell/prompt/prompt.h"
#include "tests/common/recorders.h"
#include "shell/shell_globals.h"
#include "tests/codegen/codegen_fixture.h"

#include <QDir>
#include <QFile>
#include "kiv_test_paths.h"

using namespace kivtest;

namespace {

// The order is fixed: writeAll, the array of writers in the failure test and FailureCase::file all
// use these indices. Indices 0 and 2 are the table sources whose old file is removed when a write
// fails.
const QStringList kFiles{QStringLiteral("can_db_tables.c"), QStringLiteral("can_db_tables.h"), QStringLiteral("os_io_tables.c"),
                         QStringLiteral("os_io_tables.h"), QStringLiteral("modulhardwarecode.c")};

// Runs all five writers even if one of them fails and returns the highest status, so 0 means that
// none reported a failure.
int16_t writeAll(const QString& folder)
{
    int16_t worst = 0;
    worst = std::max(worst, save_CAN_DB_TABLES_C_File(QDir(folder).filePath(kFiles[0])));
    worst = std::max(worst, save_CAN_DB_TABLES_H_File(QDir(folder).filePath(kFiles[1])));
    worst = std::max(worst, save_OS_IO_TABLES_C_File(QDir(folder).filePath(kFiles[2])));
    worst = std::max(worst, save_OS_IO_TABLES_H_File(QDir(folder).filePath(kFiles[3])));
    worst = std::max(worst, save_modulhardwarecode_C_File(QDir(folder).filePath(kFiles[4])));
    return worst;
}

// Compares the written files with tests/codegen/golden/<name>/; a file the case does not
// have there is the one several cases share in golden/shared/. KIV_UPDATE_GOLDEN=1 rewrites
// the case's own files, and gives it its own where it no longer matches the shared one.
void expectGolden(const QString& folder, const QString& name)
{
    const QString goldenDir = QStringLiteral(KIV_SOURCE_DIR "/tests/codegen/golden/") + name;
    const QString sharedDir = QStringLiteral(KIV_SOURCE_DIR "/tests/codegen/golden/shared");
    const bool update = qEnvironmentVariableIntValue("KIV_UPDATE_GOLDEN") == 1;
    if (update)
        QDir().mkpath(goldenDir);
    for (const QString& f : kFiles) {
        // The date line follows the machine's regional settings: compared without it.
        QByteArray actual = readBytes(QDir(folder).filePath(f));
        // Done before the branch below, so an updated golden file holds "<date>" as well and the
        // comparison does not depend on the day of the run.
        actual.replace(kiv::codegen::codegenShortDate().toLatin1(), "<date>");
        QString goldenPath = QDir(goldenDir).filePath(f);
        // The shared file counts only while the case has none of its own. A file of its own
        // therefore stays in use, and is rewritten by an update, even if it has become equal to
        // the shared one.
        if (!QFile::exists(goldenPath) && QFile::exists(QDir(sharedDir).filePath(f)))
            goldenPath = QDir(sharedDir).filePath(f);
        if (update) {
            // A case that still matches the shared file gets no copy. Otherwise the path is turned
            // back to the case's own folder, so an update for one case never changes the file that
            // other cases rely on.
            if (goldenPath.startsWith(sharedDir) && actual == readBytes(goldenPath))
                continue;
            goldenPath = QDir(goldenDir).filePath(f);
            QFile out(goldenPath);
            ASSERT_TRUE(out.open(QIODevice::WriteOnly));
            out.write(actual);
            continue;
        }
        EXPECT_EQ(actual, readBytes(goldenPath)) << name.toStdString() << "/" << f.toStdString();
    }
}

// Compares whole lines, so blanks at the end count, as in the include lines that end with one.
bool contains(const QStringList& lines, const QString& line) { return lines.contains(line); }

// Builds expected cells with the function that the LeftAlignText test checks by itself. A longer
// text is not cut, and the overflow is dropped here, so a row with such a text has to shorten the
// next cell itself.
QString cell22(const QString& x)
{
    int16_t ov = 0;
    return Left_Align_Text(x, 22, ov);
}

} // namespace

// A text is never cut; the overflow is its length less the width, and 0 if it fits. Thirty
// characters in 22 give 8, and two characters in a width of -3 give 2 + 3 = 5.
TEST(LeftAlignText, PadsAndReportsOverflow)
{
    struct Case {
        QString text;
        int16_t width;
        QString result;
        int16_t overflow;
    };
    const QString thirty(30, u'x');
    for (const Case& c : {Case{"Min", 22, "Min" + QString(19, u' '), 0}, Case{QString(22, u'a'), 22, QString(22, u'a'), 0},
                          Case{thirty, 22, thirty, 8}, Case{"ab", 0, "ab", 2}, Case{"ab", -3, "ab", 5}, Case{"", 2, "  ", 0}}) {
        // Starts with a value that no case expects, so a call that does not set the overflow is
        // noticed, also where 0 is expected.
        int16_t ov = 99;
        EXPECT_EQ(Left_Align_Text(c.text, c.width, ov), c.result) << c.text.toStdString();
        EXPECT_EQ(ov, c.overflow) << c.text.toStdString();
    }
}

class TableWriters : public CodegenTest {};

TEST_F(TableWriters, SingleBusFamilyAtLevelSix)
{
    fillSingleBusProject(37);
    ASSERT_EQ(writeAll(dir.path()), 0) << kiv::codegen::lastWriterReport().error.toStdString();
    const QStringList c = readLines(dir.file("can_db_tables.c"));
    EXPECT_EQ(c[0], "/*--------------------------------------------------------------------------*/");
    EXPECT_EQ(c[1], "/** \\file     can_db_tables.c");
    EXPECT_EQ(c[4], "*   \\date     " + kiv::codegen::codegenShortDate() + "    \\author   KIV/");
    EXPECT_TRUE(contains(c, "#include \"can_db_tables.h\" "));
    EXPECT_TRUE(contains(c, "#include \"can_db.h\" "));
    EXPECT_TRUE(contains(c, " volatile const can_datenpunkt_db_const_typ can1_datenpunkt_db_const[CAN_DP_MAX+1] = { // Array "
                            "can1_....  with the dp of one CAN interface"));
    // A block name of 27 characters shortens the start-bit cell by 5.
    EXPECT_TRUE(contains(c, "{  TX_COMMAND_WITH_A_LONG_NAME" + cell22(",0").left(17) + cell22(",32") + cell22(",ULONG") +
                                cell22(",1") + "},  //" + cell22("dp_cmd")));
    EXPECT_TRUE(contains(c, "{  " + cell22("RX_STATUS") + cell22(",16") + cell22(",8") + cell22(",SBYTE") + cell22(",1") +
                                "},  //" + cell22("dp_temp")));
    // The rule is as wide as the block table: seven columns of 22 characters make 154.
    EXPECT_TRUE(contains(c, " //" + QString(154, u'-')));
    EXPECT_TRUE(contains(c, "{  " + cell22("0x100") + cell22(",0") + cell22(",100") + cell22(",10") + cell22(",8") +
                                cell22(",0") + cell22(",0") + "} ,  //" + cell22("RX_STATUS")));
    EXPECT_EQ(c.mid(c.size() - 5), (QStringList{"};", "", "", "", ""}));

    const QStringList h = readLines(dir.file("can_db_tables.h"));
    EXPECT_EQ(h[0], "#ifndef _CAN_DB_TABLES_H_");
    EXPECT_TRUE(contains(h, "    #define CAN_FILTER_SETTING BIOS_CAN_ID_NORM_A_AND_B"));
    EXPECT_TRUE(contains(h, "    #define CAN_FILTER_A   0x100"));
    EXPECT_TRUE(contains(h, "    //#define CAN_4_FILTERS_ACTIVE    // Not possible!"));
    // Only the first enumerator gets a value; the later ones count on from it, which makes each
    // name the index of its row in the table.
    EXPECT_TRUE(contains(h, "    " + cell22("dp_speed") + "  = 0,"));
    EXPECT_TRUE(contains(h, "    dp_temp" + QString(20, u' ') + ","));
    EXPECT_TRUE(contains(h, "    CAN_BUS_1 = 0,"));
    EXPECT_TRUE(contains(h, "enum { MODE_OFF = 0 };"));
    // With a single bus there are no gateway routes, so the header must not carry the gateway part
    // either.
    EXPECT_FALSE(h.join("\n").contains("CAN_GW_MODE_ROUTE"));

    const QStringList io = readLines(dir.file("os_io_tables.c"));
    EXPECT_TRUE(contains(io, "// ACHTUNG: Es wurden die 1 Pins DOUT_1_HIDDEN ignored."));
    const QByteArray ioBytes = readBytes(dir.file("os_io_tables.c"));
    EXPECT_TRUE(ioBytes.contains(" //   \xC4rger  ")); // the comment in Windows-1252
    EXPECT_TRUE(ioBytes.contains("\r\n"));
    // An empty line between CRLF ends gives "\r\n\r\n", which does not contain "\n\n". Finding
    // that pair would mean that a line was ended without its carriage return.
    EXPECT_FALSE(ioBytes.contains("\n\n"));
    EXPECT_TRUE(contains(io, "//" + QString(109, u' ') + "Debounce cycles:"));
    const QStringList ioh = readLines(dir.file("os_io_tables.h"));
    EXPECT_TRUE(contains(ioh, cell22("Start_Button") + "=0,"));
    EXPECT_TRUE(contains(ioh, cell22("OS_PORT_PIN_MAX")));
    EXPECT_TRUE(contains(ioh, "#define HSDDATENSATZ_SIZE_DYNAMIC 22"));
    EXPECT_TRUE(contains(ioh, "//#define USER_VARIABLE_SIZE_DYNAMIC 10"));
    EXPECT_TRUE(contains(ioh, "#define IO_DEF_FILENAME \"TEST\""));
    EXPECT_TRUE(contains(ioh, "  uint8  digout_index;"));
    // The single checks above name the detail that broke; the golden files then catch any other
    // change in the five files.
    expectGolden(dir.path(), "family2_level6");
}

TEST_F(TableWriters, ParameterAndDigoutReferencesAreResolved)
{
    fillSingleBusProject(37);
    // Neither text names an analog pin. One stands in the first row and one in the third, so the
    // test also shows that the search goes on after the first miss.
    gANALOG_PIN_DEF[0].parameter_1 = "zz";
    gANALOG_PIN_DEF[2].parameter_1 = "magic_number_io";
    // A reference that cannot be resolved is reported but does not stop the writer: the status
    // stays 0 and the file is there to be read.
    ASSERT_EQ(save_OS_IO_TABLES_C_File(dir.file("os_io_tables.c")), 0);
    const QString text = QString::fromLatin1(readBytes(dir.file("os_io_tables.c")));
    EXPECT_TRUE(text.contains(cell22(",Supply") + cell22(",0") + "},")) << "AIN_1 by its base name";
    EXPECT_TRUE(text.contains(cell22(",Start_Button") + "},")) << "DIN_1 by its base name";
    EXPECT_TRUE(text.contains(cell22(",3") + "},"));
    const auto& boxes = kivtest::promptHistory();
    // Both misses are collected into one box, in the order of the rows, instead of one box for
    // each row.
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].title, "save_OS_IO_TABLES_C_File");
    EXPECT_EQ(boxes[0].text, "Error in table ANALOG_PIN_DEF: \r\n"
                             "Description of ANALOG_PIN_DEF, Spalte Parameter1, not found in ANALOG_PIN_DEF, Spalte Bezeichnung: zz\r\n"
                             "Description of ANALOG_PIN_DEF, Spalte Parameter1, not found in ANALOG_PIN_DEF, Spalte Bezeichnung: "
                             "magic_number_io\r\n");
}

TEST_F(TableWriters, SingleBusFamilyAtLevelFour)
{
    fillSingleBusProject(14);
    ASSERT_EQ(writeAll(dir.path()), 0);
    const QStringList c = readLines(dir.file("can_db_tables.c"));
    EXPECT_TRUE(contains(c, "{  " + cell22("RX_STATUS") + cell22(",0") + cell22(",16") + cell22(",UINT") +
                                cell22(",CAN_NO_EEPROM_INIT") + "},  //" + cell22("dp_speed")));
    // At this library number the pin structure has no digout_index, so the test program reads that
    // field only when KIV_LEVEL6 is defined.
    const QStringList ioh = readLines(dir.file("os_io_tables.h"));
    EXPECT_TRUE(contains(ioh, "  uint8 inverted;"));
    EXPECT_FALSE(contains(ioh, "  uint8  digout_index;"));
    expectGolden(dir.path(), "family2_level4");
}

// One library number and database version with the layout they give. The column count is that of
// the block table, and the golden folder's name also serves as the test's name, so it has to be
// unique and may hold only letters, digits and underscores.
struct MultiBusCase {
    int16_t lib;
    QString dbVersion;
    int columns;
    const char* golden;
};
// GoogleTest finds this function by the argument's type and prints the name for a failed case
// instead of the bytes of the structure.
void PrintTo(const MultiBusCase& c, std::ostream* os) { *os << c.golden; }

class MultiBusWriters : public CodegenTest, public ::testing::WithParamInterface<MultiBusCase> {};

TEST_P(MultiBusWriters, ColumnsRoutesAndFilters)
{
    const MultiBusCase& p = GetParam();
    fillMultiBusProject(p.lib, p.dbVersion);
    ASSERT_EQ(writeAll(dir.path()), 0) << kiv::codegen::lastWriterReport().error.toStdString();
    const QStringList c = readLines(dir.file("can_db_tables.c"));
    EXPECT_TRUE(contains(c, " //" + QString(22 * p.columns, u'-')));
    EXPECT_TRUE(contains(c, "#include \"can_db_tables_data.h\" "));
    const bool v1 = p.dbVersion == "1";
    // Database version 1 gets the gateway array without rows, and its CAN_GATEWAY_DB_MAX is 0,
    // although the same project gives two routes with version 2.
    EXPECT_EQ(contains(c, " volatile const can_gateway_db_const_typ can_gateway_db_const[CAN_GATEWAY_DB_MAX+1]; "), v1);
    EXPECT_TRUE(contains(c, "{  " + cell22(v1 ? "0" : "CAN_BUS_1") + cell22(",FALSE") + ",BIOS_CAN_EXT_BAUDRATE" +
                                cell22(",IS_NO_GW_INPUT") + cell22(",{   \"250KBIT\"") + cell22(",1") + cell22(",4") +
                                cell22(",11") + cell22(",4") + cell22(",1  }  },")));
    // The number of cells grows with the library: eight at first, a ninth for the gateway bus from
    // 25 on, and three more from 32 on, which makes twelve. These are the column counts of the
    // cases, by which the rule above the table is measured.
    EXPECT_TRUE(contains(c, "{  " + cell22(v1 ? "CAN_BUS_0" : "CAN_BUS_2") + cell22(",0x300") + cell22(",0") + cell22(",100") +
                                cell22(",10") + cell22(",8") + cell22(",1") + (p.lib >= 25 ? cell22(",CAN_BUS_1") : QString()) +
                                cell22(",0") + (p.lib >= 32 ? cell22(",0") + cell22(",0") + cell22(",0") : QString()) +
                                "} ,  //" + cell22("TX_D")));
    const QStringList h = readLines(dir.file("can_db_tables.h"));
    EXPECT_TRUE(contains(h, "    #define CAN0_FILTER_A 0x100"));
    EXPECT_TRUE(contains(h, "    #define CAN0_MASK_DIVISION BIOS_CAN_ID_NORM_A_AND_B"));
    EXPECT_TRUE(contains(h, "    #define CAN1_FILTER_B 0x18FF0001"));
    EXPECT_TRUE(contains(h, "    #define CAN1_MASK_DIVISION BIOS_CAN_ID_EXT_A_AND_B"));
    EXPECT_TRUE(contains(h, "    #define CAN2_MASK_DIVISION BIOS_CAN_ID_ALL_CLOSED"));
    EXPECT_EQ(contains(h, "#define CAN_GW_MODE_ROUTE"), p.lib >= 25);
    EXPECT_EQ(contains(h, "CAN_GATEWAY_DB_MAX = 0"), v1);
    if (!v1)
        EXPECT_TRUE(contains(h, "    " + cell22("CAN_GATEWAY_DB_MAX") + "=   2"));
    expectGolden(dir.path(), p.golden);
}

INSTANTIATE_TEST_SUITE_P(Versions, MultiBusWriters,
                         ::testing::Values(MultiBusCase{24, "2", 8, "family4_lib24"}, MultiBusCase{25, "2", 9, "family4_lib25"},
                                           MultiBusCase{32, "2", 12, "family4_lib32"},
                                           MultiBusCase{32, "1", 12, "family4_lib32_db1"}),
                         [](const auto& info) { return std::string(info.param.golden); });

TEST_F(TableWriters, EmptyTables)
{
    fillEmptyProject(2, 37);
    ASSERT_EQ(writeAll(dir.path()), 0);
    const QStringList c = readLines(dir.file("can_db_tables.c"));
    // Without rows the array is declared with no initializer, since C99 does not allow empty
    // braces. The size CAN_DP_MAX+1 is then 1, so the array never has the length 0, which C does
    // not allow either.
    EXPECT_TRUE(contains(c, " volatile const can_datenpunkt_db_const_typ can1_datenpunkt_db_const[CAN_DP_MAX+1] ; // Array "
                            "can1_....  with the dp of one CAN interface"));
    const QStringList h = readLines(dir.file("can_db_tables.h"));
    EXPECT_TRUE(contains(h, "    #define CAN_FILTER_SETTING BIOS_CAN_ID_ALL_CLOSED"));
    EXPECT_TRUE(contains(h, "        #define CAN_MASK_D_4     0x000"));
    // With no data point before it, the closing enumerator is the first one and has to carry the
    // "= 0" itself.
    EXPECT_TRUE(contains(h, "    " + cell22("CAN_DP_MAX") + "  = 0"));
    const QStringList io = readLines(dir.file("os_io_tables.c"));
    EXPECT_TRUE(contains(io, "const os_port_pin_def os_port_pin[OS_PORT_PIN_MAX_STR+1];"));
    EXPECT_TRUE(contains(io, "const os_analog_pin_def os_analog_pin[OS_ANALOG_PIN_MAX_STR+1] ;"));
    EXPECT_TRUE(contains(io, "const os_pwm_pin_def os_pwm_pin[OS_PWM_PIN_MAX+1];"));
    const QStringList ioh = readLines(dir.file("os_io_tables.h"));
    EXPECT_TRUE(contains(ioh, cell22("OS_PORT_PIN_MAX") + "=0,"));
    EXPECT_TRUE(contains(ioh, cell22("OS_ANALOG_PIN_MAX") + "=0,"));
    EXPECT_TRUE(contains(ioh, cell22("OS_PWM_PIN_MAX") + "=0,"));
    EXPECT_TRUE(contains(ioh, "// Nothing defined"));
    // With no calibration index in the project only the fixed share of 15 is left.
    EXPECT_TRUE(contains(ioh, "#define HSDDATENSATZ_SIZE_DYNAMIC 15"));
    expectGolden(dir.path(), "empty_tables");
}

namespace {
// A program that uses the enumerators as indices into the compiled tables, so a row out of step
// with its name is noticed. CHECK prints the failed expression and lets the rest run; the result
// becomes the exit status. The fields that only library number 37 has are read under KIV_LEVEL6.
const char* kSingleBusMain = R"(#include <stdio.h>
#include <string.h>
#include "can_db_tables.h"
#include "can_db.h"
#include "os_io_tables.h"
#define CHECK(x) do { if (!(x)) { printf("failed: %s\n", #x); bad = 1; } } while (0)
int main(void)
{
    int bad = 0;
    CHECK(can1_datenpunkt_db_const[dp_temp].start == 16);
    CHECK(can1_datenpunkt_db_const[dp_temp].type == SBYTE);
    CHECK(can1_datenpunkt_db_const[dp_cmd].block == TX_COMMAND_WITH_A_LONG_NAME);
    CHECK(can1_block_db_const[TX_COMMAND_WITH_A_LONG_NAME].id == 0x200);
    CHECK(can1_block_db_const[RX_STATUS].tx == 0);
    CHECK(can_block_db_const[0] == can1_block_db_const);
    CHECK(CAN_DP_MAX == 3 && CAN_BLOCK_MAX == 2);
    CHECK(os_port_pin[Start_Button].bit == 0 && os_port_pin[DIN_2].bit == 1);
    CHECK(os_port_pin[DOUT_1].port == PORT_B && os_port_pin[DOUT_1].direction == PD_OUT);
    CHECK(OS_PORT_PIN_MAX == 4);
    CHECK(os_analog_pin[AIN_2].parameter1 == Supply && os_analog_pin[Supply].adc_max == 5000);
    CHECK(os_pwm_pin[PWM_2].name == 0 || os_pwm_pin[PWM_2].timer_channel == 0);
#ifdef KIV_LEVEL6
    CHECK(os_pwm_pin[PWM_1].digout_index == Start_Button && os_pwm_pin[PWM_2].digout_index == 3);
    CHECK(os_port_pin[DOUT_1].inverted == 1 && os_port_pin[DOUT_1].multiplex == 1);
#endif
    CHECK(bios_osc_clk == OSC_CLK_8MHZ && modul_geraetetyp_nr == 42);
    CHECK(EE_TEMP == 1 && UV_ONE == 0);
    printf("A %X %X B %X %X\n", CAN_FILTER_A, CAN_MASK_A, CAN_FILTER_B, CAN_MASK_B);
    return bad;
}
)";

// The same for several buses. The gateway field exists only from nine block columns on, so
// KIV_BLOCK_COLS has to match the library number the files were written for, or the program reads
// a field that the structure does not have.
const char* kMultiBusMain = R"(#include <stdio.h>
#include <string.h>
#include "can_db_tables.h"
#include "can_db_tables_data.h"
#include "os_io_tables.h"
#define CHECK(x) do { if (!(x)) { printf("failed: %s\n", #x); bad = 1; } } while (0)
int main(void)
{
    int bad = 0;
    CHECK(can_datenpunkt_db_const[dp_c].block == RX_C && can_datenpunkt_db_const[dp_c].type == SINT);
    CHECK(can_block_db_const[TX_D].id == 0x300 && can_block_db_const[TX_D].tx == 1);
    CHECK(can_block_db_const[RX_B].mask == 0x00F);
    CHECK(can_block_db_const[TX_D].bus == CAN_BUS_2);
#if KIV_BLOCK_COLS >= 9
    CHECK(can_block_db_const[TX_D].gw == CAN_BUS_1 && can_block_db_const[RX_A].gw == NONE);
#endif
    CHECK(can_bus_db_const[CAN_BUS_0].active == TRUE && can_bus_db_const[CAN_BUS_1].active == FALSE);
    CHECK(can_bus_db_const[CAN_BUS_2].active == TRUE && can_bus_db_const[CAN_BUS_0].gw_input == IS_GW_INPUT);
    CHECK(strcmp((const char*)can_bus_db_const[CAN_BUS_1].setting.name, "250KBIT") == 0 && can_bus_db_const[1].setting.t_seg1 == 11);
    CHECK(can_gateway_db_const[CAN_GW_1].output_bus == CAN_BUS_2 && CAN_GATEWAY_DB_MAX == 2);
    printf("CAN0 %X %X %X %X\n", CAN0_FILTER_A, CAN0_MASK_A, CAN0_FILTER_B, CAN0_MASK_B);
    return bad;
}
)";
} // namespace

TEST_F(TableWriters, SingleBusFilesCompileAndIndexTheirTables)
{
    if (!gccAvailable())
        GTEST_SKIP() << "no C compiler";
    // The conversions give the list one type, int16_t, as the fill function takes it. Each pass
    // uses a new folder, so no file of the other library number can be compiled along with it.
    for (int16_t lib : {int16_t(14), int16_t(37)}) {
        ScratchDir out;
        fillSingleBusProject(lib);
        ASSERT_EQ(writeAll(out.path()), 0);
        QString output, error;
        QStringList defines{"KIV_BLOCK_COLS=7"};
        if (lib == 37)
            defines << "KIV_LEVEL6";
        ASSERT_TRUE(compileAndRun(out.path(), kSingleBusMain, defines, output, error)) << error.toStdString();
        // The output is compared as a whole, so a "failed:" line from CHECK breaks it too. The
        // numbers are hexadecimal: filter 0x100 and mask 0 for both A and B.
        EXPECT_EQ(output.trimmed(), "A 100 0 B 100 0") << lib;
    }
}

TEST_F(TableWriters, MultiBusFilesCompileAndIndexTheirTables)
{
    if (!gccAvailable())
        GTEST_SKIP() << "no C compiler";
    for (int16_t lib : {int16_t(24), int16_t(25), int16_t(32)}) {
        ScratchDir out;
        fillMultiBusProject(lib);
        ASSERT_EQ(writeAll(out.path()), 0);
        QString output, error;
        // The same 8, 9 and 12 columns as in the cases of MultiBusWriters; a change of the block
        // table's layout has to be made in both places.
        const int cols = lib < 25 ? 8 : (lib < 32 ? 9 : 12);
        ASSERT_TRUE(compileAndRun(out.path(), kMultiBusMain, {QStringLiteral("KIV_BLOCK_COLS=%1").arg(cols)}, output, error))
            << lib << error.toStdString();
        // Bus 0 has 0x100 with mask 0 as its first filter and 0x101 with mask 0xF as its second,
        // so the two must not be merged or exchanged.
        EXPECT_EQ(output.trimmed(), "CAN0 100 0 101 F") << lib;
    }
}

TEST_F(TableWriters, EmptyTablesCompile)
{
    if (!gccAvailable())
        GTEST_SKIP() << "no C compiler";
    fillEmptyProject(2, 37);
    ASSERT_EQ(writeAll(dir.path()), 0);
    QString output, error;
    // All the counts are 0 for an empty project, so their sum gives the exit status 0. Any other
    // value would show up as a failed run.
    const char* main = "#include \"can_db_tables.h\"\n#include \"can_db.h\"\n#include \"os_io_tables.h\"\n"
                       "int main(void) { return CAN_DP_MAX + CAN_BLOCK_MAX + OS_PORT_PIN_MAX + OS_PWM_PIN_MAX; }\n";
    EXPECT_TRUE(compileAndRun(dir.path(), main, {"KIV_BLOCK_COLS=7"}, output, error)) << error.toStdString();
}

// A write that cannot be done reports why; the old file of can_db_tables.c and os_io_tables.c
// is removed (a build must not compile stale tables), the others keep it byte for byte.
struct FailureCase {
    const char* name;
    // Changes one value of the filled project. It is empty for the cases in which the path, not
    // the data, makes the write fail.
    std::function<void()> spoil;
    int file; // index in kFiles
    bool missingFolder = false;
    bool nameTooLongForItsTemporary = false; // the write itself fails in an existing folder
};
void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

class WriterFailures : public CodegenTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(WriterFailures, ReportAndRemoveOnlyStaleTableSources)
{
    const FailureCase& p = GetParam();
    fillMultiBusProject(32);
    // Has to follow the filling, which would otherwise overwrite the spoiled value.
    p.spoil();
    const QString folder = p.missingFolder ? dir.file("missing") : dir.path();
    // The name has 250 + 2 = 252 characters. That still fits the usual limit of 255, so the old
    // file can be created, but the longer name of the temporary file does not.
    const QString path = QDir(folder).filePath(p.nameTooLongForItsTemporary ? QString(250, u'x') + ".c"
                                                                            : QString(kFiles[p.file]));
    if (!p.missingFolder) {
        // The inner block closes the file before the writer is called; an open handle could keep
        // it from being replaced or removed on Windows.
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old content\r\n");
    }
    // In the order of kFiles, so that one index picks both the file name and its writer.
    int16_t (*writers[])(const QString&) = {save_CAN_DB_TABLES_C_File, save_CAN_DB_TABLES_H_File, save_OS_IO_TABLES_C_File,
                                             save_OS_IO_TABLES_H_File, save_modulhardwarecode_C_File};
    EXPECT_EQ(writers[p.file](path), 4);
    EXPECT_FALSE(kiv::codegen::lastWriterReport().error.isEmpty());
    const bool tableSource = p.file == 0 || p.file == 2;
    if (p.missingFolder || tableSource)
        EXPECT_FALSE(QFileInfo::exists(path));
    else
        EXPECT_EQ(readBytes(path), QByteArray("old content\r\n"));
    // Counts what is left in the folder: nothing where the old file was removed or never made,
    // otherwise just that file. A temporary file left behind would make it one more.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), p.missingFolder || tableSource ? 0 : 1)
        << "no temporary file left";
    ASSERT_FALSE(kivtest::promptHistory().empty());
    const auto& box = kivtest::promptHistory().back();
    EXPECT_TRUE(box.text.startsWith("ERROR: \"")) << box.text.toStdString();
    // Searching backwards from position 0 can match only at the start, so this asks whether the
    // title begins with "save_".
    EXPECT_EQ(box.title.toStdString().rfind("save_", 0), 0u);
}

// The index 32753 is the first one too big: with the fixed share of 15 it gives 32768, one more
// than an int16_t holds, while 32752 still passes in the calibration test. The last three cases
// leave the data alone and let only the write itself fail.
INSTANTIATE_TEST_SUITE_P(
    Cases, WriterFailures,
    ::testing::Values(FailureCase{"bit_length_abc", [] { gCAN_DP[0].bit_length = "abc"; }, 0},
                      FailureCase{"hw_can_mask_not_whole", [] { gMCU_HW_DEF.HW_CAN_Mask = "x"; }, 0},
                      FailureCase{"db_version_no_number", [] { gCANDP_DB_Version = "v2"; }, 1},
                      FailureCase{"default_bus_missing", [] { gMCU_HW_DEF.HW_CAN_Default = "7"; }, 1},
                      FailureCase{"extended_flag_x", [] { gCAN_Block[0].can_id_extended = "x"; }, 1},
                      FailureCase{"calibration_index_too_big", [] { gPORT_PIN_DEF[0].Kal_EEPROM_Index = "32753"; }, 3},
                      FailureCase{"folder_missing", [] {}, 2, true},
                      FailureCase{"os_io_tables_c_not_writable", [] {}, 2, false, true},
                      FailureCase{"can_db_tables_c_not_writable", [] {}, 0, false, true},
                      FailureCase{"os_io_tables_h_not_writable", [] {}, 3, false, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(TableWriters, InvalidHexIsReportedAndCountsAsZero)
{
    fillSingleBusProject(37);
    gCAN_Block[0].can_id = "0xZZ";
    // Unlike a bit length that is no number, this value does not stop the writer: it is reported
    // in a box, the status is 0 and the filter is written as 0x000.
    ASSERT_EQ(save_CAN_DB_TABLES_H_File(dir.file("can_db_tables.h")), 0);
    const auto& boxes = kivtest::promptHistory();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].title, "eliminate_0x");
    EXPECT_EQ(boxes[0].text, "The following value is novalid hex value: 0xZZ");
    EXPECT_TRUE(readLines(dir.file("can_db_tables.h")).contains("    #define CAN_FILTER_A   0x000"));
}

TEST_F(TableWriters, CalibrationSizeAndUserVariables)
{
    struct Case {
        QStringList kal;
        int users;
        QString hsd;
        QString user;
    };
    // The size is the highest calibration index plus 15: 3 and 7 give 22, no index gives 15, "2.5"
    // counts as 2 and "abc" as nothing, which gives 17, and 32752 just reaches 32767. The define
    // for user variables becomes active only above 10 names; up to there it stays a comment with
    // the value 10.
    for (const Case& c : {Case{{"3", "7", ""}, 10, "22", "//#define USER_VARIABLE_SIZE_DYNAMIC 10"},
                          Case{{"", ""}, 11, "15", "#define USER_VARIABLE_SIZE_DYNAMIC 11"},
                          Case{{"2.5", "abc"}, 0, "17", "//#define USER_VARIABLE_SIZE_DYNAMIC 10"},
                          Case{{"32752"}, 0, "32767", "//#define USER_VARIABLE_SIZE_DYNAMIC 10"}}) {
        fillSingleBusProject(37);
        // Pins beyond the case's list get an empty index, so that none of the project's own values
        // can be the highest one.
        for (int i = 0; i < int(gPORT_PIN_DEF.size()); ++i)
            gPORT_PIN_DEF[size_t(i)].Kal_EEPROM_Index = i < c.kal.size() ? c.kal[i] : QString();
        gUSERVAR_INDEX_Names.clear();
        for (int i = 0; i < c.users; ++i)
            gUSERVAR_INDEX_Names.push_back(QStringLiteral("UV_%1").arg(i));
        // The count is kept apart from the list and has to be set with it.
        gUSERVAR_INDEX_Count = int16_t(c.users);
        ASSERT_EQ(save_OS_IO_TABLES_H_File(dir.file("os_io_tables.h")), 0);
        const QStringList h = readLines(dir.file("os_io_tables.h"));
        EXPECT_TRUE(h.contains("#define HSDDATENSATZ_SIZE_DYNAMIC " + c.hsd)) << c.kal.join(",").toStdString();
        EXPECT_TRUE(h.contains(c.user)) << c.users;
    }
}

TEST_F(TableWriters, EnumerationCommasFollowTheLastRow)
{
    fillSingleBusProject(37);
    // The last row a duplicate: the entry before it keeps its comma.
    gPORT_PIN_DEF.back().duplicate = -1;
    ASSERT_EQ(save_OS_IO_TABLES_H_File(dir.file("os_io_tables.h")), 0);
    QStringList h = readLines(dir.file("os_io_tables.h"));
    // The row that closes the enumeration is left out here, so DOUT_1 is the last one written and
    // still ends with a comma, which C99 allows.
    EXPECT_TRUE(h.contains(cell22("DOUT_1") + ","));
    EXPECT_FALSE(h.contains(cell22("OS_PORT_PIN_MAX")));
    // Otherwise the last entry has none.
    fillSingleBusProject(37);
    // The project was filled again, which takes back the duplicate mark; now the closing row is
    // written and is the one without a comma.
    ASSERT_EQ(save_OS_IO_TABLES_H_File(dir.file("os_io_tables.h")), 0);
    h = readLines(dir.file("os_io_tables.h"));
    EXPECT_TRUE(h.contains(cell22("OS_PORT_PIN_MAX")));
    EXPECT_TRUE(h.contains(cell22("DOUT_1") + ","));
}

TEST_F(TableWriters, CharactersOutsideTheCodePageBecomeQuestionMarks)
{
    fillSingleBusProject(37);
    gPORT_PIN_DEF[1].comment = QString::fromUtf8("Ärger ł €");
    ASSERT_EQ(save_OS_IO_TABLES_C_File(dir.file("os_io_tables.c")), 0);
    // Windows-1252 has the first letter as 0xC4 and the euro sign as 0x80; only the Polish letter
    // has no place there and becomes a question mark.
    EXPECT_TRUE(readBytes(dir.file("os_io_tables.c")).contains(" // \xC4rger ? \x80"));
    const QStringList& w = kiv::codegen::lastWriterReport().warnings;
    // Only the replaced character gives a warning, and the file is written all the same.
    ASSERT_EQ(w.size(), 1);
    EXPECT_TRUE(w[0].contains(QString::fromUtf8("ł")));
}

TEST_F(TableWriters, HardwareCodeRenamesWholeWordsRowByRow)
{
    struct Case {
        QString text;
        QString expected;
    };
    fillSingleBusProject(37);
    // DIN_1 -> Start_Button; a chain: DIN_2 -> DOUT_1, then DOUT_1 -> Second, so the name the
    // first row put in is replaced again by the later row.
    gPORT_PIN_DEF[1].Bezeichnung_Kunde = "DOUT_1";
    gPORT_PIN_DEF[1].base_name = "DIN_2";
    gPORT_PIN_DEF[1].name = "DOUT_1";
    gPORT_PIN_DEF[3].Bezeichnung_Kunde = "Second";
    gPORT_PIN_DEF[3].base_name = "DOUT_1";
    gPORT_PIN_DEF[3].name = "Second";
    // The search ignores case, so "din_1" is replaced too, but a letter or digit beside the name
    // prevents it, as in "DIN_10" and "XDIN_1". In the third case the row of DIN_2 gives "DOUT_1 =
    // DOUT_1", and the later row of DOUT_1 turns both into "Second".
    const std::vector<Case> cases{{"DIN_1 din_1 (DIN_1)", "Start_Button Start_Button (Start_Button)"},
                                  {"DIN_10 XDIN_1 DIN_1x", "DIN_10 XDIN_1 DIN_1x"},
                                  {"DIN_2 = DOUT_1; dout_1++;", "Second = Second; Second++;"},
                                  {"", ""}};
    QString joined;
    for (const Case& c : cases)
        joined += c.text + "\r\n";
    // All cases go through a single call as lines of one text, so a replacement that reached into
    // a neighbouring line would show as well.
    gMCU_HW_DEF.Modulhardwarecode = joined;
    // The umlaut does not count as part of the word, so the name behind it is still replaced,
    // unlike the one after the X above.
    gMCU_HW_DEF.Modulhardwarecode_Init = "ÄDIN_1";
    ASSERT_EQ(save_modulhardwarecode_C_File(dir.file("modulhardwarecode.c")), 0);
    const QByteArray first = readBytes(dir.file("modulhardwarecode.c"));
    QString expected;
    for (const Case& c : cases)
        expected += c.expected + "\r\n";
    const QString text = QString::fromLatin1(first);
    // The file begins with this text, followed by the project's adc_mux function; the
    // initialization code comes last. Three line ends separate the parts.
    EXPECT_TRUE(text.startsWith(expected + "\r\n\r\n\r\nvoid adc_mux(void) {}\r\n\r\n\r\n")) << text.toStdString();
    EXPECT_TRUE(text.endsWith(QString(QChar(0xC4)) + "Start_Button\r\n")) << text.toStdString();
    // The record keeps the renamed texts; a second call without a reload writes the same file.
    EXPECT_EQ(gMCU_HW_DEF.Modulhardwarecode, expected);
    EXPECT_EQ(gMCU_HW_DEF.Modulhardwarecode_Init, QString(QChar(0xC4)) + "Start_Button");
    // The renamed texts no longer contain any of the base names DIN_1, DIN_2 and DOUT_1, so the
    // second run finds nothing to replace.
    ASSERT_EQ(save_modulhardwarecode_C_File(dir.file("modulhardwarecode.c")), 0);
    EXPECT_EQ(readBytes(dir.file("modulhardwarecode.c")), first);
}

TEST_F(TableWriters, MakerModeSendsDuplicateLinesToTheStatusDisplay)
{
    fillSingleBusProject(37);
    QStringList shown;
    // Collects what the writer sends to the status display; the list has to live as long as calls
    // can reach it.
    kiv::codegen::setCodegenStatusPort({[&](const QString& s) { shown << s; }});
    ASSERT_EQ(save_OS_IO_TABLES_C_File(dir.file("os_io_tables.c")), 0);
    // Before the mode is set to 1 the display gets nothing, although the skipped pin is the same
    // in both calls.
    EXPECT_TRUE(shown.isEmpty());
    gKivMode = 1;
    ASSERT_EQ(save_OS_IO_TABLES_C_File(dir.file("os_io_tables.c")), 0);
    // One message for the whole table, with the number of skipped pins and their names; the
    // generated file carries the same words in a comment.
    EXPECT_EQ(shown, QStringList{"1 Pins DOUT_1_HIDDEN ignored.\r\n"});
}

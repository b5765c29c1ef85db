// Symbol files as other tools write them, read, checked and turned into C tables that a C99
// compiler takes: a multiplexed message whose pages all carry one signal, and names that the
// tables would declare twice.
#include "codegen/checks/can_db_check.h"
#include "codegen/checks/io_checks.h"
#include "codegen/table_writers.h"
#include "graph/editors/sym/sym_import.h"
#include "platform/codepage/codepage.h"
#include "projectdb/FKT_DB/fkt_db.h"
#include "shell/texts/lng.h"
#include "tests/codegen/codegen_fixture.h"
#include "tests/common/recorders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

using namespace kivtest;

namespace {

class PeerSymTables : public CodegenTest {
protected:
    QString writeSym(const QStringList& lines)
    {
        const QString path = dir.file("peer.sym");
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        for (const QString& l : lines)
            f.write(kiv::codepage::toCp1252(l + "\r\n"));
        return path;
    }
    static QStringList blockNames()
    {
        QStringList n;
        for (const CAN_BLOCK_STR& b : gCAN_Block)
            n << b.name;
        return n;
    }
    static QStringList dpNames()
    {
        QStringList n;
        for (const CAN_DP_STR& d : gCAN_DP)
            n << d.variable_Name + "@" + d.CAN_Block_Name;
        return n;
    }
};

const QStringList kHead = {"FormatVersion=5.0 // Do not edit this line!", "Title=\"peer\"", "", "{SEND}", ""};

// A page-telling check of the enumerations: each must have its place, or the compile fails.
QByteArray pagesMain(int blocks, int points, const char* more)
{
    return QByteArray(R"(#include "can_db_tables.h"
typedef char more[()") + more + R"() ? 1 : -1];
typedef char blocks[(CAN_BLOCK_MAX == )" + QByteArray::number(blocks) + R"() ? 1 : -1];
typedef char points[(CAN_DP_MAX == )" + QByteArray::number(points) + R"() ? 1 : -1];
int check_pages(void) { return (int)sizeof(more) + (int)sizeof(blocks) + (int)sizeof(points); }
)";
}

struct PageSharedCase {
    const char* name;
    QStringList lines;
    QStringList blocks;
    QStringList dps;          // name@block
    QStringList renamed;      // the lines of the import's report
    const char* checkInC;     // one more condition the compiled tables meet
};
void PrintTo(const PageSharedCase& c, std::ostream* os) { *os << c.name; }

const PageSharedCase kPageShared[] = {
    {"ThreePagesOneMultiplexerName",
     kHead + QStringList{"[Msg]", "ID=123h", "DLC=8", "Mux=\"Sel\" 0,4 1h", "Var=Shared unsigned 8,8", "Var=A unsigned 16,8", "",
                         "[Msg]", "DLC=8", "Mux=\"Sel\" 0,4 2h", "Var=Shared unsigned 8,8", "Var=B unsigned 16,8", "",
                         "[Msg]", "DLC=8", "Mux=\"Sel\" 0,4 3h", "Var=Shared unsigned 8,8", "Var=C unsigned 16,8", ""},
     {"Msg_Sel1", "Msg_Sel2", "Msg_Sel3"},
     {"Shared_Sel1@Msg_Sel1", "A@Msg_Sel1", "Shared_Sel2@Msg_Sel2", "B@Msg_Sel2", "Shared_Sel3@Msg_Sel3", "C@Msg_Sel3"},
     {"Msg: Shared -> Shared_Sel1, Shared_Sel2, Shared_Sel3"},
     "Msg_Sel1 == 0 && Msg_Sel3 == 2 && Shared_Sel2 == 2 && C == 5"},
    {"ThreePagesANamePerPage",
     kHead + QStringList{"[Msg]", "ID=123h", "DLC=8", "Mux=Sel1 0,4 1", "Var=Shared unsigned 8,8", "Var=A unsigned 16,8", "",
                         "[Msg]", "ID=123h", "DLC=8", "Mux=Sel2 0,4 2", "Var=Shared unsigned 8,8", "Var=B unsigned 16,8", "",
                         "[Msg]", "ID=123h", "DLC=8", "Mux=Sel3 0,4 3", "Var=Shared unsigned 8,8", "Var=C unsigned 16,8", ""},
     {"Msg_Sel1", "Msg_Sel2", "Msg_Sel3"},
     {"Shared_Sel1@Msg_Sel1", "A@Msg_Sel1", "Shared_Sel2@Msg_Sel2", "B@Msg_Sel2", "Shared_Sel3@Msg_Sel3", "C@Msg_Sel3"},
     {"Msg: Shared -> Shared_Sel1, Shared_Sel2, Shared_Sel3"},
     "Msg_Sel1 == 0 && Msg_Sel3 == 2 && Shared_Sel2 == 2 && C == 5"},
    // two pages are already a signal carried twice
    {"TwoPages",
     kHead + QStringList{"[Msg]", "ID=123h", "DLC=8", "Mux=\"Sel\" 0,4 1h", "Var=Speed unsigned 8,8", "",
                         "[Msg]", "DLC=8", "Mux=\"Sel\" 0,4 2h", "Var=Speed unsigned 8,8", "Var=B unsigned 16,8", ""},
     {"Msg_Sel1", "Msg_Sel2"},
     {"Speed_Sel1@Msg_Sel1", "Speed_Sel2@Msg_Sel2", "B@Msg_Sel2"},
     {"Msg: Speed -> Speed_Sel1, Speed_Sel2"},
     "Msg_Sel1 == 0 && Msg_Sel2 == 1 && Speed_Sel2 == 1 && B == 2"},
    // the new name is one the file already gives another signal: the page's signal gets one
    // of its own, and the report says which
    {"TwoPagesAndTheNewNameIsTaken",
     kHead + QStringList{"[Other]", "ID=100h", "DLC=8", "Var=Speed_Sel1 unsigned 0,8", "",
                         "[Msg]", "ID=123h", "DLC=8", "Mux=\"Sel\" 0,4 1h", "Var=Speed unsigned 8,8", "",
                         "[Msg]", "DLC=8", "Mux=\"Sel\" 0,4 2h", "Var=Speed unsigned 8,8", ""},
     {"Other", "Msg_Sel1", "Msg_Sel2"},
     {"Speed_Sel1@Other", "Speed_Sel1_2@Msg_Sel1", "Speed_Sel2@Msg_Sel2"},
     {"Msg: Speed -> Speed_Sel1_2, Speed_Sel2"},
     "Msg_Sel1 == 1 && Speed_Sel1 == 0 && Speed_Sel1_2 == 1 && Speed_Sel2 == 2"},
};

class PeerSymPages : public PeerSymTables, public ::testing::WithParamInterface<PageSharedCase> {};

} // namespace

// A multiplexed message whose pages each list a signal that does not depend on the page
// (written with one multiplexer name on every page and the identifier once, or with a
// multiplexer name per page and the identifier on every page; with two pages or three): every
// page gets a block and the signal of its own, named after the page, never a name the file
// gives another signal; the import says which signals it renamed and to what, the check
// finds nothing and the CAN tables compile.
TEST_P(PeerSymPages, APageSharedSignalBecomesOneDataPointPerPageAndTheTablesCompile)
{
    const PageSharedCase& c = GetParam();
    fillEmptyProject(4, 32);
    kivtest::clearPromptHistory();
    ASSERT_EQ(loadSymFile(writeSym(c.lines)), 0);
    EXPECT_EQ(blockNames(), c.blocks);
    EXPECT_EQ(dpNames(), c.dps);
    ASSERT_FALSE(kivtest::promptHistory().empty());
    EXPECT_EQ(kivtest::promptHistory().back().text, LNG_Get_Text(4246) + "\r\n" + c.renamed.join("\r\n"));
    for (const CAN_DP_STR& d : gCAN_DP) {
        if (d.CAN_Block_Name.startsWith("Msg"))
            EXPECT_EQ(d.bit_start, d.variable_Name.startsWith("S") ? "8" : "16") << d.variable_Name.toStdString();
        EXPECT_EQ(gCAN_Block[size_t(d.block_index)].name, d.CAN_Block_Name);
    }
    for (const CAN_BLOCK_STR& b : gCAN_Block)
        if (b.name.startsWith("Msg"))
            EXPECT_EQ(b.can_id, "0x123") << b.name.toStdString();
    QString findings = "none";
    EXPECT_EQ(Validate_CAN_DP(findings), 0) << findings.toStdString();

    ScratchDir out;
    ASSERT_EQ(save_CAN_DB_TABLES_C_File(QDir(out.path()).filePath("can_db_tables.c")), 0);
    ASSERT_EQ(save_CAN_DB_TABLES_H_File(QDir(out.path()).filePath("can_db_tables.h")), 0);
    QFile main(QDir(out.path()).filePath("check_pages.c"));
    ASSERT_TRUE(main.open(QIODevice::WriteOnly));
    main.write(pagesMain(int(c.blocks.size()), int(c.dps.size()), c.checkInC));
    main.close();
    if (!gccAvailable())
        GTEST_SKIP() << "no C compiler";
    QString error;
    EXPECT_TRUE(syntaxCheck(out.path(), {"KIV_BLOCK_COLS=12"}, error)) << error.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Files, PeerSymPages, ::testing::ValuesIn(kPageShared),
                         [](const auto& info) { return std::string(info.param.name); });

// A signal name that two messages use is no page of one message: the import keeps it, the
// check names both blocks, and the writers refuse the tables (removing older ones) instead of
// answering success for a header no compiler takes.
TEST_F(PeerSymTables, ANameOfTwoMessagesIsFoundByTheCheckAndRefusedByTheWriters)
{
    fillEmptyProject(2, 37);
    ASSERT_EQ(loadSymFile(writeSym(kHead + QStringList{"[Status]", "ID=123h", "DLC=8", "Var=Speed unsigned 0,16", "",
                                                      "[Level]", "ID=124h", "DLC=8", "Var=Speed unsigned 0,8", ""})),
              0);
    EXPECT_EQ(dpNames(), (QStringList{"Speed@Status", "Speed@Level"}));
    QString findings;
    ASSERT_EQ(Validate_CAN_DP(findings), 5);
    EXPECT_TRUE(findings.contains("At CAN datapoint 'Speed' of CAN block 'Status' the datapoint name is declared several "
                                  "times. It's also in block 'Level'. Use this name only for one datapoint!"))
        << findings.toStdString();

    for (const char* file : {"can_db_tables.c", "can_db_tables.h"}) {
        const QString path = dir.file(file);
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old tables\r\n");
        old.close();
        kivtest::clearPromptHistory();
        const int16_t status = QString(file).endsWith(".c") ? save_CAN_DB_TABLES_C_File(path) : save_CAN_DB_TABLES_H_File(path);
        EXPECT_EQ(status, 4) << file;
        EXPECT_FALSE(QFileInfo::exists(path)) << file;
        EXPECT_EQ(kiv::codegen::lastWriterReport().error,
                  "The table was not written: the name 'Speed' is declared several times, which gives no valid C enumeration.");
        ASSERT_FALSE(kivtest::promptHistory().empty());
        EXPECT_TRUE(kivtest::promptHistory().back().text.contains("'Speed'"));
    }
}

// Two port pins named Taster: the port pin check finds it before anything is written, the
// I/O writers refuse it; with the second pin renamed the I/O tables compile.
TEST_F(PeerSymTables, TwoPinsOfOneNameAreAFindingAndRefusedUntilRenamed)
{
    fillSingleBusProject(37);
    gPORT_PIN_DEF[0].name = gPORT_PIN_DEF[0].Bezeichnung_Kunde = "Taster";
    gPORT_PIN_DEF[1].name = gPORT_PIN_DEF[1].Bezeichnung_Kunde = "Taster";
    gPORT_PIN_DEF[1].base_name = "DIN_2";
    QString findings;
    ASSERT_EQ(Validate_PORT_PIN_DEF(findings), 5);
    EXPECT_EQ(findings, "Error 1:\tIn column 'Bezeichnung Kunde' of IO pin 'Taster' the name is declared several times. "
                        "Use it for one pin only!\r\n\r\n");

    ScratchDir out;
    const QString h = QDir(out.path()).filePath("os_io_tables.h"), c = QDir(out.path()).filePath("os_io_tables.c");
    EXPECT_EQ(save_OS_IO_TABLES_H_File(h), 4);
    EXPECT_EQ(kiv::codegen::lastWriterReport().error,
              "The table was not written: the name 'Taster' is declared several times, which gives no valid C enumeration.");
    EXPECT_EQ(save_OS_IO_TABLES_C_File(c), 4);
    EXPECT_FALSE(QFileInfo::exists(h));
    EXPECT_FALSE(QFileInfo::exists(c));

    gPORT_PIN_DEF[1].name = gPORT_PIN_DEF[1].Bezeichnung_Kunde = "Taster_2";
    findings.clear();
    EXPECT_EQ(Validate_PORT_PIN_DEF(findings), 0) << findings.toStdString();
    ASSERT_EQ(save_OS_IO_TABLES_H_File(h), 0);
    ASSERT_EQ(save_OS_IO_TABLES_C_File(c), 0);
    if (!gccAvailable())
        GTEST_SKIP() << "no C compiler";
    QString error;
    EXPECT_TRUE(syntaxCheck(out.path(), {}, error)) << error.toStdString();
}

// Signals of both byte orders in one message overlap only where they share bits, the
// multiplexer (of either order) included; the check says so and, without a finding, the
// CAN tables are written and compile.
TEST_F(PeerSymTables, MixedByteOrdersOverlapWhereTheyShareBits)
{
    const QString other = "The value range of CAN datapoint '%1' overlapps with a range of another datapoint of the same "
                          "CAN block '%2'. Correct the datapoints.";
    const QString onMux = "The value range of CAN datapoint '%1' overlapps with a range of the multiplex datapoint of CAN "
                          "block '%2'. Correct the datapoints.";
    struct Case {
        const char* what;
        QStringList message;
        QString finding; // %1 the data point, %2 its block; empty: none
        const char* point;
    };
    const std::vector<Case> cases{
        {"different bits", {"Var=A unsigned 21,9", "Var=B unsigned 19,7 -m"}, {}, ""},
        {"both the low nibble of byte 0", {"Var=A unsigned 0,4", "Var=B unsigned 4,4 -m"}, other, "B"},
        {"Motorola sharing the Motorola multiplexer's bits", {"Mux=Sel 0,4 1 -m", "Var=A unsigned 0,2 -m"}, onMux, "A"},
        {"Motorola beside the Motorola multiplexer", {"Mux=Sel 0,4 1 -m", "Var=A unsigned 7,2 -m"}, {}, ""},
        {"Intel beside the Motorola multiplexer", {"Mux=Sel 0,4 1 -m", "Var=A unsigned 0,4"}, {}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fillEmptyProject(4, 32);
        ASSERT_EQ(loadSymFile(writeSym(kHead + QStringList{"[Status]", "ID=123h", "DLC=8"} + c.message + QStringList{""})), 0);
        ASSERT_FALSE(gCAN_DP.empty());
        QString findings;
        const int16_t status = Validate_CAN_DP(findings);
        if (!c.finding.isEmpty()) {
            const QString expected = c.finding.arg(c.point, gCAN_DP.front().CAN_Block_Name);
            EXPECT_EQ(findings.toStdString(), ("Error 1:\t" + expected + "\r\n\r\n").toStdString());
            continue;
        }
        ASSERT_EQ(status, 0) << findings.toStdString();
        ScratchDir out;
        ASSERT_EQ(save_CAN_DB_TABLES_C_File(QDir(out.path()).filePath("can_db_tables.c")), 0);
        ASSERT_EQ(save_CAN_DB_TABLES_H_File(QDir(out.path()).filePath("can_db_tables.h")), 0);
        if (!gccAvailable())
            GTEST_SKIP() << "no C compiler";
        QString error;
        EXPECT_TRUE(syntaxCheck(out.path(), {"KIV_BLOCK_COLS=12"}, error)) << error.toStdString();
    }
}

// A multiplexer beyond the message's data length can never be received: found like a data
// point beyond it; within the length the tables are written and compile.
TEST_F(PeerSymTables, AMultiplexerBeyondTheDataLengthIsAFinding)
{
    for (const char* dlc : {"DLC=2", "DLC=8"}) {
        SCOPED_TRACE(dlc);
        fillEmptyProject(4, 32);
        ASSERT_EQ(loadSymFile(writeSym(kHead + QStringList{"[Msg]", "ID=200h", dlc, "Mux=Sel 56,8 1", "Var=A unsigned 0,8", ""})),
                  0);
        ASSERT_EQ(gCAN_Block.size(), 1u);
        QString findings;
        const int16_t status = Validate_CAN_DP(findings);
        if (QString(dlc) == "DLC=2") {
            EXPECT_EQ(findings.toStdString(), ("Error 1:\tAt CAN block '" + gCAN_Block[0].name +
                                               "' the multiplexer (Mux_start + Mux_length) may not exceed the size of data "
                                               "bytes. The data length could be extended to 8 bytes.\r\n\r\n")
                                                  .toStdString());
            continue;
        }
        ASSERT_EQ(status, 0) << findings.toStdString();
        ScratchDir out;
        ASSERT_EQ(save_CAN_DB_TABLES_C_File(QDir(out.path()).filePath("can_db_tables.c")), 0);
        ASSERT_EQ(save_CAN_DB_TABLES_H_File(QDir(out.path()).filePath("can_db_tables.h")), 0);
        if (!gccAvailable())
            GTEST_SKIP() << "no C compiler";
        QString error;
        EXPECT_TRUE(syntaxCheck(out.path(), {"KIV_BLOCK_COLS=12"}, error)) << error.toStdString();
    }
}

/*
 * Lays out a project tree that the build code accepts as real, runs one build in it to its end and
 * reads back what the build left behind. The constructor writes the files, fills the I/O
 * definition database and sets the matching globals, so a reset of the global state has to come
 * before it, not after. Tests steer the fake tools through FAKE_CW_ environment variables and
 * follow them through the journal. The destructor ends the build and clears these variables, but
 * leaves the globals as they are. The tables for the graph code are filled apart from this by a
 * free function.
 */
#include "tests/graph/build_rig.h"

#include "flasher/s19/s0_header.h"
#include "flasher/s19/s19_line.h"
#include "graph/toolchain/compile_link.h"
#include "graph/toolchain/build_globals.h"
#include "graph/eagle_module.h"
#include "graph/graph_globals.h"
#include "platform/codepage/codepage.h"
#include "projectdb/FKT_DB/fkt_db.h"
#include "projectdb/dbaccess/db_catalogue.h"
#include "shell/shell_globals.h"
#include "tests/common/test_paths.h"
#include "tests/graph/eagle_rig.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTest>
#include <gtest/gtest.h>

namespace kivtest {

namespace {

// The same executable is copied under the name of every tool, and the target's folder is made on
// the way.
void copyTool(const QString& target)
{
    QDir().mkpath(QFileInfo(target).absolutePath());
    // QFile::copy does not overwrite, so an older copy has to go first.
    QFile::remove(target);
    EXPECT_TRUE(QFile::copy(binDir() + "/fake_cw", target)) << binDir().toStdString();
    QFile(target).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// Runs f with a query on the SQLite file at path. The connection name is fixed, so f must not call
// withDb again: a second connection of that name would replace the open one. A failed open is
// reported but f still runs.
template <typename F>
void withDb(const QString& path, F f)
{
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "buildrig");
        db.setDatabaseName(path);
        EXPECT_TRUE(db.open());
        QSqlQuery q(db);
        f(q);
        db.close();
    }
    // The inner block has destroyed the query and the database object by now. Qt requires this
    // before a connection is removed; otherwise it warns that the connection is still in use.
    QSqlDatabase::removeDatabase("buildrig");
}

// Families 0 and 1 give an empty name, numbers outside 0 to 6 give "HCS08".
QString familyName(int16_t family)
{
    static const char* names[] = {"", "", "HCS08", "HCS12", "HCS12XEQ", "HCS12XEG", "HCS08DZ128"};
    return family >= 0 && family <= 6 ? names[family] : "HCS08";
}

} // namespace

BuildRig::BuildRig(const QString& base, const QString& name, int16_t family)
    : m_base(base), m_project(base + "/projects/" + name), m_journal(base + "/journal.txt")
{
    gGraphBasePath = base;
    gProjectFolder = m_project;
    gProjectName = name;
    kiv::shell::fillMcuFamilyNames();
    gMcuFamilyIndex = family;
    // Both tool folders are filled whatever the family is.
    for (const char* tool : {"piper.exe", "chc08.exe", "linker.exe", "bin12xeq/piper.exe", "bin12xeq/chc12.exe",
                             "bin12xeq/linker.exe"})
        copyTool(toolFolder() + tool);
    for (const char* lib : {"ansiis.lib", "ansibim.lib", "ansixl.lib", "ansixbi.lib"})
        writeAll(base + "/_code/lib/" + lib, "LIB\n");
    QDir().mkpath(base + "/_code/include/include12xeq");
    QDir().mkpath(m_project + "/obj");
    writeAll(m_project + "/obj/project.lib", "LIB\n");
    writeAll(m_project + "/prm/Project.prm", "NAMES END\n");
    // A build tells of a source it lacks and then fails at the link, so these files must be there
    // even with trivial content.
    for (const char* s : {"can_db_tables", "os_io_tables", "modulhardwarecode", "graph_setget", "graph_code", "System_Init",
                          "can_db_tables_data", "os_io_tables_data"})
        writeSource(QString(s) + ".c", "int x;\r\n");
    writeSource("../user_code.c", "void user(void) {}\r\n");
    writeAll(m_project + "/user_code.h", "// user settings\r\n");

    // The product's File_Name has to match the database created below, and the index has to point
    // at this entry of the list.
    PRODUCT_STR product;
    product.Product_Name = "Pump";
    product.File_Name = "IO_DEF_Pump.MDB";
    gProduct_List = {product};
    gProduct_Count = 1;
    gProduct_Index = 0;
    QString err;
    const QString mdb = m_project + "/IO_DEF_Pump.MDB";
    EXPECT_TRUE(kiv::db::createCatalogueDatabase(mdb, kiv::db::DbKind::IoDef, kiv::db::kIoDefTemplateVersion, err))
        << err.toStdString();
    const QString mcu = familyName(family);
    withDb(mdb, [&](QSqlQuery& q) {
        // An UPDATE succeeds even when it meets no row, so the row must already come with the
        // created catalogue.
        EXPECT_TRUE(q.exec("UPDATE MCU_HW_DEF SET MCU_TYP='" + mcu + "', MD5_Checksums='user_code.c=abc,', Infor_Teilenummer='4711', HW_Version='A'"));
    });
    // The same values as in the row above; database and memory have to agree when the build
    // starts.
    gMCU_HW_DEF.MD5_Checksums = "user_code.c=abc,";
    gMCU_HW_DEF.Infor_Teilenummer = "4711";
    gMCU_HW_DEF.HW_Version = "A";
    qputenv("FAKE_CW_JOURNAL", m_journal.toLocal8Bit());
    // A knob left over from an earlier test would make the tools fail here too.
    for (const char* knob : {"FAKE_CW_EXIT", "FAKE_CW_SLEEP", "FAKE_CW_CRASH", "FAKE_CW_NO_SX"})
        qunsetenv(knob);
}

BuildRig::~BuildRig()
{
    // A build still under way is dropped first, before the variables its tools depend on
    // disappear.
    kiv::graph::compileLinkBuild().reset();
    for (const char* knob : {"FAKE_CW_JOURNAL", "FAKE_CW_EXIT", "FAKE_CW_SLEEP", "FAKE_CW_CRASH", "FAKE_CW_NO_SX"})
        qunsetenv(knob);
}

QStringList BuildRig::journal() const
{
    QString text = QString::fromUtf8(readAll(m_journal));
    // readAll gives this text for a file that does not exist, which is the case as long as no tool
    // has run.
    if (text == "<missing>")
        return {};
    QStringList lines = text.split('\n');
    // The break after the last entry makes split add an empty string: "a\nb\n" gives "a", "b" and
    // "".
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// A start that is refused returns at once, because done is then not waited for. The end is taken
// from its own flag and not from the value of result.
int16_t BuildRig::build(int ms)
{
    int16_t result = -1;
    bool ended = false;
    const int16_t started = Compile_Link(m_project, [&](int16_t r) {
        result = r;
        ended = true;
    });
    if (started != 0)
        return started;
    if (!QTest::qWaitFor([&] { return ended; }, ms)) {
        // The callback writes to locals of this function, so the build must be dropped before
        // returning; a later call would write to variables that are gone.
        kiv::graph::compileLinkBuild().reset();
        return -1;
    }
    return result;
}

QString BuildRig::storedChecksums() const
{
    // Stays when the query fails or finds no row, and so differs from a stored empty text.
    QString value = "<none>";
    withDb(m_project + "/IO_DEF_Pump.MDB", [&](QSqlQuery& q) {
        if (q.exec("SELECT MD5_Checksums FROM MCU_HW_DEF") && q.next())
            value = q.value(0).toString();
    });
    return value;
}

// Changes the database row and the copy in memory together. The text is put into the SQL as it is,
// so it must not contain a single quote.
void BuildRig::setChecksums(const QString& text) const
{
    withDb(m_project + "/IO_DEF_Pump.MDB",
           [&](QSqlQuery& q) { EXPECT_TRUE(q.exec("UPDATE MCU_HW_DEF SET MD5_Checksums='" + text + "'")); });
    gMCU_HW_DEF.MD5_Checksums = text;
}

void BuildRig::writeSource(const QString& name, const QByteArray& text) const
{
    // cleanPath resolves the parent step: "<project>/src/../user_code.c" is written as
    // "<project>/user_code.c".
    writeAll(QDir::cleanPath(m_project + "/src/" + name), text);
}

QString BuildRig::log() const { return kiv::codepage::fromCp1252(readAll(m_project + "/log.txt")); }

// Gives one entry per S0 line in file order, so a faulty record keeps its place as "<bad>".
QStringList s0RecordTexts(const QString& s19)
{
    QStringList lines, out;
    if (s19_Read_S0(s19, lines) != 0)
        return {"<unreadable>"};
    for (QString l : lines) {
        QString text;
        out << (s19_Check_Line(l, text, "S0", 0) == 0 ? text : "<bad>");
    }
    return out;
}

void fillGraphTables()
{
    // Device classes that are already there are kept, whereas the tables below are replaced each
    // time.
    if (gGraphDeviceClasses.empty())
        gGraphDeviceClasses = {"DIGIN",          "FREQUENCY_CNT",    "DIGOUT",          "ALGIN",
                               "OUT_CURRENT",    "IN32_DB",          "IN32_DB_CHECK",   "OUT32_DB",
                               "OUT32_DB_TRIGGER", "VARIABLE_IN",    "VARIABLE_OUT",    "EEPROM_READ_VAR",
                               "EEPROM_WRITE_VAR", "EEPROM_WRITE_VAR_TRIG", "PWM_CONTROL_UNI", "PWM_OUTPUT_UNI",
                               "PWM_OUTPUT_KEST_CAN_60A"};
    auto port = [](const char* name, const char* dir, const char* base = "", const char* customer = "",
                   const char* kal = "") {
        PORT_PIN_DEF_STR p;
        p.name = name;
        p.direction = dir;
        p.base_name = base;
        p.Bezeichnung_Kunde = customer;
        p.Kal_ADC_Name = kal;
        return p;
    };
    // The two inputs stand first, in line with the input count of 2. DO_Valve refers to the analog
    // pin AI_Current defined below. Each count has to be changed along with its table.
    gPORT_PIN_DEF = {port("DI_1", "PD_IN"), port("DI_Start", "PD_IN"), port("DO_1", "PD_OUT"),
                     port("Pump", "PD_OUT", "DO_2", "Pump"), port("DO_Valve", "PD_OUT", "", "", "AI_Current")};
    gPORT_PIN_DEF_Count = 5;
    gPORT_INPUT_PIN_Count = 2;
    ANALOG_PIN_DEF_STR a1, a2;
    a1.name = "AI_1";
    a2.name = "AI_Current";
    gANALOG_PIN_DEF = {a1, a2};
    gANALOG_PIN_DEF_Count = 2;
    PWM_PIN_DEF_STR w1, w2;
    w1.name = "PWM_1";
    w1.init = "0";
    w2.name = "PWM_2";
    w2.init = "1";
    gPWM_PIN_DEF = {w1, w2};
    gPWM_PIN_DEF_Count = 2;
    CAN_BLOCK_STR rx, tx;
    rx.name = "RX_Block";
    rx.can_id = "0x181";
    rx.send_num = 0;
    tx.name = "TX_Block";
    tx.can_id = "0x201";
    tx.send_num = 1;
    gCAN_Block = {rx, tx};
    gCAN_Block_Count = 2;
    auto dp = [](const char* name, int16_t block) {
        CAN_DP_STR d;
        d.variable_Name = name;
        d.block_index = block;
        return d;
    };
    // The number is the index into gCAN_Block: 0 is RX_Block, 1 is TX_Block, and -1 leaves the
    // data point without a block.
    gCAN_DP = {dp("rx_speed", 0), dp("rx_mode", 0), dp("tx_state", 1), dp("free_dp", -1)};
    gCAN_DP_Count = 4;
    gUSERVAR_INDEX_Names = {"uv_limit"};
    gUSERVAR_INDEX_Count = 1;
    gEEPROM_INDEX_Names = {"ee_count"};
    gEEPROM_INDEX_Count = 1;
}

} // namespace kivtest

// Names the C tables cannot carry (no ASCII C identifier, a C keyword, a name the tables
// declare themselves): each check reports it in its own words, the writers refuse it, and
// the tables written with it anyway are refused by the compiler in a unit holding both headers.
#include "codegen/checks/can_db_check.h"
#include "codegen/checks/io_checks.h"
#include "codegen/table_writers.h"
#include "codegen/writers/can_db_tables_text.h"
#include "codegen/writers/generated_file.h"
#include "codegen/writers/os_io_tables_text.h"
#include "codegen/writers/table_names.h"
#include "projectdb/FKT_DB/fkt_db.h"
#include "tests/codegen/codegen_fixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

using namespace kiv::codegen;
using namespace kivtest;

namespace {

class TableNames : public CodegenTest {};

// The table that takes the name under test. Pin and Eeprom names go into the two os_io files,
// DataPoint and Block names into the two can_db files, and the tests derive from that which
// writers have to refuse.
enum class Where { Pin, Eeprom, DataPoint, Block };

// The findings' messages without the "Error n:<TAB>" heads.
QStringList messages(const QString& text)
{
    QStringList out;
    // Findings end with an empty line, so the split leaves an empty last piece that has to be
    // dropped. From "Error 1:\tAt CAN block 'x' ..." section keeps all that follows the first tab,
    // and a piece without a tab would become an empty message.
    for (const QString& part : text.split("\r\n\r\n", Qt::SkipEmptyParts))
        out << part.section('\t', 1);
    return out;
}

void putName(Where w, const QString& name)
{
    switch (w) {
    case Where::Pin: gPORT_PIN_DEF[1].name = name; break;
    case Where::Eeprom: gEEPROM_INDEX_Names[0] = name; break;
    case Where::DataPoint: gCAN_DP[1].variable_Name = name; break;
    case Where::Block:
        // The data points refer to their block by its name, so they are renamed while the block
        // still has the old one. With the block renamed first, no data point would match the
        // comparison and each would point to a block that no longer exists.
        for (CAN_DP_STR& d : gCAN_DP)
            if (d.CAN_Block_Name == gCAN_Block[0].name)
                d.CAN_Block_Name = name;
        gCAN_Block[0].name = name;
        break;
    }
}

// Runs the check that covers the table in question; data points and blocks share one. Status 0
// gives an empty list whatever the text holds, so a test can compare the result directly with the
// findings it expects.
QStringList findingsOf(Where w)
{
    QString text;
    int16_t s = 0;
    if (w == Where::Pin)
        s = Validate_PORT_PIN_DEF(text);
    else if (w == Where::Eeprom)
        s = Validate_Name_List(gEEPROM_INDEX_Names, gEEPROM_INDEX_Count, text);
    else
        s = Validate_CAN_DP(text);
    return s == 0 ? QStringList{} : messages(text);
}

// The four table files as the writers make them, or (gate Skip) with every name as it is.
void writeTables(const QString& folder, NameGate gate)
{
    // Reads the project as it stands at the call, so a name has to be put in before. All four
    // texts come from this one input and therefore agree with each other.
    const CodegenInput in = inputFromGlobals();
    const std::pair<const char*, GeneratedText> files[] = {{"can_db_tables.c", canDbTablesCText(in, gate)},
                                                           {"can_db_tables.h", canDbTablesHText(in, gate)},
                                                           {"os_io_tables.c", osIoTablesCText(in, gate)},
                                                           {"os_io_tables.h", osIoTablesHText(in, gate)}};
    for (const auto& [name, text] : files) {
        // An ASSERT in a helper leaves only the helper. The calling test is marked as failed but
        // goes on, here with a folder that lacks some files.
        ASSERT_TRUE(text.error.isEmpty()) << name << ": " << text.error.toStdString();
        ASSERT_TRUE(writeGeneratedFile(QDir(folder).filePath(name), text.lines).ok);
    }
    // Some names clash only where both headers meet: a pin called CAN_DP_MAX stands in
    // os_io_tables.h, while can_db_tables.h declares that name itself. The file is closed when the
    // function returns, thus before a compiler reads it.
    QFile both(QDir(folder).filePath("both_headers.c"));
    ASSERT_TRUE(both.open(QIODevice::WriteOnly));
    both.write("#include \"os_io_tables.h\"\n#include \"can_db_tables.h\"\nint both_headers(void) { return CAN_DP_MAX; }\n");
}

// Compared in full with the writers' error, with %1 replaced by the refused name. The text is the
// same for an invalid sign, a keyword and a name of the tables; only the checks tell these apart.
const QString kRefused = "The table was not written: the name '%1' cannot stand in the C tables: only the letters A-Z and "
                         "a-z, digits and '_' are allowed, and the name may be neither a C keyword nor a name the C tables "
                         "declare themselves.";

} // namespace

TEST_F(TableNames, EachNameGetsItsFindingTheWritersRefuseItAndTheCompilerToo)
{
    struct Case {
        Where where;
        QString name;
        QStringList findings;
    };
    // The first four pieces say where the name stands, the next three what is the matter with it.
    // Each expected finding is one of the first joined to one of the others or to a text of its
    // own, with the name filled in as the check quotes it.
    const QString pin = "In column 'Bezeichnung Kunde' of IO pin '%1' ";
    const QString ee = "The name '%1' at index 0 ";
    const QString dp = "At CAN datapoint '%1' ";
    const QString block = "At CAN block '%1' ";
    const QString sign = "for the name the invalid sign '%1' was used. Remove it!";
    const QString word = "an invalid name was used: '%1'. ";
    const QString own = "The C tables already declare this name themselves.";
    // Each invalid sign gets a finding of its own, so "X(1)" expects two, for "(" and for ")", in
    // the order in which they stand in the name.
    const std::vector<Case> cases{
        {Where::Pin, "float", {pin.arg("float") + word.arg("float") + "This one is already reserved for library functions."}},
        {Where::Pin, "register", {pin.arg("register") + word.arg("register") + "This one is already reserved for library functions."}},
        {Where::Pin, QString::fromUtf8("TÜR"), {pin.arg(QString::fromUtf8("TÜR")) + sign.arg(QString::fromUtf8("Ü"))}},
        {Where::Pin, "X(1)", {pin.arg("X(1)") + sign.arg("("), pin.arg("X(1)") + sign.arg(")")}},
        {Where::Pin, "CAN_DP_MAX", {pin.arg("CAN_DP_MAX") + word.arg("CAN_DP_MAX") + own}},
        {Where::Pin, "CAN_BUS_MAX", {pin.arg("CAN_BUS_MAX") + word.arg("CAN_BUS_MAX") + own}},
        {Where::Eeprom, "static", {ee.arg("static") + "contains the invalid name: 'static'. This is already reserved for c language."}},
        {Where::Eeprom, "a.b", {ee.arg("a.b") + "contains the invalid special sign '.'. Remove it!"}},
        {Where::Eeprom, "CAN_BLOCK_MAX", {ee.arg("CAN_BLOCK_MAX") + "contains the invalid name: 'CAN_BLOCK_MAX'. " + own}},
        {Where::DataPoint, "double", {dp.arg("double") + word.arg("double") + "This is already reserved for c language."}},
        {Where::DataPoint, "goto", {dp.arg("goto") + word.arg("goto") + "This is already reserved for c language."}},
        {Where::DataPoint, "a;b", {dp.arg("a;b") + sign.arg(";")}},
        {Where::DataPoint, QString::fromUtf8("Straße"), {dp.arg(QString::fromUtf8("Straße")) + sign.arg(QString::fromUtf8("ß"))}},
        // The port table's separator row of that name: a pin name as well.
        {Where::DataPoint, "OS_PORT_PIN_MAX", {dp.arg("OS_PORT_PIN_MAX") + word.arg("OS_PORT_PIN_MAX") + own,
                                               dp.arg("OS_PORT_PIN_MAX") + "is already used at digital inputs or outputs. Use another name!"}},
        {Where::DataPoint, "os_port_pin", {dp.arg("os_port_pin") + word.arg("os_port_pin") + own}},
        {Where::Block, "union", {block.arg("union") + word.arg("union") + "This is already reserved for c language."}},
        {Where::Block, QString::fromUtf8("TÜR"), {block.arg(QString::fromUtf8("TÜR")) + sign.arg(QString::fromUtf8("Ü"))}},
        {Where::Block, "can_bus_id", {block.arg("can_bus_id") + word.arg("can_bus_id") + own}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        fillSingleBusProject(37);
        // The project has to be free of findings first, otherwise those compared below could not
        // be put down to the name. It is filled anew for each case, which also removes the name of
        // the case before.
        ASSERT_EQ(findingsOf(c.where), QStringList{}) << "the project before the name";
        putName(c.where, c.name);
        // The joined texts are compared, so the number and the order of the findings count as well
        // as their words.
        EXPECT_EQ(findingsOf(c.where).join("\n").toStdString(), c.findings.join("\n").toStdString());

        // Only the two files that would carry the name are refused with status 4 and do not exist
        // afterwards. The other two must still be written with status 0: a pin called "float" does
        // not hold up the CAN tables.
        const bool io = c.where == Where::Pin || c.where == Where::Eeprom;
        ScratchDir out;
        for (const char* file : {"can_db_tables.c", "can_db_tables.h", "os_io_tables.c", "os_io_tables.h"}) {
            const QString path = QDir(out.path()).filePath(file);
            const bool mine = QString(file).startsWith(io ? "os_io" : "can_db");
            const QString f(file);
            const int16_t status = f == "can_db_tables.c"   ? save_CAN_DB_TABLES_C_File(path)
                                   : f == "can_db_tables.h" ? save_CAN_DB_TABLES_H_File(path)
                                   : f == "os_io_tables.c"  ? save_OS_IO_TABLES_C_File(path)
                                                            : save_OS_IO_TABLES_H_File(path);
            EXPECT_EQ(status, mine ? 4 : 0) << file;
            EXPECT_EQ(QFileInfo::exists(path), !mine) << file;
            if (mine) {
                EXPECT_EQ(lastWriterReport().error, kRefused.arg(c.name)) << file;
            }
        }
        // Goes on instead of skipping, so that without a compiler the checks and writers are still
        // tested with every name. The skip is announced once after the loop.
        if (!gccAvailable())
            continue;
        // A folder of its own, because the first one lacks the two refused files. With the gate
        // skipped all four are written with the name in them, and the compile has to fail, which
        // shows that the refusal is not stricter than C requires.
        ScratchDir anyway;
        writeTables(anyway.path(), NameGate::Skip);
        QString error;
        EXPECT_FALSE(syntaxCheck(anyway.path(), {"KIV_BLOCK_COLS=7"}, error)) << "the compiler took the name";
    }
    if (!gccAvailable())
        GTEST_SKIP() << "no C compiler: the tables written with each name were not compiled";
}

// The project itself (and a name that only looks like one of the tables') passes every
// check, is written, and compiles in a unit that includes both headers.
TEST_F(TableNames, ValidNamesAreWrittenAndCompileTogether)
{
    // Near misses of what is refused: a longer form of CAN_DP_MAX and of os_port_pin, "Float",
    // which differs from the keyword only in its capital letter, and a name that begins with an
    // underscore.
    for (const QString name : {"Stop_Button", "CAN_DP_MAXIMUM", "os_port_pin_2", "Float", "_x9"}) {
        SCOPED_TRACE(name.toStdString());
        fillSingleBusProject(37);
        putName(Where::Pin, name);
        // The endings keep the three names apart. A data point named like a pin is a finding of
        // its own, and in the unit with both headers equal enumerators would be declared twice.
        gEEPROM_INDEX_Names[1] = name + "_ee";
        gCAN_DP[1].variable_Name = name + "_dp";
        EXPECT_EQ(findingsOf(Where::Pin), QStringList{});
        EXPECT_EQ(findingsOf(Where::Eeprom), QStringList{});
        EXPECT_EQ(findingsOf(Where::DataPoint), QStringList{});
        ScratchDir out;
        writeTables(out.path(), NameGate::Refuse);
        // Ends the whole test, so without a compiler only the first name gets as far as being
        // checked and written.
        if (!gccAvailable())
            GTEST_SKIP() << "no C compiler";
        QString error;
        EXPECT_TRUE(syntaxCheck(out.path(), {"KIV_BLOCK_COLS=7"}, error)) << error.toStdString();
    }
}

// The names the tables declare come from what the writers emit: the fixed names of both
// headers and sources, one enumerator per gateway route, and none of the user's names.
TEST_F(TableNames, TheTablesOwnNamesAreWhatTheWritersDeclare)
{
    fillMultiBusProject(32);
    // The set depends on the project: its two gateway routes give CAN_GW_0 and CAN_GW_1, so
    // CAN_GW_2 has to be missing and stays free for the user.
    const QSet<QString> own = tableOwnNames(inputFromGlobals());
    for (const char* n : {"CAN_DP_MAX", "CAN_BLOCK_MAX", "CAN_BUS_MAX", "CAN_BUS_2", "CAN_GW_0", "CAN_GW_1", "CAN_GATEWAY_DB_MAX",
                          "FLOAT", "can_dp_id", "can_block_id", "can_datenpunkt_db_const", "can_bus_db_const",
                          "OS_PORT_INPUT_PIN_MAX", "OS_PORT_PIN_MAX", "OS_ANALOG_PIN_MAX", "OS_PWM_PIN_MAX", "os_port_pin_def",
                          "os_port_pin", "os_analog_pin", "bios_osc_clk", "modul_geraetetyp_nr", "IO_DEF_FILENAME",
                          "_CAN_DB_TABLES_H_", "_OS_IO_TABLES_H_"})
        EXPECT_TRUE(own.contains(n)) << n;
    // Besides names of the project these are words such as "uint16", "name" and "const", which
    // must not be taken for names that the tables declare.
    for (const char* n : {"CAN_GW_2", "dp_a", "RX_A", "Start_Button", "DIN_2", "Supply", "PWM_1", "EE_SPEED", "UV_ONE",
                          "uint16", "name", "enum", "const"})
        EXPECT_FALSE(own.contains(n)) << n;
}

// Opening, loading and closing the project databases.
#include "projectdb/mcu_hw_def.h"
#include "tests/projectdb/projectdb_fixture.h"
#include "tests/common/recorders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

using kiv::db::CreateOptions;
using kiv::db::DbKind;

namespace kivtest {
namespace {

// Adds nothing to the base fixture; it gives the tests here their own suite name and the
// parameterised suites a common base.
class ProjectOpen : public ProjectDbTest {};

// Gives the names in the order of this table, not in the order of opening. The expected strings of
// the version cases are compared as one text and have to follow the same order.
QStringList openIoDefSets()
{
    QStringList out;
    const QList<QPair<const char*, kiv::db::Recordset*>> all = {
        {"PORT_PIN_DEF", &gRS_PORT_PIN_DEF},         {"ANALOG_PIN_DEF", &gRS_ANALOG_PIN_DEF},
        {"MCU_HW_DEF", &gRS_MCU_HW_DEF},             {"CAN_BAUDRATEN_DEF", &gRS_CAN_BAUDRATEN_DEF},
        {"PWM_PIN_DEF", &gRS_PWM_PIN_DEF},           {"EEPROM_INDEX_DEF", &gRS_EEPROM_INDEX_DEF},
        {"USERVAR_INDEX_DEF", &gRS_USERVAR_INDEX_DEF}, {"COMMON_PIN_DEF", &gRS_COMMON_PIN_DEF},
        {"VARIANTEN_DEF", &gRS_VARIANTEN_DEF},       {"ZNR_TNR_DEF", &gRS_ZNR_TNR_DEF}};
    for (const auto& p : all)
        if (p.second->isOpen())
            out << QString::fromLatin1(p.first);
    return out;
}

// The counterpart for the CAN database, again in fixed table order.
QStringList openCanSets()
{
    QStringList out;
    const QList<QPair<const char*, kiv::db::Recordset*>> all = {{"CAN_DP", &gRS_CAN_DP},
                                                              {"CAN_BLOCK", &gRS_CAN_BLOCK},
                                                              {"CAN_BAUDRATE", &gRS_CAN_BAUDRATE},
                                                              {"DB_DATA", &gRS_DB_DATA},
                                                              {"CAN_GATEWAY", &gRS_CAN_GATEWAY}};
    for (const auto& p : all)
        if (p.second->isOpen())
            out << QString::fromLatin1(p.first);
    return out;
}

// A definition file version, whether the file has the PWM table, and the exact list of record sets
// that must be open afterwards.
struct VersionCase {
    int version;
    bool withPwm;
    const char* expected;
};
void PrintTo(const VersionCase& c, std::ostream* os) { *os << "v" << c.version << (c.withPwm ? "" : " without PWM"); }

class ProjectVersions : public ProjectOpen, public ::testing::WithParamInterface<VersionCase> {};

// Opens a whole project, compares the open record sets with the version's list and closes it
// again. Sets that are open too many count as an error just like missing ones, since the whole
// list is compared.
TEST_P(ProjectVersions, OpenExactlyTheTablesOfTheirVersion)
{
    const VersionCase& c = GetParam();
    CreateOptions o;
    if (!c.withPwm)
        o.leaveOut << QStringLiteral("PWM_PIN_DEF");
    const QString project = makeProject(c.version, 11, o);
    ASSERT_EQ(DB_ADO_Open_CANDP_IODEF(project), 0) << boxes().join(u'\n').toStdString();
    EXPECT_EQ(gDB_Open, 1);
    EXPECT_EQ(openIoDefSets().join(u','), QString::fromLatin1(c.expected));
    // The CAN side is the same in all cases; the definition file's version has no influence on it.
    EXPECT_EQ(openCanSets().join(u','), QStringLiteral("CAN_DP,CAN_BLOCK,CAN_BAUDRATE,DB_DATA,CAN_GATEWAY"));
    // Opening alone already puts the version into the global record, without a call of
    // DB_ADO_Read_MCU_HW_def.
    EXPECT_EQ(gMCU_HW_DEF.DB_Version, QString::number(c.version));
    DB_ADO_Close_CANDP_IODEF();
    EXPECT_EQ(gDB_Open, 0);
    EXPECT_TRUE(openIoDefSets().isEmpty());
    EXPECT_TRUE(openCanSets().isEmpty());
    // Checks connections as well as record sets, since a connection left open could keep the file
    // in use.
    EXPECT_FALSE(gConn_IODEF.isOpen() || gConn_CANDP.isOpen());
    DB_ADO_Close_CANDP_IODEF(); // twice: nothing happens
    EXPECT_EQ(gDB_Open, 0);
    EXPECT_TRUE(boxes().isEmpty()) << boxes().join(u'\n').toStdString();
}

// Between version 8 and 15 the EEPROM, USERVAR and COMMON tables are added, with 16 VARIANTEN_DEF
// and by 29 ZNR_TNR_DEF. PWM_PIN_DEF is optional: without it the project still opens and only that
// name is absent from the list.
INSTANTIATE_TEST_SUITE_P(
    Versions, ProjectVersions,
    ::testing::Values(
        VersionCase{8, true, "PORT_PIN_DEF,ANALOG_PIN_DEF,MCU_HW_DEF,CAN_BAUDRATEN_DEF,PWM_PIN_DEF"},
        VersionCase{8, false, "PORT_PIN_DEF,ANALOG_PIN_DEF,MCU_HW_DEF,CAN_BAUDRATEN_DEF"},
        VersionCase{15, true, "PORT_PIN_DEF,ANALOG_PIN_DEF,MCU_HW_DEF,CAN_BAUDRATEN_DEF,PWM_PIN_DEF,EEPROM_INDEX_DEF,"
                              "USERVAR_INDEX_DEF,COMMON_PIN_DEF"},
        VersionCase{16, true, "PORT_PIN_DEF,ANALOG_PIN_DEF,MCU_HW_DEF,CAN_BAUDRATEN_DEF,PWM_PIN_DEF,EEPROM_INDEX_DEF,"
                              "USERVAR_INDEX_DEF,COMMON_PIN_DEF,VARIANTEN_DEF"},
        VersionCase{29, true, "PORT_PIN_DEF,ANALOG_PIN_DEF,MCU_HW_DEF,CAN_BAUDRATEN_DEF,PWM_PIN_DEF,EEPROM_INDEX_DEF,"
                              "USERVAR_INDEX_DEF,COMMON_PIN_DEF,VARIANTEN_DEF,ZNR_TNR_DEF"},
        VersionCase{29, false, "PORT_PIN_DEF,ANALOG_PIN_DEF,MCU_HW_DEF,CAN_BAUDRATEN_DEF,EEPROM_INDEX_DEF,"
                               "USERVAR_INDEX_DEF,COMMON_PIN_DEF,VARIANTEN_DEF,ZNR_TNR_DEF"}),
    [](const auto& info) {
        // Versions 8 and 29 occur twice, and googletest needs unique names, so the suffix tells
        // the two apart.
        return "v" + std::to_string(info.param.version) + (info.param.withPwm ? "" : "_without_pwm");
    });

// Takes one project through three states: intact, with a damaged definition file, and without one.
// The results are 0, 3 and 6, and after each of them everything must be closed.
TEST_F(ProjectOpen, LoadClosesEverythingAlsoAfterAFailure)
{
    const QString project = makeProject(33);
    EXPECT_EQ(DB_ADO_Load_Project_DB(project), 0) << boxes().join(u'\n').toStdString();
    EXPECT_EQ(gDB_Open, 0);
    EXPECT_FALSE(gConn_IODEF.isOpen() || gConn_CANDP.isOpen());
    // The loaded data stays in memory after the files are closed.
    EXPECT_EQ(gMCU_HW_DEF.DB_Version, QStringLiteral("33"));

    {
        QFile f(project + QStringLiteral("/IO_DEF_TEST.MDB"));
        // The file object ends with the block, so the text is on disk before the load tries to
        // read it.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("not a database");
    }
    EXPECT_EQ(DB_ADO_Load_Project_DB(project), 3);
    EXPECT_EQ(gDB_Open, 0);
    EXPECT_FALSE(gConn_IODEF.isOpen() || gConn_CANDP.isOpen());
    // The CAN file is still intact here and could be opened, so a failure on the definition side
    // must close the CAN side too.
    EXPECT_TRUE(openCanSets().isEmpty());

    QFile::remove(project + QStringLiteral("/IO_DEF_TEST.MDB"));
    EXPECT_EQ(DB_ADO_Load_Project_DB(project), 6);
    EXPECT_EQ(gDB_Open, 0);
    EXPECT_FALSE(gConn_IODEF.isOpen() || gConn_CANDP.isOpen());
    EXPECT_TRUE(openCanSets().isEmpty());
}

// DB_DATA and CAN_GATEWAY may be missing and are then simply not opened. CAN_BAUDRATE is required:
// without it the opener returns 3 and has to undo what it already opened.
TEST_F(ProjectOpen, CanDatabaseWithoutOptionalTablesOpensWithoutBaudratesFails)
{
    CreateOptions noOptional;
    noOptional.leaveOut = {QStringLiteral("DB_DATA"), QStringLiteral("CAN_GATEWAY")};
    const QString p1 = makeDb(DbKind::CanDp, 11, QStringLiteral("a/CAN_DP.mdb"), noOptional);
    // This call is given the file itself, the one further down only its folder; the opener takes
    // both.
    EXPECT_EQ(DB_ADO_Open_CANDP(p1), 0);
    EXPECT_EQ(openCanSets().join(u','), QStringLiteral("CAN_DP,CAN_BLOCK,CAN_BAUDRATE"));
    DB_ADO_Close_CANDP_IODEF();

    CreateOptions noBaud;
    noBaud.leaveOut = {QStringLiteral("CAN_BAUDRATE")};
    makeDb(DbKind::CanDp, 11, QStringLiteral("b/CAN_DP.mdb"), noBaud);
    EXPECT_EQ(DB_ADO_Open_CANDP(dir.file(QStringLiteral("b"))), 3);
    // One box in total, so the missing optional tables brought none.
    ASSERT_EQ(boxes().size(), 1);
    EXPECT_TRUE(boxes()[0].startsWith(QStringLiteral("DB_ADO_Open_CANDP: ERROR: \""))) << boxes()[0].toStdString();
    // What the failing opener opened is closed again.
    EXPECT_TRUE(openCanSets().isEmpty());
    EXPECT_FALSE(gConn_CANDP.isOpen());
    EXPECT_EQ(gDB_Open, 0);
}

struct PathCase {
    const char* name;
    const char* given;       // relative to the scratch folder; "" the project folder
    const char* procedure;   // "IODEF", "CANDP", "VERSION"
    int status;
    const char* box;         // expected box text, %1 the scratch folder
};
void PrintTo(const PathCase& c, std::ostream* os) { *os << c.name; }

class ProjectPaths : public ProjectOpen, public ::testing::WithParamInterface<PathCase> {};

// Calls one of three functions with a path and compares the status and the exact box text. After a
// failure nothing may be open and the version output must be untouched.
TEST_P(ProjectPaths, MissingAndWrongFilesAreReported)
{
    const PathCase& c = GetParam();
    makeProject(33);
    // Both copies have the content of a real definition file, so when they are refused it can only
    // be for their name.
    QFile::copy(dir.file(QStringLiteral("project/IO_DEF_TEST.MDB")), dir.file(QStringLiteral("project/module.mdb")));
    QFile::copy(dir.file(QStringLiteral("project/IO_DEF_TEST.MDB")), dir.file(QStringLiteral("project/io_def_test.mdb")));
    const QString given = dir.file(QString::fromLatin1(c.given));
    const QString proc = QString::fromLatin1(c.procedure);
    // Start values that none of the calls is expected to deliver: -1 shows a status that was never
    // set, 77 a version that was not written.
    int16_t status = -1, version = 77;
    if (proc == QLatin1String("IODEF"))
        status = DB_ADO_Open_IODEF(given);
    else if (proc == QLatin1String("CANDP"))
        status = DB_ADO_Open_CANDP(given);
    else
        status = DB_ADO_Get_CANDP_Version(given, version);
    EXPECT_EQ(status, c.status);
    // Puts the scratch folder in place of %1; texts without %1 stay as they are, so an empty text
    // still means that no box is expected.
    const QString want = QString::fromLatin1(c.box).arg(dir.path());
    if (want.isEmpty()) {
        EXPECT_TRUE(boxes().isEmpty()) << boxes().join(u'\n').toStdString();
    } else {
        ASSERT_EQ(boxes().size(), 1);
        EXPECT_EQ(boxes()[0], want);
    }
    if (status != 0) {
        EXPECT_FALSE(gConn_IODEF.isOpen());
        EXPECT_FALSE(gConn_CANDP.isOpen());
        if (proc == QLatin1String("VERSION")) {
            EXPECT_EQ(version, 77);
        }
    }
    DB_ADO_Close_CANDP_IODEF();
}

// A path to a file that does not exist is taken for a folder, so the box names
// IO_DEF_OTHER.MDB/IO_DEF_TEST.MDB. A file given directly must bear the IO_DEF name in upper case:
// module.mdb and io_def_test.mdb are both refused although their content is right.
INSTANTIATE_TEST_SUITE_P(
    Cases, ProjectPaths,
    ::testing::Values(
        PathCase{"iodef_folder", "project", "IODEF", 0, ""},
        PathCase{"iodef_file", "project/IO_DEF_TEST.MDB", "IODEF", 0, ""},
        PathCase{"iodef_missing_folder", "nowhere", "IODEF", 3,
                 "DB_ADO_Open_IODEF: The database %1/nowhere/IO_DEF_TEST.MDB doesn't exist!"},
        PathCase{"iodef_missing_file_taken_as_folder", "project/IO_DEF_OTHER.MDB", "IODEF", 3,
                 "DB_ADO_Open_IODEF: The database %1/project/IO_DEF_OTHER.MDB/IO_DEF_TEST.MDB doesn't exist!"},
        PathCase{"iodef_other_name", "project/module.mdb", "IODEF", 3, "DB_ADO_Open_IODEF: Database is no IO_DEF!"},
        PathCase{"iodef_lower_case_name", "project/io_def_test.mdb", "IODEF", 3, "DB_ADO_Open_IODEF: Database is no IO_DEF!"},
        PathCase{"candp_folder", "project", "CANDP", 0, ""},
        PathCase{"candp_missing", "nowhere", "CANDP", 3, "DB_ADO_Open_CANDP: The database %1/nowhere/CAN_DP.mdb doesn't exist!"},
        PathCase{"version_missing", "nowhere", "VERSION", 3,
                 "DB_ADO_Get_CANDP_Version: The file %1/nowhere/CAN_DP.mdb doesn't exist!"},
        PathCase{"version_read", "project", "VERSION", 0, ""}),
    [](const auto& info) { return std::string(info.param.name); });

// The CAN version is read without opening the project: the connection is closed again after the
// reads and gDB_Open stays 0.
TEST_F(ProjectOpen, CanVersionReadsLenientlyAndZeroWithoutDataTable)
{
    const QString project = makeProject(33);
    int16_t v = -1;
    ASSERT_EQ(DB_ADO_Get_CANDP_Version(project, v), 0);
    EXPECT_EQ(v, 11);
    {
        RawSql raw(project + QStringLiteral("/CAN_DP.mdb"));
        raw.exec(QStringLiteral("UPDATE DB_DATA SET DB_Version=' 12abc'"));
    }
    ASSERT_EQ(DB_ADO_Get_CANDP_Version(project, v), 0);
    // From ' 12abc' the leading blank is skipped and the digits count up to the first letter,
    // which gives 12.
    EXPECT_EQ(v, 12);
    CreateOptions noData;
    noData.leaveOut = {QStringLiteral("DB_DATA")};
    makeDb(DbKind::CanDp, 11, QStringLiteral("nodata/CAN_DP.mdb"), noData);
    ASSERT_EQ(DB_ADO_Get_CANDP_Version(dir.file(QStringLiteral("nodata")), v), 0);
    // A file without DB_DATA is no error; the status is 0 and the version is 0, so callers have to
    // treat 0 as unknown.
    EXPECT_EQ(v, 0);
    EXPECT_EQ(gDB_Open, 0);
    EXPECT_FALSE(gConn_CANDP.isOpen());
}

struct BadVersionCase {
    const char* stored;
};
void PrintTo(const BadVersionCase& c, std::ostream* os) { *os << '"' << c.stored << '"'; }
class ProjectBadVersion : public ProjectOpen, public ::testing::WithParamInterface<BadVersionCase> {};

// The definition file's version is read strictly, unlike the CAN version. It decides which tables
// are opened, so a text that is no number stops the opening, and the connection is closed again.
TEST_P(ProjectBadVersion, NonNumericVersionFailsAndClosesTheFile)
{
    const QString path = makeDb(DbKind::IoDef, 33, QStringLiteral("IO_DEF_TEST.MDB"));
    {
        RawSql raw(path);
        raw.exec(QStringLiteral("UPDATE MCU_HW_DEF SET DB_Version=?"), {QString::fromLatin1(GetParam().stored)});
    }
    EXPECT_EQ(DB_ADO_Open_IODEF(path), 3);
    ASSERT_EQ(boxes().size(), 1);
    EXPECT_TRUE(boxes()[0].startsWith(QStringLiteral("DB_ADO_Open_IODEF: ERROR: \""))) << boxes()[0].toStdString();
    EXPECT_FALSE(gConn_IODEF.isOpen());
    EXPECT_TRUE(openIoDefSets().isEmpty());
}

// Covers an empty text, plain letters and a number with a letter behind it. The last one must fail
// and not be cut down to 12.
INSTANTIATE_TEST_SUITE_P(Texts, ProjectBadVersion,
                         ::testing::Values(BadVersionCase{""}, BadVersionCase{"abc"}, BadVersionCase{"12a"}));

// With the switch off the failure is still returned as 3, and the procedure name and error text
// are still recorded; only the box is left out.
TEST_F(ProjectOpen, ErrorHandlersOffKeepTheTextWithoutABox)
{
    gErrorHandlersOn = false;
    const QString path = makeDb(DbKind::IoDef, 33, QStringLiteral("IO_DEF_TEST.MDB"));
    {
        RawSql raw(path);
        raw.exec(QStringLiteral("UPDATE MCU_HW_DEF SET DB_Version='x'"));
    }
    EXPECT_EQ(DB_ADO_Open_IODEF(path), 3);
    EXPECT_TRUE(boxes().isEmpty());
    EXPECT_EQ(kivtest::lastProcedureName(), QStringLiteral("DB_ADO_Open_IODEF"));
    EXPECT_FALSE(kivtest::lastProcedureError().isEmpty());
}

TEST_F(ProjectOpen, ReadOnlyFileOpensAndLosesItsMark)
{
    const QString path = makeDb(DbKind::IoDef, 33, QStringLiteral("IO_DEF_TEST.MDB"));
    // Takes away all write permission before the file is opened.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadUser);
    EXPECT_EQ(DB_ADO_Open_IODEF(path), 0);
    // The opener gives the write permission back, and the change stays on the file.
    EXPECT_TRUE(QFile::permissions(path) & QFile::WriteOwner);
    DB_ADO_Close_CANDP_IODEF();
}

// Two causes with the same status 3 but different texts: first a file locked by another
// connection, then one whose content is no database.
TEST_F(ProjectOpen, DamagedAndBusyFilesAreReportedAndNothingStaysOpen)
{
    const QString path = makeDb(DbKind::IoDef, 33, QStringLiteral("IO_DEF_TEST.MDB"));
    {
        RawSql other(path);
        ASSERT_TRUE(other.exec(QStringLiteral("BEGIN EXCLUSIVE")));
        EXPECT_EQ(DB_ADO_Open_IODEF(path), 3);
        other.exec(QStringLiteral("ROLLBACK"));
    }
    ASSERT_EQ(boxes().size(), 1);
    // The lock is reported under DB_ADO_Open_Universal, not under the name of the function called
    // here.
    EXPECT_TRUE(boxes()[0].startsWith(QStringLiteral("DB_ADO_Open_Universal: ERROR: \"")));
    EXPECT_TRUE(boxes()[0].contains(LNG_Get_Text(572)));
    EXPECT_FALSE(gConn_IODEF.isOpen());

    // Forgets the first box, so that the count below covers only the damaged file.
    kivtest::clearPromptHistory();
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // SQLite knows its files by a fixed text at the start, which 2048 times 'x' does not have. The
    // close below brings the bytes to disk before the file is opened as a database.
    f.write(QByteArray(2048, 'x'));
    f.close();
    EXPECT_EQ(DB_ADO_Open_IODEF(path), 3);
    ASSERT_EQ(boxes().size(), 1);
    EXPECT_TRUE(boxes()[0].contains(LNG_Get_Text(597)));
    EXPECT_FALSE(gConn_IODEF.isOpen());
}

// With a folder given, both files are found in any case, here can_dp.MDB and io_def_test.mdb. This
// differs from a definition file named directly, where the lower-case name is refused.
TEST_F(ProjectOpen, FilesAreFoundWithoutRegardToCase)
{
    makeDb(DbKind::CanDp, 11, QStringLiteral("proj/can_dp.MDB"));
    makeDb(DbKind::IoDef, 33, QStringLiteral("proj/io_def_test.mdb"));
    EXPECT_EQ(DB_ADO_Load_Project_DB(dir.file(QStringLiteral("proj"))), 0) << boxes().join(u'\n').toStdString();
    EXPECT_TRUE(boxes().isEmpty());
}

} // namespace
} // namespace kivtest

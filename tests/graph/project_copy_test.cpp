// Creating and updating project folders from the family templates.
#include "graph/file_services.h"
#include "graph/graph_globals.h"
#include "graph/project/copy_project_files.h"
#include "graph/project/project_file_ops.h"
#include "graph/project/project_globals.h"
#include "graph/project/usercode_update.h"
#include "shell/prompt/prompt.h"
#include "tests/common/recorders.h"
#include "projectdb/FKT_DB/fkt_db.h"
#include "projectdb/dbaccess/db_catalogue.h"
#include "projectdb/project_load.h"
#include "shell/shell_globals.h"
#include "shell/texts/lng.h"
#include "tests/graph/project_rig.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace kivtest {
namespace {

// Hands back the digest that Get_File_MD5 writes into its second argument. The call's own result
// is not looked at, so if nothing is written the digest stays empty.
QString md5(const QString& path)
{
    QString d;
    Get_File_MD5(path, d);
    return d;
}

// Reads the file without text translation, so line endings stay visible and backups can be
// compared byte for byte. A file that cannot be opened gives an empty array, not a failure.
QByteArray bytes(const QString& path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

// The family number goes to both makeTemplates and newProject. The name becomes the end of the
// generated test name, so it has to be unique within the suite and made of characters GoogleTest
// accepts there.
struct FamilyCase {
    int16_t family;
    const char* name;
};
// GoogleTest finds this overload through the argument's namespace and prints the readable name in
// failure messages instead of the raw bytes of the struct.
void PrintTo(const FamilyCase& c, std::ostream* os) { *os << c.name; }

class NewProject : public ProjectRig, public ::testing::WithParamInterface<FamilyCase> {};

TEST_P(NewProject, GetsTheWholeTreeOfItsFamily)
{
    // 61 is the library version of the templates. It comes back below as gProjectLibVersion, which
    // shows that the number was read from the templates.
    makeTemplates(GetParam().family, 61);
    makeDataFolder();
    ASSERT_EQ(newProject(GetParam().family), 0) << boxes().join(u'\n').toStdString();
    const QStringList expected{QStringLiteral("CAN_DP.MDB"),         QStringLiteral("IO_DEF_TEST.MDB"),
                               QStringLiteral("P1.sch"),             QStringLiteral("compiler_linker.txt"),
                               QStringLiteral("obj/project.lib"),    QStringLiteral("prm/Project.prm"),
                               QStringLiteral("src/System_Init.c"),  QStringLiteral("src/bios.c"),
                               QStringLiteral("src/can_db_tables_data.c"), QStringLiteral("src/graph_code.c"),
                               QStringLiteral("src/graph_defines.h"), QStringLiteral("src/version_lib.h"),
                               QStringLiteral("user_code.c"),        QStringLiteral("user_code.h")};
    EXPECT_EQ(tree(project), expected);
    EXPECT_EQ(gProjectUpdated, 1);
    EXPECT_EQ(gProjectLibVersion, 61);
    EXPECT_TRUE(boxes().isEmpty()) << boxes().join(u'\n').toStdString();
    // The expected list is built from the files as they lie in the project, so the stored digests
    // must describe the final copies. A later update compares against them to tell edited files
    // from untouched ones.
    const QString list = kiv::graph::digestList(md5(project + "/user_code.c"), md5(project + "/user_code.h"),
                                                md5(project + "/compiler_linker.txt"));
    EXPECT_EQ(scalar(project + "/IO_DEF_TEST.MDB", "SELECT MD5_Checksums FROM MCU_HW_DEF"), list);
    const QStringList code = readText(project + "/src/graph_code.c");
    // This has to be an ASSERT, because the next lines index into the list and would run past its
    // end if the file were shorter.
    ASSERT_EQ(code.size(), 30);
    EXPECT_EQ(code[2], "//#  Project name: P1.sch");
    // The expected text is asked for after the project was made, so this holds only while
    // projectNowText gives the same text as it did during the creation.
    EXPECT_EQ(code[3], "//#  Code generated: " + kiv::graph::projectNowText());
    EXPECT_EQ(readText(project + "/src/graph_defines.h").size(), 36);
    // Checked on the raw bytes, so that the Windows line ending itself is seen.
    EXPECT_TRUE(bytes(project + "/src/graph_code.c").contains("\r\n"));
}

INSTANTIATE_TEST_SUITE_P(Families, NewProject,
                         ::testing::Values(FamilyCase{2, "HCS08"}, FamilyCase{3, "HCS12"}, FamilyCase{4, "HCS12XEQ"},
                                           FamilyCase{5, "HCS12XEG"}, FamilyCase{6, "HCS08DZ128"}),
                         [](const auto& i) { return std::string(i.param.name); });

class ProjectFolder : public ProjectRig {};

// The schematic is copied before the existing src/graph_code.c is noticed, so P1.sch stays behind
// although the call returns 4. The user's graph code must survive unchanged.
TEST_F(ProjectFolder, ANewProjectBesideAnExistingGraphCodeStopsAfterTheSchematic)
{
    makeTemplates(2, 61);
    makeDataFolder();
    writeText(project + "/src/graph_code.c", {"// mine"});
    EXPECT_EQ(newProject(2), 4);
    EXPECT_TRUE(QFileInfo::exists(project + "/P1.sch"));
    EXPECT_EQ(readText(project + "/src/graph_code.c"), QStringList{"// mine"});
    ASSERT_FALSE(boxes().isEmpty());
    EXPECT_EQ(boxes().last(), "Copy_Project_Files: " + LNG_Get_Text(377));
}

TEST_F(ProjectFolder, ANewProjectInAFolderWithOldDatabasesGetsFreshOnes)
{
    makeTemplates(2, 61);
    makeDataFolder();
    // QFile::copy does not create folders, so the project folder has to exist before the old
    // database can be put there.
    QDir().mkpath(project);
    QFile::copy(data + "/CAN_DP.MDB", project + "/CAN_DP.MDB");
    // The text marks this copy as the old one. Finding DB_Info empty afterwards proves that the
    // file was replaced and not just kept.
    sql(project + "/CAN_DP.MDB", "UPDATE DB_DATA SET DB_Info='old project'");
    // The value must still be "1" at the end: making a new project must not overwrite the version
    // held in memory.
    gCANDP_DB_Version = "1"; // tables of some other project in memory
    ASSERT_EQ(newProject(2), 0) << boxes().join(u'\n').toStdString();
    EXPECT_EQ(scalar(project + "/CAN_DP.MDB", "SELECT DB_Info FROM DB_DATA"), "");
    EXPECT_EQ(gCANDP_DB_Version, "1");
}

// One missing or wrong ingredient and the text number of the message it must cause. An empty
// remove entry means that nothing is deleted and the family number alone causes the stop.
struct StopCase {
    const char* name;
    int16_t family;
    const char* remove; // below the scratch folder
    int16_t textId;
};
void PrintTo(const StopCase& c, std::ostream* os) { *os << c.name; }

class ProjectStops : public ProjectRig, public ::testing::WithParamInterface<StopCase> {};

// The setup is complete for family 2, then one piece is taken away, so the expected message can
// only come from that piece or from the family number.
TEST_P(ProjectStops, WithItsMessage)
{
    const StopCase& c = GetParam();
    makeTemplates(2, 61);
    makeDataFolder();
    if (*c.remove)
        QDir(dir.file(c.remove)).exists() ? (void)QDir(dir.file(c.remove)).removeRecursively() : (void)QFile::remove(dir.file(c.remove));
    // The result is 4 for each of these causes, so only the message tells them apart. It is
    // compared by its beginning, which leaves room for details such as a path after the text.
    EXPECT_EQ(newProject(c.family), 4);
    ASSERT_FALSE(boxes().isEmpty());
    EXPECT_TRUE(boxes().last().startsWith("Copy_Project_Files: " + LNG_Get_Text(c.textId))) << boxes().last().toStdString();
    EXPECT_EQ(gProjectUpdated, 0);
}

// UnknownFamily asks for family 1 while the templates are those of family 2. The other cases keep
// family 2 and differ in the file or folder removed, which may lie below the templates or in the
// DATA folder.
INSTANTIATE_TEST_SUITE_P(
    Cases, ProjectStops,
    ::testing::Values(StopCase{"UnknownFamily", 1, "", 456}, StopCase{"MissingSchematic", 2, "Quadrel/_code/_empty", 314},
                      StopCase{"MissingParameterFolder", 2, "Quadrel/_code/prm", 317},
                      StopCase{"MissingSystemCanDatabase", 2, "DATA/CAN_DP.MDB", 321},
                      StopCase{"MissingSystemIoDatabase", 2, "DATA/IO_DEF_TEST.MDB", 319},
                      StopCase{"MissingSourceTemplates", 2, "Quadrel/_code/src", 312},
                      StopCase{"MissingLibrary", 2, "Quadrel/_code/obj/project.lib", 310}),
    [](const auto& i) { return std::string(i.param.name); });

// A project made with library 10, then the templates of 60.
class ProjectUpdate : public ProjectRig {
protected:
    // The order matters: the project is created from the version 10 templates, and only then are
    // those of version 60 laid out. Clearing the prompts and gProjectUpdated afterwards makes sure
    // that a test sees the effects of the update and not those of the creation. If the creation
    // fails, the ASSERT keeps the test body from running.
    void SetUp() override
    {
        ProjectRig::SetUp();
        makeTemplates(2, 10);
        makeDataFolder();
        ASSERT_EQ(newProject(2), 0) << boxes().join(u'\n').toStdString();
        makeTemplates(2, 60);
        kivtest::clearPromptHistory();
        gProjectUpdated = 0;
    }
    // Reads the digest list from the project's database file at each call, so calls before and
    // after an update show what was really written. The result is the entry of one file name.
    QString stored(const QString& name)
    {
        return kiv::graph::storedDigest(scalar(project + "/IO_DEF_TEST.MDB", "SELECT MD5_Checksums FROM MCU_HW_DEF"), name);
    }
};

// user_code.c still matches its stored digest, so it counts as untouched: the new template
// replaces it without a .bak1, and the digest of the new file is stored. bios.c is replaced as
// well, with its old bytes kept under bak/, while src/graph_code.c holds the user's drawing and
// must stay.
TEST_F(ProjectUpdate, KeepsABackupAndReplacesTheUntouchedUserCode)
{
    const QByteArray oldBios = bytes(project + "/src/bios.c");
    writeText(project + "/src/graph_code.c", {"// drawn"});
    ASSERT_EQ(updateProject(), 0) << boxes().join(u'\n').toStdString();
    EXPECT_EQ(gProjectUpdated, 1);
    EXPECT_EQ(gProjectLibVersion, 60);
    EXPECT_EQ(bytes(project + "/bak/src/bios.c"), oldBios);
    // The first backup writes the time and a counter that starts at 0. Check_Update_bak_Folder
    // counts up this second line.
    EXPECT_EQ(readText(project + "/bak/counter.txt"), (QStringList{kiv::graph::projectNowText(), "0"}));
    EXPECT_EQ(readText(project + "/src/bios.c"), QStringList{"// bios v60"});
    EXPECT_EQ(readText(project + "/src/graph_code.c"), QStringList{"// drawn"});
    EXPECT_EQ(readText(project + "/user_code.c"), templateUserCodeC("v60"));
    EXPECT_FALSE(QFileInfo::exists(project + "/user_code.c.bak1"));
    // The template of user_code.c lies in the src folder of the templates, but the project keeps
    // its own in the root, so no second copy may remain in src.
    EXPECT_FALSE(QFileInfo::exists(project + "/src/user_code.c"));
    EXPECT_EQ(stored("user_code.c").toStdString(), md5(project + "/user_code.c").toStdString())
        << scalar(project + "/IO_DEF_TEST.MDB", "SELECT MD5_Checksums FROM MCU_HW_DEF").toStdString();
    EXPECT_FALSE(QFileInfo::exists(project + "/compiler_linker.txt.bak1"));
    EXPECT_EQ(readText(project + "/obj/project.lib"), QStringList{"library 60"});
}

TEST_F(ProjectUpdate, DigestsStoredIn34DigitsCountAsTheSameAndAreWrittenIn32)
{
    // an older installation stored each digest with a trailing "00"
    QString old = scalar(project + "/IO_DEF_TEST.MDB", "SELECT MD5_Checksums FROM MCU_HW_DEF");
    // Only the string is changed in this loop. The database still holds the 32 digits, so stored
    // gives the original digest each time, and the list is written back once at the end.
    for (const QString& name : {QStringLiteral("user_code.c"), QStringLiteral("user_code.h"), QStringLiteral("compiler_linker.txt")})
        old.replace(stored(name), stored(name) + "00");
    sql(project + "/IO_DEF_TEST.MDB", "UPDATE MCU_HW_DEF SET MD5_Checksums='" + old + "'");
    // Makes sure the preparation worked, 32 digits plus "00" being 34. Without this the test could
    // pass on ordinary digests.
    ASSERT_EQ(stored("user_code.c").size(), 34);
    ASSERT_EQ(updateProject(), 0) << boxes().join(u'\n').toStdString();
    EXPECT_EQ(readText(project + "/user_code.c"), templateUserCodeC("v60")) << "untouched user code is replaced";
    EXPECT_FALSE(QFileInfo::exists(project + "/user_code.c.bak1"));
    EXPECT_FALSE(QFileInfo::exists(project + "/compiler_linker.txt.bak1"));
    EXPECT_EQ(stored("user_code.c"), md5(project + "/user_code.c"));
    EXPECT_EQ(stored("user_code.h").size(), 32);
    EXPECT_EQ(stored("compiler_linker.txt"), md5(project + "/compiler_linker.txt"));
}

// The added line makes the file differ from its stored digest, so it is migrated in place instead
// of being replaced. The text before the migration goes to .bak1. The stored digest stays that of
// the old template, so the migrated file still does not match it and keeps counting as edited.
TEST_F(ProjectUpdate, MigratesEditedUserCodeAndKeepsItsDigest)
{
    const QString before = stored("user_code.c");
    QStringList mine = templateUserCodeC("v10");
    mine << "// my own line";
    writeText(project + "/user_code.c", mine);
    ASSERT_EQ(updateProject(), 0) << boxes().join(u'\n').toStdString();
    const QStringList now = readText(project + "/user_code.c");
    EXPECT_TRUE(now.contains("// my own line"));
    // The step from library 10 to 60 has to leave both markers, so more than one migration is
    // applied in a single update.
    EXPECT_TRUE(now.contains(kiv::graph::migrationMarker("V20/8/10")));
    EXPECT_TRUE(now.contains(kiv::graph::migrationMarker("V53")));
    EXPECT_EQ(readText(project + "/user_code.c.bak1"), mine);
    EXPECT_EQ(stored("user_code.c"), before);
    EXPECT_EQ(gUsercodeCUpdated, 1);
}

TEST_F(ProjectUpdate, AnIdenticalUserCodeKeepsTheStoredDigest)
{
    makeTemplates(2, 60);
    // Written after makeTemplates, which would otherwise put the version 60 text back. The library
    // is newer here, but the user code template equals the file in the project.
    writeText(code + "/src/user_code.c", templateUserCodeC("v10")); // template unchanged
    const QString before = stored("user_code.c");
    ASSERT_EQ(updateProject(), 0) << boxes().join(u'\n').toStdString();
    EXPECT_EQ(stored("user_code.c"), before);
    EXPECT_FALSE(QFileInfo::exists(project + "/src/user_code.c"));
}

// Older backups move up before the new one is made: "older" goes from .bak1 to .bak2, then
// "edited" takes .bak1. Unlike migrated user code, the option file is replaced by the template, so
// its stored digest must follow the new file.
TEST_F(ProjectUpdate, AnEditedOptionFileIsRotatedIntoBackups)
{
    writeText(project + "/compiler_linker.txt.bak1", {"older"});
    writeText(project + "/compiler_linker.txt", {"edited"});
    ASSERT_EQ(updateProject(), 0) << boxes().join(u'\n').toStdString();
    EXPECT_EQ(readText(project + "/compiler_linker.txt.bak1"), QStringList{"edited"});
    EXPECT_EQ(readText(project + "/compiler_linker.txt.bak2"), QStringList{"older"});
    EXPECT_EQ(stored("compiler_linker.txt"), md5(project + "/compiler_linker.txt"));
}

TEST_F(ProjectUpdate, AnOlderCanDatabaseIsReplacedWithTheProjectsDataCarriedIn)
{
    // The current database is taken away so that one of version 10 can be created under the same
    // name. The update then brings it to version 11.
    QFile::remove(project + "/CAN_DP.MDB");
    QString err;
    ASSERT_TRUE(kiv::db::createCatalogueDatabase(project + "/CAN_DP.MDB", kiv::db::DbKind::CanDp, 10, err)) << err.toStdString();
    // A date and one block serve as the project's own data. Both must be found in the replaced
    // file, otherwise the update would have lost the user's CAN definitions.
    sql(project + "/CAN_DP.MDB", "UPDATE DB_DATA SET Sym_ChangeDate='01.02.2020'");
    sql(project + "/CAN_DP.MDB",
        "INSERT INTO CAN_BLOCK (name, can_id, can_id_extended, send_Period_ms_max, send_Period_ms_min, data_length, send, "
        "can_id_mask, can_bus, can_bus_gw, hide) VALUES ('BLK', '0x100', '0', '100', '10', '8', '1', '0x0F', 'CAN_BUS_0', '', 0)");
    ASSERT_EQ(updateProject(), 0) << boxes().join(u'\n').toStdString();
    EXPECT_EQ(scalar(project + "/CAN_DP.MDB", "SELECT DB_Version FROM DB_DATA"), "11");
    EXPECT_EQ(scalar(project + "/CAN_DP.MDB", "SELECT Sym_ChangeDate FROM DB_DATA"), "01.02.2020");
    // Joins two columns into one text, so that a single query checks that name and identifier
    // arrived in the right fields.
    EXPECT_EQ(scalar(project + "/CAN_DP.MDB", "SELECT name || ':' || can_id FROM CAN_BLOCK"), "BLK:0x100");
    EXPECT_EQ(gCANDP_DB_Version, "11");
}

TEST_F(ProjectUpdate, ALockedDatabaseStopsWithTheInUseReportAndPutsTheFolderBack)
{
    QFile::remove(project + "/CAN_DP.MDB");
    QString err;
    // An old version is needed here, so that the update has a reason to replace the database and
    // meets the lock.
    ASSERT_TRUE(kiv::db::createCatalogueDatabase(project + "/CAN_DP.MDB", kiv::db::DbKind::CanDp, 10, err));
    const QStringList before = tree(project);
    auto ops = kiv::graph::projectFilePort();
    // Reports each file as in use without really locking one. The rest of the port stays as it
    // was, so copying and restoring still work on the disk.
    ops.fileUnlocked = [](const QString&) { return false; };
    kiv::graph::setProjectFilePort(ops);
    EXPECT_EQ(updateProject(), 4);
    ASSERT_FALSE(boxes().isEmpty());
    EXPECT_TRUE(boxes().last().contains(LNG_Get_Text(412) + kiv::graph::resolvedPath(project + "/CAN_DP.MDB")));
    QStringList after = tree(project);
    // The backup made before the failure may remain, so bak/ is left out of the comparison. This
    // test compares names only; ProjectUpdateFailure compares the contents too.
    after.erase(std::remove_if(after.begin(), after.end(), [](const QString& f) { return f.startsWith("bak/"); }), after.end());
    EXPECT_EQ(after, before);
}

TEST_F(ProjectUpdate, TheOpenProjectTakesItsFamilyFromItsDatabaseAndIsReloaded)
{
    ASSERT_EQ(DB_ADO_Load_Project_DB(project), 0);
    // Set to a wrong family on purpose. The 2 expected below can then only come from the update
    // itself, which takes it from the project's database.
    gMcuFamilyIndex = 0;
    ASSERT_EQ(updateProject(1), 0) << boxes().join(u'\n').toStdString();
    EXPECT_EQ(gMcuFamilyIndex, 2);
    // The digest of the new user_code.c did not exist when the project was loaded above, so
    // finding it in memory shows that the record was refreshed after the update.
    EXPECT_EQ(kiv::graph::storedDigest(gMCU_HW_DEF.MD5_Checksums, "user_code.c"), md5(project + "/user_code.c"));
    EXPECT_EQ(readText(project + "/src/bios.c"), QStringList{"// bios v60"});
}

// With the second argument set, edited user code stays as it is, although the templates are newer,
// and no change notes are written.
TEST_F(ProjectUpdate, KeepingTheVersionMigratesNothing)
{
    QStringList mine = templateUserCodeC("v10");
    mine << "// my own line";
    writeText(project + "/user_code.c", mine);
    ASSERT_EQ(updateProject(2, true), 0);
    EXPECT_EQ(readText(project + "/user_code.c").join(u'\n').toStdString(), mine.join(u'\n').toStdString());
    EXPECT_FALSE(QFileInfo::exists(project + "/Update_Changes.txt"));
}

TEST_F(ProjectUpdate, ALockedIoDefinitionDatabaseIsReportedToo)
{
    auto ops = kiv::graph::projectFilePort();
    const QString io = kiv::graph::resolvedPath(project + "/IO_DEF_TEST.MDB");
    // Only the I/O database counts as locked. The paths are compared as text, so the resolved form
    // has to be used here, as it is in the message.
    ops.fileUnlocked = [io](const QString& p) { return p != io; };
    kiv::graph::setProjectFilePort(ops);
    EXPECT_EQ(updateProject(), 4);
    ASSERT_FALSE(boxes().isEmpty());
    EXPECT_TRUE(boxes().last().endsWith(LNG_Get_Text(414) + io + LNG_Get_Text(415))) << boxes().last().toStdString();
    EXPECT_EQ(gProjectUpdated, 0);
}

// A copy that fails at any later step leaves the project as it was.
class ProjectUpdateFailure : public ProjectUpdate, public ::testing::WithParamInterface<const char*> {};

TEST_P(ProjectUpdateFailure, LeavesTheProjectAsBefore)
{
    // Edited user code takes the update through the migration as well, so the way back must also
    // undo changes to that file.
    writeText(project + "/user_code.c", templateUserCodeC("edited"));
    // Names and contents are recorded before the failing copy function is installed. A map gives
    // both sides the same order for the comparison.
    QMap<QString, QByteArray> before;
    for (const QString& f : tree(project))
        before[f] = bytes(project + "/" + f);
    const QString failing = QString::fromLatin1(GetParam());
    auto ops = kiv::graph::projectFilePort();
    const auto copy = ops.copyFile;
    const QString p = project;
    // Fails copies into the chosen part of the project but lets those from bak/ through, since the
    // folder is put back with them. For "src/", a template copied to src/bios.c fails, while
    // bak/src/bios.c to the same target works. Making the backup works too, because its targets
    // begin with bak/.
    ops.copyFile = [copy, failing, p](const QString& s, const QString& t) {
        if (t.startsWith(p + "/" + failing) && !s.startsWith(p + "/bak"))
            return false;
        return copy(s, t);
    };
    kiv::graph::setProjectFilePort(ops);
    EXPECT_EQ(updateProject(), 4);
    QMap<QString, QByteArray> after;
    for (const QString& f : tree(project))
        if (!f.startsWith("bak/"))
            after[f] = bytes(project + "/" + f);
    // The names are compared first, so a lost or additional file shows up by name before the
    // contents are checked as a whole.
    EXPECT_EQ(after.keys(), before.keys());
    EXPECT_TRUE(after == before);
    EXPECT_EQ(gProjectUpdated, 0);
}

INSTANTIATE_TEST_SUITE_P(Steps, ProjectUpdateFailure,
                         ::testing::Values("src/", "obj/", "prm/", "IO_DEF_TEST.MDB"),
                         [](const auto& i) {
                             // GoogleTest does not accept slashes or dots in test names, so they
                             // are taken out: "src/" becomes "src" and "IO_DEF_TEST.MDB" becomes
                             // "IODEFTESTMDB".
                             QString n = QString::fromLatin1(i.param);
                             n.remove(u'/').remove(u'.').remove(u'_');
                             return n.toStdString();
                         });

// Each entry ends with a comma, the last one included. Reading ignores blanks around the name and
// the value, so " user_code.c= x1 ," gives "x1", and a name that is not in the list gives an empty
// text.
TEST_F(ProjectFolder, DigestListEntriesAreFoundByName)
{
    const QString list = kiv::graph::digestList("aa", "bb", "cc");
    EXPECT_EQ(list, "user_code.c=aa,user_code.h=bb,compiler_linker.txt=cc,");
    EXPECT_EQ(kiv::graph::storedDigest(list, "user_code.h"), "bb");
    EXPECT_EQ(kiv::graph::storedDigest(" user_code.c= x1 ,", "user_code.c"), "x1");
    EXPECT_EQ(kiv::graph::storedDigest("", "user_code.c"), "");
}

} // namespace
} // namespace kivtest

// The library builder: the project file reading, the scan and its lists, the moves, the
// backup rotation and the run with the librarian and comment remover stand-ins.
#include "graph/graph_globals.h"
#include "graph/libbuilder/lib_builder.h"
#include "shell/prompt/prompt.h"
#include "tests/common/recorders.h"
#include "shell/settings/settings_eagle.h"
#include "shell/shell_globals.h"
#include "shell/texts/lng.h"
#include "tests/common/all_state.h"
#include "tests/common/test_paths.h"
#include "tests/graph/lib_builder_rig.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace P = kiv::prompt;
using kiv::graph::LibBuilder;
using kivtest::LibBuilderRig;

namespace {

// Each test gets a fresh rig. A LibBuilder declared in a test body is destroyed before TearDown
// removes the rig's folder and handlers, so it never outlives them.
class LibBuilderTest : public ::testing::Test {
protected:
    void SetUp() override { rig = std::make_unique<LibBuilderRig>(); }
    void TearDown() override { rig.reset(); }
    std::unique_ptr<LibBuilderRig> rig;
};

// One project file text with the controller index, the object folder and the message it must lead
// to.
struct McpCase {
    const char* name;
    const char* content;
    int index;
    const char* objFolder;
    bool dz128Message;
};
// Makes a failing case print its name instead of the raw bytes of the struct.
void PrintTo(const McpCase& c, std::ostream* os) { *os << c.name; }

class LibBuilderMcp : public LibBuilderTest, public ::testing::WithParamInterface<McpCase> {};

TEST_P(LibBuilderMcp, TheProjectFileGivesTypeAndFolders)
{
    const McpCase& c = GetParam();
    rig->makeProject("Lib", c.content);
    // Both candidate object folders exist, so the one picked depends on the project text and not
    // on which folder happens to be there.
    rig->makeFolder("proj/Lib_data/Lib/ObjectCode");
    rig->makeFolder("proj/Lib_data/ProgHCS12/ObjectCode");
    LibBuilder b;
    b.Form_Load();
    // Drops what loading the form may have shown, so the message check below sees only boxes from
    // the project selection.
    kivtest::clearPromptHistory();
    b.Manage_MCP_Select(rig->path("proj/Lib.mcp"));
    EXPECT_EQ(b.mcuIndex, c.index);
    EXPECT_EQ(b.objFolder, QString::fromUtf8(c.objFolder));
    EXPECT_TRUE(b.shObj);
    EXPECT_EQ(b.project, rig->path("proj"));
    EXPECT_TRUE(b.shProject);
    EXPECT_EQ(rig->boxed("cbMCUType"), c.dz128Message);
    // Index 1 is the one type for which selecting a project leaves the sources switched off.
    EXPECT_EQ(b.srcActive, c.index != 1);
    EXPECT_EQ(gObjSrcPath, rig->path("proj/Lib.mcp"));
}

// "-CPUHCS12XE" also contains "-CPUHCS12X", so the longer switch has to win: it gives 3, while the
// shorter one gives 2. Lower case switches match nothing and fall back to index 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, LibBuilderMcp,
    ::testing::Values(McpCase{"dz128", "x -Cs08 y -MMU", 1, "/Lib_data/Lib/ObjectCode", true},
                      McpCase{"dz60", "x -Cs08 y", 0, "/Lib_data/Lib/ObjectCode", false},
                      McpCase{"xeq_before_x", "-CPUHCS12XE", 3, "/Lib_data/Lib/ObjectCode", false},
                      McpCase{"xdt", "-CPUHCS12X ", 2, "/Lib_data/ProgHCS12/ObjectCode", false},
                      McpCase{"case_matters", "-cs08 -cpuhcs12x", 0, "/Lib_data/Lib/ObjectCode", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LibBuilderTest, SourceFolderIsCodeOnlyWhenItHoldsMoreFiles)
{
    rig->makeProject("Lib", "-Cs08");
    // Three files in each folder make a tie, and a tie stays with Sources. The fourth file written
    // to CODE later makes it 4 against 3 and turns the choice.
    for (const char* f : {"a.c", "b.c", "c.c"}) {
        rig->write(QString("proj/Sources/") + f, "x");
        rig->write(QString("proj/CODE/") + f, "x");
    }
    LibBuilder b;
    b.Form_Load();
    b.Manage_MCP_Select(rig->path("proj/Lib.mcp"));
    EXPECT_EQ(b.srcFolder, "/Sources");
    rig->write("proj/CODE/d.c", "x");
    // Selecting the same project again must count the files anew rather than reuse the first
    // result.
    b.Manage_MCP_Select(rig->path("proj/Lib.mcp"));
    EXPECT_EQ(b.srcFolder, "/CODE");
    EXPECT_TRUE(b.shSrc);
    // No object folder was created here, so the field shows a message text in place of a path and
    // the tip stays empty.
    EXPECT_FALSE(b.shObj);
    EXPECT_EQ(b.objFolder, LNG_Get_Text(1010));
    EXPECT_EQ(b.objTip, "");
}

TEST_F(LibBuilderTest, ScanSortsEntriesIntoUsedAndIgnored)
{
    rig->makeStandardProject();
    LibBuilder b;
    b.Form_Load();
    b.Manage_MCP_Select(rig->path("proj/Lib.mcp"));
    // The order ignores case, which puts B.c.o between a.c.o and x.c.o.lib. The readme.txt in the
    // same folder appears in neither list.
    EXPECT_EQ(b.listLeft, QStringList({"a.c.o", "B.c.o", "x.c.o.lib"}));
    EXPECT_EQ(b.listRight, QStringList({"graph_code.c.o", "x.c.o"}));
    // The two lists are shared by objects and sources; this click switches them to the sources
    // found by the same scan.
    b.opChoice_Click(1);
    EXPECT_EQ(b.listLeft, QStringList({"io.h", "System_Init.c", "user_code.c", "version_lib.h"}));
    EXPECT_EQ(b.listRight, QStringList({"graph_defines.h", "util.c"}));
    // Only user_code.c carries the mark 1. It is also the file whose comment survives in the run
    // tests, while System_Init.c loses its comments.
    for (const auto& r : b.src_files)
        EXPECT_EQ(r.comment, r.name == "user_code.c" ? 1 : 0) << r.name.toStdString();
}

TEST_F(LibBuilderTest, ADuplicateInASubFolderIsReportedOnceAndMovesTogether)
{
    rig->makeStandardProject();
    // With the file from the standard project this makes three io.h entries, two of them in sub
    // folders.
    rig->write("proj/Sources/sub/io.h", "x");
    rig->write("proj/Sources/zsub/io.h", "x");
    LibBuilder b;
    b.Form_Load();
    kivtest::clearPromptHistory();
    b.Manage_MCP_Select(rig->path("proj/Lib.mcp"));
    int boxes = 0;
    // Each matching box adds one, so the sum shows that two extra copies still lead to a single
    // message.
    for (const P::Request& r : kivtest::promptHistory())
        boxes += r.title == "Read_obj_src" && r.text.startsWith("Die Datei io.h kommt sowohl");
    EXPECT_EQ(boxes, 1);
    b.opChoice_Click(1);
    EXPECT_EQ(b.listLeft.count("io.h"), 3);
    // Entries are moved by name, not by path: one "io.h" takes all three rows across, leaving none
    // behind.
    b.cdToRight_Click({"io.h"});
    EXPECT_EQ(b.listRight.count("io.h"), 3);
    EXPECT_EQ(b.listLeft.count("io.h"), 0);
    // A single call may mix a name that has several rows with one that has just one.
    b.cdToLeft_Click({"io.h", "util.c"});
    EXPECT_EQ(b.listLeft.count("io.h"), 3);
    EXPECT_TRUE(b.listLeft.contains("util.c"));
}

TEST_F(LibBuilderTest, TheTypeSwitchEmptiesTheListsButNotTheTables)
{
    rig->makeStandardProject();
    LibBuilder b;
    b.Form_Load();
    b.Manage_MCP_Select(rig->path("proj/Lib.mcp"));
    // The row count is taken before the switch, because the lists on screen are emptied while the
    // scanned table has to keep its rows.
    const size_t rows = b.obj_files.size();
    b.cbMCUType_Click(3);
    EXPECT_TRUE(b.listLeft.isEmpty());
    EXPECT_TRUE(b.project.isEmpty());
    EXPECT_FALSE(b.shProject);
    EXPECT_EQ(b.obj_files.size(), rows);
    EXPECT_EQ(b.libmaker, rig->path("tools/libmaker.exe"));
    EXPECT_TRUE(b.shLib);
    // The librarian is looked up again on each type click, so a changed setting takes effect
    // without loading the form again. When the tool is not found, the field holds its bare name
    // plus a message text and the flag turns false.
    gLibmakerHcs08Path = rig->path("nowhere");
    b.cbMCUType_Click(0);
    EXPECT_EQ(b.libmaker, "libmaker.exe" + LNG_Get_Text(1024));
    EXPECT_FALSE(b.shLib);
}

TEST_F(LibBuilderTest, AFolderOutsideTheProjectIsRefused)
{
    rig->makeStandardProject();
    LibBuilder b;
    b.Form_Load();
    b.Manage_MCP_Select(rig->path("proj/Lib.mcp"));
    // This path does not start with the project folder, so the choice is refused with a message
    // naming it and the object folder keeps its former value.
    rig->chooseFolder(rig->path("elsewhere"));
    b.cdChooseFolder_Click(0);
    EXPECT_EQ(b.objFolder, "/Lib_data/Lib/ObjectCode");
    EXPECT_TRUE(rig->boxed("cdChooseObj", LNG_Get_Text(1019) + rig->path("elsewhere") + LNG_Get_Text(1020)));
    rig->chooseFolder(rig->path("proj/Sources/sub"));
    // The chooser only hands back a stored string, so the folder can still be created after it was
    // chosen, as long as it exists before the click.
    rig->write("proj/Sources/sub/System_Init.c", "x");
    b.cdChooseFolder_Click(1);
    // A folder inside the project is kept relative to it, with a leading slash.
    EXPECT_EQ(b.srcFolder, "/Sources/sub");
    EXPECT_TRUE(b.shSrc);
}

TEST_F(LibBuilderTest, AThousandsOfObjectsAreAllListed)
{
    rig->makeProject("Lib", "-Cs08");
    // Padding to four digits gives the distinct names o0000.c.o to o1999.c.o. Empty files are
    // enough, since only the listing is checked.
    for (int i = 0; i < 2000; ++i)
        rig->write(QString("proj/Lib_data/Lib/ObjectCode/o%1.c.o").arg(i, 4, 10, QChar('0')), "");
    LibBuilder b;
    b.Form_Load();
    b.Manage_MCP_Select(rig->path("proj/Lib.mcp"));
    EXPECT_EQ(b.listLeft.size(), 2000);
}

TEST_F(LibBuilderTest, RotationKeepsNineGenerations)
{
    const kiv::graph::LibFilePort ops = kiv::graph::libFileSystemOps();
    // A folder that does not exist returns 4, while an existing folder with nothing to back up
    // returns 0 and gets no bak1.
    EXPECT_EQ(kiv::graph::rotateBakFolders(ops, rig->path("missing"), "L"), 4);
    rig->makeFolder("t");
    EXPECT_EQ(kiv::graph::rotateBakFolders(ops, rig->path("t"), "L"), 0);
    EXPECT_FALSE(QFileInfo::exists(rig->path("t/bak1")));
    // Each round writes its own number, so the content tells the generations apart. After round
    // 10, bak1 holds "10", bak9 holds "2", and the "1" from the first round has dropped out.
    for (int i = 1; i <= 10; ++i) {
        rig->write("t/L", QByteArray::number(i));
        rig->write("t/other", "o");
        EXPECT_EQ(kiv::graph::rotateBakFolders(ops, rig->path("t"), "L"), 0);
    }
    EXPECT_EQ(rig->read("t/bak1/L"), "10");
    EXPECT_EQ(rig->read("t/bak9/L"), "2");
    EXPECT_FALSE(QFileInfo::exists(rig->path("t/bak10")));
    // With a file name given, only that file is moved; its neighbour stays where it was.
    EXPECT_EQ(rig->read("t/other"), "o");
    // An empty name backs up the files of the folder as a whole, so "other" now goes to bak1. The
    // backup folders themselves stay directly below t, as bak2 shows.
    EXPECT_EQ(kiv::graph::rotateBakFolders(ops, rig->path("t"), ""), 0);
    EXPECT_EQ(rig->read("t/bak1/other"), "o");
    EXPECT_TRUE(QFileInfo(rig->path("t/bak2")).isDir());
}

// The run, per controller type.
struct TypeCase {
    const char* name;
    const char* mcp;
    const char* objFolder; // below proj
    const char* library;
    // Appended to both obj and src below the destination: "12xeq" gives obj12xeq and src12xeq.
    const char* suffix;
    // The value expected in gMcuFamilyIndex after the run. It is not the builder's own index: dz60
    // has index 0 but family 2, and dz128 has index 1 but family 6.
    int16_t family;
    bool sources;
    bool failed;        // the new version cannot be read (no sources in the destination)
    const char* version; // the end of the version line
    const char* libmakerExit = nullptr; // the librarian's exit code after its work, when set
};
void PrintTo(const TypeCase& c, std::ostream* os) { *os << c.name; }

class LibBuilderRun : public LibBuilderTest, public ::testing::WithParamInterface<TypeCase> {};

TEST_P(LibBuilderRun, BuildsTheLibraryAndTheCommentFreeSources)
{
    const TypeCase& c = GetParam();
    rig->makeStandardProject(c.mcp, c.objFolder);
    // These leftovers are planted so that their absence after the run proves that the run deletes
    // them.
    rig->write("proj/EDOUT", "x");
    rig->write(QString("proj/") + QString(c.library).replace(".lib", ".lst"), "x");
    LibBuilder b;
    b.Form_Load();
    b.Manage_MCP_Select(rig->path("proj/Lib.mcp"));
    ASSERT_EQ(b.srcActive, c.sources);
    // The tool is a child process and inherits the environment. The variable is removed right
    // after the click, so it cannot reach later tests in this process.
    if (c.libmakerExit)
        qputenv("FAKE_LIBMAKER_EXIT", c.libmakerExit);
    b.cdDoIt_Click();
    qunsetenv("FAKE_LIBMAKER_EXIT");
    const QString objTarget = rig->path(QString("app/Quadrel/_code/obj") + c.suffix);
    // The expected library is simply the object names, one per line, which shows that exactly the
    // used objects arrived and in list order.
    EXPECT_EQ(rig->read(objTarget + "/" + c.library), "a.c.o\nB.c.o\nx.c.o.lib\n");
    EXPECT_EQ(gMcuFamilyIndex, c.family);
    const QStringList calls = rig->libmakerCalls();
    ASSERT_EQ(calls.size(), 1);
    // The tab separates two arguments. The whole command, with its spaces and plus signs, has to
    // reach the librarian as one argument.
    EXPECT_EQ(calls[0], "-EnvOBJPATH=" + rig->path(QString("proj/") + c.objFolder) + "\t-cmda.c.o + B.c.o + x.c.o.lib = "
                            + c.library);
    EXPECT_FALSE(QFileInfo::exists(rig->path("proj/EDOUT")));
    EXPECT_FALSE(QFileInfo::exists(rig->path(QString("proj/") + QString(c.library).replace(".lib", ".lst"))));
    const QString target = rig->path(QString("app/Quadrel/_code/src") + c.suffix);
    if (c.sources) {
        // Stripping removes the comment but not the line end, so the line that held only a comment
        // becomes empty. In io.h the blank before the comment stays too.
        EXPECT_EQ(rig->read(target + "/System_Init.c"), "int init;\n\n");
        EXPECT_EQ(rig->read(target + "/user_code.c"), "/* kept */ int user;\n");
        EXPECT_EQ(rig->read(target + "/io.h"), "#define IO 1 \n");
        // Entries in the ignored list are not installed, and the intermediate folder src_zw must
        // be gone when the run ends.
        EXPECT_FALSE(QFileInfo::exists(target + "/util.c"));
        EXPECT_FALSE(QFileInfo::exists(target + "/graph_defines.h"));
        EXPECT_FALSE(QFileInfo::exists(target + "/src_zw"));
        // The remover is started once for the run, not once for each source file.
        EXPECT_EQ(rig->removerCalls().size(), 1);
    } else {
        EXPECT_FALSE(QFileInfo::exists(target));
    }
    EXPECT_EQ(b.lastRunFailed, c.failed);
    const QStringList lines = b.lastSummary.split('\n');
    // The checks below pick lines by position, so a wrong line count ends the test before an index
    // can go out of range.
    ASSERT_EQ(lines.size(), 8) << b.lastSummary.toStdString();
    // A version that cannot be read is reported on its own; the first line stays.
    EXPECT_EQ(lines[0], LNG_Get_Text(1029));
    EXPECT_EQ(lines[2], "3" + LNG_Get_Text(1016));
    // The library holds 22 bytes, which counts as 0 kilobytes because the size is rounded down.
    EXPECT_EQ(lines[3], objTarget + "/" + c.library + " (0kb)");
    // The four are System_Init.c, io.h and version_lib.h plus user_code.c, whose comments are
    // kept.
    EXPECT_EQ(lines[5], QString::number(c.sources ? 4 : 0) + LNG_Get_Text(1017) + target);
    // A first install with sources has no earlier version to compare and shows just the new one.
    // Without sources the line shows a change, and a new version that cannot be read appears as
    // -1.
    EXPECT_EQ(lines[7], LNG_Get_Text(c.sources ? 1032 : 1031) + c.version);
    EXPECT_TRUE(rig->boxed("cdDoIt", lines[0]));
    EXPECT_EQ(rig->boxed("cdDoIt", "Fehler beim Lesen der neuen Library-Version: "), c.failed);
    EXPECT_FALSE(b.running);
}

// dz60 and dz128 share the unsuffixed folders and differ in the library name; xdt and xeq share
// the library name and differ in the folders. Each pair therefore checks one half of the target
// path.
INSTANTIATE_TEST_SUITE_P(
    Types, LibBuilderRun,
    ::testing::Values(TypeCase{"dz60", "-Cs08", "Lib_data/Lib/ObjectCode", "project.lib", "", 2, true, false, "14"},
                      TypeCase{"dz128", "-Cs08 -MMU", "Lib_data/Lib/ObjectCode", "project_DZ128.lib", "", 6, false, true, "0 => V-1"},
                      TypeCase{"xdt", "-CPUHCS12X", "Lib_data/ProgHCS12/ObjectCode", "project_HCS12.lib", "12", 3, true, false, "14"},
                      TypeCase{"xeq", "-CPUHCS12XE", "Lib_data/Lib/ObjectCode", "project_HCS12.lib", "12xeq", 4, true, false, "14"},
                      // the librarian's exit code is not looked at: the library it wrote is taken
                      TypeCase{"dz60_librarian_exit_1", "-Cs08", "Lib_data/Lib/ObjectCode", "project.lib", "", 2, true, false,
                               "14", "1"}),
    [](const auto& info) { return std::string(info.param.name); });

// A librarian that leaves no library stops the run before anything is installed.
struct LibmakerFailure {
    const char* name;
    const char* env;
    const char* value;
    // When set, the tool is deleted and the variable is not used to provoke the failure.
    bool missing;
};
void PrintTo(const LibmakerFailure& c, std::ostream* os) { *os << c.name; }

class LibBuilderLibmakerFails : public LibBuilderTest, public ::testing::WithParamInterface<LibmakerFailure> {};

TEST_P(LibBuilderLibmakerFails, StopsAndKeepsTheOldLibrary)
{
    const LibmakerFailure& c = GetParam();
    rig->makeStandardProject();
    // One library is already installed and another lies in the object folder from before. The
    // first must survive, and the second must not be mistaken for the result of this run.
    rig->write("app/Quadrel/_code/obj/project.lib", "old");
    rig->write("proj/Lib_data/Lib/ObjectCode/project.lib", "stale");
    LibBuilder b;
    b.Form_Load();
    b.Manage_MCP_Select(rig->path("proj/Lib.mcp"));
    // The tool disappears only after the project was selected, so the run has to notice it by
    // itself and cannot rely on the earlier lookup.
    if (c.missing)
        QFile::remove(rig->path("tools/libmaker.exe"));
    else
        qputenv(c.env, c.value);
    kivtest::clearPromptHistory();
    b.cdDoIt_Click();
    qunsetenv(c.env);
    EXPECT_EQ(rig->read("app/Quadrel/_code/obj/project.lib"), "old");
    // No backup folder means that rotation does not begin until the librarian has delivered a
    // library.
    EXPECT_FALSE(QFileInfo::exists(rig->path("app/Quadrel/_code/obj/bak1")));
    EXPECT_FALSE(QFileInfo::exists(rig->path("app/Quadrel/_code/src")));
    EXPECT_TRUE(b.lastSummary.isEmpty());
    // a crash is a failure even when the librarian left part of a library, which is discarded
    const QString built = rig->path("proj/Lib_data/Lib/ObjectCode/project.lib");
    // Comparing with a std::string compares the characters; two plain char pointers would compare
    // addresses. A missing tool, a crash and a run without output each have their own message.
    const QString expected = c.missing        ? "libmaker.exe" + LNG_Get_Text(1025)
                             : c.env == std::string("FAKE_LIBMAKER_CRASH") ? LNG_Get_Text(4242).arg("libmaker.exe", built)
                                                                          : "libmaker.exe" + LNG_Get_Text(1023);
    EXPECT_TRUE(rig->boxed("cdDoIt", expected)) << rig->boxes().join("|").toStdString();
    EXPECT_FALSE(rig->boxed("cdDoIt", LNG_Get_Text(1029)));
    EXPECT_FALSE(b.running);
    // Where the librarian did start, neither the stale library nor a partial one may remain in the
    // object folder.
    if (!c.missing)
        EXPECT_FALSE(QFileInfo::exists(built));
}

// The last two cases set the same variable: one crashes without the partial value, the other after
// writing part of a library. Both expect the crash message.
INSTANTIATE_TEST_SUITE_P(Cases, LibBuilderLibmakerFails,
                         ::testing::Values(LibmakerFailure{"missing", "FAKE_LIBMAKER_UNUSED", "", true},
                                           LibmakerFailure{"writes_nothing", "FAKE_LIBMAKER_NOTHING", "1", false},
                                           LibmakerFailure{"crash", "FAKE_LIBMAKER_CRASH", "1", false},
                                           LibmakerFailure{"crash_after_a_partial_library", "FAKE_LIBMAKER_CRASH", "partial",
                                                           false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(LibBuilderTest, ARemoverMissingAndAnsweredYesCopiesPlainly)
{
    rig->makeStandardProject();
    QFile::remove(rig->path("app/Quadrel/_code/bin/CommentRemover.exe"));
    // Yes accepts copying without the remover. The comments then stay in System_Init.c, and the
    // run still counts as a success.
    rig->answer("cdDoIt", P::Yes);
    LibBuilder b;
    b.Form_Load();
    b.Manage_MCP_Select(rig->path("proj/Lib.mcp"));
    b.cdDoIt_Click();
    EXPECT_TRUE(rig->boxes().join("|").contains("cdDoIt: " + rig->path("app/Quadrel/_code/bin/CommentRemover.exe") + LNG_Get_Text(1015)));
    EXPECT_EQ(rig->read("app/Quadrel/_code/src/System_Init.c"), "int init;// gone\n/* gone */\n");
    EXPECT_TRUE(rig->removerCalls().isEmpty());
    EXPECT_FALSE(b.lastRunFailed);
}

TEST_F(LibBuilderTest, ARemoverMissingAndAnsweredNoEndsBeforeAnythingIsWritten)
{
    rig->makeStandardProject();
    QFile::remove(rig->path("app/Quadrel/_code/bin/CommentRemover.exe"));
    rig->answer("cdDoIt", P::No);
    LibBuilder b;
    b.Form_Load();
    b.Manage_MCP_Select(rig->path("proj/Lib.mcp"));
    b.cdDoIt_Click();
    // The question comes before the librarian is started, so declining leaves no call in the log
    // and no obj folder.
    EXPECT_TRUE(rig->libmakerCalls().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(rig->path("app/Quadrel/_code/obj")));
}

struct RemoverFailure {
    const char* name;
    const char* env;
    const char* value;
    int textId; // the start of the stop message, 0 for the count message
};
void PrintTo(const RemoverFailure& c, std::ostream* os) { *os << c.name; }

class LibBuilderRemoverFails : public LibBuilderTest, public ::testing::WithParamInterface<RemoverFailure> {};

// Reported on its own; the summary follows with its first line unchanged.
TEST_P(LibBuilderRemoverFails, IsReportedAndTheSummaryKeepsItsFirstLine)
{
    const RemoverFailure& c = GetParam();
    rig->makeStandardProject();
    // Set before the run, because the remover reads its environment as a child process of this
    // test.
    qputenv(c.env, c.value);
    LibBuilder b;
    b.Form_Load();
    b.Manage_MCP_Select(rig->path("proj/Lib.mcp"));
    b.cdDoIt_Click();
    qunsetenv(c.env);
    // An exit code is reported with its number, here 3. A file that goes missing is noticed by its
    // absence from the result and has a message of its own.
    if (c.textId)
        EXPECT_TRUE(rig->boxed("cdDoIt", LNG_Get_Text(1026) + "CommentRemover.exe" + LNG_Get_Text(1027) + "3"));
    else
        EXPECT_TRUE(rig->boxed("cdDoIt", "Fehler beim Entfernen der Kommentare mit dem "));
    EXPECT_TRUE(b.lastRunFailed);
    EXPECT_TRUE(b.lastSummary.startsWith(LNG_Get_Text(1029) + "\n"));
    // The intermediate folder is cleared on failure as well. The library stays installed, since a
    // remover failure does not undo it.
    EXPECT_FALSE(QFileInfo::exists(rig->path("app/Quadrel/_code/src/src_zw")));
    EXPECT_TRUE(QFileInfo::exists(rig->path("app/Quadrel/_code/obj/project.lib")));
}

INSTANTIATE_TEST_SUITE_P(Cases, LibBuilderRemoverFails,
                         ::testing::Values(RemoverFailure{"exit_3", "FAKE_REMOVER_EXIT", "3", 1026},
                                           RemoverFailure{"drops_a_file", "FAKE_REMOVER_DROP", "io.h", 0}),
                         [](const auto& info) { return std::string(info.param.name); });

// A tool that is there but cannot be started is named as such, never taken for a success.
TEST_F(LibBuilderTest, ARemoverThatCannotStartIsNamedAndTheRunFails)
{
    rig->makeStandardProject();
    const QString remover = rig->path("app/Quadrel/_code/bin/CommentRemover.exe");
    // Without the execute permission the file still exists, so it passes a check for presence and
    // fails only when it is started.
    ASSERT_TRUE(QFile(remover).setPermissions(QFile::ReadOwner | QFile::WriteOwner));
    LibBuilder b;
    b.Form_Load();
    b.Manage_MCP_Select(rig->path("proj/Lib.mcp"));
    b.cdDoIt_Click();
    EXPECT_TRUE(rig->boxed("cdDoIt", LNG_Get_Text(4240).arg("CommentRemover.exe"))) << rig->boxes().join("|").toStdString();
    // A failed start must not be reported a second time as a failure to remove comments.
    EXPECT_FALSE(rig->boxed("cdDoIt", "Fehler beim Entfernen der Kommentare mit dem "));
    EXPECT_TRUE(b.lastRunFailed);
}

TEST_F(LibBuilderTest, ALibrarianThatCannotStartIsNamedAndTheOldLibraryStays)
{
    rig->makeStandardProject();
    rig->write("app/Quadrel/_code/obj/project.lib", "old");
    // The file stays in place but cannot be executed, which separates this case from the missing
    // librarian above.
    ASSERT_TRUE(QFile(rig->path("tools/libmaker.exe")).setPermissions(QFile::ReadOwner | QFile::WriteOwner));
    LibBuilder b;
    b.Form_Load();
    b.Manage_MCP_Select(rig->path("proj/Lib.mcp"));
    kivtest::clearPromptHistory();
    b.cdDoIt_Click();
    EXPECT_TRUE(rig->boxed("cdDoIt", LNG_Get_Text(4240).arg("libmaker.exe"))) << rig->boxes().join("|").toStdString();
    EXPECT_EQ(rig->read("app/Quadrel/_code/obj/project.lib"), "old");
    // The first line of a completed run must not appear after the librarian failed to start.
    EXPECT_FALSE(rig->boxed("cdDoIt", LNG_Get_Text(1029)));
}

TEST_F(LibBuilderTest, TenRunsLeaveNineBackups)
{
    rig->makeStandardProject();
    LibBuilder b;
    b.Form_Load();
    b.Manage_MCP_Select(rig->path("proj/Lib.mcp"));
    // The first run finds nothing to back up, so ten runs rotate nine times and fill exactly bak1
    // to bak9, for the library and the sources alike.
    for (int i = 0; i < 10; ++i)
        b.cdDoIt_Click();
    for (int i = 1; i <= 9; ++i) {
        EXPECT_TRUE(QFileInfo(rig->path(QString("app/Quadrel/_code/obj/bak%1/project.lib").arg(i))).isFile()) << i;
        EXPECT_TRUE(QFileInfo(rig->path(QString("app/Quadrel/_code/src/bak%1/user_code.c").arg(i))).isFile()) << i;
    }
    EXPECT_FALSE(QFileInfo::exists(rig->path("app/Quadrel/_code/obj/bak10")));
    // From the second run on an installed version exists, so the line shows old and new version,
    // both 14 here.
    EXPECT_TRUE(b.lastSummary.endsWith(LNG_Get_Text(1031) + "14 => V14"));
}

TEST_F(LibBuilderTest, AFailingCopyNamesTheFileAndKeepsTheOldLibrary)
{
    rig->makeStandardProject();
    rig->write("app/Quadrel/_code/obj/project.lib", "old");
    LibBuilder b;
    b.Form_Load();
    b.Manage_MCP_Select(rig->path("proj/Lib.mcp"));
    // The working function is copied out first, so the replacement can pass other files on to it
    // and the test can put it back later.
    const auto copy = b.ops.copyFile;
    // Only targets ending in .new fail. The library is first copied under that temporary name, so
    // a failure at this step never touches the installed file.
    b.ops.copyFile = [copy](const QString& s, const QString& t) { return !t.endsWith(".new") && copy(s, t); };
    b.cdDoIt_Click();
    EXPECT_EQ(rig->read("app/Quadrel/_code/obj/project.lib"), "old");
    EXPECT_TRUE(rig->boxed("cdDoIt", LNG_Get_Text(1044) + rig->path("app/Quadrel/_code/obj/project.lib.new")));
    EXPECT_FALSE(QFileInfo::exists(rig->path("app/Quadrel/_code/obj/project.lib.new")));

    b.ops.copyFile = copy;
    const auto rename = b.ops.renameFile;
    // Now the copy succeeds and only the rename from the temporary name fails. Other renames still
    // work, and the old content must be found under its usual name afterwards.
    b.ops.renameFile = [rename](const QString& f, const QString& t) { return !f.endsWith(".new") && rename(f, t); };
    b.cdDoIt_Click();
    EXPECT_EQ(rig->read("app/Quadrel/_code/obj/project.lib"), "old");
    EXPECT_TRUE(rig->boxed("cdDoIt", LNG_Get_Text(1044) + rig->path("app/Quadrel/_code/obj/project.lib")));
}

TEST_F(LibBuilderTest, ASourceCopyFailingMidRunEndsWithErrors)
{
    rig->makeStandardProject();
    LibBuilder b;
    b.Form_Load();
    b.Manage_MCP_Select(rig->path("proj/Lib.mcp"));
    const auto copy = b.ops.copyFile;
    // This one fails by source name, so a single file is refused while the library and the other
    // sources are copied as usual.
    b.ops.copyFile = [copy](const QString& s, const QString& t) { return !s.endsWith("user_code.c") && copy(s, t); };
    b.cdDoIt_Click();
    EXPECT_TRUE(rig->boxed("cdDoIt", LNG_Get_Text(1044) + rig->path("proj/Sources/user_code.c")));
    EXPECT_TRUE(b.lastRunFailed);
    // Unlike a remover failure, which keeps the usual first line, a failed source copy changes the
    // first line of the summary.
    EXPECT_TRUE(b.lastSummary.startsWith(LNG_Get_Text(1022)));
}

struct SizeCase {
    int bytes;
    const char* kb;
};
void PrintTo(const SizeCase& c, std::ostream* os) { *os << c.bytes; }
class LibBuilderSize : public LibBuilderTest, public ::testing::WithParamInterface<SizeCase> {};

TEST_P(LibBuilderSize, KilobytesAreTruncated)
{
    rig->makeStandardProject();
    qputenv("FAKE_LIBMAKER_SIZE", QByteArray::number(GetParam().bytes));
    LibBuilder b;
    b.Form_Load();
    b.Manage_MCP_Select(rig->path("proj/Lib.mcp"));
    // With the sources switched off the run deals with the library alone, which is all the size
    // check needs.
    b.chSrcActive_Click(false);
    b.cdDoIt_Click();
    qunsetenv("FAKE_LIBMAKER_SIZE");
    EXPECT_TRUE(b.lastSummary.contains(QString("project.lib (") + GetParam().kb + "kb)")) << b.lastSummary.toStdString();
}

// The values sit around the step: 999 gives 0, 1000 gives 1 and 2500 gives 2. A kilobyte is 1000
// bytes here, and nothing is rounded up.
INSTANTIATE_TEST_SUITE_P(Sizes, LibBuilderSize, ::testing::Values(SizeCase{2500, "2"}, SizeCase{999, "0"}, SizeCase{1000, "1"}));

TEST_F(LibBuilderTest, ChecksStopTheRunInOrder)
{
    rig->makeStandardProject();
    LibBuilder b;
    b.Form_Load();
    b.Manage_MCP_Select(rig->path("proj/Lib.mcp"));
    // The trailing slash is there on purpose: the run removes it, and both the message and the
    // field show the path without it.
    b.srcFolder = "/NoSources/";
    b.cdDoIt_Click();
    EXPECT_TRUE(rig->boxed("cdDoIt", LNG_Get_Text(1014) + "/NoSources"));
    EXPECT_EQ(b.srcFolder, "/NoSources");
    // Earlier mistakes are left in place, so three are present at the end. Each new one is
    // reported although the others remain, which fixes the order as project, object folder, source
    // folder.
    b.objFolder = "/none";
    b.cdDoIt_Click();
    EXPECT_TRUE(rig->boxed("cdDoIt", LNG_Get_Text(1013) + "/none"));
    b.project = rig->path("gone");
    b.cdDoIt_Click();
    EXPECT_TRUE(rig->boxed("cdDoIt", LNG_Get_Text(1012) + rig->path("gone")));
    EXPECT_TRUE(rig->libmakerCalls().isEmpty());
}

TEST_F(LibBuilderTest, AMissingDestinationIsChosenAnew)
{
    rig->makeStandardProject();
    LibBuilder b;
    b.Form_Load();
    b.Manage_MCP_Select(rig->path("proj/Lib.mcp"));
    b.destination = rig->path("absent");
    // An empty choice stands for cancelling, and the run then ends before the librarian is called.
    rig->chooseFolder("");
    b.cdDoIt_Click();
    EXPECT_TRUE(rig->libmakerCalls().isEmpty());
    rig->makeFolder("dest");
    rig->chooseFolder(rig->path("dest"));
    b.cdDoIt_Click();
    // The chosen folder is stored in the builder, and the same click goes on to install below it.
    EXPECT_EQ(b.destination, rig->path("dest"));
    EXPECT_TRUE(b.shDestinationPath);
    EXPECT_TRUE(QFileInfo(rig->path("dest/obj/project.lib")).isFile());
}

// The user's moves between the lists decide what the run takes: the objects the librarian
// gets and the sources copied.
TEST_F(LibBuilderTest, EntriesMovedByTheUserAreWhatTheRunTakes)
{
    rig->makeStandardProject();
    LibBuilder b;
    b.Form_Load();
    b.Manage_MCP_Select(rig->path("proj/Lib.mcp"));
    // Moves made in the object view must still count after the view is switched to the sources for
    // the next two moves.
    b.cdToRight_Click({"a.c.o"});
    b.cdToLeft_Click({"x.c.o"});
    b.opChoice_Click(1);
    b.cdToRight_Click({"io.h"});
    b.cdToLeft_Click({"util.c"});
    b.cdDoIt_Click();
    const QStringList calls = rig->libmakerCalls();
    ASSERT_EQ(calls.size(), 1);
    // The entry moved to the left is sorted in between B.c.o and x.c.o.lib, not added at the end,
    // and a.c.o is gone from the command.
    EXPECT_EQ(calls[0], "-EnvOBJPATH=" + rig->path("proj/Lib_data/Lib/ObjectCode") + "\t-cmdB.c.o + x.c.o + x.c.o.lib = project.lib");
    EXPECT_EQ(rig->read("app/Quadrel/_code/obj/project.lib"), "B.c.o\nx.c.o\nx.c.o.lib\n");
    const QString src = rig->path("app/Quadrel/_code/src");
    EXPECT_EQ(rig->read(src + "/util.c"), "int util;\n");
    EXPECT_FALSE(QFileInfo::exists(src + "/io.h"));
    EXPECT_TRUE(QFileInfo(src + "/System_Init.c").isFile());
    // version_lib.h was not moved, so the new version can still be read and the run counts as a
    // success.
    EXPECT_FALSE(b.lastRunFailed) << b.lastSummary.toStdString();
    EXPECT_FALSE(b.running);
}

} // namespace

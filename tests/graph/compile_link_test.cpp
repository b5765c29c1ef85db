// The build through the stand-in tool chain: the commands each tool receives, the option
// file and its digest, the collected log, and every tool failure ending in 4.
#include "graph/toolchain/build_globals.h"
#include "graph/toolchain/compile_link.h"
#include "graph/compile_link_commands.h"
#include "graph/file_services.h"
#include "graph/graph_globals.h"
#include "shell/prompt/prompt.h"
#include "tests/common/recorders.h"
#include "shell/settings/settings_file.h"
#include "shell/shell_globals.h"
#include "shell/texts/lng.h"
#include "tests/common/all_state.h"
#include "tests/common/test_paths.h"
#include "tests/graph/build_rig.h"
#include "tests/graph/eagle_rig.h"
#include "tests/common/station_profiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

namespace P = kiv::prompt;
using kivtest::BuildRig;
using kivtest::readAll;
using kivtest::writeAll;

namespace {

// Gives each test a fresh rig of family 2 named "Pump" and the means to look at its boxes and tool
// calls.
class CompileLink : public ::testing::Test {
protected:
    void SetUp() override
    {
        kivtest::resetAllState();
        kivtest::profiles::language(2);
        kivtest::clearPromptHistory();
        P::setScriptedHandler([](const P::Request& r) { return P::defaultAnswer(r); });
        // Without a wrapper the tools are started directly. The long timeout keeps it out of all
        // tests except the one that sets its own.
        INI_Write_Key("Eagle", "BuildToolWrapper", "");
        INI_Write_Key("Eagle", "BuildToolTimeout", "600");
        // Has to come after resetAllState, since the rig's constructor sets globals that the reset
        // would take back.
        rig = std::make_unique<BuildRig>(dir.file("Quadrel"), "Pump");
    }
    void TearDown() override
    {
        // The rig goes first, so a build still running has ended before the prompt handler and the
        // state are taken away.
        rig.reset();
        P::clearScriptedHandler();
        kivtest::resetAllState();
    }
    QStringList boxes() const
    {
        QStringList out;
        for (const P::Request& r : kivtest::promptHistory())
            out << r.title + ": " + r.text;
        return out;
    }
    QStringList compilerLines() const
    {
        QStringList out;
        for (const QString& l : rig->journal())
            if (l.startsWith("compiler "))
                out << l;
        return out;
    }
    // Empty when no link was tried, which tests use as a check of its own.
    QString linkerLine() const
    {
        for (const QString& l : rig->journal())
            if (l.startsWith("linker "))
                return l;
        return {};
    }
    QString p() const { return rig->project(); }

    kivtest::ScratchDir dir;
    std::unique_ptr<BuildRig> rig;
};

TEST_F(CompileLink, DefaultBuildRunsEveryToolAndLeavesTheS19File)
{
    ASSERT_EQ(rig->build(), 0) << rig->log().toStdString() << boxes().join('\n').toStdString();
    EXPECT_TRUE(boxes().isEmpty()) << boxes().join('\n').toStdString();
    EXPECT_TRUE(QFileInfo(p() + "/Pump.s19").isFile());
    // Intermediate files of a successful build are removed again; the S19 file alone is kept.
    for (const char* gone : {"Pump.sx", "Pump.abs", "EDOUT", "Project.map"})
        EXPECT_FALSE(QFileInfo::exists(p() + "/" + gone)) << gone;
    // The text 264 is the whole log when no tool had anything to report. Other tests take its
    // absence as the sign of warnings or errors.
    EXPECT_EQ(rig->log(), LNG_Get_Text(264) + "\r\n");
    // 0 means that the defaults were used, although the option file has just been written.
    EXPECT_EQ(gCompileOptionsFromFile, 0);

    const QStringList compiles = compilerLines();
    ASSERT_EQ(compiles.size(), 7);
    // Cuts off "compiler ", 9 characters; the journal separates arguments by " | ". value() gives
    // an empty string for a missing index, so a short line fails a comparison and does not end the
    // run.
    const QStringList first = compiles[0].mid(9).split(" | ");
    EXPECT_EQ(first.value(0), p() + "/src/can_db_tables.c");
    EXPECT_EQ(first.value(1), "-I" + p() + "/src");
    EXPECT_EQ(first.value(2), "-I" + rig->base() + "/_code/include");
    EXPECT_EQ(first.value(3), "-I" + p());
    EXPECT_EQ(first.value(4), "-EnvERRORFILE=" + p() + "/log.txt");
    EXPECT_EQ(first.value(5), "-objn=" + p() + "/obj/can_db_tables.c.o");
    EXPECT_TRUE(first.contains("-WmsgFob%f%e(%l): %k %d: %m")) << compiles[0].toStdString();
    // The last source lies outside src and is reached through the parent step, which its object
    // name no longer has.
    EXPECT_TRUE(compiles[6].contains(p() + "/src/../user_code.c | ")) << compiles[6].toStdString();
    EXPECT_TRUE(compiles[6].contains("-objn=" + p() + "/obj/user_code.c.o")) << compiles[6].toStdString();

    // Cuts off "linker ", 7 characters.
    const QStringList link = linkerLine().mid(7).split(" | ");
    EXPECT_EQ(link.value(0), p() + "/prm/Project.prm");
    EXPECT_TRUE(link.contains("-EnvOBJPATH=" + p() + "/obj"));
    // No closing bracket, because the group is handed over as several arguments, split at its
    // blanks.
    EXPECT_TRUE(link.contains("-add(can_db_tables.c.o"));
    EXPECT_TRUE(link.contains("-add(" + rig->base() + "/_code/lib/ansiis.lib"));
    EXPECT_TRUE(link.contains(p() + "/obj/project.lib)"));
    EXPECT_EQ(link.last(), "-OPump.abs");

    // the option file was written with the defaults and its digest recorded
    QString digest;
    ASSERT_EQ(Get_File_MD5(p() + "/compiler_linker.txt", digest), 0);
    // The new entry is put behind the existing one, in the form name=digest with a comma at the
    // end.
    EXPECT_EQ(rig->storedChecksums(), "user_code.c=abc,compiler_linker.txt=" + digest + ",");
}

TEST_F(CompileLink, HcsTwelveToolsComeFromTheirFolder)
{
    // The old rig must be gone before the new one is made. In a plain assignment the new
    // constructor would set FAKE_CW_JOURNAL first and the old destructor would then unset it,
    // leaving the new rig without a journal.
    rig.reset();
    rig = std::make_unique<BuildRig>(dir.file("Q12"), "Pump", 4);
    ASSERT_EQ(rig->build(), 0) << rig->log().toStdString() << boxes().join('\n').toStdString();
    const QStringList compiles = compilerLines();
    // One source more than the 7 of family 2.
    ASSERT_EQ(compiles.size(), 8);
    EXPECT_TRUE(compiles[0].contains("-I" + rig->base() + "/_code/include/include12xeq"));
    EXPECT_TRUE(linkerLine().contains("ansixbi.lib"));
}

struct Failure {
    const char* name;
    const char* knob;  // NAME=value
    const char* error; // a source line that makes the compiler report, or ""
    int expectLogText; // own text id that names the failure, 0 for a tool message only
    const char* logHas;
};
void PrintTo(const Failure& f, std::ostream* os) { *os << f.name; }

class ToolFailure : public CompileLink, public ::testing::WithParamInterface<Failure> {};

// Causes one failure at a time by a knob, a source line or a short timeout. Each has to end in 4,
// with a log that names the tool or file.
TEST_P(ToolFailure, GivesFourAndNamesTheTool)
{
    const Failure& f = GetParam();
    if (*f.knob) {
        // Splits at the first equals sign: "FAKE_CW_EXIT=graph_code:1" sets FAKE_CW_EXIT to
        // "graph_code:1".
        const QString k = f.knob;
        qputenv(k.section('=', 0, 0).toLatin1(), k.section('=', 1).toLatin1());
    }
    if (*f.error)
        rig->writeSource("graph_code.c", QByteArray("int a;\r\n") + f.error + "\r\n");
    if (QString(f.name) == "hangs")
        INI_Write_Key("Eagle", "BuildToolTimeout", "1");
    EXPECT_EQ(rig->build(), 4) << rig->log().toStdString();
    const QString log = rig->log();
    if (f.expectLogText)
        EXPECT_TRUE(log.contains(LNG_Get_Text(f.expectLogText))) << log.toStdString();
    EXPECT_TRUE(log.contains(f.logHas)) << log.toStdString();
    EXPECT_FALSE(log.contains(LNG_Get_Text(264))) << log.toStdString();
}

// Exit code, crash, timeout and a missing output file each have their own text, so a crash must
// not show up as an exit code. "noSx" lets the tools run through but leaves out Pump.sx, and the
// build has to notice this by itself.
INSTANTIATE_TEST_SUITE_P(
    Tools, ToolFailure,
    ::testing::Values(Failure{"exit1", "FAKE_CW_EXIT=graph_code:1", "", 3201, "chc08.exe (exit code 1)"},
                      Failure{"linkerExit", "FAKE_CW_EXIT=linker:2", "", 3201, "linker.exe (exit code 2)"},
                      Failure{"crash", "FAKE_CW_CRASH=graph_code", "", 3203, "chc08.exe"},
                      Failure{"linkerCrash", "FAKE_CW_CRASH=linker", "", 3203, "linker.exe"},
                      Failure{"hangs", "FAKE_CW_SLEEP=linker:8000", "", 3204, "linker.exe"},
                      Failure{"errorLine", "", "FAKE_ERROR here", 3201, "graph_code.c(2): ERROR C1000"},
                      Failure{"noSx", "FAKE_CW_NO_SX=1", "", 3207, "Pump.sx"}),
    [](const ::testing::TestParamInfo<Failure>& i) { return std::string(i.param.name); });

TEST_F(CompileLink, CompilerErrorLeavesErrLogAndStopsNothingElse)
{
    rig->writeSource("graph_code.c", "FAKE_ERROR\r\n");
    EXPECT_EQ(rig->build(), 4);
    EXPECT_TRUE(QFileInfo::exists(p() + "/err.log"));
    // every source was still compiled and the link tried
    EXPECT_EQ(compilerLines().size(), 7);
    EXPECT_FALSE(linkerLine().isEmpty());
}

TEST_F(CompileLink, WarningsReachTheLogOnce)
{
    rig->writeSource("graph_code.c", "int a;\r\nFAKE_WARNING\r\n");
    ASSERT_EQ(rig->build(), 0);
    const QString log = rig->log();
    // Exactly one, so a log that is gathered in several steps must not repeat what it already has.
    // The build itself still counts as successful.
    EXPECT_EQ(log.count("WARNING C2000"), 1) << log.toStdString();
    EXPECT_FALSE(log.contains(LNG_Get_Text(264)));
}

struct StartCase {
    const char* name;
    int16_t family;
    const char* missingTool;
    int text;
};
void PrintTo(const StartCase& c, std::ostream* os) { *os << c.name; }
class BuildStart : public CompileLink, public ::testing::WithParamInterface<StartCase> {};

// Checks what is looked at before the first tool starts. The result 6 comes from the start itself,
// with one box and an empty journal.
TEST_P(BuildStart, StopsWithSixAndABox)
{
    const StartCase& c = GetParam();
    // Set after the rig was made, so files and tools are complete and the family number alone is
    // at fault.
    gMcuFamilyIndex = c.family;
    if (QByteArray(c.missingTool) == "*")
        QDir(rig->toolFolder()).removeRecursively();
    else if (*c.missingTool)
        QFile::remove(rig->toolFolder() + c.missingTool);
    EXPECT_EQ(rig->build(), 6);
    ASSERT_EQ(kivtest::promptHistory().size(), 1u);
    // Only the beginning is compared, as the box may go on after this text.
    EXPECT_TRUE(kivtest::promptHistory()[0].text.startsWith(LNG_Get_Text(c.text))) << kivtest::promptHistory()[0].text.toStdString();
    EXPECT_EQ(kivtest::promptHistory()[0].title, "Compile_Link");
    EXPECT_TRUE(rig->journal().isEmpty());
}

// One missing tool gives the general text 428, but a missing tool folder has the text 3777 of its
// own.
INSTANTIATE_TEST_SUITE_P(Cases, BuildStart,
                         ::testing::Values(StartCase{"family0", 0, "", 457}, StartCase{"family1", 1, "", 457},
                                           StartCase{"family7", 7, "", 457}, StartCase{"noLauncher", 2, "piper.exe", 428},
                                           StartCase{"noCompiler", 2, "chc08.exe", 428},
                                           StartCase{"noLinker", 2, "linker.exe", 428},
                                           // no tool folder at all: one box says the tool chain is missing
                                           StartCase{"noToolChain", 2, "*", 3777}),
                         [](const ::testing::TestParamInfo<StartCase>& i) { return std::string(i.param.name); });

// An edited option file: written, then changed after its digest was recorded.
struct Edited {
    const char* name;
    const char* text;
    int16_t result;
    // Read only for cases with result 0; the others return before it.
    const char* linkHas;
};
void PrintTo(const Edited& e, std::ostream* os) { *os << e.name; }
class EditedOptions : public CompileLink, public ::testing::WithParamInterface<Edited> {};

TEST_P(EditedOptions, AreUsedOrRefused)
{
    // The first build writes the default file and records its digest. Overwriting the file
    // afterwards makes the two differ, and that difference marks it as edited.
    ASSERT_EQ(rig->build(), 0);
    const Edited& e = GetParam();
    writeAll(p() + "/compiler_linker.txt", e.text);
    // Without this the journal would still hold the lines of the first build.
    QFile::remove(rig->journalPath());
    kivtest::clearPromptHistory();
    EXPECT_EQ(rig->build(), e.result) << rig->log().toStdString();
    if (e.result == 6) {
        ASSERT_EQ(kivtest::promptHistory().size(), 1u);
        EXPECT_EQ(kivtest::promptHistory()[0].text, LNG_Get_Text(429) + p() + "/compiler_linker.txt\r\n" + LNG_Get_Text(430));
        return;
    }
    EXPECT_EQ(gCompileOptionsFromFile, 1);
    EXPECT_TRUE(rig->log().contains(LNG_Get_Text(376)));
    EXPECT_TRUE(linkerLine().contains(e.linkHas)) << linkerLine().toStdString();
}

// The build is stricter than the functions that read the file: no compiler line is an error here,
// although Build_Compiler_Command returns 0 for it. The last case expects a separator right after
// ansibim.lib, as project.lib follows in the same group and takes the closing bracket.
INSTANTIATE_TEST_SUITE_P(
    Files, EditedOptions,
    ::testing::Values(
        Edited{"noDotC", "compiler graph_code -W1\r\nlinker -add(graph_code.c.o user_code.c.o) -add(ansiis.lib project.lib) -M\r\n", 6, ""},
        Edited{"noCompilerLine", "linker -add(a.c.o b.c.o) -add(ansiis.lib) -M\r\n", 6, ""},
        Edited{"noLinkerLine", "compiler graph_code.c -W1\r\n", 6, ""},
        Edited{"folderLibrary", "compiler graph_code.c -W1\r\nlinker -add(graph_code.c.o user_code.c.o) -add(..\\x.lib) -M\r\n", 6, ""},
        // a group of one object is no objects group: the file lacks one
        Edited{"oneObjectIsNoObjectsGroup", "compiler graph_code.c  -W2 -Xone\r\nlinker -add(graph_code.c.o)  -add(ansiis.lib project.lib) -Mx\r\n", 6,
               ""},
        Edited{"twoObjectsOwnLibrary",
               "compiler graph_code.c -W2\r\ncompiler modulhardwarecode.c -W1\r\n"
               "linker -add(graph_code.c.o modulhardwarecode.c.o)  -add(ansibim.lib project.lib) -Mextra\r\n",
               0, "ansibim.lib | "}),
    [](const ::testing::TestParamInfo<Edited>& i) { return std::string(i.param.name); });

TEST_F(CompileLink, EditedCompilerLineGivesItsOptions)
{
    ASSERT_EQ(rig->build(), 0);
    writeAll(p() + "/compiler_linker.txt",
             "compiler graph_code.c   -Xmine -W9\r\nlinker -add(graph_code.c.o user_code.c.o) -add(ansiis.lib project.lib) -Mx\r\n");
    QFile::remove(rig->journalPath());
    ASSERT_EQ(rig->build(), 0) << rig->log().toStdString();
    // The file has one compiler line, so one source is compiled. The linker line also names
    // user_code.c.o, which this build does not make; the object has to be there from the first
    // build.
    ASSERT_EQ(compilerLines().size(), 1);
    // The options from the file come last, each as an argument of its own.
    EXPECT_TRUE(compilerLines()[0].endsWith("| -Xmine | -W9")) << compilerLines()[0].toStdString();
    EXPECT_TRUE(linkerLine().contains(" | -Mx | ")) << linkerLine().toStdString();
}

// Covers the two ways in which an existing file is not used: its digest equals the recorded one,
// or no digest was recorded at all.
TEST_F(CompileLink, UnchangedFileIsNotReadAndOldFileWithoutDigestIsRotated)
{
    ASSERT_EQ(rig->build(), 0);
    const QByteArray defaults = readAll(p() + "/compiler_linker.txt");
    // recorded digest equal: the defaults, even though the text is the same as the file's
    ASSERT_EQ(rig->build(), 0);
    EXPECT_EQ(gCompileOptionsFromFile, 0);

    // no recorded digest: the file goes to .bak1 without a box and a fresh one is written
    writeAll(p() + "/compiler_linker.txt", "compiler old.c -W1\r\n");
    // Leaves out the entry for compiler_linker.txt, so there is nothing to compare the file with.
    rig->setChecksums("user_code.c=abc,");
    kivtest::clearPromptHistory();
    ASSERT_EQ(rig->build(), 0) << boxes().join('\n').toStdString();
    EXPECT_TRUE(boxes().isEmpty());
    // The old text is kept under .bak1, and the file itself has the defaults again.
    EXPECT_EQ(readAll(p() + "/compiler_linker.txt.bak1"), "compiler old.c -W1\r\n");
    EXPECT_EQ(readAll(p() + "/compiler_linker.txt"), defaults);
    EXPECT_TRUE(rig->storedChecksums().contains("compiler_linker.txt="));
    EXPECT_EQ(gCompileOptionsFromFile, 0);
}

// A .bin file in src/data must not replace a .c file of the same name that is already in src. The
// source stays as it was, and the log ends with a note naming it.
TEST_F(CompileLink, ExistingSourceOfADataFileIsNotDecoded)
{
    writeAll(p() + "/src/data/graph_setget.bin", "encoded");
    const QByteArray before = readAll(p() + "/src/graph_setget.c");
    ASSERT_EQ(rig->build(), 0);
    EXPECT_EQ(readAll(p() + "/src/graph_setget.c"), before);
    EXPECT_TRUE(rig->log().endsWith(LNG_Get_Text(464) + "\r\n" + p() + "/src/graph_setget.c\r\n")) << rig->log().toStdString();
}

struct CanInit {
    const char* name;
    const char* header;
    bool disabled;
};
void PrintTo(const CanInit& c, std::ostream* os) { *os << c.name; }
class CanInitFlag : public CompileLink, public ::testing::WithParamInterface<CanInit> {};

// The flag is set during the build, so it is looked at after one. Blanks before the define are
// accepted, but a define behind comment signs does not count.
TEST_P(CanInitFlag, ComesFromUserCodeHeader)
{
    writeAll(p() + "/user_code.h", GetParam().header);
    ASSERT_EQ(rig->build(), 0);
    EXPECT_EQ(gCanInitDisabled, GetParam().disabled);
}

INSTANTIATE_TEST_SUITE_P(Headers, CanInitFlag,
                         ::testing::Values(CanInit{"set", "  #define CAN_INIT_DISABLE 1\r\n", true},
                                           CanInit{"commented", "//#define CAN_INIT_DISABLE\r\n", false},
                                           CanInit{"none", "#define OTHER\r\n", false}),
                         [](const ::testing::TestParamInfo<CanInit>& i) { return std::string(i.param.name); });

TEST_F(CompileLink, MissingSourceIsToldAndTheBuildGoesOn)
{
    QFile::remove(p() + "/src/graph_setget.c");
    // The missing source alone does not stop the build: a box names it and the other 6 are
    // compiled.
    EXPECT_EQ(rig->build(), 4); // the linker misses its object
    EXPECT_TRUE(boxes().join('\n').contains(LNG_Get_Text(432) + p() + "/src/graph_setget.c"));
    EXPECT_EQ(compilerLines().size(), 6);
}

TEST_F(CompileLink, CancelStopsTheToolAndGivesFour)
{
    qputenv("FAKE_CW_SLEEP", "graph_code:20000");
    // Stays at -1 until the callback has come, so a value of 0 or more shows that the build has
    // ended.
    int16_t result = -1;
    ASSERT_EQ(Compile_Link(p(), [&](int16_t r) { result = r; }), 0);
    EXPECT_TRUE(kiv::graph::compileLinkBuild().running());
    // a second build is refused while one runs
    EXPECT_EQ(Compile_Link(p(), [](int16_t) {}), 6);
    // Waits for the fifth compiler call, graph_code, whose sleep gives the cancel a running tool
    // to stop.
    ASSERT_TRUE(QTest::qWaitFor([&] { return compilerLines().size() == 5; }, 20000));
    kiv::graph::compileLinkBuild().cancel();
    // The end is not there when cancel returns; it arrives through the event loop.
    ASSERT_TRUE(QTest::qWaitFor([&] { return result >= 0; }, 10000));
    EXPECT_EQ(result, 4);
    EXPECT_TRUE(rig->log().contains(LNG_Get_Text(3208) + "chc08.exe"));
    EXPECT_FALSE(kiv::graph::compileLinkBuild().running());
}

TEST_F(CompileLink, BuildRunsThroughTheWrapperSetting)
{
    // a wrapper that runs a "Z:" program path here, as wine would
    const QString wrapper = dir.file("zrun");
    // The script takes Z: off its first argument alone, the program to start, and passes on the
    // rest unchanged. The journal therefore shows the tools' own arguments with Z: still in front.
    writeAll(wrapper, "#!/bin/sh\np=\"${1#Z:}\"\nshift\nexec \"$p\" \"$@\"\n");
    // The wrapper is started as a program itself and needs the right to be executed.
    QFile(wrapper).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    INI_Write_Key("Eagle", "BuildToolWrapper", wrapper);
    ASSERT_EQ(rig->build(), 0) << rig->log().toStdString();
    ASSERT_EQ(compilerLines().size(), 7);
    EXPECT_TRUE(compilerLines()[0].startsWith("compiler Z:" + p() + "/src/can_db_tables.c | -IZ:" + p() + "/src"))
        << compilerLines()[0].toStdString();
    EXPECT_TRUE(linkerLine().contains("-add(Z:" + rig->base() + "/_code/lib/ansiis.lib")) << linkerLine().toStdString();
    EXPECT_TRUE(QFileInfo(p() + "/Pump.s19").isFile());
}

TEST(CompileLinkWrapper, WindowsToolsRunThroughTheWrapperWithZPaths)
{
    // With a wrapper set, toolPath puts Z: in front of the path; the other path is written that
    // way by hand.
    const QString text = "\"" + kiv::graph::toolPath("/q/bin/piper.exe", "wine") + "\" \"Z:/q/bin/chc08.exe\" -W1";
    // The wrapper setting may carry arguments: "wine --x" is split into the program wine and --x,
    // which goes before the tool's path.
    const kiv::graph::ToolRun run = kiv::graph::toolRun("chc08.exe", text, "wine --x");
    EXPECT_EQ(run.program, "wine");
    EXPECT_EQ(run.arguments, (QStringList{"--x", "Z:/q/bin/piper.exe", "Z:/q/bin/chc08.exe", "-W1"}));
    // With an empty wrapper the first part of the command is the program, and what remains are its
    // arguments.
    const kiv::graph::ToolRun plain = kiv::graph::toolRun("chc08.exe", "\"/q/piper.exe\" \"a b\" c", "");
    EXPECT_EQ(plain.program, "/q/piper.exe");
    EXPECT_EQ(plain.arguments, (QStringList{"a b", "c"}));
}

TEST(CompileLinkWrapper, SettingsDefaultToNoWrapperAndTenMinutes)
{
    kivtest::resetAllState();
    // No number, so reading it has to fall back to 600 seconds.
    INI_Write_Key("Eagle", "BuildToolTimeout", "x");
    INI_Write_Key("Eagle", "BuildToolWrapper", "");
    EXPECT_EQ(kiv::graph::buildSettings().timeoutSeconds, 600);
    EXPECT_TRUE(kiv::graph::buildSettings().wrapper.isEmpty());
}

} // namespace

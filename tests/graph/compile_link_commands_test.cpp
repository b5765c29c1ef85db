// Build command lines: the option file written and read back, the command texts and their
// split into program arguments.
#include "graph/compile_link_commands.h"
#include "graph/graph_globals.h"
#include "shell/prompt/prompt.h"
#include "tests/common/recorders.h"
#include "shell/shell_globals.h"
#include "shell/texts/lng.h"
#include "tests/common/all_state.h"
#include "tests/common/test_paths.h"
#include "tests/common/station_profiles.h"

#include <QFile>
#include <gtest/gtest.h>

namespace P = kiv::prompt;
using namespace kiv::graph;

namespace {

// Common ground for the command tests. The scripted handler answers prompts with their default, so
// a box cannot stop a run, and the recorded history shows afterwards whether one came up.
class BuildCommands : public ::testing::Test {
protected:
    void SetUp() override
    {
        kivtest::resetAllState();
        kivtest::profiles::language(2);
        kiv::shell::fillMcuFamilyNames();
        // Used as text in paths only; the expected library paths below begin with it.
        gGraphBasePath = QStringLiteral("/b");
        kivtest::clearPromptHistory();
        P::setScriptedHandler([](const P::Request& r) { return P::defaultAnswer(r); });
    }
    void TearDown() override { P::clearScriptedHandler(); }
    // Expects a CRLF after the last line as well. Splitting there leaves an empty string at the
    // end, which is removed so that the size equals the number of lines.
    QStringList fileLines(const QString& path)
    {
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray all = f.readAll();
        EXPECT_TRUE(all.endsWith("\r\n"));
        QStringList out = QString::fromLatin1(all).split(QStringLiteral("\r\n"));
        out.removeLast();
        return out;
    }
    kivtest::ScratchDir dir;
};

struct SplitCase {
    const char* command;
    QStringList args;
};
// GoogleTest prints a parameter through this function, so a failure shows the command instead of
// raw bytes.
void PrintTo(const SplitCase& c, std::ostream* os) { *os << c.command; }

class SplitCommand : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplitCommand, AsTheToolsRuntime)
{
    EXPECT_EQ(splitCommandLine(QString::fromLatin1(GetParam().command)), GetParam().args);
}

// Backslashes matter only in front of a quote. Three and a quote give one backslash and a literal
// quote; four and a quote give two backslashes, and the quote opens a quoted part. A doubled quote
// within a quoted part stands for one quote, so "a""b" becomes a"b. An empty pair is an argument
// of its own, and a quote left open runs to the end of the command.
INSTANTIATE_TEST_SUITE_P(
    Cases, SplitCommand,
    ::testing::Values(SplitCase{R"("a b c" d e)", {"a b c", "d", "e"}},
                      SplitCase{R"(a\\\"b c d)", {R"(a\"b)", "c", "d"}},
                      SplitCase{R"(a\\\\"b c" d)", {R"(a\\b c)", "d"}},
                      SplitCase{R"(a\b\\c "d\e")", {R"(a\b\\c)", R"(d\e)"}},
                      SplitCase{R"(-WmsgFob"%f%e(%l): %k %d: %m" -W1)", {"-WmsgFob%f%e(%l): %k %d: %m", "-W1"}},
                      SplitCase{"  \ta\t\tb  ", {"a", "b"}},
                      SplitCase{R"("" x)", {"", "x"}},
                      SplitCase{R"("a""b" c)", {R"(a"b)", "c"}},
                      SplitCase{R"("open end)", {"open end"}}));

// Takes the default file round the full circle: written for a family, checked as text, then read
// back with the two functions that read edited files. Every pass writes to the same path, so an
// existing file has to be replaced.
TEST_F(BuildCommands, DefaultFileOfEachFamilyReadsBackAsItsDefaults)
{
    for (int family : {2, 3, 4, 5, 6}) {
        SCOPED_TRACE(family);
        gMcuFamilyIndex = int16_t(family);
        ASSERT_EQ(Create_Compile_Link_File(dir.path()), 0);
        BuildToolSet t;
        ASSERT_TRUE(buildToolSetFor(family, t));
        const QStringList lines = fileLines(dir.file("compiler_linker.txt"));
        // One compiler line for each source and a single linker line.
        ASSERT_EQ(lines.size(), t.sources.size() + 1);
        // The name column is one wider for families 4 and 5. "can_db_tables.c " has 16 characters
        // and is filled up to 20 or 21 before the options begin.
        const int width = (family == 4 || family == 5) ? 21 : 20;
        EXPECT_EQ(lines[0], QStringLiteral("compiler ") + QStringLiteral("can_db_tables.c ").leftJustified(width)
                                + t.compilerOptions);
        QStringList sources, options;
        ASSERT_EQ(Build_Compiler_Command(lines, sources, options), 0);
        EXPECT_EQ(sources, t.sources);
        EXPECT_EQ(options, QStringList(QList<QString>(t.sources.size(), t.compilerOptions)));
        QString objects, libraries, linkerOptions;
        ASSERT_EQ(Build_Linker_Command(lines, dir.path(), objects, libraries, linkerOptions), 0);
        EXPECT_EQ(objects, objectsGroup(t.sources));
        // The first library is looked for below the base folder, but project.lib in the obj folder
        // of the project.
        EXPECT_EQ(libraries, QStringLiteral(" -add(\"/b/_code/lib/") + t.library + QStringLiteral("\" \"") + dir.path()
                                 + QStringLiteral("/obj/project.lib\")"));
        // The blank between the last group and the options is kept when reading back.
        EXPECT_EQ(linkerOptions, QLatin1Char(' ') + t.linkerOptions);
    }
    // None of the five families may have raised a box.
    EXPECT_TRUE(kivtest::promptHistory().empty());
}

TEST_F(BuildCommands, UnknownFamilyWritesNothing)
{
    for (int family : {0, 1, 7}) {
        gMcuFamilyIndex = int16_t(family);
        EXPECT_EQ(Create_Compile_Link_File(dir.path()), 4);
    }
    EXPECT_FALSE(QFile::exists(dir.file("compiler_linker.txt")));
    ASSERT_EQ(kivtest::promptHistory().size(), 3u);
    EXPECT_EQ(kivtest::promptHistory()[0].title, QStringLiteral("Create_Compile_Link_File"));
    // The family number is appended to the text; the first pass had family 0.
    EXPECT_EQ(kivtest::promptHistory()[0].text, LNG_Get_Text(455) + QStringLiteral("0"));
}

// The source path keeps the step to the parent folder, written with a slash, while the object
// loses it: user_code.c lies beside src but its object lies in obj with the others.
TEST_F(BuildCommands, ObjectNamesLoseTheParentStep)
{
    EXPECT_EQ(objectsGroup({QStringLiteral("graph_code"), QStringLiteral("..\\user_code")}),
              QStringLiteral("-add(graph_code.c.o user_code.c.o)"));
    EXPECT_EQ(sourcePath(QStringLiteral("/p/N"), QStringLiteral("..\\user_code")), QStringLiteral("/p/N/src/../user_code.c"));
    EXPECT_EQ(objectPath(QStringLiteral("/p/N"), QStringLiteral("..\\user_code")), QStringLiteral("/p/N/obj/user_code.c.o"));
}

struct CompilerLineCase {
    const char* name;
    QStringList lines;
    int16_t result;
    QStringList sources, options;
};
void PrintTo(const CompilerLineCase& c, std::ostream* os) { *os << c.name; }

// Takes the setup from the fixture and adds the parameter, so each case starts from a fresh state.
class CompilerLines : public BuildCommands, public ::testing::WithParamInterface<CompilerLineCase> {};

TEST_P(CompilerLines, SourceAndTrimmedOptions)
{
    const auto& c = GetParam();
    // Filled beforehand to show that both lists are emptied, even when the lines hold no compiler
    // entry.
    QStringList sources{"old"}, options{"old"};
    EXPECT_EQ(Build_Compiler_Command(c.lines, sources, options), c.result);
    EXPECT_EQ(sources, c.sources);
    EXPECT_EQ(options, c.options);
}

// Options are trimmed at both ends, but blanks inside them stay, as in "-Ms  -W1". The keyword is
// case sensitive, so "Compiler" is passed over. A source without .c gives 6, yet the lines after
// it are still read.
INSTANTIATE_TEST_SUITE_P(
    Cases, CompilerLines,
    ::testing::Values(
        CompilerLineCase{"blank after", {"compiler graph_code.c    -Ms  -W1 "}, 0, {"graph_code"}, {"-Ms  -W1"}},
        CompilerLineCase{"tab after", {"compiler  a.c\t-W2"}, 0, {"a"}, {"-W2"}},
        CompilerLineCase{"other lines ignored", {"Compiler x.c -a", "# c", "compiler b.c -b"}, 0, {"b"}, {"-b"}},
        CompilerLineCase{"no .c", {"compiler graph_code -Ms", "compiler b.c -b"}, 6, {"b"}, {"-b"}},
        CompilerLineCase{"no compiler line", {"linker -add(a.c.o)"}, 0, {}, {}}),
    [](const auto& info) {
        // Test names may hold only letters, digits and underscores, so "no .c" becomes "no__c".
        // Two case names must not become equal this way.
        std::string n = info.param.name;
        for (char& ch : n)
            if (!isalnum(uchar(ch)))
                ch = '_';
        return n;
    });

struct LinkerLineCase {
    const char* name;
    const char* line;
    int16_t result;
    const char* objects;
    const char* libraries; // "/P" stands for the project folder
    const char* options;
};
void PrintTo(const LinkerLineCase& c, std::ostream* os) { *os << c.name; }

class LinkerLines : public BuildCommands, public ::testing::WithParamInterface<LinkerLineCase> {};

TEST_P(LinkerLines, GroupsAndOptions)
{
    const auto& c = GetParam();
    // Start values that differ from all results, so that an "O" or "L" afterwards means the group
    // was not found and the variable not touched.
    QString objects = QStringLiteral("O"), libraries = QStringLiteral("L"), options = QStringLiteral("X");
    EXPECT_EQ(Build_Linker_Command({QString::fromLatin1(c.line)}, QStringLiteral("/P"), objects, libraries, options),
              c.result);
    EXPECT_EQ(objects, QString::fromLatin1(c.objects));
    EXPECT_EQ(libraries, QString::fromLatin1(c.libraries));
    EXPECT_EQ(options, QString::fromLatin1(c.options));
}

// A library name with a folder is dropped from the group and gives 6, but objects, options and the
// remaining libraries are still delivered; if it was the sole library, an empty " -add()" remains.
// The options are what follows the last group, with the blank in front of them; without any group
// they begin directly after the keyword.
INSTANTIATE_TEST_SUITE_P(
    Cases, LinkerLines,
    ::testing::Values(
        LinkerLineCase{"two objects own library", "linker -add(a.c.o b.c.o) -add(own.lib project.lib) -M", 0,
                       "-add(a.c.o b.c.o)", R"( -add("/b/_code/lib/own.lib" "/P/obj/project.lib"))", " -M"},
        // A group of one object holds no ".c.o " and is not taken as the objects group.
        LinkerLineCase{"single object", "linker -add(a.c.o)  -add(x.lib) -B", 0, "O",
                       R"( -add("/b/_code/lib/x.lib"))", " -B"},
        LinkerLineCase{"no groups", "linker -M -B", 0, "O", "L", "-M -B"},
        LinkerLineCase{"library with folder refused", "linker -add(a.c.o b.c.o) -add(..\\x.lib project.lib) -M", 6,
                       "-add(a.c.o b.c.o)", R"( -add("/P/obj/project.lib"))", " -M"},
        LinkerLineCase{"library with slash refused", "linker -add(a.c.o b.c.o) -add(/etc/x.lib) -M", 6,
                       "-add(a.c.o b.c.o)", " -add()", " -M"},
        LinkerLineCase{"other group ignored", "linker -add(foo) -add(a.c.o b.c.o) -W1", 0, "-add(a.c.o b.c.o)", "L",
                       " -W1"}),
    [](const auto& info) {
        std::string n = info.param.name;
        for (char& ch : n)
            if (!isalnum(uchar(ch)))
                ch = '_';
        return n;
    });

TEST_F(BuildCommands, CompileCommandSplitsIntoItsArguments)
{
    BuildToolSet t;
    ASSERT_TRUE(buildToolSetFor(2, t));
    // The blank in the project folder must not split a path: each argument below that contains it
    // has to stay whole.
    const QString p = QStringLiteral("/p/My Project");
    const QString cmd = compileCommandText(t, QStringLiteral("/b/_code/bin/"), QStringLiteral("/b"), p,
                                           QStringLiteral("..\\user_code"), t.compilerOptions);
    const QStringList args = splitCommandLine(cmd);
    // Makes sure of enough arguments before the parts below are compared.
    ASSERT_GE(args.size(), 9);
    // The launcher is the program to start, and the actual compiler is its first argument.
    EXPECT_EQ(args.mid(0, 8),
              (QStringList{"/b/_code/bin/piper.exe", "/b/_code/bin/chc08.exe", p + "/src/../user_code.c", "-I" + p + "/src",
                           "-I/b/_code/include", "-I" + p, "-EnvERRORFILE=" + p + "/log.txt",
                           "-objn=" + p + "/obj/user_code.c.o"}));
    // The quotes inside this option are gone after the split, but they have kept its blanks
    // together.
    EXPECT_TRUE(args.contains(QStringLiteral("-WmsgFob%f%e(%l): %k %d: %m")));
    EXPECT_EQ(args.last(), QStringLiteral("-WmsgNu=abcet"));
}

TEST_F(BuildCommands, LinkCommandSplitsIntoItsArguments)
{
    BuildToolSet t;
    ASSERT_TRUE(buildToolSetFor(4, t));
    const QString p = QStringLiteral("/p/N");
    const QString libs = QStringLiteral(" -add(\"/b/_code/lib/ansixbi.lib\" \"/p/N/obj/project.lib\")");
    const QStringList args = splitCommandLine(
        linkCommandText(t, QStringLiteral("/b/_code/bin/"), p, t.linkerOptions, objectsGroup({"a", "b"}), libs));
    EXPECT_EQ(args.mid(0, 3), (QStringList{"/b/_code/bin/bin12xeq/piper.exe", "/b/_code/bin/bin12xeq/linker.exe",
                                           "/p/N/prm/Project.prm"}));
    // The last eight arguments, which leaves out the linker options before them. The object group
    // is not quoted and falls apart at its blank into "-add(a.c.o" and "b.c.o)"; in the library
    // group only the quotes vanish. The output takes its name from the last part of the project
    // path: /p/N gives N.abs.
    EXPECT_EQ(args.mid(args.size() - 8),
              (QStringList{"-EnvTEXTPATH=/p/N", "-EnvOBJPATH=/p/N/obj", "-EnvERRORFILE=/p/N/log.txt", "-add(a.c.o",
                           "b.c.o)", "-add(/b/_code/lib/ansixbi.lib", "/p/N/obj/project.lib)", "-ON.abs"}));
}

TEST_F(BuildCommands, FindLineAndCollectLogs)
{
    const QString h = dir.file("user_code.h");
    {
        QFile f(h);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("// #define CAN_INIT_DISABLE\r\n   #define CAN_INIT_DISABLED 1\r\nint x; /* CAN */\r\n");
    }
    // With true the text has to open a line, leading blanks aside. The second line fits, as the
    // comparison ends with the text searched for and does not mind the D after it.
    EXPECT_TRUE(Find_Line_In_File(h, QStringLiteral("#define CAN_INIT_DISABLE"), true));
    EXPECT_FALSE(Find_Line_In_File(h, QStringLiteral("#define CAN_INIT_DISABLE 1"), true));
    // With false the text may stand anywhere in a line.
    EXPECT_TRUE(Find_Line_In_File(h, QStringLiteral("CAN */"), false));
    EXPECT_FALSE(Find_Line_In_File(dir.file("none.h"), QStringLiteral("x"), false));

    QString collected, last;
    EXPECT_EQ(Read_File_To_String(dir.file("log.txt"), collected, last), 4);
    {
        QFile f(dir.file("log.txt"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("a.c(3): WARNING\r\n");
    }
    EXPECT_EQ(Read_File_To_String(dir.file("log.txt"), collected, last), 0);
    // Reading the same content again adds nothing: last carries the previous text from call to
    // call, so the log is collected once. Callers have to pass the same variable each time.
    EXPECT_EQ(Read_File_To_String(dir.file("log.txt"), collected, last), 0);
    EXPECT_EQ(collected, QStringLiteral("a.c(3): WARNING\r\n"));
}

} // namespace

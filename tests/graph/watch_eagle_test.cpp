// The 500 ms watch of the EAGLE handshake: its result codes, the values of finished.txt,
// the build it starts and the ticks during it, and the software version of user_code.c.
#include "graph/toolchain/build_globals.h"
#include "graph/toolchain/compile_link.h"
#include "graph/toolchain/watch_eagle.h"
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

#include <QFile>
#include <QFileInfo>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>
#include <unistd.h>

namespace P = kiv::prompt;
using kivtest::BuildRig;
using kivtest::readAll;
using kivtest::writeAll;

namespace {

// Drives WatchEagle() tick by tick on a scratch project and compares its result code with what it
// leaves behind: files, globals, prompts and the journal of the fake tools. A request is made by
// writing finished.txt, with finished_manuell.txt beside it when no EAGLE process is set. A build
// outlives the tick that starts it, so that tick gives 1 and tickToEnd() keeps ticking until the
// final code comes. The fixture answers prompts from a script and counts the calls to the watch's
// port. The tests at the end need no fixture and feed small sources to Get_SW_Version_Usercode().
class WatchEagleTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        kivtest::resetAllState();
        kivtest::profiles::language(2);
        INI_Write_Key("Eagle", "BuildToolWrapper", "");
        INI_Write_Key("Eagle", "BuildToolTimeout", "600");
        kivtest::clearPromptHistory();
        // Custom prompts get button 1. Yes/No prompts take the next entry of answers, and No once
        // the list is empty; other prompts keep their default. The handler captures the fixture,
        // so TearDown() must clear it before the fixture is gone.
        P::setScriptedHandler([this](const P::Request& r) {
            P::Answer a = P::defaultAnswer(r);
            if (r.kind == P::Request::Kind::Custom)
                a.button = 1;
            else if ((r.style & 7) == P::YesNo || (r.style & 7) == P::YesNoCancel)
                a.button = answers.isEmpty() ? P::No : answers.takeFirst();
            return a;
        });
        rig = std::make_unique<BuildRig>(dir.file("Quadrel"), "Pump");
        kivtest::fillGraphTables();
        // A source the check accepts, so a test that doesn't replace it gets as far as the
        // compiler.
        rig->writeSource("graph_code.c", "void graphcode(void)\r\n{\r\nDIGIN(DI_1, 0);\r\nDIGOUT(DO_1, 1);\r\n}\r\n");
        kiv::graph::setEagleWatchPort({[this] { ++restored; }, [this] { ++raised; }, [this] { ++shown; }});
    }
    void TearDown() override
    {
        // The rig goes first, while its folder and the prompt handler are still in place.
        rig.reset();
        P::clearScriptedHandler();
        kivtest::resetAllState();
    }
    QString p() const { return rig->project(); }
    // An empty file is a request too; text is only needed for the values it carries.
    void finished(const QByteArray& text = {}) const { writeAll(p() + "/finished.txt", text); }
    // A request that gets built although gEaglePID names no running process; without the second
    // file it would only be deleted.
    void manual() const
    {
        finished();
        writeAll(p() + "/finished_manuell.txt", "");
    }
    // Counts the compiler calls since the rig was made, so a second build in the same test adds to
    // the first.
    int compiles() const
    {
        int n = 0;
        for (const QString& l : rig->journal())
            n += l.startsWith("compiler ");
        return n;
    }
    // Ticks until the watch gives something else than 1 (the build running).
    int16_t tickToEnd()
    {
        int16_t r = 1;
        // qWaitFor() runs the event loop between the ticks, which lets the build make progress; a
        // plain loop would block it. The limit is 30 seconds.
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                r = WatchEagle();
                return r != 1 || !kiv::graph::eagleWatch().building();
            },
            30000));
        // The build can end just after a tick that still gave 1; one more tick then fetches its
        // result.
        if (r == 1)
            r = WatchEagle();
        return r;
    }
    // The test's own process id stands for EAGLE, as that process surely runs during the test.
    void eagleRuns() { gEaglePID = ::getpid(); }

    // Declared before rig, so the folder is destroyed after the rig that works in it.
    kivtest::ScratchDir dir;
    std::unique_ptr<BuildRig> rig;
    // Used up from the front, one for each Yes/No prompt.
    QList<int> answers;
    int restored = 0, raised = 0, shown = 0;
};

TEST_F(WatchEagleTest, ClosingGivesOneEvenWithFinishedFile)
{
    // Closing goes before everything else: the request is neither handled nor deleted.
    gEagleClosing = 1;
    finished();
    EXPECT_EQ(WatchEagle(), 1);
    EXPECT_TRUE(QFileInfo::exists(p() + "/finished.txt"));
}

TEST_F(WatchEagleTest, EagleGoneWithoutMarkerDeletesTheFileUnbuilt)
{
    finished();
    EXPECT_EQ(WatchEagle(), 0);
    EXPECT_FALSE(QFileInfo::exists(p() + "/finished.txt"));
    EXPECT_EQ(compiles(), 0);
}

TEST_F(WatchEagleTest, RunningEagleWithoutFinishedFileGivesOne)
{
    eagleRuns();
    EXPECT_EQ(WatchEagle(), 1);
    EXPECT_EQ(restored, 0);
}

TEST_F(WatchEagleTest, ManualBuildTicksOneWhileRunningThenThreeThenZero)
{
    // Slows the fake compiler at graph_code, so that the ticks below meet a build that is still
    // running.
    qputenv("FAKE_CW_SLEEP", "graph_code:300");
    manual();
    // This tick starts the build, uses up the marker file and calls shown and restored once each.
    EXPECT_EQ(WatchEagle(), 1);
    EXPECT_TRUE(kiv::graph::eagleWatch().building());
    EXPECT_FALSE(QFileInfo::exists(p() + "/finished_manuell.txt"));
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(restored, 1);
    // a new request during the build starts nothing
    manual();
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(WatchEagle(), 1);
    EXPECT_EQ(tickToEnd(), 3) << rig->log().toStdString();
    EXPECT_EQ(raised, 1);
    EXPECT_TRUE(QFileInfo::exists(p() + "/Pump.s19"));
    // One build makes 7 compiler calls. The 14 at the end show that the request made meanwhile was
    // kept and built once, after the first build.
    EXPECT_EQ(compiles(), 7);
    // the request made during the build is handled now; then EAGLE is found gone
    EXPECT_EQ(WatchEagle(), 1);
    EXPECT_EQ(tickToEnd(), 3);
    EXPECT_EQ(WatchEagle(), 0);
    EXPECT_EQ(compiles(), 14);
}

TEST_F(WatchEagleTest, ErrorFileMakesFourAndIsDeleted)
{
    rig->writeSource("user_code.c", "");
    // DIGIN(DI_1, 0) passes the check, so the error comes from the compiler: the first tick gives
    // 1 and the 4 follows only at the end of the build.
    rig->writeSource("graph_code.c", "DIGIN(DI_1, 0);\r\nFAKE_ERROR\r\n");
    manual();
    EXPECT_EQ(WatchEagle(), 1);
    EXPECT_EQ(tickToEnd(), 4);
    EXPECT_FALSE(QFileInfo::exists(p() + "/err.log"));
    EXPECT_TRUE(rig->log().contains("ERROR C1000")) << rig->log().toStdString();
}

TEST_F(WatchEagleTest, ToolFailureWithoutErrorFileGivesFour)
{
    // The linker fails and no compiler error is reported; the result must be 4 all the same.
    qputenv("FAKE_CW_CRASH", "linker");
    manual();
    EXPECT_EQ(WatchEagle(), 1);
    EXPECT_EQ(tickToEnd(), 4);
}

TEST_F(WatchEagleTest, BuildThatCannotStartGivesSevenAtOnceWithItsOneReason)
{
    gMcuFamilyIndex = 7;
    manual();
    // No build is left running, so the code comes from the first tick, and the prompt shows the
    // same text that refusal() keeps.
    EXPECT_EQ(WatchEagle(), 7);
    EXPECT_FALSE(kiv::graph::eagleWatch().building());
    ASSERT_EQ(kivtest::promptHistory().size(), 1u);
    EXPECT_EQ(kiv::graph::eagleWatch().refusal(), LNG_Get_Text(457) + "7");
    EXPECT_EQ(kivtest::promptHistory()[0].text, kiv::graph::eagleWatch().refusal());
}

TEST_F(WatchEagleTest, FinishedValuesAndMissingGraphCode)
{
    eagleRuns();
    writeAll(p() + "/user_code.c", "void f(void) {\r\n  strcpy(EEPROM_SW_Version, \"V2.10\", 8);\r\n}\r\n");
    // The last DRAWING line wins and keeps its trailing space. SWVERSION is empty, so the version
    // V2.10 is taken from user_code.c.
    finished("DRAWING=4711-01\r\nSWVERSION=\r\nMODULENAME=Pump\r\ndrawing=x\r\nDRAWING=4711-02 \r\n");
    // The values are still taken over when graph_code.c is missing; only the build is given up,
    // with 4 and one prompt.
    QFile::remove(p() + "/src/graph_code.c");
    EXPECT_EQ(WatchEagle(), 4);
    EXPECT_EQ(gDrawingNumber, "4711-02 ");
    EXPECT_EQ(gSWVersion, "V2.10");
    EXPECT_EQ(gModuleName, "Pump");
    EXPECT_FALSE(QFileInfo::exists(p() + "/finished.txt"));
    ASSERT_EQ(kivtest::promptHistory().size(), 1u);
    EXPECT_EQ(kivtest::promptHistory()[0].text, LNG_Get_Text(292) + p() + "/src/graph_code.c" + LNG_Get_Text(293));
    EXPECT_EQ(kivtest::promptHistory()[0].title, "WatchEagle");
    // the next tick waits again
    EXPECT_EQ(WatchEagle(), 1);
}

TEST_F(WatchEagleTest, FindingOfTheCheckGivesFourWithoutBuild)
{
    // The name nothing is unknown to the check, so 4 comes from the first tick, before any
    // compiler call.
    rig->writeSource("graph_code.c", "DIGIN(nothing, 0);\r\n");
    manual();
    EXPECT_EQ(WatchEagle(), 4);
    EXPECT_EQ(compiles(), 0);
    EXPECT_TRUE(rig->log().startsWith(LNG_Get_Text(295)));
}

TEST_F(WatchEagleTest, SpecificBlocksGiveFiveOrSixAndNeverCompile)
{
    rig->writeSource("graph_code.c", "void graphcode(void)\r\n{\r\nSPECIFIC_IN1(a, 1);\r\nSPECIFIC_OUT1(b, 2);\r\nG(1, 3);\r\n}\r\n");
    manual();
    // The list is set anew before each run, so an answer left over from the first can't shift
    // those of the second.
    answers = {P::Yes, P::No};
    EXPECT_EQ(WatchEagle(), 5);
    EXPECT_TRUE(QFileInfo::exists(p() + "/src/graph_code_specific.c"));
    manual();
    answers = {P::Yes, P::No}; // generate, but do not overwrite
    EXPECT_EQ(WatchEagle(), 6);
    EXPECT_EQ(compiles(), 0);
}

TEST_F(WatchEagleTest, PollTicksOnlyEvery500Ms)
{
    // The clock is set by hand: the tick at 1000 runs at once, 1499 is too early and gives -1,
    // 1500 is due again.
    int64_t now = 1000;
    kiv::graph::eagleWatch().setClock([&] { return now; });
    eagleRuns();
    EXPECT_EQ(kiv::graph::eagleWatch().poll(), 1);
    now += 499;
    EXPECT_EQ(kiv::graph::eagleWatch().poll(), -1);
    now += 1;
    EXPECT_EQ(kiv::graph::eagleWatch().poll(), 1);
}

struct Version {
    // Becomes part of the test's name, so only letters, digits and underscores are allowed.
    const char* name;
    const char* userCode;
    const char* expected;
};
// GoogleTest finds this by the argument's type and prints the case name instead of the raw bytes
// of the struct.
void PrintTo(const Version& v, std::ostream* os) { *os << v.name; }
class SwVersion : public ::testing::TestWithParam<Version> {};

TEST_P(SwVersion, ComesFromTheFirstUncommentedCall)
{
    kivtest::resetAllState();
    kivtest::ScratchDir d;
    gProjectFolder = d.path();
    writeAll(d.file("user_code.c"), GetParam().userCode);
    EXPECT_EQ(Get_SW_Version_Usercode(d.file("user_code.c")), GetParam().expected);
}

// The cases cover blanks inside the quotes (trimmed), a name resolved through its #define with or
// without quotes, and calls that are passed over: those in comments and one whose closing quote is
// missing, where V6 from the next line counts.
INSTANTIATE_TEST_SUITE_P(
    Files, SwVersion,
    ::testing::Values(
        Version{"quoted", "strcpy(EEPROM_SW_Version, \" V2.10 \", 8);\r\n", "V2.10"},
        Version{"define", "#define SW_VERSION \"V2.10\" // the version\r\nmemcpy(EEPROM_SW_Version, SW_VERSION, 8);\r\n", "V2.10"},
        Version{"lineComment", "// strcpy(EEPROM_SW_Version, \"V1\", 8);\r\nstrcpy(EEPROM_SW_Version, \"V2\", 8);\r\n", "V2"},
        Version{"blockComment",
                "/* old\r\nstrcpy(EEPROM_SW_Version, \"V1\", 8);\r\n*/\r\nstrcpy(EEPROM_SW_Version, \"V3\", 8);\r\n", "V3"},
        Version{"behindCode", "x = 1; strcpy(EEPROM_SW_Version, \"V4\", 8); // set\r\n", "V4"},
        Version{"oneQuote", "strcpy(EEPROM_SW_Version, \"V5, 8);\r\nstrcpy(EEPROM_SW_Version, \"V6\", 8);\r\n", "V6"},
        Version{"commentedDefine", "//#define SW_V \"X\"\r\n#define SW_V V7\r\nmemcpy(EEPROM_SW_Version, SW_V, 8);\r\n", "V7"},
        Version{"none", "int main(void) { return 0; }\r\n", ""}),
    [](const ::testing::TestParamInfo<Version>& i) { return std::string(i.param.name); });

TEST(SwVersionFile, MissingFileGivesEmpty)
{
    kivtest::resetAllState();
    // A file that can't be read gives the same empty text as one without a version.
    EXPECT_EQ(Get_SW_Version_Usercode("/nonexistent/user_code.c"), "");
}

} // namespace

// EAGLE installations below the installation roots, the chosen one, the project paths and
// the folder defaults.
#include "graph/eagle_module.h"
#include "graph/eagle_rc.h"
#include "graph/graph_globals.h"
#include "shell/prompt/prompt.h"
#include "tests/common/recorders.h"
#include "shell/texts/lng.h"
#include "shell/settings/settings_file.h"
#include "shell/settings/settings_flasher.h"
#include "shell/shell_globals.h"
#include "tests/common/all_state.h"
#include "tests/common/test_paths.h"
#include "tests/common/station_profiles.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace P = kiv::prompt;

namespace {

// The fixture builds fake EAGLE installations in a scratch folder and lets the module search them
// through its own settings. SetUp resets the shared state, answers prompts with their default so
// that no test waits for input, and points the program path and the installation roots into the
// scratch folder. Tests then create installations with install(), call the module and check the
// globals, the settings and the prompt history. The last test needs none of this: it checks the
// rewriting of the EAGLE settings text directly.
class EagleModule : public ::testing::Test {
protected:
    void SetUp() override
    {
        kivtest::resetAllState();
        kivtest::profiles::language(2);
        kivtest::clearPromptHistory();
        P::setScriptedHandler([](const P::Request& r) { return P::defaultAnswer(r); });
        QDir().mkpath(dir.file("app"));
        // Must come before Init_Eagle_Module(), which derives gAppPath and the folders below it
        // from the program path.
        kiv::shell::setProgramFilePath(dir.file("app/KIV_Tevarin"));
        Init_Eagle_Module();
        // The roots are separated by semicolons and searched in this order, so finds in opt come
        // before those in opt2. The folder none is never created, so a missing root must not
        // disturb a search.
        INI_Write_Key("Eagle", "EagleInstallRoots", dir.file("opt") + ";" + dir.file("none") + ";" + dir.file("opt2"));
    }
    void TearDown() override
    {
        // Handler and program path are set outside the fixture object and would otherwise stay in
        // force for the next test.
        P::clearScriptedHandler();
        kiv::shell::setProgramFilePath({});
    }
    // An installation folder eagle-<version> with its program (in bin/ or at the top).
    QString install(const QString& root, const QString& version, bool inBin = true, bool program = true)
    {
        const QString target = dir.file(root + "/eagle-" + version);
        const QString exe = target + (inBin ? "/bin/eagle" : "/eagle");
        // The folder is made even when no program is wanted; that gives the case of an
        // installation folder without its program.
        QDir().mkpath(QFileInfo(exe).absolutePath());
        if (program) {
            QFile f(exe);
            EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        }
        return exe;
    }
    QString ini(const QString& key) { return INI_Read_Key("Eagle", key, "<none>"); }
    kivtest::ScratchDir dir;
};

TEST_F(EagleModule, FolderDefaultsAndDeviceTables)
{
    EXPECT_EQ(gAppPath, dir.file("app"));
    EXPECT_EQ(gGraphBasePath, dir.file("app/Quadrel"));
    EXPECT_EQ(gProjectPath, dir.file("app/Quadrel/projects"));
    EXPECT_EQ(gProjectFolder, gProjectPath);
    EXPECT_EQ(gS19Path, gProjectPath);
    ASSERT_EQ(gGraphDeviceClasses.size(), 17u);
    EXPECT_EQ(gGraphDeviceClasses[8], "OUT32_DB_TRIGGER");
    EXPECT_EQ(gGraphDeviceClasses[16], "PWM_OUTPUT_KEST_CAN_60A");
    ASSERT_EQ(gGraphUpdateDevices.size(), 16u);
    EXPECT_EQ(gGraphUpdateDevices[6], "PWM_Noxil");
    EXPECT_EQ(gGraphUpdateDevices[15], "MUX_OUT_4");
}

TEST_F(EagleModule, ProjectPathsAndSlashes)
{
    Set_Project_Paths("/data/proj/Pump/Pump.sch");
    EXPECT_EQ(gProjectFolder, "/data/proj/Pump");
    EXPECT_EQ(gProjectPath, "/data/proj");
    EXPECT_EQ(gProjectName, "Pump");
    // A path with backslashes is split at them on any platform, and the parts keep their
    // backslashes; only Convert_Path_Slashes turns them round.
    Set_Project_Paths("D:\\proj\\Pump\\Pump.sch");
    EXPECT_EQ(gProjectFolder, "D:\\proj\\Pump");
    EXPECT_EQ(gProjectPath, "D:\\proj");
    EXPECT_EQ(gProjectName, "Pump");
    EXPECT_EQ(Convert_Path_Slashes("C:\\a\\b"), "C:/a/b");
    EXPECT_EQ(Convert_Path_Slashes("/a/b"), "/a/b");
}

struct NamesCase {
    const char* name;
    std::vector<const char*> versions; // in name order
    int16_t result;
    std::vector<const char*> accepted;
    const char* errorStart;
};
void PrintTo(const NamesCase& c, std::ostream* os) { *os << c.name; }

// The fixture already derives from ::testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class InstallationNames : public EagleModule, public ::testing::WithParamInterface<NamesCase> {};

TEST_P(InstallationNames, AcceptedSkippedOrRejected)
{
    const NamesCase& c = GetParam();
    for (const char* v : c.versions)
        install("opt", v);
    EagleInstallations list;
    int16_t count = 0;
    QString err;
    EXPECT_EQ(Read_Eagle_Registry(dir.file("opt"), list, count, err, 0), c.result);
    // Stops the test on a wrong count, so the loop below never reads past the entries that were
    // filled.
    ASSERT_EQ(size_t(count), c.accepted.size());
    for (size_t i = 0; i < c.accepted.size(); ++i)
        EXPECT_EQ(list[i].Version_Text, c.accepted[i]);
    if (*c.errorStart == 0)
        EXPECT_TRUE(err.isEmpty()) << err.toStdString();
    else
        EXPECT_TRUE(err.startsWith(QString::fromLatin1(c.errorStart))) << err.toStdString();
}

// The cases sit on both sides of the limits: major 19 passes and 20 fails, minor 49 passes and 50
// fails. Version 4.11 is left out silently with result 0, while 4.16 is taken. In NoPoint the
// result is 6, yet 7.2.0, read before the faulty name, stays in the list. The lambda makes the
// case name part of the test name, so names may hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, InstallationNames,
    ::testing::Values(
        NamesCase{"NoPoint", {"7.2.0", "8"}, 6, {"7.2.0"}, "Error in registry entry for Eagle: 8. Sign length too short"},
        NamesCase{"Major20", {"20.1"}, 6, {}, "Error in registry entry for Eagle: 20.1\r\nVersion is not in valid range!"},
        NamesCase{"Minor50", {"7.50"}, 6, {}, "Error in registry entry for Eagle: 7.50"},
        NamesCase{"Old4Skipped", {"4.11", "4.16", "6.5.0"}, 0, {"4.16", "6.5.0"}, ""},
        NamesCase{"Highest", {"19.49"}, 0, {"19.49"}, ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(EagleModule, VersionNumbersAndMissingPrograms)
{
    install("opt", "6.5.0");
    install("opt", "7.2.0", false);
    install("opt", "7.3.0", true, false); // no program: skipped
    install("opt", "8", true, false);     // no program: skipped before its name is checked
    EagleInstallations list;
    int16_t count = 0;
    QString err;
    EXPECT_EQ(Read_Eagle_Registry(dir.file("opt"), list, count, err, 0), 0);
    ASSERT_EQ(count, 2);
    EXPECT_EQ(list[0].Version, 6);
    EXPECT_EQ(list[0].SubVersion, 5);
    EXPECT_EQ(list[0].Path, dir.file("opt/eagle-6.5.0/bin/eagle"));
    EXPECT_EQ(list[1].Version, 7);
    EXPECT_EQ(list[1].SubVersion, 2);
    EXPECT_EQ(list[1].Path, dir.file("opt/eagle-7.2.0/eagle"));
    // The second view and a second look at the same root add nothing.
    EXPECT_EQ(Read_Eagle_Registry(dir.file("opt"), list, count, err, 256), 0);
    EXPECT_EQ(Read_Eagle_Registry(dir.file("opt"), list, count, err, 0), 0);
    // List and count carry over from call to call and a known installation is not entered twice,
    // so one list can gather several roots.
    EXPECT_EQ(count, 2);
}

TEST_F(EagleModule, FindPrefersTheRememberedThenTheFirst)
{
    install("opt", "6.5.0");
    const QString second = install("opt", "7.5.0");
    const QString third = install("opt2", "9.6.2");
    gEaglePath = second;
    gEagleVersionSet = 0;
    EXPECT_EQ(Find_Eagle(), 0);
    EXPECT_EQ(gEagleInstallCount, 3);
    EXPECT_EQ(gEagleInstallIndex, 1);
    EXPECT_EQ(gEagleVersionSet, 7);
    EXPECT_EQ(ini("EaglePath"), "<none>"); // nothing written

    // A remembered path that matches no installation falls back to index 0, and this time the new
    // choice is written to the settings.
    gEaglePath = "/gone/eagle";
    EXPECT_EQ(Find_Eagle(), 0);
    EXPECT_EQ(gEagleInstallIndex, 0);
    EXPECT_EQ(gEaglePath, dir.file("opt/eagle-6.5.0/bin/eagle"));
    EXPECT_EQ(ini("EaglePath"), gEaglePath);
    EXPECT_EQ(ini("EagleVersionSet"), "6");

    // The check before a start prefers the last one.
    QFile::remove(gEaglePath);
    EXPECT_EQ(Check_Eagle_Path(), 0);
    // Index 2 shows that the list of the last search is still in use: a new search would skip
    // 6.5.0, whose program is now gone, and the last index would be 1.
    EXPECT_EQ(gEagleInstallIndex, 2);
    EXPECT_EQ(gEaglePath, third);
    EXPECT_EQ(gEagleVersionSet, 9);
    EXPECT_EQ(ini("EaglePath"), third);
    EXPECT_TRUE(kivtest::promptHistory().empty());
}

TEST_F(EagleModule, FindReportsAFaultyNameAndKeepsTheChoice)
{
    install("opt", "7.5.0");
    install("opt", "8");
    gEaglePath = "/kept/eagle";
    gEagleVersionSet = 5;
    // The faulty name 8 gives result 4 although 7.5.0 was read and counted. The remembered path
    // stays even though it matches no installation.
    EXPECT_EQ(Find_Eagle(), 4);
    EXPECT_EQ(gEagleInstallCount, 1);
    EXPECT_EQ(gEaglePath, "/kept/eagle");
    EXPECT_EQ(gEagleVersionSet, 5);
    ASSERT_EQ(kivtest::promptHistory().size(), 1u);
    EXPECT_EQ(kivtest::promptHistory()[0].title, "Find_Eagle");
    EXPECT_TRUE(kivtest::promptHistory()[0].text.startsWith("Error while searching Eagle in registry:\r\nError in registry entry"));
}

TEST_F(EagleModule, NoInstallation)
{
    // Finding nothing also returns 4, but without a prompt; only a faulty name brings one up.
    EXPECT_EQ(Find_Eagle(), 4);
    EXPECT_EQ(gEagleInstallCount, 0);
    gEaglePath = "/gone/eagle";
    EXPECT_EQ(Check_Eagle_Path(), 4);
    EXPECT_TRUE(kivtest::promptHistory().empty());
}

TEST(EagleRc, RewritesTheDirectories)
{
    // Covers each treatment of a line: Dir and the blank line are dropped, Scr is replaced where
    // it stands, Cam keeps the user's value, and the missing entries are appended at the end.
    const QByteArray user = "Directories.Dir = \"/old\"\r\nDirectories.Scr = \"/elsewhere\"\r\n\r\n"
                            "Interface.Color = \"1\"\r\nDirectories.Cam = \"/my/cam\"\r\n";
    const QByteArray out = kiv::graph::rewriteEagleRc(user, "/app/Quadrel/programs", "/app/Quadrel/lbr");
    EXPECT_EQ(out, QByteArray("Directories.Scr = \"/app/Quadrel/programs\"\r\nInterface.Color = \"1\"\r\n"
                              "Directories.Cam = \"/my/cam\"\r\nDirectories.Lbr = \"/app/Quadrel/lbr\"\r\n"
                              "Directories.Dru = \"$EAGLEDIR/Dru\"\r\nDirectories.Epf = \"$EAGLEDIR/projects/examples\"\r\n"
                              "Directories.Ulp = \"$EAGLEDIR/Ulp\"\r\n"));
    // A file with LF line ends keeps them.
    EXPECT_EQ(kiv::graph::rewriteEagleRc("A = \"1\"\n", "C:\\p", "C:\\l"),
              QByteArray("A = \"1\"\nDirectories.Scr = \"C:/p\"\nDirectories.Lbr = \"C:/l\"\nDirectories.Cam = "
                         "\"$EAGLEDIR/Cam\"\nDirectories.Dru = \"$EAGLEDIR/Dru\"\nDirectories.Epf = "
                         "\"$EAGLEDIR/projects/examples\"\nDirectories.Ulp = \"$EAGLEDIR/Ulp\"\n"));
    EXPECT_EQ(kiv::graph::eagleRcSibling("eaglerc.usr", ".bak"), "eaglerc.bak");
    // The leading dot does not start an extension, so the suffix is appended here instead of
    // replacing the whole name.
    EXPECT_EQ(kiv::graph::eagleRcSibling(".eaglerc", ".kiv"), ".eaglerc.kiv");
}

} // namespace

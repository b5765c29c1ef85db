// The legacy binary settings file: its record read into the settings, the migration to
// the INI file with the backup, and files that are empty, short or hold odd values.
#include "tests/shell/legacy_def_fixture.h"
#include "shell/settings/settings_read.h"
#include "shell/settings/settings_flasher.h"
#include "shell/settings/settings_eagle.h"
#include "shell/settings/settings_production.h"

TEST_F(LegacyDef, MissingProjectsFolderKeepsTheBuiltInOne)
{
    // The later text() call replaces the existing folder that typical() put at 637. The bad path
    // must reach neither the variable nor the migrated INI file.
    writeDef(typical().text(637, 200, "/no/such/projects").bytes());
    Read_Config();
    EXPECT_EQ(gProjectPath, dir.file("builtin/projects"));
    EXPECT_EQ(key("Eagle", "ProjectPath"), dir.file("builtin/projects"));
}

TEST_F(LegacyDef, FirstStartMarkerTakesTheFullerSubFolder)
{
    QDir().mkpath(dir.file("projects/sub/p1/x"));
    QDir().mkpath(dir.file("projects/sub/p2/y"));
    QDir().mkpath(dir.file("projects/sub/p3"));
    // typical() leaves the four characters at 887 blank; filling them in switches on the start
    // mode checked below, and the name at 837 is appended to the projects folder.
    writeDef(typical().text(837, 50, "sub").text(887, 4, "1331").bytes());
    Read_Config();
    EXPECT_EQ(gInitialStart, kInitialStartUpdateProjects);
    EXPECT_EQ(gProjectPath, dir.file("projects") + "/sub");
    EXPECT_EQ(gProjectFolder, gProjectPath);
}

TEST_F(LegacyDef, EmptyOrShortFilesAreRetiredAllTheSame)
{
    struct Case {
        const char* name;
        QByteArray bytes;
        int boxes;
    };
    // 900 bytes end inside the ten-character text at 895. Only this short file shows a box; the
    // empty one is passed over silently.
    for (const Case& c : {Case{"empty", {}, 0}, Case{"short", typical().bytes().left(900), 1}}) {
        // Cleared in each round, so the count covers the current case alone.
        kivtest::clearPromptHistory();
        writeDef(c.bytes);
        EXPECT_EQ(Read_Config_DEF(def()), 4) << c.name;
        EXPECT_EQ(int(kivtest::promptHistory().size()), c.boxes) << c.name;
        // Reading returned 4, yet the migration succeeds. In the second round it also succeeds
        // with a .bak and an INI file left by the first.
        EXPECT_TRUE(kiv::settings::migrateLegacyDef(def())) << c.name;
        EXPECT_FALSE(QFile::exists(def())) << c.name;
        EXPECT_TRUE(QFile::exists(def() + ".bak")) << c.name;
        EXPECT_TRUE(QFile::exists(ini())) << c.name;
        EXPECT_EQ(gPeakBaudRate, 0) << c.name << ": nothing was read";
    }
    EXPECT_EQ(kivtest::promptHistory().back().title, QStringLiteral("Read_Config_DEF"));
}

TEST_F(LegacyDef, AMissingFileStandsForItsDefaults)
{
    gAppPath = dir.path();
    // Returns 4 like the empty file, but a missing file also fills in defaults: gPeakBaudRate is
    // 0x31C here and stays 0 there.
    EXPECT_EQ(Read_Config_DEF(dir.file("none.def")), 4);
    EXPECT_EQ(gPeakBaudRate, 0x31C);
    EXPECT_EQ(gBootloaderID, 0x1FFFFFF0);
    EXPECT_EQ(gBlMsgType, 2);
    EXPECT_EQ(gEaglePath, QStringLiteral("C:\\Programme\\EAGLE-4.16\\bin"));
    EXPECT_EQ(gProjectPath, dir.file("builtin/projects")) << "the Windows projects folder does not exist here";
}

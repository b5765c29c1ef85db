// Settings file: first start, read rules and write forms.
#include "tests/shell/settings_fixture.h"
#include "shell/settings/settings_read.h"
#include "shell/settings/settings_values.h"
#include "shell/settings/slot_flags.h"
#include "platform/ini/ini_file.h"
#include "shell/settings/settings_file.h"
#include "shell/settings/settings_lngptnr.h"
#include "shell/settings/settings_general.h"
#include "shell/settings/settings_flasher.h"
#include "shell/settings/settings_eagle.h"
#include "shell/settings/settings_production.h"

// Feeds ini text to the settings reader, saves single keys by name with Save_Config_INI, and
// checks the globals, the file and the message boxes that result. Reading is not passive: it can
// create a missing file and it rewrites a recent project list that has gaps. A failed read or save
// returns 4, a save that worked returns 0. The globals outlive a read, so a value that must be
// restored is reset first, and tables whose rows need a clean state renew the fixture for each
// row.
TEST_F(SettingsTest, LongValuesReadCut)
{
    // The text is longer than the reader's limit: 1500 characters go in and the first 1023 are
    // kept, without the value being refused.
    writeIni("[Flasher]\r\nScriptPath=" + QByteArray(1500, 'p') + "\r\n");
    Read_Config();
    EXPECT_EQ(gScriptPath.size(), 1023);
}

TEST_F(SettingsTest, BootloaderIdTexts)
{
    // An identifier needs exactly one X, which reads as 0; the nibble counts its place from the
    // right, so 1FFXFFFF gives 0x1FF0FFFF and nibble 4. No X, two X or a digit that is not hex
    // gives 0x1FFFFFF0 with type 2, whatever the Ext key says. Otherwise an Ext above zero, even
    // 0.4, gives type 2; with Ext 0, an identifier above 0x7FF gives type 1 (80X is 0x800) and a
    // smaller one type 0.
    struct Case { const char* id; const char* ext; int32_t wantId; int wantType; int wantNibble; const char* writtenId; };
    const Case cases[] = {
        {"1FFFFFFX", "1", 0x1FFFFFF0, 2, 0, "1FFFFFFX"},
        {"1FFXFFFF", "1", 0x1FF0FFFF, 2, 4, "1FFXFFFF"},
        {"1XFFFFFX", "1", 0x1FFFFFF0, 2, 0, "1FFFFFFX"},
        {"7FF", "0", 0x1FFFFFF0, 2, 0, "1FFFFFFX"},
        {"80X", "0", 0x800, 1, 0, "0000080X"},
        {"7FX", "0", 0x7F0, 0, 0, "7FX"},
        {"7fx", "", 0x7F0, 0, 0, "7FX"},
        {"7FX", "1", 0x7F0, 2, 0, "000007FX"},
        {"7FX", "0.4", 0x7F0, 2, 0, "000007FX"},
        {"7FX", "-0.4", 0x7F0, 0, 0, "7FX"},
        {"7FX", "ja", 0x7F0, 0, 0, "7FX"},
        {"GFX", "0", 0x1FFFFFF0, 2, 0, "1FFFFFFX"},
    };
    for (const Case& c : cases) {
        // The framework calls SetUp and TearDown once per test, so the loop calls them itself to
        // keep the state of one row out of the next.
        SetUp();
        writeIni(QByteArray("[Flasher]\r\nBootloaderID=") + c.id + "\r\nBootloaderIDExt=" + c.ext + "\r\n");
        Read_Config();
        EXPECT_EQ(gBootloaderID, c.wantId) << c.id;
        EXPECT_EQ(gBlMsgType, c.wantType) << c.id << " " << c.ext;
        EXPECT_EQ(gBootloaderNibble, c.wantNibble) << c.id;
        // The identifier is written from the globals, not from the text read: type 0 gives three
        // digits (7fx becomes 7FX), types 1 and 2 give eight (80X becomes 0000080X).
        ASSERT_EQ(Save_Config_INI("BootloaderID", 0), 0);
        EXPECT_EQ(key("Flasher", "BootloaderID"), QString::fromLatin1(c.writtenId)) << c.id;
        ASSERT_EQ(Save_Config_INI("BootloaderIDExt", 0), 0);
        // Types 1 and 2 are both stored as 1, so the file does not keep them apart: 80X read with
        // Ext 0 goes back with Ext 1.
        EXPECT_EQ(key("Flasher", "BootloaderIDExt"), c.wantType >= 1 ? "1" : "0") << c.id;
        TearDown();
    }
}

TEST_F(SettingsTest, BadNumbersEndTheReadWithAReport)
{
    // Rows with two keys set the interface or baud rate that goes with the culprit. Texts that are
    // no number, an empty value and numbers out of range such as 300 all end the read in the same
    // way.
    struct Case { const char* lines; const char* culprit; };
    const Case cases[] = {
        {"[Flasher]\r\nFlasherActive=yes\r\n", "FlasherActive"},
        {"[Flasher]\r\nBaudChangeWarningIgnore=\r\n", "BaudChangeWarningIgnore"},
        {"[Flasher]\r\nFlasherBaudrateFixed=1x\r\n", "FlasherBaudrateFixed"},
        {"[Eagle]\r\nEagleVersionSet=four\r\n", "EagleVersionSet"},
        {"[Eagle]\r\nMaxLastProjects=ten\r\n", "MaxLastProjects"},
        {"[Production]\r\nProductionLogoutLong=-\r\n", "ProductionLogoutLong"},
        {"[Flasher]\r\nCanInterface=5\r\nPcanBasicHandle=300\r\n", "PcanBasicHandle"},
        {"[Flasher]\r\nPeakBaudRate=USER\r\nPeakBaudRateUser=40000\r\n", "PeakBaudRateUser"},
    };
    for (const Case& c : cases) {
        SetUp();
        // The switch decides only whether a box is shown: the read returns 4 with it on, and again
        // below with it off, but then silently.
        gErrorHandlersOn = true;
        gProductionLogOff = 3; // read after every culprit: keeps its value
        writeIni(c.lines);
        EXPECT_EQ(Read_Config_INI(ini()), 4) << c.culprit;
        const QStringList shown = boxes();
        ASSERT_EQ(shown.size(), 1) << c.culprit;
        EXPECT_TRUE(shown[0].startsWith("Read_Config_INI: ERROR: ")) << shown[0].toStdString();
        EXPECT_TRUE(shown[0].contains(QString::fromLatin1(c.culprit))) << shown[0].toStdString();
        EXPECT_EQ(gProductionLogOff, 3) << c.culprit;
        gErrorHandlersOn = false;
        // Drops the box of the first read; otherwise it would still be listed when the silent read
        // is checked.
        kivtest::clearPromptHistory();
        EXPECT_EQ(Read_Config_INI(ini()), 4);
        EXPECT_TRUE(boxes().isEmpty());
        TearDown();
    }
}

// The report of a bad number quotes the text of the file, not what it read as.
TEST_F(SettingsTest, BadNumberReportsQuoteTheFileText)
{
    // The values show where a converted number would differ from the text: 99999999999 does not
    // fit in 32 bits, and &H1FF would appear as 511. The smallest handle refused here is 256.
    struct Case { const char* lines; const char* quoted; };
    const Case cases[] = {
        {"[Flasher]\r\nCanInterface=5\r\nPcanBasicHandle=99999999999\r\n", "PcanBasicHandle: \"99999999999\""},
        {"[Flasher]\r\nCanInterface=5\r\nPcanBasicHandle=256\r\n", "PcanBasicHandle: \"256\""},
        {"[Flasher]\r\nCanInterface=5\r\nPcanBasicHandle=&H1FF\r\n", "PcanBasicHandle: \"&H1FF\""},
        {"[Flasher]\r\nPeakBaudRate=USER\r\nPeakBaudRateUser=&HFFFFF\r\n", "PeakBaudRateUser: \"&HFFFFF\""},
    };
    for (const Case& c : cases) {
        SetUp();
        gErrorHandlersOn = true;
        writeIni(c.lines);
        EXPECT_EQ(Read_Config_INI(ini()), 4) << c.quoted;
        const QStringList shown = boxes();
        ASSERT_EQ(shown.size(), 1) << c.quoted;
        EXPECT_TRUE(shown[0].contains(QString::fromLatin1(c.quoted))) << shown[0].toStdString();
        TearDown();
    }
}

TEST_F(SettingsTest, SaveUnknownKeyOrProductionKeyOutsideMakerMode)
{
    writeIni("[Flasher]\r\nCanInterface=5\r\n");
    const QByteArray before = fileText();
    // A second argument of -1 keeps the failure silent, while 0 shows a box. That is why the list
    // of boxes below holds two texts after three failed saves.
    EXPECT_EQ(Save_Config_INI("NoSuchKey", -1), 4);
    EXPECT_TRUE(boxes().isEmpty());
    EXPECT_EQ(Save_Config_INI("caninterface", 0), 4); // names are exact
    EXPECT_EQ(Save_Config_INI("ProductionVA", 0), 4);
    // A refused save must leave the file byte for byte as it was, with no empty key or section
    // added.
    EXPECT_EQ(fileText(), before);
    EXPECT_EQ(boxes(), (QStringList{"Save_Config_INI: Fehler beim Schreiben der ini-Einstellung caninterface",
                                    "Save_Config_INI: Fehler beim Schreiben der ini-Einstellung ProductionVA"}));
    // The language is reset before the command line is given, so that the next box comes in
    // English instead of the German used above.
    kiv::texts::resetLanguage();
    kiv::texts::setCommandLine("/LNGID 2");
    kivtest::clearPromptHistory();
    Save_Config_INI("NoSuchKey", 0);
    EXPECT_EQ(boxes(), QStringList{"Save_Config_INI: Error while writing ini settingNoSuchKey"});

    // The key refused above is accepted once this mode is on, so the refusal came from the mode
    // and not from the name.
    gKivMode = 1;
    gProductionVA = "VA1";
    EXPECT_EQ(Save_Config_INI("ProductionVA", 0), 0);
    EXPECT_EQ(key("Production", "ProductionVA"), "VA1");
}


TEST_F(SettingsTest, UnwritableFileFailsEveryWrite)
{
    // Both places for the file have to fail: a program folder that does not exist rules out a file
    // beside the program, and the blocked settings folder rules out the user's one.
    gAppPath = dir.file("missing/folder");
    settingsFolderBlocked(dir);
    gCanInterface = 3;
    EXPECT_EQ(Save_Config_INI("CanInterface", 0), 4);
    EXPECT_EQ(Save_Config_INI("SetItAll", 0), 4);
    EXPECT_EQ(boxes(), (QStringList{"Save_Config_INI: Fehler beim Schreiben der ini-Einstellung CanInterface",
                                    "Save_Config_INI: Fehler beim Schreiben der ini-Einstellung SetItAll"}));
    // A failed save leaves the setting in memory as it was, so the running program keeps the
    // chosen value.
    EXPECT_EQ(gCanInterface, 3);
}

TEST_F(SettingsTest, RecentProjectsCompactedAndRewritten)
{
    const QString a = dir.file("a.kiv"), b = dir.file("b.kiv");
    for (const QString& f : {a, b}) {
        QFile file(f);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    // The fields hold the text below [Eagle], the list expected in memory, and the keys
    // LastProjects0, 1 and so on expected in the file after the read.
    struct Case { QByteArray lines; QStringList want; QStringList keysAfter; };
    // Entries whose file is missing are dropped and the rest move up: with gone.kiv at 0 and a.kiv
    // at 1, a.kiv ends at 0 and key 1 is deleted. MaxLastProjects limits the keys looked at, so
    // with 1 the a.kiv at key 1 is neither read nor removed. A list with nothing to offer holds
    // one empty text instead of being empty, also when the limit is 0.
    const Case cases[] = {
        {"LastProjects0=" + dir.file("gone.kiv").toLocal8Bit() + "\r\nLastProjects1=" + a.toLocal8Bit() + "\r\n",
         {a}, {a, "<absent>", "<absent>"}},
        {"LastProjects1=" + a.toLocal8Bit() + "\r\nLastProjects3=" + b.toLocal8Bit() + "\r\n",
         {a, b}, {a, b, "<absent>", "<absent>"}},
        {"LastProjects0=" + a.toLocal8Bit() + "\r\nLastProjects1=" + b.toLocal8Bit() + "\r\n",
         {a, b}, {a, b, "<absent>"}},
        {"MaxLastProjects=1\r\nLastProjects0=\r\nLastProjects1=" + a.toLocal8Bit() + "\r\n",
         {QString()}, {"", a}},
        {"MaxLastProjects=0\r\nLastProjects0=" + a.toLocal8Bit() + "\r\n", {QString()}, {a}},
    };
    for (const Case& c : cases) {
        SetUp();
        writeIni("[Eagle]\r\n" + c.lines);
        // No save follows in this test: the read itself writes the compacted list back.
        Read_Config();
        EXPECT_EQ(gLastProjects, c.want) << c.lines.constData();
        for (int i = 0; i < c.keysAfter.size(); ++i)
            EXPECT_EQ(key("Eagle", QStringLiteral("LastProjects%1").arg(i)), c.keysAfter[i]) << c.lines.constData() << " key " << i;
        TearDown();
    }
}

TEST_F(SettingsTest, RecentProjectWriteDeletesStaleKeysBelowTen)
{
    const QString a = dir.file("a.kiv");
    QFile file(a);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    writeIni("[Eagle]\r\nLastProjects0=x\r\nLastProjects5=y\r\nLastProjects10=z\r\n");
    gLastProjects = {dir.file("gone.kiv"), a};
    // The save drops the missing file too, so a.kiv lands at key 0. Key 5 is deleted because the
    // shorter list no longer reaches it, while key 10 lies beyond the range cleaned up and stays.
    EXPECT_EQ(Save_Config_INI("LastProjects", 0), 0);
    EXPECT_EQ(key("Eagle", "LastProjects0"), a);
    EXPECT_EQ(key("Eagle", "LastProjects5"), "<absent>");
    EXPECT_EQ(key("Eagle", "LastProjects10"), "z");
}

TEST_F(SettingsTest, ProductionActiveSetsMakerAndProductionMode)
{
    // Values 1 and 2 both turn on gKivMode, but only 1 also sets gStartMode to 2; the value itself
    // is not copied into either global.
    struct Case { const char* value; int kiv; int start; };
    const Case cases[] = {{"0", 0, 0}, {"1", 1, 2}, {"2", 1, 0}};
    for (const Case& c : cases) {
        SetUp();
        writeIni(QByteArray("[Production]\r\nProductionActive=") + c.value + "\r\n[Flasher]\r\nFlasherActive=1\r\n");
        Read_Config();
        EXPECT_EQ(gKivMode, c.kiv) << c.value;
        EXPECT_EQ(gStartMode, c.start) << c.value;
        EXPECT_EQ(gFlasherActive, 1);
        TearDown();
    }
}

TEST_F(SettingsTest, CheckUpdateRecentDates)
{
    // Taken once, so that the stored text and the expected date agree even if midnight passes
    // during the test.
    const QDate today = QDate::currentDate();
    struct Case { QString stored; QDate want; };
    const Case cases[] = {
        {kiv::settings::dateText(today), today},
        {kiv::settings::dateText(today.addDays(-1)), today.addDays(-1)},
        {QString(), kZeroDate()},
        {"0", kZeroDate()},
        {"31.02.2020x", kZeroDate()},
    };
    for (const Case& c : cases) {
        SetUp();
        writeIni("[General]\r\nCheckUpdateRecent=" + c.stored.toLocal8Bit() + "\r\n");
        Read_Config();
        EXPECT_EQ(gCheckUpdateRecent, c.want) << c.stored.toStdString();
        TearDown();
    }
    gCheckUpdateRecent = today;
    ASSERT_EQ(Save_Config_INI("CheckUpdateRecent", 0), 0);
    // Without this reset the last check would pass on the value still in memory, even if the date
    // had not been saved.
    gCheckUpdateRecent = kZeroDate();
    writeIni(fileText()); // same text
    Read_Config();
    EXPECT_EQ(gCheckUpdateRecent, today);
}

TEST_F(SettingsTest, CommandLineFlashingTouchesNoFile)
{
    // In this mode the read takes its values from the gCmd globals, which therefore have to be set
    // first.
    gFlashCmdMode = 1;
    gCmdBaudCode = 0x1C;
    gCmdBlId = 0x7F0;
    gCmdBlIdExt = 0;
    gCmdBlIdNibble = 1;
    Read_Config();
    EXPECT_FALSE(QFile::exists(ini()));
    EXPECT_EQ(gPeakBaudRate, 0x1C);
    EXPECT_EQ(gBootloaderID, 0x7F0);
    EXPECT_EQ(gBlMsgType, 0);
    EXPECT_EQ(gBootloaderNibble, 1);
    // An extension flag of 1 gives message type 2 for the same identifier that had type 0 before;
    // type 1 does not arise from the flag.
    gCmdBlIdExt = 1;
    Read_Config();
    EXPECT_EQ(gBlMsgType, 2);
    EXPECT_EQ(gApiInstance, 0);
    EXPECT_EQ(gApiExeActive[0], 0); // no slot taken: the run touches no file
}

// The first argument is the ini name, the second the program name. The .upd part is removed only
// if the program name ends in it, in upper or lower case.
TEST(SettingsFileName, UpdateCopyUsesTheMainFile)
{
    using kiv::settings::mainIniFileName;
    EXPECT_EQ(mainIniFileName("KIV_Tevarin.ini", "KIV_Tevarin"), "KIV_Tevarin.ini");
    EXPECT_EQ(mainIniFileName("KIV_Tevarin.upd.ini", "KIV_Tevarin.upd"), "KIV_Tevarin.ini");
    EXPECT_EQ(mainIniFileName("KIV_Tevarin.upd.ini", "KIV_Tevarin.UPD"), "KIV_Tevarin.ini");
    EXPECT_EQ(mainIniFileName("KIV_Tevarin.UPD.ini", "KIV_Tevarin.UPD"), "KIV_Tevarin.UPD.ini"); // only lower case is removed
    EXPECT_EQ(mainIniFileName("KIV_Tevarin.upd.ini", "KIV_Tevarin"), "KIV_Tevarin.upd.ini");
}

TEST_F(SettingsTest, ProjectPathTakenOnlyWhenTheFolderExists)
{
    ASSERT_TRUE(QDir().mkpath(dir.file("projects")));
    struct Case { QString stored; QString want; };
    // This folder is not created: the fallback is used as it stands, without the check for
    // existence that a stored path has to pass.
    const QString builtIn = dir.file("builtin");
    // One trailing slash or backslash is cut off, but a lone slash stays, since cutting it would
    // leave no path at all.
    const Case cases[] = {
        {dir.file("projects"), dir.file("projects")},
        {dir.file("projects") + "/", dir.file("projects")},
        {dir.file("projects") + "\\", dir.file("projects")},
        {dir.file("missing"), builtIn},
        {"C:\\", builtIn},
        {"a/b\\c", builtIn},
        {"", builtIn},
        {"/", "/"},
    };
    for (const Case& c : cases) {
        SetUp();
        // Set before the read, because a stored path that is refused leaves this value standing.
        gProjectPath = builtIn;
        writeIni("[Eagle]\r\nProjectPath=" + c.stored.toLocal8Bit() + "\r\n[Flasher]\r\nS19Path=" + dir.file("nope").toLocal8Bit() + "\r\n");
        Read_Config();
        EXPECT_EQ(gProjectPath, c.want) << c.stored.toStdString();
        EXPECT_EQ(gS19Path, builtIn) << "S19Path falls back to the folder before ProjectPath is read";
        TearDown();
    }
}

TEST_F(SettingsTest, FirstStartInMakerModeWritesTheProductionSection)
{
    gKivMode = 1;
    // No ini text was written before, so this read finds no file and creates one with its
    // defaults.
    Read_Config();
    EXPECT_EQ(key("Production", "ProductionActive"), "0");
    // An empty text means that the key is there without a value; a missing key would read as
    // <absent>.
    EXPECT_EQ(key("Production", "ProductionLoginUserPassword"), "");
    EXPECT_EQ(key("Production", "ProductionComScanner"), "0");
}

// Where the settings file lies: beside the program only in a writable program folder that
// already holds one (a portable installation), otherwise in the user's settings folder.
TEST_F(SettingsTest, TheFileLiesBesideAPortableProgramElseInTheUserSettingsFolder)
{
    struct C {
        const char* name;
        bool folderExists;
        bool fileBeside;
        bool beside;
    };
    const C cases[] = {
        {"portable program folder", true, true, true},
        {"program folder without a settings file", true, false, false},
        {"no program folder", false, false, false},
    };
    const QString user = dir.file("config/kiv-tevarin/KIV_Tevarin.ini");
    for (const C& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row gets a folder named after itself, so a settings file made for one row cannot be
        // found by another.
        const QString program = dir.file(QString::fromLatin1(c.name).replace(' ', '_'));
        if (c.folderExists)
            ASSERT_TRUE(QDir().mkpath(program));
        if (c.fileBeside)
            ASSERT_TRUE(QFile(program + "/KIV_Tevarin.ini").open(QIODevice::WriteOnly));
        gAppPath = program;
        EXPECT_EQ(INI_File_Path(), c.beside ? program + "/KIV_Tevarin.ini" : user);
        // a write goes into that file and nowhere else
        ASSERT_EQ(INI_Write_Key("General", "Probe", QStringLiteral("1")), 0);
        EXPECT_EQ(QFile::exists(program + "/KIV_Tevarin.ini"), c.fileBeside);
        EXPECT_EQ(kiv::ini::readKey(c.beside ? program + "/KIV_Tevarin.ini" : user, "General", "Probe", "<absent>"), "1");
        // Removed so that the next row finds only its own write; the value 1 left by the second
        // row would satisfy the third.
        QFile::remove(user);
    }
}

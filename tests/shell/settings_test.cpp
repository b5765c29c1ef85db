// Settings file: first start, read rules and write forms.
#include "tests/shell/settings_fixture.h"
#include "shell/settings/settings_read.h"
#include "shell/settings/settings_values.h"
#include "shell/settings/slot_flags.h"
#include "platform/ini/ini_file.h"
#include "tests/common/recorders.h"
#include "shell/settings/settings_file.h"
#include "shell/settings/settings_lngptnr.h"
#include "shell/settings/settings_general.h"
#include "shell/settings/settings_flasher.h"
#include "shell/settings/settings_eagle.h"
#include "shell/settings/settings_production.h"

TEST_F(SettingsTest, FirstStartWritesEveryKeyFromTheVariables)
{
    Read_Config();
    ASSERT_TRUE(QFile::exists(ini()));
    EXPECT_EQ(key("LngPtnr", "LngId"), "1");
    EXPECT_EQ(key("Flasher", "PeakBaudRate"), "125k");
    EXPECT_EQ(key("Flasher", "BootloaderID"), "1FFFFFFX");
    EXPECT_EQ(key("Flasher", "BootloaderIDExt"), "1");
    EXPECT_EQ(key("Flasher", "CanInterface"), "0");
    EXPECT_EQ(key("Flasher", "TraceActive"), "0");
    EXPECT_EQ(key("Flasher", "ApiExeActive"), "0");
    EXPECT_EQ(key("Eagle", "InitialStart"), "0");
    EXPECT_EQ(key("Eagle", "MaxLastProjects"), "10");
    EXPECT_EQ(key("Eagle", "Product"), "");
    EXPECT_EQ(key("Eagle", "LibmakerHcs08Path"), "");
    EXPECT_EQ(key("Eagle", "LastProjects0"), "<absent>");
    EXPECT_EQ(key("Production", "ProductionActive"), "<absent>");
    EXPECT_TRUE(kivtest::promptHistory().empty());
}

TEST_F(SettingsTest, ReadRulesCorrectValuesOutOfRange)
{
    struct Case { const char* section; const char* key; const char* stored; std::function<int()> var; int want; const char* fileAfter; };
    const Case cases[] = {
        {"LngPtnr", "LngId", "3", [] { return gLngIdSetting; }, 1, "1"},
        {"LngPtnr", "LngId", "2", [] { return gLngIdSetting; }, 2, "2"},
        {"Flasher", "CanInterface", "3", [] { return gCanInterface; }, 3, "3"},
        {"Flasher", "CanInterface", "4", [] { return gCanInterface; }, 5, "4"},
        {"Flasher", "CanInterface", "-1", [] { return gCanInterface; }, 5, "-1"},
        {"Flasher", "CanInterface", "99999", [] { return gCanInterface; }, 5, "99999"},
        {"Flasher", "CanInterface", "&H8", [] { return gCanInterface; }, 8, "&H8"},
        {"Flasher", "CanInterface", "abc", [] { return gCanInterface; }, 0, "abc"},
        {"Flasher", "VectorChannelIndex", "64", [] { return gVectorChannelIndex; }, 0, "64"},
        {"Flasher", "VectorChannelIndex", "-1", [] { return gVectorChannelIndex; }, -1, "-1"},
        {"Flasher", "TraceActive", "7", [] { return gTraceActive; }, 1, "7"},
        {"Flasher", "TraceActive", "0", [] { return gTraceActive; }, 0, "0"},
        {"Production", "ProductionComScanner", "0", [] { return gProductionComScanner; }, 8, "0"},
        {"Production", "ProductionComScanner", "17", [] { return gProductionComScanner; }, 8, "17"},
        {"Production", "ProductionComScanner", "16", [] { return gProductionComScanner; }, 16, "16"},
        {"Production", "ProductionComDrucker", "0", [] { return gProductionComDrucker; }, 4, "0"},
        {"Production", "ProductionType", "2", [] { return gProductionType; }, 0, "2"},
        {"Eagle", "MaxLastProjects", "51", [] { return gMaxLastProjects; }, 10, "51"},
        {"Eagle", "MaxLastProjects", "-1", [] { return gMaxLastProjects; }, 10, "-1"},
        {"Eagle", "MaxLastProjects", "50", [] { return gMaxLastProjects; }, 50, "50"},
        {"Eagle", "InitialStart", "2", [] { return gInitialStart; }, kInitialStartUpdateProjects, "2"},
        {"Eagle", "InitialStart", "1331", [] { return gInitialStart; }, 1331, "1331"},
        {"Eagle", "InitialStart", "1", [] { return gInitialStart; }, 0, "0"},
        {"Flasher", "SontheimNetnumber", "1.5", [] { return gSontheimNetnumber; }, 2, "1.5"},
        {"Flasher", "SontheimNetnumber", " 2 5 ", [] { return gSontheimNetnumber; }, 25, "2 5"},
    };
    for (const Case& c : cases) {
        SetUp();
        writeIni(QByteArray("[") + c.section + "]\r\n" + c.key + "=" + c.stored + "\r\n");
        Read_Config();
        EXPECT_EQ(c.var(), c.want) << c.key << "=" << c.stored;
        EXPECT_EQ(key(c.section, c.key), QString::fromLatin1(c.fileAfter)) << c.key << "=" << c.stored;
        EXPECT_TRUE(boxes().isEmpty()) << c.key << "=" << c.stored << ": " << boxes().join("|").toStdString();
        TearDown();
    }
}

TEST_F(SettingsTest, KeyDefaultsApplyOnlyToMissingKeys)
{
    writeIni("[Flasher]\r\nTraceActive=\r\n");
    Read_Config();
    EXPECT_EQ(gTraceActive, 0);   // present but empty reads as 0
    EXPECT_EQ(gCanInterface, 5);  // missing: the read default
    EXPECT_EQ(gPeakBaudRate, 0x031C);
    EXPECT_EQ(gBootloaderID, 0x1FFFFFF0);
    EXPECT_EQ(gBlMsgType, 2);
    EXPECT_EQ(gSontheimNetnumber, 21);
    EXPECT_EQ(gProductionComScanner, 8);
    EXPECT_EQ(gEagleVersionSet, 4);
    EXPECT_TRUE(gLibmakerHcs08Path.endsWith("\\Freescale\\CodeWarrior for Microcontrollers V6.3\\prog\\"));
    EXPECT_EQ(gMaxLastProjects, 10);
    EXPECT_EQ(gLastProjects, QStringList{QString()});
}

TEST_F(SettingsTest, MixedCaseSectionsAndQuotedValues)
{
    writeIni("[lngptnr]\r\nlngid = \"2\"\r\n[FLASHER]\r\ncaninterface='3'\r\n\"ScriptPath\"=x\r\n");
    Read_Config();
    EXPECT_EQ(gLngIdSetting, 2);
    EXPECT_EQ(gCanInterface, 3);
    EXPECT_EQ(gScriptPath, "");   // a quoted key is another key
    gCanInterface = 8;
    EXPECT_EQ(Save_Config_INI("CanInterface", 0), 0);
    EXPECT_TRUE(fileText().contains("caninterface=8\r\n"));
}

TEST_F(SettingsTest, LongValuesReadCut)
{
    writeIni("[Flasher]\r\nScriptPath=" + QByteArray(1500, 'p') + "\r\n");
    Read_Config();
    EXPECT_EQ(gScriptPath.size(), 1023);
}

TEST_F(SettingsTest, BootloaderIdTexts)
{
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
        SetUp();
        writeIni(QByteArray("[Flasher]\r\nBootloaderID=") + c.id + "\r\nBootloaderIDExt=" + c.ext + "\r\n");
        Read_Config();
        EXPECT_EQ(gBootloaderID, c.wantId) << c.id;
        EXPECT_EQ(gBlMsgType, c.wantType) << c.id << " " << c.ext;
        EXPECT_EQ(gBootloaderNibble, c.wantNibble) << c.id;
        ASSERT_EQ(Save_Config_INI("BootloaderID", 0), 0);
        EXPECT_EQ(key("Flasher", "BootloaderID"), QString::fromLatin1(c.writtenId)) << c.id;
        ASSERT_EQ(Save_Config_INI("BootloaderIDExt", 0), 0);
        EXPECT_EQ(key("Flasher", "BootloaderIDExt"), c.wantType >= 1 ? "1" : "0") << c.id;
        TearDown();
    }
}

TEST_F(SettingsTest, FlasherDefaultOverridesIdAndBaud)
{
    writeIni("[Flasher]\r\nPeakBaudRate=500k\r\nBootloaderID=7FX\r\nBootloaderIDExt=0\r\nFlasherDefault=1\r\n");
    Read_Config();
    EXPECT_EQ(gBootloaderID, 0x1FFFFFF0);
    EXPECT_EQ(gBlMsgType, 2);
    EXPECT_EQ(gBootloaderNibble, 0);
    EXPECT_EQ(gPeakBaudRate, 0x031C);
}

TEST_F(SettingsTest, BaudRateNamesAndUserCode)
{
    struct Case { const char* baud; const char* user; int32_t want; const char* writtenBaud; const char* writtenUser; };
    const Case cases[] = {
        {"500k", "0", 0x001C, "500k", "&H0"},
        {" 125K ", "0", 0x031C, "125k", "&H0"},
        {"USER", "&H1234", 0x1234, "USER", "&H1234"},
        {"user", "&H8888", -30584, "USER", "&HFFFF8888"},
        {"USER", "&HFFFF8888", -30584, "USER", "&HFFFF8888"},
        {"USER", "0", 0x031C, "125k", "&H0"},
    };
    for (const Case& c : cases) {
        SetUp();
        writeIni(QByteArray("[Flasher]\r\nPeakBaudRate=") + c.baud + "\r\nPeakBaudRateUser=" + c.user + "\r\n");
        Read_Config();
        EXPECT_EQ(gPeakBaudRate, c.want) << c.baud << " " << c.user;
        Save_Config_INI("PeakBaudRate", 0);
        Save_Config_INI("PeakBaudRateUser", 0);
        EXPECT_EQ(key("Flasher", "PeakBaudRate"), QString::fromLatin1(c.writtenBaud)) << c.baud;
        EXPECT_EQ(key("Flasher", "PeakBaudRateUser"), QString::fromLatin1(c.writtenUser)) << c.user;
        TearDown();
    }
}

TEST_F(SettingsTest, BadNumbersEndTheReadWithAReport)
{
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
        kivtest::clearPromptHistory();
        EXPECT_EQ(Read_Config_INI(ini()), 4);
        EXPECT_TRUE(boxes().isEmpty());
        TearDown();
    }
}

// The report of a bad number quotes the text of the file, not what it read as.
TEST_F(SettingsTest, BadNumberReportsQuoteTheFileText)
{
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

TEST_F(SettingsTest, PcanBasicHandleOnlyForPcanBasic)
{
    writeIni("[Flasher]\r\nCanInterface=0\r\nPcanBasicHandle=300\r\n");
    EXPECT_EQ(Read_Config_INI(ini()), 0);
    EXPECT_EQ(gCanApiClients[0].BasicChannel, 0);
    SetUp();
    writeIni("[Flasher]\r\nCanInterface=5\r\nPcanBasicHandle=81\r\n");
    EXPECT_EQ(Read_Config_INI(ini()), 0);
    EXPECT_EQ(gCanApiClients[0].BasicChannel, 81);
}

TEST_F(SettingsTest, SaveUnknownKeyOrProductionKeyOutsideMakerMode)
{
    writeIni("[Flasher]\r\nCanInterface=5\r\n");
    const QByteArray before = fileText();
    EXPECT_EQ(Save_Config_INI("NoSuchKey", -1), 4);
    EXPECT_TRUE(boxes().isEmpty());
    EXPECT_EQ(Save_Config_INI("caninterface", 0), 4); // names are exact
    EXPECT_EQ(Save_Config_INI("ProductionVA", 0), 4);
    EXPECT_EQ(fileText(), before);
    EXPECT_EQ(boxes(), (QStringList{"Save_Config_INI: Fehler beim Schreiben der ini-Einstellung caninterface",
                                    "Save_Config_INI: Fehler beim Schreiben der ini-Einstellung ProductionVA"}));
    kiv::texts::resetLanguage();
    kiv::texts::setCommandLine("/LNGID 2");
    kivtest::clearPromptHistory();
    Save_Config_INI("NoSuchKey", 0);
    EXPECT_EQ(boxes(), QStringList{"Save_Config_INI: Error while writing ini settingNoSuchKey"});

    gKivMode = 1;
    gProductionVA = "VA1";
    EXPECT_EQ(Save_Config_INI("ProductionVA", 0), 0);
    EXPECT_EQ(key("Production", "ProductionVA"), "VA1");
}

// Neither a program folder nor a user settings folder that can be made (a file stands where
// its folder would be): every write fails.
void settingsFolderBlocked(const kivtest::ScratchDir& dir)
{
    QFile blocker(dir.file("blocker"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    qputenv("XDG_CONFIG_HOME", dir.file("blocker/config").toLocal8Bit());
}

TEST_F(SettingsTest, UnwritableFileFailsEveryWrite)
{
    gAppPath = dir.file("missing/folder");
    settingsFolderBlocked(dir);
    gCanInterface = 3;
    EXPECT_EQ(Save_Config_INI("CanInterface", 0), 4);
    EXPECT_EQ(Save_Config_INI("SetItAll", 0), 4);
    EXPECT_EQ(boxes(), (QStringList{"Save_Config_INI: Fehler beim Schreiben der ini-Einstellung CanInterface",
                                    "Save_Config_INI: Fehler beim Schreiben der ini-Einstellung SetItAll"}));
    EXPECT_EQ(gCanInterface, 3);
}

TEST_F(SettingsTest, RecentProjectsCompactedAndRewritten)
{
    const QString a = dir.file("a.kiv"), b = dir.file("b.kiv");
    for (const QString& f : {a, b}) {
        QFile file(f);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    struct Case { QByteArray lines; QStringList want; QStringList keysAfter; };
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
    EXPECT_EQ(Save_Config_INI("LastProjects", 0), 0);
    EXPECT_EQ(key("Eagle", "LastProjects0"), a);
    EXPECT_EQ(key("Eagle", "LastProjects5"), "<absent>");
    EXPECT_EQ(key("Eagle", "LastProjects10"), "z");
}

TEST_F(SettingsTest, ProductionActiveSetsMakerAndProductionMode)
{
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
    gCheckUpdateRecent = kZeroDate();
    writeIni(fileText()); // same text
    Read_Config();
    EXPECT_EQ(gCheckUpdateRecent, today);
}

TEST_F(SettingsTest, CommandLineFlashingTouchesNoFile)
{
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
    gCmdBlIdExt = 1;
    Read_Config();
    EXPECT_EQ(gBlMsgType, 2);
    EXPECT_EQ(gApiInstance, 0);
    EXPECT_EQ(gApiExeActive[0], 0); // no slot taken: the run touches no file
}

TEST_F(SettingsTest, SetItAllRoundTrip)
{
    gLngIdSetting = 2; gCheckUpdateSkip = "V1.40"; gPeakBaudRate = 0x1C; gScriptPath = dir.path();
    gCanInterface = 8; gSontheimNetnumber = 0; gVectorChannelIndex = 7; gTraPath = "t=r";
    gZNR = " Z 1 "; gMaxLastProjects = 20; gExportUserlibFolder = "\"quoted\"";
    gKivMode = 1;
    gProductionVA = "4711"; gProductionComScanner = 3; gProductionLoginUserName = "Müller";
    ASSERT_EQ(Save_Config_INI("SetItAll", 0), 0);
    EXPECT_EQ(gSontheimNetnumber, 21);
    EXPECT_TRUE(fileText().contains("M\xFCller"));  // Windows-1252 on disk
    const QByteArray text = fileText();
    EXPECT_LT(text.indexOf("[LngPtnr]"), text.indexOf("[General]"));
    EXPECT_LT(text.indexOf("[General]"), text.indexOf("[Flasher]"));
    EXPECT_LT(text.indexOf("[Flasher]"), text.indexOf("[Eagle]"));
    EXPECT_LT(text.indexOf("[Eagle]"), text.indexOf("[Production]"));

    kiv::settings::resetSettings();
    kiv::apislots::resetSlots();
    gAppPath = dir.path();
    gIniFileName = QStringLiteral("KIV_Tevarin.ini");
    Read_Config();
    EXPECT_EQ(gLngIdSetting, 2);
    EXPECT_EQ(gCheckUpdateSkip, "V1.40");
    EXPECT_EQ(gPeakBaudRate, 0x1C);
    EXPECT_EQ(gScriptPath, dir.path());
    EXPECT_EQ(gCanInterface, 8);
    EXPECT_EQ(gSontheimNetnumber, 21);
    EXPECT_EQ(gVectorChannelIndex, 7);
    EXPECT_EQ(gTraPath, "t=r");
    EXPECT_EQ(gZNR, "Z 1");          // values are trimmed on read
    EXPECT_EQ(gMaxLastProjects, 20);
    EXPECT_EQ(gExportUserlibFolder, "quoted");
    EXPECT_EQ(gProductionVA, "4711");
    EXPECT_EQ(gProductionComScanner, 3);
    EXPECT_EQ(gProductionLoginUserName, QString::fromUtf8("Müller"));
    EXPECT_TRUE(boxes().isEmpty()) << boxes().join("|").toStdString();
}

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
    const QString builtIn = dir.file("builtin");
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
    Read_Config();
    EXPECT_EQ(key("Production", "ProductionActive"), "0");
    EXPECT_EQ(key("Production", "ProductionLoginUserPassword"), "");
    EXPECT_EQ(key("Production", "ProductionComScanner"), "0");
}

TEST_F(SettingsTest, FirstStartInAFolderThatCannotBeWritten)
{
    gAppPath = dir.file("no/such/folder");
    settingsFolderBlocked(dir);
    Read_Config();
    EXPECT_EQ(boxes(), (QStringList{"Save_Config_INI: Fehler beim Schreiben der ini-Einstellung SetItAll",
                                    "Save_Config_INI: Fehler beim Schreiben der ini-Einstellung ApiExeActive"}));
    EXPECT_EQ(gLngIdSetting, 1);
    EXPECT_EQ(gPeakBaudRate, 0x031C);
}

TEST_F(SettingsTest, ProductChoiceAndTheDefaultProductMarker)
{
    struct Case { const char* initialStart; const char* product; int want; const char* written; };
    // products in name order: Alpha 0, Noxil_V2 1, Zeta 2
    const Case cases[] = {
        {"0", "Zeta", 2, "0"},
        {"0", "zeta", 0, "0"},           // exact match only: the index stays
        {"0", "Missing", 0, "0"},
        {"1", "Zeta", 1, "0"},           // the default product wins, the marker is consumed
        {"2", "Zeta", 2, "2"},
    };
    for (const Case& c : cases) {
        SetUp();
        gDataPath = dir.file("DATA");
        ASSERT_TRUE(QDir().mkpath(gDataPath));
        for (const char* p : {"Alpha", "Noxil_V2", "Zeta"}) {
            QFile f(gDataPath + "/IO_DEF_" + p + ".MDB");
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        }
        writeIni(QByteArray("[Eagle]\r\nInitialStart=") + c.initialStart + "\r\nProduct=" + c.product + "\r\n");
        Read_Config();
        EXPECT_EQ(gProduct_Index, c.want) << c.initialStart << " " << c.product;
        EXPECT_EQ(key("Eagle", "InitialStart"), c.written) << c.initialStart;
        gProduct_Index = 7; // beyond the list: lowered to the last product when written
        ASSERT_EQ(Save_Config_INI("Product", 0), 0);
        EXPECT_EQ(key("Eagle", "Product"), "Zeta");
        EXPECT_EQ(gProduct_Index, 2);
        TearDown();
    }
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
        QFile::remove(user);
    }
}

// The settings file's read and write rules that go through the program's binding of the
// settings port: the CAN layer's baud table and adapter families, the project databases'
// product list.
#include "tests/shell/settings_fixture.h"
#include "shell/settings/settings_read.h"
#include "shell/settings/settings_values.h"
#include "shell/settings/slot_flags.h"
#include "platform/ini/ini_file.h"
#include "projectdb/FKT_DB/fkt_db.h"
#include "shell/settings/settings_file.h"
#include "shell/settings/settings_lngptnr.h"
#include "shell/settings/settings_general.h"
#include "shell/settings/settings_flasher.h"
#include "shell/settings/settings_eagle.h"
#include "shell/settings/settings_production.h"

// Runs the settings file through its whole cycle: a test writes raw INI text or sets the global
// variables, calls Read_Config, Read_Config_INI or Save_Config_INI, and then compares both the
// variables and the text on disk. The two sides are checked separately because a value corrected
// in memory is often left as it was in the file. The settings are shared globals, so tests that
// loop over a table run the fixture's SetUp and TearDown around each row. A save can change
// variables as well as the file.
TEST_F(SettingsTest, FirstStartWritesEveryKeyFromTheVariables)
{
    Read_Config();
    ASSERT_TRUE(QFile::exists(ini()));
    EXPECT_EQ(key("LngPtnr", "LngId"), "1");
    // The rate is stored by name, not by code: the default 0x031C appears as 125k.
    EXPECT_EQ(key("Flasher", "PeakBaudRate"), "125k");
    // The last hex digit of the ID is written as X, so the default 0x1FFFFFF0 becomes 1FFFFFFX.
    EXPECT_EQ(key("Flasher", "BootloaderID"), "1FFFFFFX");
    EXPECT_EQ(key("Flasher", "BootloaderIDExt"), "1");
    EXPECT_EQ(key("Flasher", "CanInterface"), "0");
    EXPECT_EQ(key("Flasher", "TraceActive"), "0");
    EXPECT_EQ(key("Flasher", "ApiExeActive"), "0");
    EXPECT_EQ(key("Eagle", "InitialStart"), "0");
    EXPECT_EQ(key("Eagle", "MaxLastProjects"), "10");
    EXPECT_EQ(key("Eagle", "Product"), "");
    EXPECT_EQ(key("Eagle", "LibmakerHcs08Path"), "");
    // An empty project list writes no numbered entry, so a reader must cope with the key being
    // missing.
    EXPECT_EQ(key("Eagle", "LastProjects0"), "<absent>");
    EXPECT_EQ(key("Production", "ProductionActive"), "<absent>");
    EXPECT_TRUE(kivtest::promptHistory().empty());
}

TEST_F(SettingsTest, ReadRulesCorrectValuesOutOfRange)
{
    // var is a function because the variable has to be read after Read_Config has run, not while
    // the table is built. want is the value in memory, fileAfter the text on disk afterwards.
    struct Case { const char* section; const char* key; const char* stored; std::function<int()> var; int want; const char* fileAfter; };
    // Out-of-range values fall back in memory, but the file keeps its text except for LngId 3,
    // rewritten as 1, and InitialStart 1, rewritten as 0. Text is converted before the range
    // check: &H8 is hex 8, 1.5 rounds to 2, blanks inside " 2 5 " are skipped to give 25, and abc
    // gives 0, which is a valid CanInterface and so does not become 5.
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
        // The test framework has already called SetUp once before the body and calls TearDown once
        // more after it, so both must tolerate being repeated.
        SetUp();
        writeIni(QByteArray("[") + c.section + "]\r\n" + c.key + "=" + c.stored + "\r\n");
        Read_Config();
        EXPECT_EQ(c.var(), c.want) << c.key << "=" << c.stored;
        // The key is fetched through the normal read, which trims the value; that is why the
        // stored " 2 5 " is expected as "2 5".
        EXPECT_EQ(key(c.section, c.key), QString::fromLatin1(c.fileAfter)) << c.key << "=" << c.stored;
        // Corrections are silent: a bad value must not raise a message box at start-up.
        EXPECT_TRUE(boxes().isEmpty()) << c.key << "=" << c.stored << ": " << boxes().join("|").toStdString();
        TearDown();
    }
}

// Separates a key that exists without a value from one that is missing. An empty number counts as
// 0 and is then range-checked, while a missing key takes its read default.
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
    // With no stored projects the list holds one empty string rather than being empty, so code
    // that tests its length sees 1.
    EXPECT_EQ(gLastProjects, QStringList{QString()});
}

// Section and key names match in any case, blanks around the equals sign are ignored, and a
// surrounding pair of single or double quotes is taken off the value.
TEST_F(SettingsTest, MixedCaseSectionsAndQuotedValues)
{
    writeIni("[lngptnr]\r\nlngid = \"2\"\r\n[FLASHER]\r\ncaninterface='3'\r\n\"ScriptPath\"=x\r\n");
    Read_Config();
    EXPECT_EQ(gLngIdSetting, 2);
    EXPECT_EQ(gCanInterface, 3);
    EXPECT_EQ(gScriptPath, "");   // a quoted key is another key
    gCanInterface = 8;
    EXPECT_EQ(Save_Config_INI("CanInterface", 0), 0);
    // Saving replaces the value on the existing line and keeps the key's spelling from the file;
    // the quotes around the old value are gone.
    EXPECT_TRUE(fileText().contains("caninterface=8\r\n"));
}

// FlasherDefault=1 overrules stored values that are valid in themselves: 500k would give 0x001C,
// yet the result is 0x031C, and the ID returns to 0x1FFFFFF0 with message type 2.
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
    // USER takes the code from PeakBaudRateUser. A four-digit hex value is read as signed 16 bit:
    // &H8888 is 34952 - 65536 = -30584. It is written back with 32 bits as &HFFFF8888, which reads
    // as the same number. USER with code 0 has no usable rate and falls back to 125k.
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

// The stored handle reaches client slot 0 when the adapter is 5; with adapter 0 the 300 in the
// file is ignored and the channel stays 0.
TEST_F(SettingsTest, PcanBasicHandleOnlyForPcanBasic)
{
    writeIni("[Flasher]\r\nCanInterface=0\r\nPcanBasicHandle=300\r\n");
    EXPECT_EQ(Read_Config_INI(ini()), 0);
    EXPECT_EQ(gCanApiClients[0].BasicChannel, 0);
    // Starts over, so that the second half cannot pass or fail on what the first read left in the
    // slot.
    SetUp();
    writeIni("[Flasher]\r\nCanInterface=5\r\nPcanBasicHandle=81\r\n");
    EXPECT_EQ(Read_Config_INI(ini()), 0);
    EXPECT_EQ(gCanApiClients[0].BasicChannel, 81);
}

TEST_F(SettingsTest, SetItAllRoundTrip)
{
    // Several values are chosen to strain the file format: an equals sign inside a value, outer
    // and inner blanks, quotes, and a letter outside ASCII.
    gLngIdSetting = 2; gCheckUpdateSkip = "V1.40"; gPeakBaudRate = 0x1C; gScriptPath = dir.path();
    gCanInterface = 8; gSontheimNetnumber = 0; gVectorChannelIndex = 7; gTraPath = "t=r";
    gZNR = " Z 1 "; gMaxLastProjects = 20; gExportUserlibFolder = "\"quoted\"";
    gKivMode = 1;
    gProductionVA = "4711"; gProductionComScanner = 3; gProductionLoginUserName = "Müller";
    ASSERT_EQ(Save_Config_INI("SetItAll", 0), 0);
    // The save corrects the variable itself, not just the written text: 0 has become 21 before the
    // file is read again.
    EXPECT_EQ(gSontheimNetnumber, 21);
    EXPECT_TRUE(fileText().contains("M\xFCller"));  // Windows-1252 on disk
    const QByteArray text = fileText();
    // The order of the sections in the file is fixed, so these positions must keep rising.
    EXPECT_LT(text.indexOf("[LngPtnr]"), text.indexOf("[General]"));
    EXPECT_LT(text.indexOf("[General]"), text.indexOf("[Flasher]"));
    EXPECT_LT(text.indexOf("[Flasher]"), text.indexOf("[Eagle]"));
    EXPECT_LT(text.indexOf("[Eagle]"), text.indexOf("[Production]"));

    // Clears the variables so that the values checked below can come from nowhere but the file.
    // Folder and file name are set again afterwards so that Read_Config finds the file just
    // written.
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
    // Outer quotes do not survive the round trip, because the read takes them for delimiters.
    EXPECT_EQ(gExportUserlibFolder, "quoted");
    EXPECT_EQ(gProductionVA, "4711");
    EXPECT_EQ(gProductionComScanner, 3);
    EXPECT_EQ(gProductionLoginUserName, QString::fromUtf8("Müller"));
    EXPECT_TRUE(boxes().isEmpty()) << boxes().join("|").toStdString();
}

TEST_F(SettingsTest, FirstStartInAFolderThatCannotBeWritten)
{
    gAppPath = dir.file("no/such/folder");
    settingsFolderBlocked(dir);
    Read_Config();
    // A first start writes twice, the full set and then the instance slot list, and each failed
    // write reports itself once in that order. The failures do not stop the start: the defaults
    // below are still in force.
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
        // The product list comes from the file names alone, so empty files are enough; the part
        // between IO_DEF_ and .MDB is the product name.
        for (const char* p : {"Alpha", "Noxil_V2", "Zeta"}) {
            QFile f(gDataPath + "/IO_DEF_" + p + ".MDB");
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        }
        writeIni(QByteArray("[Eagle]\r\nInitialStart=") + c.initialStart + "\r\nProduct=" + c.product + "\r\n");
        Read_Config();
        EXPECT_EQ(gProduct_Index, c.want) << c.initialStart << " " << c.product;
        EXPECT_EQ(key("Eagle", "InitialStart"), c.written) << c.initialStart;
        gProduct_Index = 7; // beyond the list: lowered to the last product when written
        // Index 7 does not fit three products, so the save lowers it to 2 in the variable as well
        // and writes that product's name.
        ASSERT_EQ(Save_Config_INI("Product", 0), 0);
        EXPECT_EQ(key("Eagle", "Product"), "Zeta");
        EXPECT_EQ(gProduct_Index, 2);
        TearDown();
    }
}

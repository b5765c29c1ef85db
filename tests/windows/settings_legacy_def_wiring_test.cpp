// The legacy binary settings file's record read through the program's binding of the
// settings port (the baud rate written by its name from the CAN layer's table, the product
// index of the project databases' list).
#include "tests/shell/legacy_def_fixture.h"
#include "projectdb/FKT_DB/fkt_db.h"
#include "shell/settings/settings_read.h"
#include "shell/settings/settings_flasher.h"
#include "shell/settings/settings_eagle.h"
#include "shell/settings/settings_production.h"

TEST_F(LegacyDef, RecordBecomesTheSettingsFileAndABackup)
{
    writeIni("[Eagle]\r\nZnr=OLD\r\n[Flasher]\r\nPeakBaudRate=500k\r\n");
    writeDef(typical().bytes());
    Read_Config();
    EXPECT_FALSE(QFile::exists(def()));
    QFile bak(def() + ".bak");
    ASSERT_TRUE(bak.open(QIODevice::ReadOnly));
    EXPECT_EQ(bak.readAll(), typical().bytes());
    EXPECT_EQ(key("Flasher", "PeakBaudRate"), "250k") << "the legacy file wins";
    EXPECT_EQ(key("Eagle", "Znr"), "") << "keys it does not carry get the program defaults";
    EXPECT_EQ(key("Eagle", "EaglePath"), "/opt/eagle/bin");
    EXPECT_EQ(key("Eagle", "ProjectPath"), dir.file("projects"));
    EXPECT_EQ(key("Flasher", "ScriptPath"), "/scripts");
    EXPECT_EQ(key("Flasher", "BootloaderID"), "7X0");
    EXPECT_EQ(gMcuFamilyIndex, 3);
    EXPECT_EQ(gBootloaderNibble, 1);
    EXPECT_EQ(gBlMsgType, 0);
    EXPECT_EQ(gWerksdatenbank_Path, dir.file("werk.mdb"));
    EXPECT_EQ(gLogdatenbankOldPath, "/old/logs");
    EXPECT_EQ(gLogdatenbank_Path, "/data/log.mdb");
    EXPECT_EQ(gProductionVA, "VA-7");
    EXPECT_EQ(gProductionFA, "FA-9");
    EXPECT_EQ(gProductionEditor, "editor");
    EXPECT_EQ(gProductionVAIndex, 4);
    EXPECT_EQ(gProductionFAIndex, 5);
    EXPECT_EQ(gInitialStart, 0);
    EXPECT_TRUE(kivtest::promptHistory().empty()) << boxes().join('\n').toStdString();

    // The next start reads the INI file.
    gPeakBaudRate = 0;
    Read_Config();
    EXPECT_EQ(key("Flasher", "PeakBaudRate"), "250k");
}

TEST_F(LegacyDef, ValuesOutOfRangeBecomeTheDefaults)
{
    writeDef(typical().integer(156, 9).integer(158, -3).bytes());
    EXPECT_EQ(Read_Config_DEF(def()), 0);
    EXPECT_EQ(gMcuFamilyIndex, 2);
    EXPECT_EQ(gProduct_Index, 0);
    writeDef(typical().integer(156, 0).bytes());
    EXPECT_EQ(Read_Config_DEF(def()), 0);
    EXPECT_EQ(gMcuFamilyIndex, 2) << "family 0 becomes HCS08";
}

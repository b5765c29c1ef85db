// The installation settings of the factory and log stores: defaults, the protected ERP
// password and the test-field share as root of the database search.
#include "shell/helpers/db_locations.h"
#include "tests/shell/settings_fixture.h"
#include "shell/settings/settings_read.h"
#include "shell/settings/settings_file.h"
#include "shell/settings/settings_production.h"
#include "shell/settings/settings_stores.h"

// Puts ini text or settings globals in place, runs the real read, save or database search, and
// compares the globals with the keys in the file. Globals and file are the state the steps share,
// so order counts: the file is written before Read_Config, and globals are cleared between a save
// and the read that must restore them.
TEST_F(SettingsTest, StoreSettingsHaveTheirDefaults)
{
    writeIni("[Production]\r\nProductionActive=2\r\n");
    Read_Config();
    EXPECT_EQ(gTestFieldShare_Path, "P:/Duzozeza/Serienverwaltung");
    EXPECT_EQ(gErpPassword, "tulem");
    EXPECT_EQ(gProductionShare_Path, "");
    EXPECT_EQ(gSqlServerKiv, "");
    EXPECT_EQ(gWerksdatenIoDef_Path, "");
    EXPECT_EQ(gOldLogRetestPartNumber, "");
}

TEST_F(SettingsTest, ErpPasswordIsStoredProtectedAndTheOthersAsWritten)
{
    // A save of ProductionVA returns 4 without this mode, so it is set before the Production keys
    // are saved.
    gKivMode = 1;
    gErpPassword = "erp-geheim";
    gSqlServerLog = "odbc:DSN=log;Pwd=x";
    gErpWorkPlanMaterial1 = "700100";
    gWerksdatenIoDef_Path = "/srv/werksdaten/IO_DEF";
    ASSERT_EQ(Save_Config_INI("SetItAll", 0), 0);
    EXPECT_FALSE(fileText().contains("erp-geheim"));
    EXPECT_TRUE(key("Production", "ErpPassword").startsWith("enc1:"));
    EXPECT_EQ(key("Production", "SqlServerLog"), "odbc:DSN=log;Pwd=x");
    // Emptied so that the values checked below can come only from the file, the password by way of
    // its protected form.
    gErpPassword.clear();
    gErpWorkPlanMaterial1.clear();
    gWerksdatenIoDef_Path.clear();
    Read_Config();
    EXPECT_EQ(gErpPassword, "erp-geheim");
    EXPECT_EQ(gErpWorkPlanMaterial1, "700100");
    EXPECT_EQ(gWerksdatenIoDef_Path, "/srv/werksdaten/IO_DEF");
}

TEST_F(SettingsTest, TheTestFieldShareIsTheRootOfTheDatabaseSearch)
{
    // The share folder is held outside the settings globals; emptied here, it can get its value
    // only from the read below.
    kiv::helpers::setProductionShareFolder({});
    const QString share = dir.file("feld");
    QDir().mkpath(share + "/Werksdaten/Werksdaten_CAN_Baugruppen");
    QFile f(share + "/Werksdaten/Werksdaten_CAN_Baugruppen/KIV_Moduldaten.mdb");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    writeIni(("[Production]\r\nProductionActive=2\r\nTestFieldSharePath=" + share + "\r\n").toUtf8());
    Read_Config();
    EXPECT_EQ(kiv::helpers::productionBaseFolder(), share);
    EXPECT_EQ(gWerksdatenbank_Path, f.fileName());
}

TEST_F(SettingsTest, AServerFactoryStoreCountsAsFound)
{
    gKivMode = 1;
    // A connection text names no file on disk, yet the search must keep it unchanged and set the
    // OK flag.
    gWerksdatenbank_Path = "odbc:Driver={PostgreSQL Unicode};Server=db1;Database=factory;";
    QString report;
    Locate_Databases(report);
    EXPECT_TRUE(gWerksdatenbank_OK);
    EXPECT_EQ(gWerksdatenbank_Path, "odbc:Driver={PostgreSQL Unicode};Server=db1;Database=factory;");
}

// The remembered production password is never stored in clear.
#include "tests/shell/settings_fixture.h"
#include "shell/settings/settings_read.h"
#include "shell/settings/settings_file.h"
#include "shell/settings/settings_production.h"

TEST_F(SettingsTest, PasswordStoredProtectedAndReadBack)
{
    gKivMode = 1;
    gProductionLoginUserPassword = "geheim123";
    ASSERT_EQ(Save_Config_INI("ProductionLoginUserPassword", 0), 0);
    EXPECT_FALSE(fileText().contains("geheim123"));
    // The prefix marks a protected value; a stored password without it is read as clear text, as
    // the next test shows.
    EXPECT_TRUE(key("Production", "ProductionLoginUserPassword").startsWith("enc1:"));
    // Emptied so that the value found after Read_Config() can only come from the file.
    gProductionLoginUserPassword.clear();
    Read_Config();
    EXPECT_EQ(gProductionLoginUserPassword, "geheim123");
}

TEST_F(SettingsTest, ClearPasswordAcceptedAndProtectedAtTheNextWrite)
{
    writeIni("[Production]\r\nProductionActive=2\r\nProductionLoginUserPassword=plain pw\r\n");
    Read_Config();
    EXPECT_EQ(gProductionLoginUserPassword, "plain pw");
    // This write does not name the password, yet it replaces the clear text in the file too.
    ASSERT_EQ(Save_Config_INI("SetItAll", 0), 0);
    EXPECT_FALSE(fileText().contains("plain pw"));
    EXPECT_TRUE(boxes().isEmpty());
}

TEST_F(SettingsTest, PasswordUnderAnotherKeyReadsEmpty)
{
    gKivMode = 1;
    gProductionLoginUserPassword = "pw";
    ASSERT_EQ(Save_Config_INI("ProductionLoginUserPassword", 0), 0);
    // The stored value was protected with the first key, so it can no longer be opened. The read
    // then gives an empty password and shows no box.
    kiv::protect::setKeyFilePath(dir.file("other.key"));
    Read_Config();
    EXPECT_EQ(gProductionLoginUserPassword, "");
    EXPECT_TRUE(boxes().isEmpty());
}

TEST_F(SettingsTest, NoKeyMeansNoWriteRatherThanClearText)
{
    QFile bad(dir.file("bad.key"));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write("x");
    // Closing puts the byte on disk before the key file is used.
    bad.close();
    kiv::protect::setKeyFilePath(dir.file("bad.key"));
    gKivMode = 1;
    gProductionLoginUserPassword = "pw-in-clear";
    // With an unusable key the save returns 4 and leaves the password out of the file. The one box
    // shown must not quote it either.
    EXPECT_EQ(Save_Config_INI("ProductionLoginUserPassword", 0), 4);
    EXPECT_FALSE(fileText().contains("pw-in-clear"));
    ASSERT_EQ(boxes().size(), 1);
    EXPECT_FALSE(boxes()[0].contains("pw-in-clear"));
}

// Settings file: first start, read rules and write forms.
#include "tests/shell/settings_fixture.h"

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
    EXPECT_TRUE(kiv::prompt::history().empty());
}

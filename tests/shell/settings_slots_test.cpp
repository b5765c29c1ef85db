// Program instance slots through the settings file (another instance simulated).
#include "tests/shell/settings_fixture.h"
#include "shell/settings/settings_read.h"
#include "tests/common/shell_recorders.h"
#include "shell/settings/program_name.h"
#include "shell/settings/slot_flags.h"
#include "shell/settings/settings_file.h"

namespace {
// The fallback text tells a missing key from one that is there but empty.
QString exeList() { return INI_Read_Key("Flasher", "ApiExeActive", "<absent>"); }
}

TEST_F(SettingsTest, SlotChoice)
{
    // Gives the stored list, whether another instance runs, and then the expected slot, return
    // value and rewritten list. The lowest free slot is taken: "0,2" leaves 1 free and becomes
    // "0,1,2". With no slot free the result is 5 and slot 5 is shared.
    struct Case { const char* stored; bool other; int slot; int result; const char* after; };
    const Case cases[] = {
        {"0,1,2", false, 0, 0, "0"},           // first instance: slot 0, stale entries dropped
        {"", true, 0, 0, "0"},
        {"0", true, 1, 0, "0,1"},
        {"0,1", true, 2, 0, "0,1,2"},
        {"0,2", true, 1, 0, "0,1,2"},
        {"1", true, 0, 0, "0,1"},
        {" 0 , 1 ", true, 2, 0, "0,1,2"},
        {"0,x,1", true, 2, 0, "0,1,2"},        // a bad entry keeps its position
        {"0,1,2,3,4", true, 5, 0, "0,1,2,3,4,5"},
        {"0,1,2,3,4,5", true, 5, 5, "0,1,2,3,4,5"},
        {"0,1,2,3,4,9", true, 5, 5, "0,1,2,3,4,5"},
    };
    for (const Case& c : cases) {
        // Called by hand for each case, because a slot once taken is kept: the second call below
        // only refreshes it. Without the reset the next case would not choose anew.
        SetUp();
        // SetUp() does not touch this flag, so each case must set it itself.
        otherRunning = c.other;
        writeIni(QByteArray("[Flasher]\r\nApiExeActive=") + c.stored + "\r\n");
        EXPECT_EQ(Manage_Api_Exe_Read(), c.result) << c.stored;
        EXPECT_EQ(gApiInstance, c.slot) << c.stored;
        EXPECT_EQ(exeList(), QString::fromLatin1(c.after)) << c.stored;
        EXPECT_EQ(boxes().size(), c.result == 5 ? 1 : 0) << c.stored;
        // later calls only refresh
        EXPECT_EQ(Manage_Api_Exe_Read(), 0);
        EXPECT_EQ(gApiInstance, c.slot);
        TearDown();
    }
}

TEST_F(SettingsTest, AllSlotsTakenWarning)
{
    otherRunning = true;
    writeIni("[Flasher]\r\nApiExeActive=0,1,2,3,4,5\r\n");
    bool lockFreeWhileShown = false;
    kiv::prompt::setScriptedHandler([&](const kiv::prompt::Request& r) {
        // Tries to take the start lock while the box is open. It succeeds only if the lock was
        // released before the box, so a waiting box does not hold up other instances.
        kiv::instance::StartLock probe(kiv::settings::programName(), 0);
        lockFreeWhileShown = probe.locked();
        return kiv::prompt::defaultAnswer(r);
    });
    Manage_Api_Exe_Read();
    EXPECT_TRUE(lockFreeWhileShown);
    ASSERT_EQ(boxes().size(), 1);
    EXPECT_TRUE(boxes()[0].startsWith("Manage_Api_Exe_Read: Sind mehr als 5 "));
    EXPECT_TRUE(boxes()[0].endsWith(".exe Dateien parallel geöffnet? Es können maximal 5 geöffnet werden"));
    // Masked, because the style may carry button flags besides the icon.
    EXPECT_EQ(kivtest::promptHistory()[0].style & kiv::prompt::Critical, kiv::prompt::Critical);
}

TEST_F(SettingsTest, ReleaseAtExit)
{
    // atStart is the list from which the slot is taken, stored the list the file holds when the
    // slot is released.
    struct Case { const char* atStart; const char* stored; int slot; bool other; const char* after; };
    const Case cases[] = {
        {"0,2", "0,1,2", 1, true, "0,2"},
        {"", "0", 0, false, ""},
        {"", "0,1", 0, true, "1"},   // another instance still runs: its slot stays listed
    };
    for (const Case& c : cases) {
        SetUp();
        writeIni(QByteArray("[Flasher]\r\nApiExeActive=") + c.atStart + "\r\n");
        // Slot 0 is reached by starting as the only instance, slot 1 by starting beside another
        // one.
        otherRunning = c.slot != 0;
        Manage_Api_Exe_Read();
        ASSERT_EQ(gApiInstance, c.slot);
        // Stands for changes made by other instances in the meantime. The release works on this
        // list: from "0,1" slot 0 is removed and "1" remains.
        writeIni(QByteArray("[Flasher]\r\nApiExeActive=") + c.stored + "\r\n");
        otherRunning = c.other;
        EXPECT_EQ(Release_Api_Exe_Slot(), 0);
        EXPECT_EQ(exeList(), QString::fromLatin1(c.after)) << c.stored;
        TearDown();
    }
}

TEST_F(SettingsTest, EagleSlots)
{
    otherRunning = true;
    writeIni("[Flasher]\r\nApiExeActive=0\r\nApiEagleActive=0,1,x,7\r\n");
    Read_Config();
    // Slot 0 is listed as taken and another instance runs, so this one gets slot 1.
    EXPECT_EQ(gApiInstance, 1);
    // slot 0 runs EAGLE and stays; slot 1 (ours) runs none: cleared and written
    EXPECT_EQ(INI_Read_Key("Flasher", "ApiEagleActive", "<absent>"), "0");
    // -1 means that another instance runs EAGLE, here the one in slot 0; 0 means that none does.
    EXPECT_EQ(Api_Eagle_Other_Active(), -1);
    writeIni("[Flasher]\r\nApiExeActive=1\r\nApiEagleActive=1,2\r\n");
    // Refreshes which slots are taken before the EAGLE list is written. Only slot 1 is still
    // listed, so entry 2 belongs to no instance and is dropped.
    Manage_Api_Exe_Read();
    Manage_Api_Eagle_Write();
    EXPECT_EQ(INI_Read_Key("Flasher", "ApiEagleActive", "<absent>"), "");   // slot 2 not taken, 1 is ours
    EXPECT_EQ(Api_Eagle_Other_Active(), 0);
    EXPECT_EQ(Api_Exe_Active_Text(), "1");
}

TEST_F(SettingsTest, FirstStartTakesTheSlot)
{
    // No settings file exists yet; reading the configuration creates the entry and claims slot 0.
    Read_Config();
    EXPECT_EQ(INI_Read_Key("Flasher", "ApiExeActive", "<absent>"), "0");
    // A taken slot is flagged with -1.
    EXPECT_EQ(gApiExeActive[0], -1);
}

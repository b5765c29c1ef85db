// /FLASH_CMD end to end against a kiv-modsim that serves the paced hub itself: the
// program is a socket participant as always, the modules are the hub's local ones.
#include "tests/common/flash_cmd_rig.h"

#include <gtest/gtest.h>

TEST(FlashCmdServedHub, ASimulatorServingThePacedHubIsFlashedAndTheRunEndsWithZero)
{
    flashcmd::Rig rig(true, true);
    ASSERT_TRUE(rig.ok()) << rig.error().toStdString();
    const uint32_t start = 0x1900;
    const int size = 2048;
    rig.writeFile("app.s19", flashcmd::s1File(start, size));
    ASSERT_TRUE(rig.startSim({"--serial", "4660", "--app-baud", "3", "--bl-baud", "3"})) << rig.error().toStdString();
    EXPECT_TRUE(rig.hubAddress().startsWith("127.0.0.1:"));
    const flashcmd::RunResult r = rig.run({"/FLASH_CMD", "/S19_FILE", "@/app.s19", "/BAUDRATE", "500k"}, 30000);
    EXPECT_TRUE(r.finished) << r.standardError.toStdString();
    EXPECT_EQ(r.exitCode, 0) << r.standardError.toStdString();
    ASSERT_TRUE(rig.stopSim());
    EXPECT_EQ(rig.simFlash(), flashcmd::s1Image(start, size));
}

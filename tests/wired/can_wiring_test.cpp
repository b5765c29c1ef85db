// The CAN layer's cases that run through the program's wiring: the batch exit with the main
// window's cleanup, and a failed send of command-line flashing reported as a bus failure.
#include "windows/main/wiring.h"
#include "can/can_access.h"
#include "can/can_globals.h"
#include "can/can_message_build.h"
#include "production/production_log.h"
#include "shell/helpers/batch_exit.h"
#include "shell/settings/settings_flasher.h"
#include "shell/shell_globals.h"
#include "tests/common/canbus_fixture.h"
#include "tests/common/station_profiles_low.h"

#include <cstdlib>
#include <gtest/gtest.h>

namespace {

TEST(PreExitProcessDeath, EndsWithTheCodeAfterTheCleanup)
{
    EXPECT_EXIT(
        {
            kiv::production::resetProductionLog();
            PreExitProcess(17, QString());
        },
        ::testing::ExitedWithCode(17), "");
}

class AccessLayerTest : public kivtest::CanBusFixture {
protected:
    void SetUp() override
    {
        CanBusFixture::SetUp();
        kivtest::profiles::language(2);
        gCanInterface = 0;
    }
};

} // namespace

TEST_F(AccessLayerTest, FailedSendInCommandLineFlashingEndsWithCode22)
{
    EXPECT_EXIT(
        {
            kiv::wiring::wireCanAccess();
            gFlashCmdMode = 1;
            CAN_Message m = kiv::can::makeMessage(0x100, 0, {1});
            int32_t code = 0x80;
            CAN_Send_Error(m, code);
            std::exit(0);
        },
        ::testing::ExitedWithCode(22), "");
}

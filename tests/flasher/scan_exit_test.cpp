// Command-line flashing ends the process with exit code 16 or 17 when the scan finds no
// module or times out (real exit path, in a child process).
#if __has_include("can/transport/virtual_bus_hub.h")
#include "flasher/automaton/automaton_port.h"
#include "tests/flasher/scan_test_support.h"

#include "shell/shell_globals.h"

using namespace kiv::sim;

namespace {

class ScanExit : public ScanBusTest {
protected:
    void SetUp() override
    {
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        ScanBusTest::SetUp();
        kiv::automaton::resetAutomatonPort();   // the real exit
        gFlashCmdMode = 1;
    }
    void TearDown() override
    {
        gFlashCmdMode = 0;
        ScanBusTest::TearDown();
    }
};

} // namespace

TEST_F(ScanExit, NoModuleEndsWithCode16)
{
    ModuleConfig absent = kivtest::modsimModule(1);
    EXPECT_EXIT(
        {
            ModuleConfig old;
            old.generation = Generation::Old;
            start({old});
            scan(absent, 3000);
            std::_Exit(99);
        },
        ::testing::ExitedWithCode(16), "");
}

TEST_F(ScanExit, SilentModuleEndsWithCode17)
{
    EXPECT_EXIT(
        {
            ModuleConfig c = kivtest::modsimModule(1);
            start({c});
            bus->withModule(0, [](SimModule& m) { m.addFault({FaultTarget::Address, FaultKind::NoAnswer, 0, 0, -1}); });
            scan(c, 5000);
            std::_Exit(99);
        },
        ::testing::ExitedWithCode(17), "");
}

#endif

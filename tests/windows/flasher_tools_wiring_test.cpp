// The program's wiring of the flasher tools: the S19 manager window behind its menu item,
// the S19 tools and the EEPROM database item reach their commands, the automaton's frames
// reach the module-test receiver.
#include "flasher/automaton/automaton_port.h"
#include "moduletest/modtest_receiver.h"
#include "windows/s19manager/frm_s19_manage.h"
#include "records/service_window_flags.h"
#include "windows/main/menu_actions.h"
#include "windows/main/menu_handlers.h"
#include "windows/main/menu_wiring.h"
#include "shell/windows/window_list.h"
#include "shell/windows/window_registry.h"
#include "tests/common/all_state.h"
#include "tests/windows/menu_tree.h"

#include <QAction>
#include <QCoreApplication>
#include <gtest/gtest.h>

namespace {

// Checks the connections that the program makes between menu, ports and tools, not the tools
// themselves. One test binds the program's ports, triggers a menu item and expects the S19 manager
// window; the other hands a frame to the automaton's port and expects its value in a module-test
// cell. Ports, tables and windows are shared by the whole process, so the state is reset before
// and after each test.
class FlasherToolsWiring : public ::testing::Test {
protected:
    void SetUp() override { kivtest::resetAllState(); }
    void TearDown() override
    {
        // Runs after the test that opens no manager too. Unloading and delivering pending events
        // come first, while the test's ports are still bound.
        frmS19Manage_Unload();
        QCoreApplication::processEvents();
        kiv::menu::toolPort() = kiv::menu::defaultToolPort();
        kiv::menu::menuPort() = kiv::menu::MenuPort{};
        kivtest::resetAllState();
    }
};

TEST_F(FlasherToolsWiring, MenuItemsAreEnabledAndTheManagerOpens)
{
    EXPECT_TRUE(kiv::windows::windowBuilt(kiv::windows::Window::frmS19Manage));
    auto w = kivtest::makeMenuWindow();
    kiv::menu::connectMainMenu(w.get());
    for (const char* name : {"mManageS19", "mMergeS19", "mS19ReadS0", "mS19WriteS0", "mEEPROM_DB_to_script"})
        EXPECT_TRUE(kivtest::item(w.get(), name)->isEnabled()) << name;
    // Has to come before the trigger, since the menu item's action works through the bound ports.
    kiv::menu::installProgramPorts();   // what the main window's load binds
    EXPECT_TRUE(bool(kiv::menu::toolPort().eepromDbString));
    kivtest::item(w.get(), "mManageS19")->trigger();
    // ASSERT ends the test here, because the next line uses the pointer.
    ASSERT_NE(s19ManageWindow(), nullptr);
    EXPECT_TRUE(s19ManageWindow()->isVisible());
}

TEST_F(FlasherToolsWiring, AutomatonFramesReachTheReceiver)
{
    kiv::moduletest::ModtestTables t;
    // The data point finds its block by the name B, and the block finds the frame by its
    // identifier 0x55. Bits 0 to 7 are the first data byte, so 42 in DATA[0] arrives as the text
    // 42.
    t.blocks.push_back({"B", 0x55, 1, "", "", 0});
    kiv::moduletest::ModtestDp d;
    d.variable_Name = "v";
    d.CAN_Block_Name = "B";
    d.bit_start = "0";
    d.bit_length = "8";
    t.dps.push_back(d);
    Modultest_Set_Tables(t);
    QString cell;
    kiv::moduletest::ModuleTestView v;
    v.setCell = [&](int, const QString& text) { cell = text; };
    kiv::moduletest::setModuleTestView(v);
    gModtestActive = 1;
    CAN_Message m;
    m.ID = 0x55;
    m.LEN = 1;
    m.DATA[0] = 42;
    kiv::automaton::automatonPort().moduleTestReceive(m);
    EXPECT_EQ(cell, "42");
}

} // namespace

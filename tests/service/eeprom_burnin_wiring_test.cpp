// The program's wiring opens the real EEPROM values window and burn-in station from the
// main menu and from the module data window's button.
#include "flasher/protocol/protocol_globals.h"
#include "windows/system/frm_system_show.h"
#include "graph/graph_globals.h"
#include "windows/service/burnin/frm_addon_burnin.h"
#include "windows/service/eeprom/frm_eeprom_values.h"
#include "windows/service/moduledata/frm_moduldaten.h"
#include "service/service_windows.h"
#include "windows/main/main_caption.h"
#include "windows/main/main_menu.h"
#include "windows/main/mdiform1.h"
#include "windows/main/menu_handlers.h"
#include "windows/main/menu_wiring.h"
#include "windows/main/wiring.h"
#include "shell/prompt/prompt.h"
#include "shell/settings/settings_file.h"
#include "shell/shell_globals.h"
#include "shell/texts/lng.h"
#include "shell/windows/window_list.h"
#include "tests/common/recorders.h"
#include "tests/service/service_window_rig.h"
#include "tests/common/station_profiles.h"

#include <QAction>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace P = kiv::prompt;

namespace {

TEST(EepromBurnInWiring, MenuItemsAndTheModuleDataButtonOpenTheRealWindows)
{
    // The windows, settings, texts and menus live in globals, so they are put into a known state
    // before the main window is built.
    servicetest::resetServiceState();
    kiv::shell::resetShellGlobals();
    kiv::settings::resetSettings();
    kiv::graph::resetGraphGlobals();
    kiv::menu::resetMenuState();
    kivtest::profiles::language(2);
    P::setScriptedHandler([](const P::Request& r) { return P::defaultAnswer(r); });
    auto w = std::make_unique<MDIForm1>();
    kiv::wiring::wireProgram();   // as main() does: the openers are bound before the menu
    Install_Main_Menu(w.get());

    kiv::mainmenu::findItem(w.get(), "mEEPROM_Features")->trigger();
    ASSERT_NE(kiv::eeprom::eepromValuesWindow(), nullptr);
    // Deleted so that the accessor goes back to null. A window found after the later click on
    // cdEEPROMData then has to come from that button and not from the menu item.
    delete kiv::eeprom::eepromValuesWindow();

    kiv::mainmenu::findItem(w.get(), "mModuldaten")->trigger();
    frmModuldaten* md = kiv::moduledata::moduleDataWindow();
    ASSERT_NE(md, nullptr);
    QTest::mouseClick(md->cdEEPROMData, Qt::LeftButton);
    EXPECT_NE(kiv::eeprom::eepromValuesWindow(), nullptr);

    kiv::mainmenu::findItem(w.get(), "mAddOnBurnIn")->trigger();
    ASSERT_NE(kiv::burnin::burnInWindow(), nullptr);
    EXPECT_EQ(gFlasherVisible, 1) << "the station opens the system window";
    // The pointers alone show that windows exist. These counts add that neither show request ended
    // in the recorder for windows that are not built.
    EXPECT_EQ(kivtest::notBuiltShowCount(kiv::windows::Window::frmEEPROMValues), 0);
    EXPECT_EQ(kivtest::notBuiltShowCount(kiv::windows::Window::frmAddOnBurnIn), 0);

    // The service windows go first, then the bench and the system window they work with.
    delete kiv::eeprom::eepromValuesWindow();
    delete kiv::burnin::burnInWindow();
    delete kiv::moduledata::moduleDataWindow();
    kiv::burnin::setBurnInBench(nullptr);
    frmSystem_Unload();
    // Lets events still queued by the closed windows run while the services and the main window
    // exist; the resets follow after that.
    QCoreApplication::processEvents();
    kiv::flasher::resetSystemWindowServices();
    kiv::service::resetServiceWindows();
    kiv::wiring::wireWindows();
    // The main window with its menu is destroyed before the menu and tool ports get their default
    // values back.
    w.reset();
    kiv::menu::menuPort() = kiv::menu::MenuPort{};
    kiv::menu::toolPort() = kiv::menu::defaultToolPort();
    P::clearScriptedHandler();
    kiv::shell::resetShellGlobals();
    kiv::settings::resetSettings();
}

} // namespace

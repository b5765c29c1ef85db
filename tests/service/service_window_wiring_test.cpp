// The program's wiring opens the real module data, Velk and parameter-mask windows from the
// main menu and from the system window's button.
#include "windows/system/frm_system.h"
#include "shell/windows/window_list.h"
#include "tests/common/recorders.h"
#include "windows/system/frm_system_show.h"
#include "graph/graph_globals.h"
#include "windows/service/moduledata/frm_moduldaten.h"
#include "windows/service/orn/frm_addon_orn.h"
#include "records/service_window_flags.h"
#include "service/service_windows.h"
#include "windows/service/velk/frm_addon_velk.h"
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
#include "tests/service/service_window_rig.h"
#include "tests/common/station_profiles.h"

#include <QAction>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace P = kiv::prompt;

namespace {

// Goes through the menu actions and the button instead of calling the show functions, so a missing
// binding fails here. No simulated bus is set up; the windows are only opened and closed.
TEST(ServiceWindowWiring, MenuItemsAndTheSystemButtonOpenTheRealWindows)
{
    // Global state is reset at the start and again at the end, since other tests in the same
    // process share it.
    servicetest::resetServiceState();
    kiv::shell::resetShellGlobals();
    kiv::settings::resetSettings();
    kiv::graph::resetGraphGlobals();
    kiv::menu::resetMenuState();
    kivtest::profiles::language(2);
    // Gives any prompt its default answer, so no box can block the test.
    P::setScriptedHandler([](const P::Request& r) { return P::defaultAnswer(r); });
    auto w = std::make_unique<MDIForm1>();
    kiv::wiring::wireProgram();   // as main() does: the openers are bound before the menu
    Install_Main_Menu(w.get());

    kiv::mainmenu::findItem(w.get(), "mModuldaten")->trigger();
    ASSERT_NE(kiv::moduledata::moduleDataWindow(), nullptr);
    EXPECT_EQ(gModuldatenOpen, 1);
    // Deleting the window has to clear its flag. It also makes the button check further down
    // meaningful: a window found there can only come from that click.
    delete kiv::moduledata::moduleDataWindow();
    EXPECT_EQ(gModuldatenOpen, 0);

    kiv::mainmenu::findItem(w.get(), "mAddOnKestCanVelk")->trigger();
    ASSERT_NE(kiv::velk::velkWindow(), nullptr);
    EXPECT_EQ(gFlasherVisible, 1) << "the Velk window opens the system window";
    kiv::mainmenu::findItem(w.get(), "mAddOnORN")->trigger();
    ASSERT_NE(kiv::orn::ornWindow(), nullptr);
    EXPECT_EQ(gOrnWindowOpen, 1);

    frmSystem* s = kiv::flasher::systemWindow();
    ASSERT_NE(s, nullptr);
    // The system window was opened by the Velk menu item above, not by the test itself.
    QTest::mouseClick(s->cdModuldaten, Qt::LeftButton);
    EXPECT_NE(kiv::moduledata::moduleDataWindow(), nullptr);
    // The pointers prove that the windows exist; these counts must also stay at 0 for all three.
    EXPECT_EQ(kivtest::notBuiltShowCount(kiv::windows::Window::frmModuldaten), 0);
    EXPECT_EQ(kivtest::notBuiltShowCount(kiv::windows::Window::frmAddOnVelk), 0);
    EXPECT_EQ(kivtest::notBuiltShowCount(kiv::windows::Window::frmAddOnORN), 0);

    // The service windows go before the system window, the same order as in the rig's destructor.
    delete kiv::moduledata::moduleDataWindow();
    delete kiv::velk::velkWindow();
    delete kiv::orn::ornWindow();
    frmSystem_Unload();
    QCoreApplication::processEvents();
    kiv::flasher::resetSystemWindowServices();
    kiv::service::resetServiceWindows();
    kiv::wiring::wireWindows();
    // The main window is destroyed before the menu and tool ports and the settings go back to
    // their defaults.
    w.reset();
    kiv::menu::menuPort() = kiv::menu::MenuPort{};
    kiv::menu::toolPort() = kiv::menu::defaultToolPort();
    P::clearScriptedHandler();
    kiv::shell::resetShellGlobals();
    kiv::settings::resetSettings();
}

} // namespace

// The window registry: bound openers open, unbound ones are "not built yet" and only counted,
// and the menu disables the items of windows not built yet.
#include "windows/main/menu_handlers.h"
#include "windows/main/wiring.h"
#include "shell/windows/window_list.h"
#include "shell/windows/window_registry.h"
#include "tests/common/recorders.h"

#include <QAction>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <gtest/gtest.h>

using kiv::windows::Window;

namespace {

class WindowRegistry : public ::testing::Test {
protected:
    void TearDown() override { kiv::wiring::wireWindows(); }
};

TEST_F(WindowRegistry, BoundOpenerShowsAndUnloads)
{
    kiv::windows::resetWindowRegistry();
    int shown = 0, unloaded = 0;
    kiv::windows::setWindowOpener(Window::frmCanBasic, {[&] { ++shown; }, [&] { ++unloaded; }});
    EXPECT_TRUE(kiv::windows::windowBuilt(Window::frmCanBasic));
    kiv::windows::showWindow(Window::frmCanBasic);
    kiv::windows::unloadWindow(Window::frmCanBasic);
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(unloaded, 1);
    EXPECT_EQ(kivtest::notBuiltShowCount(Window::frmCanBasic), 0);
}

TEST_F(WindowRegistry, WindowWithoutOpenerIsNotBuiltAndOnlyCounted)
{
    kiv::windows::resetWindowRegistry();
    EXPECT_FALSE(kiv::windows::windowBuilt(Window::frmImpressum));
    kiv::windows::showWindow(Window::frmImpressum);
    kiv::windows::unloadWindow(Window::frmImpressum); // nothing to unload
    EXPECT_EQ(kivtest::notBuiltShowCount(Window::frmImpressum), 1);
    EXPECT_STREQ(kiv::windows::windowName(Window::frmImpressum), "frmImpressum");
}

TEST_F(WindowRegistry, MenuDisablesItemsOfWindowsNotBuiltYet)
{
    kiv::wiring::wireWindows();
    QMainWindow w;
    QMenu* menu = w.menuBar()->addMenu("m");
    auto add = [&](const char* name) {
        QAction* a = menu->addAction(name);
        a->setObjectName(name);
        return a;
    };
    QAction* about = add("mManageS19");        // frmS19Manage: not built yet
    QAction* module = add("mFlasher");     // frmSystem: bound
    QAction* burnIn = add("mAddOnBurnIn"); // frmAddOnBurnIn: not built yet
    QAction* command = add("mSpezifischerBaustein"); // a command: built
    kiv::menu::connectMainMenu(&w);
    EXPECT_FALSE(about->isEnabled());
    EXPECT_TRUE(module->isEnabled());
    EXPECT_FALSE(burnIn->isEnabled());
    EXPECT_TRUE(command->isEnabled());
}

} // namespace

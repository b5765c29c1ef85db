// The menu disables the items of windows the registry holds no opener for.
#include "windows/main/menu_handlers.h"
#include "windows/main/wiring.h"

#include <QAction>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <gtest/gtest.h>

namespace {

class WindowRegistry : public ::testing::Test {
protected:
    void TearDown() override { kiv::wiring::wireWindows(); }
};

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

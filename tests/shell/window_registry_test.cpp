// The window registry: bound openers open, unbound ones are "not built yet" and only counted.
#include "shell/windows/window_list.h"
#include "shell/windows/window_registry.h"
#include "tests/common/shell_recorders.h"

#include <gtest/gtest.h>

using kiv::windows::Window;

namespace {

// The registry is state shared by the whole process and reached through free functions, so each
// test resets it before binding or showing anything, and the fixture resets it again afterwards.
class WindowRegistry : public ::testing::Test {
protected:
    // The opener bound in a test holds lambdas that capture that test's local counters by
    // reference; clearing it here keeps a later show from calling into variables that are gone.
    void TearDown() override { kiv::windows::resetWindowRegistry(); }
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
    // One show and one unload were asked for, and the count is 1: the unload is not counted.
    EXPECT_EQ(kivtest::notBuiltShowCount(Window::frmImpressum), 1);
    EXPECT_STREQ(kiv::windows::windowName(Window::frmImpressum), "frmImpressum");
}

} // namespace

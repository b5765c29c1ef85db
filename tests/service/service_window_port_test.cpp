// Placement beside the system window against the main window's state and width.
#include "service/service_window_port.h"

#include <gtest/gtest.h>

namespace {

struct MainWindow {
    int state = 0;
    int width = 1000;
    kiv::service::ServiceWindowPort port()
    {
        kiv::service::ServiceWindowPort p;
        p.mainWindowState = [this] { return state; };
        p.mainWindowWidth = [this] { return width; };
        p.setMainWindowWidth = [this](int w) { width = w; };
        return p;
    }
};

TEST(ServiceWindowPort, BesideTheSystemWindowOnlyInAWideMaximisedMainWindow)
{
    kiv::service::setServiceWindowPort({});
    EXPECT_TRUE(kiv::service::besideSystemWindowFits(0, 650, 432)) << "no main window known";
    MainWindow m;
    kiv::service::setServiceWindowPort(m.port());
    struct C {
        int state;
        int width;
        bool fits;
    };
    // 650 + 432 is 1082, yet 1090 is refused, so the sum needs a margin. Outside state 2 even a
    // width of 2000 does not help.
    const C cases[] = {{2, 1200, true}, {2, 1090, false}, {0, 2000, false}, {1, 2000, false}};
    for (const auto& c : cases) {
        m.state = c.state;
        m.width = c.width;
        EXPECT_EQ(kiv::service::besideSystemWindowFits(0, 650, 432), c.fits) << c.state << "/" << c.width;
    }
    kiv::service::setServiceWindowPort({});
}

TEST(ServiceWindowPort, OnlyANormalMainWindowIsWidened)
{
    MainWindow m;
    kiv::service::setServiceWindowPort(m.port());
    m.state = 2;
    kiv::service::widenMainWindowFor(650, 267, 27);
    EXPECT_EQ(m.width, 1000);
    m.state = 0;
    kiv::service::widenMainWindowFor(650, 267, 27);
    // The new width is the plain sum 650 + 267 + 27 = 944, which replaces the 1000 set before.
    EXPECT_EQ(m.width, 944);
    kiv::service::setServiceWindowPort({});
    // With an empty port the call has to return quietly; calling an empty std::function would
    // throw.
    kiv::service::widenMainWindowFor(650, 267, 27);
}

} // namespace

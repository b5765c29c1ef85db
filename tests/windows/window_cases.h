// Every window of the registry in each language and each mode that shows more of it, opened
// inside the real main window with the program's wiring, as a user opens it from the menu.
#pragma once

#include "tests/windows/startup_fixture.h"

#include "windows/main/mdiform1.h"
#include "shell/windows/window_registry.h"

#include <QPointer>
#include <QTimer>
#include <functional>
#include <ostream>
#include <memory>
#include <string>
#include <vector>

namespace kivtest {

struct WindowCase {
    kiv::windows::Window window;
    int lng;              // 1 German, 2 English
    const char* variant;  // "" or the mode: "maker", "trace", "manual"
};

inline void PrintTo(const WindowCase& c, std::ostream* os)
{
    *os << kiv::windows::windowName(c.window) << (c.lng == 1 ? " de" : " en") << (*c.variant ? " " : "") << c.variant;
}

// Each window in German and English, in the normal start and in maker mode, the system
// window with its trace pane open too, the login with the manual login open too (maker mode).
std::vector<WindowCase> windowCases();
std::string windowCaseName(const ::testing::TestParamInfo<WindowCase>& info);

class WindowCaseTest : public StartupTest, public ::testing::WithParamInterface<WindowCase> {
protected:
    void SetUp() override;
    void TearDown() override;

    // Opens the case's window (its mode set); null when it did not open. A window that
    // opens modal is handed to whileModal while its loop runs, then closed.
    QWidget* open(const std::function<void(QWidget*)>& whileModal = {});
    // The window's own widget when it is shown (sub-window or a window of its own).
    QWidget* shownWindow() const;
    // Runs the events the window posted to itself.
    static void settle();

    std::unique_ptr<MDIForm1> main;
    bool modalSeen = false;
};

} // namespace kivtest

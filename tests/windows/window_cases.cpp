/*
 * Builds the list of window cases that parameterised tests run over, and the fixture that opens
 * one case in a real main window. SetUp writes the settings for the case's language and mode,
 * wires the program and waits until the main window has its size. A test then calls open, which
 * shows the window, deals with a modal one from a timer and clicks the button for the trace or
 * manual mode. TearDown closes the windows before it resets the shared state.
 */
#include "tests/windows/window_cases.h"

#include "can/can_globals.h"
#include "windows/main/wiring.h"
#include "shell/windows/child_windows.h"
#include "tests/common/window_checks.h"
#include "shell/windows/window_list.h"
#include "shell/windows/window_registry.h"

#include <QGuiApplication>
#include <QElapsedTimer>
#include <QTest>
#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QMdiArea>
#include <QMdiSubWindow>

namespace kivtest {

using kiv::windows::Window;

// Per language each window gives two cases, and frmSystem and frmLogin one more each: with 10
// windows that is 22, so 44 in all.
std::vector<WindowCase> windowCases()
{
    std::vector<WindowCase> cases;
    for (int lng : {1, 2})
        for (int i = 0; i < int(Window::Count); ++i) {
            const auto w = Window(i);
            cases.push_back({w, lng, ""});
            cases.push_back({w, lng, "maker"});
            if (w == Window::frmSystem)
                cases.push_back({w, lng, "trace"});
            if (w == Window::frmLogin)
                cases.push_back({w, lng, "manual"});
        }
    return cases;
}

// GoogleTest needs unique names of letters, digits and underscores: frmLogin, 2 and "manual" give
// frmLogin_en_manual, while an empty variant adds no trailing underscore.
std::string windowCaseName(const ::testing::TestParamInfo<WindowCase>& info)
{
    std::string n = kiv::windows::windowName(info.param.window);
    n += info.param.lng == 1 ? "_de" : "_en";
    if (*info.param.variant)
        n += std::string("_") + info.param.variant;
    return n;
}

void WindowCaseTest::SetUp()
{
    StartupTest::SetUp();
    const WindowCase& c = GetParam();
    // the normal start, or the maker's (every mode beyond the plain window starts so)
    const bool maker = *c.variant != 0;
    writeIni(QByteArray("[LngPtnr]\r\nLngId=") + QByteArray::number(c.lng) + "\r\n[Flasher]\r\nFlasherActive=1\r\n"
             + (maker ? "[Production]\r\nProductionActive=1\r\n" : ""));
    kiv::texts::setCommandLine(maker ? QStringLiteral("KIV") : QString());
    kiv::wiring::wireProgram();
    main = std::make_unique<MDIForm1>();
    main->load();
    kiv::can::setDriverFolder(kivtest::binDir());
    // maximised, as the program starts; a window manager gives the maximised size later, and a
    // user's windows open once it has it
    main->showMaximized();
    if (QGuiApplication::platformName() != QLatin1String("offscreen")) {
        EXPECT_TRUE(QTest::qWaitForWindowExposed(main.get(), 5000));
        QSize last = main->size();
        QElapsedTimer total, unchanged;
        total.start();
        unchanged.start();
        // Ends once the size has stayed the same for 250 ms, or after 3 s at the latest; a resize
        // at 200 ms moves the earliest end to about 450 ms.
        while (total.elapsed() < 3000 && unchanged.elapsed() < 250) {
            QTest::qWait(20);
            if (main->size() != last) {
                last = main->size();
                unchanged.restart();
            }
        }
    }
    settle();
}

void WindowCaseTest::TearDown()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* d = qobject_cast<QDialog*>(w); d && d->isVisible())
            d->reject();
    // The pointer is still null when SetUp stopped before creating the main window.
    if (main) {
        main->mdiArea()->closeAllSubWindows();
        main->close();
        main.reset();
    }
    QApplication::processEvents();
    kiv::can::setDriverFolder(QString());
    kivtest::resetAllState();
    StartupTest::TearDown();
}

void WindowCaseTest::settle()
{
    // what the shown window posted to itself (layouts, a second fit) is done
    for (int i = 0; i < 4; ++i)
        QApplication::processEvents();
}

// A window inside the main window is not a top-level widget, so the sub-windows are searched
// first, then the top-level ones. Both searches rely on the object name being equal to the
// registry name.
QWidget* WindowCaseTest::shownWindow() const
{
    const QString name = QString::fromLatin1(kiv::windows::windowName(GetParam().window));
    if (main)
        for (QMdiSubWindow* s : main->mdiArea()->subWindowList())
            if (s->widget() && s->widget()->objectName() == name && s->isVisible())
                return s->widget();
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == name && w->isVisible())
            return w;
    return nullptr;
}

// Showing a modal window can block in its own event loop, so the timer, started beforehand, fires
// inside that loop and closes the window to let the call return.
QWidget* WindowCaseTest::open(const std::function<void(QWidget*)>& whileModal)
{
    const WindowCase& c = GetParam();
    QTimer modal;
    QObject::connect(&modal, &QTimer::timeout, [&] {
        QWidget* m = QApplication::activeModalWidget();
        if (!m || modalSeen)
            return;
        // Set before the events are processed, because they can fire this timer again and
        // whileModal would run twice.
        modalSeen = true;
        QApplication::processEvents();
        if (whileModal)
            whileModal(m);
        if (auto* d = qobject_cast<QDialog*>(m))
            d->reject();
        else
            m->close();
    });
    modal.start(30);
    kiv::windows::showWindow(c.window);
    settle();
    modal.stop();
    // Also null when the window ran modal and was closed above; modalSeen tells the two apart.
    QWidget* w = shownWindow();
    // the modes a button of the window opens: the trace pane, the manual login
    const char* opener = std::string(c.variant) == "trace" ? "cbCanTrace"
        : std::string(c.variant) == "manual"              ? "chManuallyLogin"
                                                          : nullptr;
    if (w && opener) {
        auto* b = w->findChild<QAbstractButton*>(QString::fromLatin1(opener));
        EXPECT_TRUE(b && b->isVisible()) << opener;
        // A failed EXPECT does not leave the function, so a missing button must be skipped here.
        if (b)
            clickAtCentre(b);
        settle();
    }
    return w;
}

} // namespace kivtest

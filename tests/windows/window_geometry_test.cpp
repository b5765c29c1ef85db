// Every window of the registry, in both languages and each mode that shows more of it: each
// visible control lies inside its window's client area, no two visible siblings lie on each
// other (but the pairs listed), every caption shows whole and no control is smaller than its
// minimum size hint.
#include "tests/windows/window_cases.h"

#include "flasher/can_trace.h"
#include "flasher/protocol/protocol_globals.h"
#include "shell/windows/child_frame.h"
#include "tests/common/window_checks.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScreen>
#include <QScrollArea>
#include <QTest>
#include <QScrollBar>
#include <functional>

namespace {

using kivtest::IntendedOverlap;

// The sibling pairs meant to lie on each other. None so far: the controls that share a place
// (the graph window's open/update and new/save buttons, the new-project window's load bar
// and product list) are never shown together; a pair shown together is listed here with why.
const std::vector<IntendedOverlap>& intendedOverlaps()
{
    static const std::vector<IntendedOverlap> list = {};
    return list;
}

class WindowGeometry : public kivtest::WindowCaseTest {
protected:
    // The main window as the program starts it outside maker mode: shown, not maximised, at
    // its start size and place (10100 x 9800 twips at 200, 200), with the windows its load
    // opened (the flasher in the flasher's start) inside. held: the main window cannot grow
    // (it stands for a screen without room).
    void toStartSize(bool held = false)
    {
        main->hide();
        main->setWindowState(Qt::WindowNoState);
        main->setGeometryTwips(200, 200, 10100, 9800);
        if (held)
            main->setMaximumSize(main->size());
        main->show();
        if (QGuiApplication::platformName() != QLatin1String("offscreen"))
            EXPECT_TRUE(QTest::qWaitForWindowExposed(main.get(), 5000));
        waitForMainWindow([this] { return !main->isMaximized(); });
        ASSERT_FALSE(main->isMaximized());
    }
    void maximise()
    {
        main->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        main->showMaximized();
        waitForMainWindow([this] { return main->isMaximized(); });
    }
    // Under a window manager the main window changes its state and size later: until cond
    // holds and its size stays; then what the windows posted on its resize has run.
    void waitForMainWindow(const std::function<bool()>& cond)
    {
        if (QGuiApplication::platformName() != QLatin1String("offscreen")) {
            QElapsedTimer total, unchanged;
            total.start();
            unchanged.start();
            QSize last = main->size();
            while (total.elapsed() < 3000 && (!cond() || unchanged.elapsed() < 250)) {
                QTest::qWait(20);
                if (main->size() != last) {
                    last = main->size();
                    unchanged.restart();
                }
            }
        }
        settle();
        QTest::qWait(20);
        settle();
    }
    // The case's window in its frame, or null (the test is skipped) when it opens as a dialog
    // or not at all.
    QWidget* openInTheArea()
    {
        if (std::string(GetParam().variant) == "manual")
            return nullptr;
        QWidget* w = open();
        if (!w || !kiv::windows::childFrame(w))
            return nullptr;
        waitForMainWindow([] { return true; });
        return w;
    }

    // The case's window opens whole in the client area where it has room, else at the area's
    // top left along the side it is larger, as large as its contents, every button reachable.
    void expectOpensWholeOrReachable();

    // A window larger than the main window's client area can be scrolled to: the client
    // area shows the scroll bar of each side the window passes.
    static void expectReachableInTheClientArea(QWidget* w)
    {
        if (qobject_cast<QDialog*>(w))
            return;   // a dialog is a window of its own
        QMdiSubWindow* frame = kiv::windows::childFrame(w);
        ASSERT_NE(frame, nullptr) << "the window opens inside the main window";
        QMdiArea* area = frame->mdiArea();
        const QRect inArea = frame->geometry();
        const QRect view = area->viewport()->rect();
        if (inArea.right() > view.right() || inArea.left() < 0)
            EXPECT_TRUE(area->horizontalScrollBar()->isVisible()) << "window " << inArea.width() << " px wide, area " << view.width();
        if (inArea.bottom() > view.bottom() || inArea.top() < 0)
            EXPECT_TRUE(area->verticalScrollBar()->isVisible()) << "window " << inArea.height() << " px high, area " << view.height();
    }

    // A received eight-byte frame with the longest identifier shows whole in the trace list.
    static void expectWholeTraceLine(QWidget* w)
    {
        auto* list = w->findChild<QListWidget*>(QStringLiteral("List1"));
        ASSERT_TRUE(list && list->isVisible());
        kiv::trace::traceList().listActive = true;
        gCanTraceActive = 1;
        CAN_Message m;
        m.ID = 0x1FFFFFFF;
        m.MSGTYPE = MSGTYPE_EXTENDED;
        m.LEN = 8;
        for (int i = 0; i < 8; ++i)
            m.DATA[i] = uint8_t(0x88 + i);
        CAN_Trace_Msg(m, 1);
        kiv::trace::traceListPort().refreshed();
        settle();
        ASSERT_GT(list->count(), 0);
        QListWidgetItem* item = list->item(list->count() - 1);
        const QString line = item->text();
        EXPECT_TRUE(line.contains("1FFFFFFF", Qt::CaseInsensitive)) << line.toStdString();
        const int need = QFontMetrics(list->font()).horizontalAdvance(line);
        const int room = list->viewport()->width() - list->visualItemRect(item).x();
        EXPECT_LE(need, room) << line.toStdString() << " needs " << need << " px, the list shows " << room;
    }
};

TEST_P(WindowGeometry, EveryControlFitsItsWindowAndShowsItsWholeCaption)
{
    QStringList faults;
    QWidget* w = open([&faults](QWidget* modal) { faults = kivtest::geometryFaults(modal, intendedOverlaps()); });
    if (!w && !modalSeen)
        GTEST_SKIP() << "the window does not open in this start mode";
    if (w)
        faults = kivtest::geometryFaults(w, intendedOverlaps());
    EXPECT_TRUE(faults.isEmpty()) << faults.join("\n").toStdString();
    if (w)
        expectReachableInTheClientArea(w);
    // KIV_WINDOW_SHOTS=<folder>: a picture of the screen with the window, to look at
    const QString shots = qEnvironmentVariable("KIV_WINDOW_SHOTS");
    if (w && !shots.isEmpty() && w->screen()) {
        if (QMdiSubWindow* frame = kiv::windows::childFrame(w))
            frame->raise();
        QTest::qWait(700);   // painted on the screen
        const std::string name = kivtest::windowCaseName(::testing::TestParamInfo<kivtest::WindowCase>(GetParam(), 0));
        w->screen()->grabWindow(0).save(shots + "/" + QString::fromStdString(name) + ".png");
    }
    if (w && std::string(GetParam().variant) == "trace")
        expectWholeTraceLine(w);
}

// Every button of the window, scrolled to as a user scrolls to it, lies wholly in sight:
// inside its window, the scroll area and the client area it is on, and the screen.
QStringList buttonsOutOfSight(QWidget* w)
{
    QStringList faults;
    for (QWidget* c : kivtest::visibleControls(w)) {
        auto* b = qobject_cast<QAbstractButton*>(c);
        if (!b)
            continue;
        kivtest::bringIntoView(b);
        const QRect seen = kivtest::visiblePart(b);
        if (seen != b->rect())
            faults << QStringLiteral("%1: %2x%3, of which %4x%5 in sight")
                          .arg(kivtest::controlPath(b, w))
                          .arg(b->width()).arg(b->height()).arg(seen.width()).arg(seen.height());
    }
    return faults;
}

// A scroll area of the window scrolls only where the client area has no room for the window
// to show its page whole.
QStringList scrolledWithRoom(QWidget* w, QMdiSubWindow* frame)
{
    QStringList faults;
    const QRect view = frame->mdiArea()->viewport()->rect();
    for (QScrollArea* sa : w->findChildren<QScrollArea*>()) {
        if (!sa->isVisible() || !sa->widget())
            continue;
        const QSize hidden = sa->widget()->size() - sa->viewport()->size();
        if (hidden.width() > 0 && frame->width() + hidden.width() + sa->verticalScrollBar()->width() <= view.width())
            faults << QStringLiteral("%1 hides %2 px of its page's width; the client area has room for them")
                          .arg(kivtest::controlPath(sa, w)).arg(hidden.width());
        if (hidden.height() > 0 && frame->height() + hidden.height() + sa->horizontalScrollBar()->height() <= view.height())
            faults << QStringLiteral("%1 hides %2 px of its page's height; the client area has room for them")
                          .arg(kivtest::controlPath(sa, w)).arg(hidden.height());
    }
    return faults;
}

// A window opens where it is seen whole when the maximised main window's client area has
// room for it: not past the area's right or bottom edge, not cut off at its left or top, as
// large as its contents. A window larger than the area opens at the area's top left (along
// the side it is larger), and every button of it can be scrolled to.
TEST_P(WindowGeometry, OpensWholeInTheClientAreaWhenItHasRoom)
{
    expectOpensWholeOrReachable();
}

// The same in a main window that is not maximised and smaller than most windows' contents: a
// window that has no room opens at the client area's top left and every button of it can be
// scrolled to.
TEST_P(WindowGeometry, OpensWholeOrReachableInAnUnmaximisedMainWindow)
{
    main->showNormal();
    main->resize(820, 560);
    if (QGuiApplication::platformName() != QLatin1String("offscreen")) {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 3000 && (main->isMaximized() || main->width() > 900))
            QTest::qWait(20);
        QTest::qWait(100);
    }
    settle();
    ASSERT_FALSE(main->isMaximized());
    ASSERT_LE(main->width(), 900);
    expectOpensWholeOrReachable();
}

void WindowGeometry::expectOpensWholeOrReachable()
{
    if (std::string(GetParam().variant) == "manual")
        GTEST_SKIP() << "the manual login part opens later, in a window already open";
    QWidget* w = open();
    if (!w)
        GTEST_SKIP() << "no window of its own opens in this start mode";
    QMdiSubWindow* frame = kiv::windows::childFrame(w);
    if (!frame)
        GTEST_SKIP() << "a dialog is a window of its own";
    settle();
    const QRect view = frame->mdiArea()->viewport()->rect();
    const QRect g = frame->geometry();
    const bool wide = g.width() > view.width(), high = g.height() > view.height();
    if (wide || high) {
        if (wide)
            EXPECT_EQ(g.x(), view.x()) << "a window wider than the client area opens at its left edge";
        else
            EXPECT_TRUE(g.x() >= view.x() && g.right() <= view.right()) << "window at " << g.x() << ", " << g.width() << " px wide";
        if (high)
            EXPECT_EQ(g.y(), view.y()) << "a window higher than the client area opens at its top edge";
        else
            EXPECT_TRUE(g.y() >= view.y() && g.bottom() <= view.bottom()) << "window at " << g.y() << ", " << g.height() << " px high";
    } else {
        EXPECT_TRUE(view.contains(g)) << "window at " << g.x() << "," << g.y() << " " << g.width() << "x" << g.height()
                                      << ", client area " << view.width() << "x" << view.height();
    }
    EXPECT_GE(w->width(), w->minimumSizeHint().width()) << "the window is narrower than its contents";
    EXPECT_GE(w->height(), w->minimumSizeHint().height()) << "the window is lower than its contents";
    const QStringList scrolled = scrolledWithRoom(w, frame);
    EXPECT_TRUE(scrolled.isEmpty()) << scrolled.join("\n").toStdString();
}

// At the main window's start size a window opens whole: the main window grows, within the
// free part of its screen, until its client area holds the window; where the screen has no
// room the main window takes the screen's free size along that side and the window opens at
// the area's top left. Nothing of the window is scrolled away where the area has room.
TEST_P(WindowGeometry, OpensWholeAtTheMainWindowsStartSize)
{
    toStartSize();
    QWidget* w = openInTheArea();
    if (!w)
        GTEST_SKIP() << "no window of its own in the client area in this start mode";
    QMdiSubWindow* frame = kiv::windows::childFrame(w);
    ASSERT_NE(main->screen(), nullptr);
    const QRect free = main->screen()->availableGeometry();
    const QRect outer = main->frameGeometry();
    // the main window's own part (where the window manager puts its title bar is its own)
    const QRect inner = main->geometry();
    EXPECT_TRUE(free.contains(inner)) << "the main window at " << inner.x() << "," << inner.y() << " " << inner.width()
                                      << "x" << inner.height() << " passes the screen's free "
                                      << free.width() << "x" << free.height();
    const QRect view = frame->mdiArea()->viewport()->rect();
    const QRect g = frame->geometry();
    // what lies around the client area: menu, status bar, the window manager's frame
    const QSize around = outer.size() - view.size();
    if (g.width() + around.width() <= free.width() && g.height() + around.height() <= free.height()) {
        EXPECT_TRUE(view.contains(g)) << "window at " << g.x() << "," << g.y() << " " << g.width() << "x" << g.height()
                                      << ", client area " << view.width() << "x" << view.height() << ", screen "
                                      << free.width() << "x" << free.height();
    } else {
        if (g.width() > view.width()) {
            EXPECT_GE(outer.width(), free.width() - 2) << "the main window takes the screen's width";
            EXPECT_EQ(g.x(), view.x());
        }
        if (g.height() > view.height()) {
            EXPECT_GE(outer.height(), free.height() - 2) << "the main window takes the screen's height";
            EXPECT_EQ(g.y(), view.y());
        }
        expectReachableInTheClientArea(w);
    }
    EXPECT_GE(w->width(), w->minimumSizeHint().width()) << "the window is narrower than its contents";
    EXPECT_GE(w->height(), w->minimumSizeHint().height()) << "the window is lower than its contents";
    const QStringList scrolled = scrolledWithRoom(w, frame);
    EXPECT_TRUE(scrolled.isEmpty()) << scrolled.join("\n").toStdString();
    const QStringList hidden = buttonsOutOfSight(w);
    EXPECT_TRUE(hidden.isEmpty()) << hidden.join("\n").toStdString();
}

// A window that opened cut, in a main window that could not make room for it (a main window
// held at its start size stands for a screen without room), grows to its whole size once the
// main window is maximised.
TEST_P(WindowGeometry, GrowsToItsWholeSizeOnceTheMainWindowIsMaximised)
{
    toStartSize(true);
    QWidget* w = openInTheArea();
    if (!w)
        GTEST_SKIP() << "no window of its own in the client area in this start mode";
    QMdiSubWindow* frame = kiv::windows::childFrame(w);
    EXPECT_LE(main->width(), 700) << "the main window was held at its start size";
    maximise();
    ASSERT_TRUE(main->isMaximized());
    const QRect view = frame->mdiArea()->viewport()->rect();
    const QRect g = frame->geometry();
    if (g.width() <= view.width() && g.height() <= view.height())
        EXPECT_TRUE(view.contains(g)) << "window at " << g.x() << "," << g.y() << " " << g.width() << "x" << g.height()
                                      << ", client area " << view.width() << "x" << view.height();
    EXPECT_GE(w->width(), w->minimumSizeHint().width()) << "the window is narrower than its contents";
    EXPECT_GE(w->height(), w->minimumSizeHint().height()) << "the window is lower than its contents";
    const QStringList scrolled = scrolledWithRoom(w, frame);
    EXPECT_TRUE(scrolled.isEmpty()) << scrolled.join("\n").toStdString();
}

// Every button of every window lies wholly in sight, not only its centre, once scrolled to.
TEST_P(WindowGeometry, EveryButtonLiesWhollyInSight)
{
    QStringList faults;
    QWidget* w = open([&faults](QWidget* modal) { faults = buttonsOutOfSight(modal); });
    if (!w && !modalSeen)
        GTEST_SKIP() << "the window does not open in this start mode";
    if (w)
        faults = buttonsOutOfSight(w);
    EXPECT_TRUE(faults.isEmpty()) << faults.join("\n").toStdString();
}

INSTANTIATE_TEST_SUITE_P(Windows, WindowGeometry, ::testing::ValuesIn(kivtest::windowCases()), kivtest::windowCaseName);

} // namespace

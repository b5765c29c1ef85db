// Every window of the registry, in both languages and each mode that shows more of it: each
// visible control lies inside its window's client area, no two visible siblings lie on each
// other (but the pairs listed), every caption shows whole and no control is smaller than its
// minimum size hint.
#include "tests/shell/window_cases.h"

#include "flasher/can_trace.h"
#include "flasher/protocol/protocol_globals.h"
#include "shell/windows/child_frame.h"
#include "tests/common/window_checks.h"

#include <QApplication>
#include <QDialog>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScreen>
#include <QTest>
#include <QScrollBar>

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
        if (kiv::trace::traceList().refreshed)
            kiv::trace::traceList().refreshed();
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

// A window opens where it is seen whole when the maximised main window's client area has
// room for it: not past the area's right or bottom edge, not cut off at its left or top.
TEST_P(WindowGeometry, OpensWholeInTheClientAreaWhenItHasRoom)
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
    if (g.width() > view.width() || g.height() > view.height())
        GTEST_SKIP() << "the window is larger than the client area";
    EXPECT_TRUE(view.contains(g)) << "window at " << g.x() << "," << g.y() << " " << g.width() << "x" << g.height()
                                  << ", client area " << view.width() << "x" << view.height();
    EXPECT_GE(w->width(), w->minimumSizeHint().width()) << "the window is narrower than its contents";
    EXPECT_GE(w->height(), w->minimumSizeHint().height()) << "the window is lower than its contents";
}

INSTANTIATE_TEST_SUITE_P(Windows, WindowGeometry, ::testing::ValuesIn(kivtest::windowCases()), kivtest::windowCaseName);

} // namespace

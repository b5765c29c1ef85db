// The one instance of a window class: shown twice it is one window, raised; unloaded and shown
// again it is a new one; closed by the user it is gone (or kept hidden, when it is not deleted
// on close); a new one goes where it is placed, a shown one stays where it is.
#include "shell/windows/child_frame.h"
#include "shell/windows/child_windows.h"
#include "shell/windows/single_window.h"

#include <QCoreApplication>
#include <QEvent>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace {

// A window with a close button, counting how often it is built and loaded.
class ProbeWindow : public QWidget {
public:
    // The serial is the build count after this window, so the first one after SetUp has 1.
    // OtherWindow is built through here too and raises the same count. The button calls close(),
    // so a click takes Qt's normal close path, where delete-on-close takes effect.
    ProbeWindow()
    {
        setObjectName(QStringLiteral("frmProbe"));
        serial = ++built;
        cdClose = new QPushButton(QStringLiteral("Close"), this);
        cdClose->setObjectName(QStringLiteral("cdClose"));
        cdClose->setGeometry(10, 10, 80, 30);
        connect(cdClose, &QPushButton::clicked, this, [this] { close(); });
        resize(200, 100);
    }
    void Form_Load() { ++loads; }

    QPushButton* cdClose = nullptr;
    int serial = 0;
    // Both counters are static and outlive the windows, so SetUp sets them back to 0 for each
    // test.
    static inline int built = 0;
    static inline int loads = 0;
};
using Probe = kiv::windows::SingleWindow<ProbeWindow>;

// A second window, to stand in front of the first.
class OtherWindow : public ProbeWindow {};
using Other = kiv::windows::SingleWindow<OtherWindow>;

// Gives each test a shown main window with an MDI area for the child windows. The single-window
// state is reached through static calls and would outlast a test, so it is cleared at the end.
class SingleWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ProbeWindow::built = 0;
        ProbeWindow::loads = 0;
        main = std::make_unique<QMainWindow>();
        // The main window takes ownership through setCentralWidget, so the plain pointer is not
        // deleted here and is dead after main.reset().
        area = new QMdiArea;
        main->setCentralWidget(area);
        main->resize(800, 600);
        kiv::windows::setChildWindowArea(area);
        main->show();
    }
    void TearDown() override
    {
        // The windows go first, while the area that holds their frames still exists; then the area
        // is unset, and only then is it destroyed with the main window.
        Probe::unload();
        Other::unload();
        kiv::windows::setChildWindowArea(nullptr);
        main.reset();
    }
    static void runDeferredDeletes()
    {
        QCoreApplication::processEvents();
        // Without a running event loop processEvents leaves deleteLater objects alive; sending the
        // deferred deletes by hand makes a closed window really go.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    static void clickClose(ProbeWindow* w)
    {
        QTest::mouseClick(w->cdClose, Qt::LeftButton, {}, w->cdClose->rect().center());
        runDeferredDeletes();
    }

    std::unique_ptr<QMainWindow> main;
    QMdiArea* area = nullptr;
};

TEST_F(SingleWindowTest, ShownTwiceItIsOneWindowRaisedInsideTheClientArea)
{
    ProbeWindow* first = Probe::show();
    ASSERT_NE(first, nullptr);
    // Puts another window in front, so that the second show of the probe has something to raise it
    // above.
    Other::show();
    ASSERT_EQ(area->activeSubWindow(), kiv::windows::childFrame(Other::instance()));

    ProbeWindow* again = Probe::show();
    EXPECT_EQ(again, first);
    EXPECT_EQ(Probe::instance(), first);
    EXPECT_TRUE(Probe::loaded());
    EXPECT_EQ(first->serial, 1);
    EXPECT_EQ(ProbeWindow::loads, 2); // the probe once, the other window once
    ASSERT_NE(kiv::windows::childFrame(first), nullptr);
    EXPECT_EQ(area->activeSubWindow(), kiv::windows::childFrame(first));
    EXPECT_TRUE(first->isVisible());
}

TEST_F(SingleWindowTest, UnloadedAndShownAgainItIsANewWindow)
{
    Probe::show();
    Probe::unload();
    EXPECT_FALSE(Probe::loaded());
    EXPECT_EQ(Probe::instance(), nullptr);

    ProbeWindow* w = Probe::show();
    ASSERT_NE(w, nullptr);
    // The serial proves a new object; comparing addresses would not, since a new window may be
    // given the memory of the old one.
    EXPECT_EQ(w->serial, 2);
    EXPECT_EQ(ProbeWindow::loads, 2);
    EXPECT_TRUE(w->isVisible());
}

TEST_F(SingleWindowTest, ClosedByTheUserAWindowDeletedOnCloseIsUnloaded)
{
    ProbeWindow* w = Probe::show();
    clickClose(w);
    EXPECT_FALSE(Probe::loaded());
    EXPECT_EQ(Probe::instance(), nullptr);

    EXPECT_EQ(Probe::show()->serial, 2);
}

TEST_F(SingleWindowTest, ClosedByTheUserAWindowKeptOnCloseStaysLoadedAndShowsAgain)
{
    // Builds the window without delete-on-close, unlike the default maker, so closing only hides
    // it.
    auto kept = [] { return new ProbeWindow; };
    ProbeWindow* w = Probe::show(kept, &Probe::formLoad);
    clickClose(w);
    ASSERT_EQ(Probe::instance(), w);
    EXPECT_FALSE(w->isVisible());

    EXPECT_EQ(Probe::show(kept, &Probe::formLoad), w);
    EXPECT_TRUE(w->isVisible());
    // The second show was given the maker and the load step again but ran neither, as the window
    // still existed.
    EXPECT_EQ(ProbeWindow::built, 1);
    EXPECT_EQ(ProbeWindow::loads, 1);
}

TEST_F(SingleWindowTest, ANewWindowGoesWhereItIsPlacedAShownOneStaysWhereItIs)
{
    ProbeWindow* w = Probe::show(QPoint(30, 40));
    QMdiSubWindow* frame = kiv::windows::childFrame(w);
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->pos(), QPoint(30, 40));

    // Moved away from the requested place, so that a second placement at 30, 40 would show.
    frame->move(5, 6);
    Probe::show(QPoint(30, 40));
    EXPECT_EQ(frame->pos(), QPoint(5, 6));

    // a place given by the window itself
    Probe::unload();
    // The place is worked out after the window is built: this is the second one of the test, so
    // serial 2 gives x = 20.
    w = Probe::show(&Probe::newDeletedOnClose, &Probe::formLoad,
                    [](ProbeWindow* made) { return QPoint(made->serial * 10, 7); });
    EXPECT_EQ(kiv::windows::childFrame(w)->pos(), QPoint(20, 7));
}

TEST_F(SingleWindowTest, AWindowIsTheOneWindowBeforeItLoads)
{
    ProbeWindow* seenWhileLoading = nullptr;
    bool created = false;
    ProbeWindow* w = Probe::create(
        &Probe::newDeletedOnClose, [&](ProbeWindow*) { seenWhileLoading = Probe::instance(); }, &created);
    EXPECT_TRUE(created);
    EXPECT_EQ(seenWhileLoading, w);
    EXPECT_FALSE(w->isVisible()); // made, not shown

    EXPECT_EQ(Probe::create(&Probe::newDeletedOnClose, &Probe::formLoad, &created), w);
    EXPECT_FALSE(created);
    // Form_Load never ran: the first create had its own step instead, and the second found the
    // window and skipped loading.
    EXPECT_EQ(ProbeWindow::loads, 0);
}

TEST_F(SingleWindowTest, RaiseShowsItAsItIsAndOnlyOnce)
{
    // With no area to hold it, the window becomes a top-level window of its own.
    kiv::windows::setChildWindowArea(nullptr);
    ProbeWindow* w = Probe::raise();
    EXPECT_TRUE(w->isVisible());
    EXPECT_TRUE(w->isWindow());
    EXPECT_EQ(Probe::raise(false), w);
    EXPECT_EQ(ProbeWindow::built, 1);
    EXPECT_EQ(ProbeWindow::loads, 1);
}

TEST_F(SingleWindowTest, UnloadWithStepsRunsThemAndDeletesTheWindowWithoutAClose)
{
    ProbeWindow* w = Probe::show();
    bool closed = false;
    QObject* seen = nullptr;
    struct CloseSpy : QObject {
        bool* closed;
        explicit CloseSpy(bool* c) : closed(c) {}
        bool eventFilter(QObject*, QEvent* e) override
        {
            if (e->type() == QEvent::Close)
                *closed = true;
            // Returning false passes every event on, so the spy only watches and does not hold
            // back a close.
            return false;
        }
    } spy(&closed);
    w->installEventFilter(&spy);

    // The steps run while the window is still alive and stand in for the close; hide() sends no
    // close event, so the spy stays quiet.
    Probe::unload([&](ProbeWindow* p) {
        seen = p;
        p->hide();
    });
    EXPECT_EQ(seen, w);
    EXPECT_FALSE(closed);
    EXPECT_FALSE(Probe::loaded()); // deleted at once
}

TEST_F(SingleWindowTest, AWindowThatNamesItselfIsTheOneWindowUntilItIsGone)
{
    auto* w = new ProbeWindow;
    Probe::adopt(w);
    // Both functions are passed but not used: the adopted window is found first, and the build
    // count stays at 1.
    EXPECT_EQ(Probe::show([] { return new ProbeWindow; }, [](ProbeWindow*) {}), w);
    EXPECT_EQ(ProbeWindow::built, 1);
    // A plain delete from outside must also empty the instance, or later calls would get a
    // dangling pointer.
    delete w;
    EXPECT_FALSE(Probe::loaded());
}

} // namespace

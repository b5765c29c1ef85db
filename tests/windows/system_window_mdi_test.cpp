// The flasher window as a window of the main window: in normal and in flasher mode it opens
// inside the main window's client area at its top-left corner, below the menu bar; every
// button of it either acts or is disabled.
#include "tests/windows/startup_fixture.h"

#include "can/can_access.h"
#include "can/can_globals.h"
#include "flasher/can_trace.h"
#include "windows/system/frm_system.h"
#include "windows/main/main_menu.h"
#include "windows/main/mdiform1.h"
#include "windows/main/wiring.h"
#include "shell/windows/child_frame.h"
#include "tests/common/modsim_bus.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>
#include <QTextEdit>
#include <QDialog>
#include <QTimer>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QSortFilterProxyModel>
#include "flasher/download/flasher_window.h"

namespace {

// The folder sits next to the folder of the test binaries. mkpath also succeeds when it already
// exists, and its result is not checked here: a folder that can't be made shows up as a failed
// save in expectInsideAtTopLeft.
QString shotsFolder()
{
    const QString folder = QDir(kivtest::binDir() + "/../test-output").absolutePath();
    QDir().mkpath(folder);
    return folder;
}

// What a user sees of a window: every control's visibility, state and text.
QString seen(QWidget* root)
{
    // The result is only meant to be compared with another call on the same window. A visible,
    // enabled, unchecked button named cbClear with the text Clear adds "cbClearveClear"; once
    // disabled it adds "cbCleardClear" after a "v", so either state change alters the string.
    QStringList parts;
    // findChildren descends through all levels but leaves out root itself, whose own traits are
    // added at the end.
    for (QWidget* c : root->findChildren<QWidget*>()) {
        QString p = c->objectName() + (c->isVisible() ? "v" : "h") + (c->isEnabled() ? "e" : "d");
        if (auto* b = qobject_cast<QAbstractButton*>(c))
            p += b->text() + (b->isChecked() ? "x" : "");
        else if (auto* l = qobject_cast<QLabel*>(c))
            p += l->text();
        else if (auto* e = qobject_cast<QLineEdit*>(c))
            p += e->text();
        else if (auto* t = qobject_cast<QTextEdit*>(c))
            p += t->toPlainText();
        else if (auto* t2 = qobject_cast<QPlainTextEdit*>(c))
            p += t2->toPlainText();
        else if (auto* lw = qobject_cast<QListWidget*>(c))
            p += QString::number(lw->count());
        else if (auto* s = qobject_cast<QStatusBar*>(c))
            p += s->currentMessage();
        else if (auto* pb = qobject_cast<QProgressBar*>(c))
            p += QString::number(pb->value());
        parts << p;
    }
    // For a window embedded in the main window, window() is the main window, so the title taken
    // here is the main window's. The width makes a resize count as a change.
    return parts.join('|') + root->window()->windowTitle() + QString::number(root->width());
}

class SystemWindowInMain : public StartupTest {
protected:
    void SetUp() override
    {
        StartupTest::SetUp();
        kiv::wiring::wireProgram();
        kiv::can::setDriverFolder(kivtest::binDir());
        bus = std::make_unique<kivtest::ModsimBus>(std::vector<kiv::sim::ModuleConfig>{kivtest::modsimModule(0x123456)});
        // A fatal failure in SetUp makes the test framework skip the test body, while TearDown
        // still runs.
        ASSERT_TRUE(bus->ok()) << bus->error().toStdString();
        // Every prompt is answered at once with its default, so none can block a test, and it is
        // recorded so that a test can tell from the size of boxes that one was asked.
        kiv::prompt::setScriptedHandler([this](const kiv::prompt::Request& r) {
            boxes.push_back(r);
            return kiv::prompt::defaultAnswer(r);
        });
    }
    void TearDown() override
    {
        int16_t channel = 0;
        // The channel is closed while the simulated bus still exists; the base class is torn down
        // last, in reverse of SetUp.
        CAN_Interface_Close(channel);
        bus.reset();
        kiv::can::setDriverFolder(QString());
        StartupTest::TearDown();
    }

    // The system window is a sub-window of w's client area at 0,0, below the menu bar.
    void expectInsideAtTopLeft(MDIForm1& w, const char* shot)
    {
        frmSystem* s = kiv::flasher::systemWindow();
        // An ASSERT leaves only this helper, not the calling test, which carries on with its next
        // line.
        ASSERT_NE(s, nullptr);
        QMdiSubWindow* frame = kiv::windows::childFrame(s);
        ASSERT_NE(frame, nullptr) << "the system window is not a sub-window";
        EXPECT_EQ(frame->mdiArea(), w.mdiArea());
        EXPECT_EQ(frame->pos(), QPoint(0, 0));
        EXPECT_TRUE(frame->isVisible());
        // These two checks tell an embedded window from a free one: a top-level window would
        // report itself as its own window().
        EXPECT_FALSE(s->isWindow());
        EXPECT_EQ(s->window(), &w);
        const QPoint clientTop = w.mdiArea()->viewport()->mapTo(&w, QPoint(0, 0));
        // QRect::bottom() is the last row inside the rectangle: a menu bar at y 0 with height 22
        // ends at 21, and a client area starting at 22 passes.
        EXPECT_GE(clientTop.y(), w.menuBar()->geometry().bottom()) << "below the menu bar";
        EXPECT_EQ(frame->mapTo(&w, QPoint(0, 0)), clientTop);
        EXPECT_EQ(w.mdiArea()->activeSubWindow(), frame);
        EXPECT_EQ(gFlasherVisible, 1);
        EXPECT_TRUE(w.grab().save(shotsFolder() + "/" + shot));
    }

    std::unique_ptr<kivtest::ModsimBus> bus;
    std::vector<kiv::prompt::Request> boxes;
};

TEST_F(SystemWindowInMain, NormalModeOpensItFromTheMenuInsideTheClientArea)
{
    MDIForm1 w;
    w.load();
    w.resize(1200, 800);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    // Loading alone must not create the window in normal mode, so the menu item is proved to be
    // what opens it.
    EXPECT_EQ(kiv::flasher::systemWindow(), nullptr);
    kiv::mainmenu::findItem(&w, "mFlasher")->trigger();
    expectInsideAtTopLeft(w, "MDIForm1_normal_mode.png");

    // shown again it stays the one sub-window; closed, its frame goes with it
    kiv::mainmenu::findItem(&w, "mFlasher")->trigger();
    EXPECT_EQ(w.mdiArea()->subWindowList().size(), 1);
    kiv::windows::childFrame(kiv::flasher::systemWindow())->close();
    // Polled rather than checked once, because the frame may leave the list only after pending
    // events have run.
    QTRY_COMPARE(w.mdiArea()->subWindowList().size(), 0);
    EXPECT_EQ(gFlasherVisible, 0);
    w.close();
}

TEST_F(SystemWindowInMain, FlasherModeOpensItAtTheLoad)
{
    // The setting has to be written before load(), which is expected to open the window without
    // any menu item being triggered.
    writeIni("[Flasher]\r\nFlasherActive=1\r\n");
    MDIForm1 w;
    w.load();
    w.resize(1200, 800);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    expectInsideAtTopLeft(w, "MDIForm1_flasher_mode.png");
    // a click into the main window's client area leaves it shown
    QTest::mouseClick(w.mdiArea()->viewport(), Qt::LeftButton, {}, QPoint(1100, 700));
    EXPECT_TRUE(kiv::windows::childFrame(kiv::flasher::systemWindow())->isVisible());
    w.close();
}

TEST_F(SystemWindowInMain, EveryButtonActsOrIsDisabled)
{
    writeIni("[Flasher]\r\nFlasherActive=1\r\n");
    MDIForm1 w;
    w.load();
    w.show();
    frmSystem* s = kiv::flasher::systemWindow();
    ASSERT_NE(s, nullptr);
    EXPECT_TRUE(s->cbModultest->isEnabled()) << "the CAN monitor is built";
    EXPECT_TRUE(s->cdWerksdaten->isEnabled());
    QStringList silent;
    int clicked = 0;
    int dialogs = 0;
    // A modal dialog that opens (the S19 file choice) is counted and closed at once.
    QTimer closer;
    // The timer keeps firing inside the nested event loop of a modal dialog. Without it the
    // mouseClick that opened the dialog would not return.
    QObject::connect(&closer, &QTimer::timeout, [&dialogs] {
        if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            ++dialogs;
            d->reject();
        }
    });
    closer.start(20);
    for (QPushButton* b : s->findChildren<QPushButton*>()) {
        // Checked when the button's turn comes, since an earlier click may have changed its state.
        if (!b->isVisible() || !b->isEnabled())
            continue;
        if (b == s->cbClear)
            kiv::trace::traceList().lines.push_back(QStringLiteral("row"));   // something to clear
        // The state is taken after the row is added, so the added row itself can't pass for an
        // effect of the click.
        const QString before = seen(s);
        const auto asked = boxes.size();
        const int dialogsBefore = dialogs;
        // Sub-windows and top-level widgets are added together, so a button that opens either kind
        // changes the sum.
        const int windows = w.mdiArea()->subWindowList().size() + int(QApplication::topLevelWidgets().size());
        QTest::mouseClick(b, Qt::LeftButton);
        // Longer than the 20 ms period of the closer, and it lets queued updates reach the
        // controls before they are compared.
        QTest::qWait(30);
        ++clicked;
        const bool acted = boxes.size() != asked || seen(s) != before || dialogs != dialogsBefore
            || w.mdiArea()->subWindowList().size() + int(QApplication::topLevelWidgets().size()) != windows;
        // The adapter reset shows nothing when it succeeds; the channel is open again after it.
        const bool quietReset = b == s->cdCanReset && gCanChannelOpen[0] == -1;
        if (!acted && !quietReset)
            silent << b->objectName();
        // Whatever the click started is cancelled, and the CAN state must return to 0 before the
        // next button is tried, so that one button's work doesn't count for another.
        if (s->cdCancel->isEnabled())
            QTest::mouseClick(s->cdCancel, Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(gCanState, int16_t(0), 5000);
    }
    // Guards against an empty pass: with no visible, enabled button the loop would click nothing
    // and silent would stay empty.
    EXPECT_GE(clicked, 6);
    EXPECT_TRUE(silent.isEmpty()) << "buttons that did nothing: " << silent.join(", ").toStdString();
    w.mdiArea()->closeAllSubWindows();
    w.close();
}

} // namespace

namespace {

// The names the open file dialog lists in its folder once the folder is read.
QStringList listedNames(QFileDialog* d)
{
    auto* model = d->findChild<QFileSystemModel*>();
    // A dialog that doesn't hold Qt's own file model gives an empty list.
    if (!model)
        return {};
    const QModelIndex root = model->index(d->directory().absolutePath());
    // The model reads folders in the background, so rows arrive only while events run. The wait
    // ends once rows are there and nothing is left to fetch, or after 300 rounds of 10 ms, about 3
    // seconds; an empty folder takes the full time.
    for (int i = 0; i < 300 && (model->canFetchMore(root) || model->rowCount(root) == 0); ++i)
        QTest::qWait(10);
    QStringList names;
    auto* proxy = d->proxyModel();
    for (int i = 0; i < model->rowCount(root); ++i) {
        const QModelIndex index = model->index(i, 0, root);
        // rows the name filter hides are disabled or filtered in the model
        if (!(model->flags(index) & Qt::ItemIsEnabled))
            continue;
        if (proxy && !proxy->mapFromSource(index).isValid())
            continue;
        names << model->fileName(index);
    }
    // Sorted so that the comparison doesn't depend on the order in which the model holds its rows.
    names.sort();
    return names;
}

} // namespace

TEST_F(SystemWindowInMain, TheS19DialogListsTheS19FilesOfAnExistingStartFolder)
{
    MDIForm1 w;
    w.load();
    w.show();
    kiv::mainmenu::findItem(&w, "mFlasher")->trigger();
    ASSERT_NE(kiv::flasher::systemWindow(), nullptr);
    kivtest::ScratchDir folder;
    // One file that the filter must show and one that it must hide; opening for writing creates
    // them empty.
    for (const char* name : {"app.s19", "notes.txt"}) {
        QFile f(folder.file(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    // start is what the dialog is asked to open in, folder is where it must end up.
    struct Case { QString start; QString folder; };
    const Case cases[] = {
        {folder.path(), folder.path()},
        {folder.path() + "/projects/sub", folder.path()},   // missing: the nearest existing parent
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start.toStdString());
        QStringList listed;
        QString directory, typedName, nameFilter;
        // Set up before the call below because that call blocks; the timer fires in the dialog's
        // own event loop. The locals captured by reference outlive it, as the call returns only
        // after the dialog has closed.
        QTimer::singleShot(50, [&] {
            auto* d = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (!d)
                return;
            directory = d->directory().absolutePath();
            if (auto* box = d->findChild<QLineEdit*>("fileNameEdit"))
                typedName = box->text();
            nameFilter = d->selectedNameFilter();
            // Read before reject(), while the dialog and its model are still in use; the waiting
            // inside listedNames keeps the dialog open meanwhile.
            listed = listedNames(d);
            d->reject();
        });
        QString path;
        // A rejected dialog must report false. If no file dialog had appeared, directory and
        // listed would still be empty and the checks below would fail.
        EXPECT_FALSE(kiv::download::flasherWindowPort().openFileDialog(QString(), LNG_Get_Text(2526), c.start, path));
        EXPECT_EQ(directory, c.folder);
        EXPECT_EQ(typedName, "");
        EXPECT_EQ(nameFilter, "Programmdatei (*.s19)");
        EXPECT_EQ(listed, QStringList{"app.s19"});
    }
    w.mdiArea()->closeAllSubWindows();
    w.close();
}

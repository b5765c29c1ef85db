/*
 * The main window: it builds the child window area, status bar, menu and four timers, and leaves
 * the decisions to the startup and menu functions. The constructor only prepares; load() registers
 * the window as the startup view, installs the menu and runs the startup sequence. Startup state
 * then comes back through timersChanged, which starts and stops the timers, while m_applied
 * remembers what was last applied. Closing stops the timers and runs the unload step once.
 */
#include "windows/main/mdiform1.h"

#include "windows/main/main_menu.h"
#include "windows/main/main_caption.h"
#include "windows/main/menu_handlers.h"
#include "windows/main/menu_wiring.h"
#include "shell/shell_globals.h"
#include "shell/windows/child_windows.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QStatusBar>
#include <QTimer>

namespace {
// 1440 twips per inch; the design assumes 96 pixels per inch.
int twipsToPixels(int twips)
{
    // Multiplied before dividing to keep precision; the rest is cut off. 15 twips make one pixel,
    // so 1450 twips give 96.
    return twips * 96 / 1440;
}

// The timer is not started here. Its object name is the key for timer() and for the report to
// timerStopped.
QTimer* makeTimer(QObject* parent, const char* name, int interval)
{
    auto* t = new QTimer(parent);
    t->setObjectName(QString::fromLatin1(name));
    t->setInterval(interval);
    return t;
}
} // namespace

MDIForm1::MDIForm1(QWidget* parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("MDIForm1"));
    m_mdi = new QMdiArea(this);
    m_mdi->setObjectName(QStringLiteral("MDIClient"));
    // a child window larger than the client area can be scrolled to
    m_mdi->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_mdi->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setCentralWidget(m_mdi);
    // Published for the child windows; the destructor takes it back.
    kiv::windows::setChildWindowArea(m_mdi);
    m_status = new QStatusBar(this);
    m_status->setObjectName(QStringLiteral("StatusBar1"));
    setStatusBar(m_status);
    kiv::mainmenu::buildMainMenu(menuBar());

    m_tiLogStartup = makeTimer(this, "tiLogStartup", 10);
    m_tiLogProductionStat = makeTimer(this, "tiLogProductionStat", 30000);
    m_tiDownloadCheckDelay = makeTimer(this, "tiDownloadCheckDelay", 3000);
    // The interval 0 is a placeholder until timersChanged sets the real one before any start from
    // there.
    m_tiProductionUpdater = makeTimer(this, "tiProductionUpdater", 0);
    connect(m_tiLogStartup, &QTimer::timeout, this, [] { kiv::startup::tiLogStartup_Timer(); });
    connect(m_tiLogProductionStat, &QTimer::timeout, this, [] { kiv::startup::tiLogProductionStat_Timer(); });
    for (QTimer* t : {m_tiDownloadCheckDelay, m_tiProductionUpdater}) {
        connect(t, &QTimer::timeout, this, [this, t] {
            if (t == m_tiDownloadCheckDelay)
                kiv::menu::tiDownloadCheckDelay_Timer(t);
            else
                kiv::menu::tiProductionUpdater_Timer(t);
            // These two handlers receive their timer and may stop it. The stop is reported to the
            // startup state, whose timers are then copied, so the next timersChanged compares with
            // what really runs and can start the timer again.
            if (!t->isActive()) {
                kiv::startup::timerStopped(t->objectName());
                m_applied = kiv::startup::mainState().timers;
            }
        });
    }
}

MDIForm1::~MDIForm1()
{
    // Cleared only if still this window's own, so a view or area registered by another window
    // survives.
    if (kiv::startup::view() == this)
        kiv::startup::setView(nullptr);
    if (kiv::windows::childWindowArea() == m_mdi)
        kiv::windows::setChildWindowArea(nullptr);
}

void MDIForm1::load()
{
    // The view is set first, so that the startup sequence can already reach this window; the menu
    // follows before that sequence runs.
    kiv::startup::setView(this);
    Install_Main_Menu(this);
    kiv::startup::MDIForm_Load();
}

QTimer* MDIForm1::timer(const QString& name) const
{
    return findChild<QTimer*>(name);
}

void MDIForm1::setMenuCaptions()
{
    kiv::startup::mainState().captionsSet = kiv::mainmenu::setMenuCaptions(this);
}

void MDIForm1::setGeometryTwips(int left, int top, int width, int height)
{
    // Left and Top are the outer (frame) position; width and height the outer size.
    move(twipsToPixels(left), twipsToPixels(top));
    // resize() takes the size without the frame, so the frame's share is subtracted: 14400 twips
    // are 960 pixels, and with 8 pixels of frame 952 remain. expandedTo keeps a negative
    // difference from enlarging the window.
    const QSize frameExtra = frameGeometry().size() - geometry().size();
    resize(QSize(twipsToPixels(width), twipsToPixels(height)) - frameExtra.expandedTo(QSize(0, 0)));
}

void MDIForm1::setProgramIcon()
{
    setWindowIcon(QApplication::windowIcon());
}

void MDIForm1::setAboutCaption(const QString& caption)
{
    if (QAction* a = kiv::mainmenu::findItem(this, QStringLiteral("mUeber")))
        a->setText(caption);
}

void MDIForm1::maximize()
{
    setWindowState(windowState() | Qt::WindowMaximized);
}

void MDIForm1::refreshMainCaption()
{
    Refresh_Main_Caption();
}

void MDIForm1::updateLastProjectsMenu()
{
    Update_Last_Projects_Menu();
}

void MDIForm1::timersChanged(const kiv::startup::MainTimers& t)
{
    // Only what changed is applied, so a timer that a handler stopped stays stopped.
    const auto sync = [](QTimer* timer, bool was, bool on) {
        if (on == was)
            return;
        if (on)
            timer->start();
        else
            timer->stop();
    };
    // Set before the sync calls, so a start below already uses the new interval.
    m_tiProductionUpdater->setInterval(t.tiProductionUpdaterInterval);
    sync(m_tiLogStartup, m_applied.tiLogStartup, t.tiLogStartup);
    sync(m_tiLogProductionStat, m_applied.tiLogProductionStat, t.tiLogProductionStat);
    sync(m_tiDownloadCheckDelay, m_applied.tiDownloadCheckDelay, t.tiDownloadCheckDelay);
    sync(m_tiProductionUpdater, m_applied.tiProductionUpdater, t.tiProductionUpdater);
    m_applied = t;
}

void MDIForm1::setMenuItemVisible(const QString& item, bool visible)
{
    if (QAction* a = kiv::mainmenu::findItem(this, item))
        a->setVisible(visible);
}

// Child windows close first, then the separate top-level ones. A window may refuse its close, so
// some can still be open afterwards.
void MDIForm1::unloadOtherWindows()
{
    m_mdi->closeAllSubWindows();
    const QList<QWidget*> windows = QApplication::topLevelWidgets();
    for (QWidget* w : windows) {
        if (w == this || qobject_cast<QMenu*>(w) || !w->isWindow())
            continue;
        // Only plain windows and dialogs are closed; tool tips, popups and similar helper windows
        // are left alone.
        if (w->windowType() != Qt::Window && w->windowType() != Qt::Dialog)
            continue;
        w->close();
    }
}

bool MDIForm1::event(QEvent* e)
{
    // Startup hears of the activation first; the event still goes on to Qt, which needs it for its
    // own handling.
    if (e->type() == QEvent::WindowActivate)
        kiv::startup::MDIForm_Activate();
    return QMainWindow::event(e);
}

void MDIForm1::closeEvent(QCloseEvent* e)
{
    if (!m_unloaded) {
        // Set before the unload step, so a second close, even one made during that step, does not
        // run it again.
        m_unloaded = true;
        // Stopped before unloading, so no timer handler starts on a state that is being taken
        // down.
        for (QTimer* t : {m_tiLogStartup, m_tiLogProductionStat, m_tiDownloadCheckDelay, m_tiProductionUpdater})
            t->stop();
        kiv::startup::MDIForm_Unload();
    }
    e->accept();
}

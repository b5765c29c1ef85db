// The road desk (input through the X server) and the demo station with the program in this process.
#include "tests/road/road.h"

#include "platform/instance_lock/instance_lock.h"
#include "platform/protect/protect.h"
#include "shell/command_line/command_line.h"
#include "shell/command_line/command_line_parse.h"
#include "windows/main/mdiform1.h"
#include "windows/main/wiring.h"
#include "shell/settings/instance_slots.h"
#include "shell/shell_globals.h"
#include "shell/texts/lng.h"
#include "tests/common/all_state.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDateTime>
#include <QDialog>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>
#include <QTableWidget>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <QWindow>

namespace kivtest::road {

namespace {
// Removes every ampersand, a doubled one included, so "&Save" becomes "Save" and "A && B" becomes
// "A  B" with two spaces. Both sides of a comparison must go through here, as button() does, or
// such captions no longer match.
QString stripAccelerator(QString s)
{
    s.remove(QLatin1Char('&'));
    return s.trimmed();
}

// The text that onModal() rules are matched against and that m_seen records. Labels come first,
// then rich text edits, then plain ones, whatever their place in the window, with " | " between
// them. A rule's text part should therefore lie within one widget's text or the title, not span
// two of them.
QString titleAndTexts(QWidget* w)
{
    QStringList texts;
    for (QLabel* l : w->findChildren<QLabel*>())
        if (l->isVisible() && !l->text().trimmed().isEmpty())
            texts << l->text().trimmed();
    for (QTextEdit* t : w->findChildren<QTextEdit*>())
        if (t->isVisible() && !t->toPlainText().trimmed().isEmpty())
            texts << t->toPlainText().trimmed();
    for (QPlainTextEdit* t : w->findChildren<QPlainTextEdit*>())
        if (t->isVisible() && !t->toPlainText().trimmed().isEmpty())
            texts << t->toPlainText().trimmed();
    return w->windowTitle() + QStringLiteral(": ") + texts.join(QStringLiteral(" | "));
}
} // namespace

// Polls for modal dialogs every 50 ms. A timer is needed because a dialog run by exec() holds up
// the call whose input opened it: xdotool() stays inside processEvents() until the dialog closes,
// while timers still fire in the dialog's nested loop.
Desk::Desk() : m_timer(std::make_unique<QTimer>())
{
    m_timer->setInterval(50);
    QObject::connect(m_timer.get(), &QTimer::timeout, [this] { watchModals(); });
    m_timer->start();
}

Desk::~Desk() { m_timer->stop(); }

// An empty result means the desk can be used; otherwise the text names the first requirement that
// is not met. It asks QGuiApplication for the platform, so the application object must exist
// already.
QString Desk::unavailableReason()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return QStringLiteral("the road runs on an X server (platform xcb, tools/with_xvfb_wm.sh), not on ") +
               QGuiApplication::platformName();
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        return QStringLiteral("no X display (DISPLAY is empty)");
    if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
        return QStringLiteral("xdotool is not installed (tools/packages.txt)");
    return {};
}

// Runs one xdotool command and returns after the program has had time to react. A command that
// cannot start is given up without a report, and one still running after 10 s is killed, so
// callers must check the effect in the program itself.
void Desk::xdotool(const QStringList& args)
{
    QProcess p;
    p.start(QStringLiteral("xdotool"), args);
    if (!p.waitForStarted(5000))
        return;
    QElapsedTimer t;
    t.start();
    // the program's event loop goes on while the X server delivers the input
    while (p.state() != QProcess::NotRunning && t.elapsed() < 10000) {
        // A plain blocking wait would freeze the program under test, and the --sync commands wait
        // for a change in which its windows may have to take part.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        p.waitForFinished(5);
    }
    if (p.state() != QProcess::NotRunning)
        p.kill();
    p.waitForFinished(1000);
    // the events the input caused, and what they post in turn
    pause(60);
}

QList<QWidget*> Desk::allVisible()
{
    QList<QWidget*> out;
    for (QWidget* w : QApplication::allWidgets())
        if (w->isVisible())
            out << w;
    return out;
}

// A negative x or y selects the centre of the control. For a control of 100 by 20 pixels, (-1, -1)
// becomes (49, 9), which is then mapped to screen coordinates.
QPoint Desk::globalPoint(QWidget* control, QPoint at)
{
    if (at.x() < 0 || at.y() < 0)
        at = control->rect().center();
    return control->mapToGlobal(at);
}

void Desk::pointerTo(QWidget* control, QPoint at)
{
    QWidget* top = control->window();
    // The screen position is computed only after the window is exposed, because a window manager
    // may still place it elsewhere until then.
    if (top && top->windowHandle())
        (void)QTest::qWaitForWindowExposed(top->windowHandle(), 5000);
    const QPoint g = globalPoint(control, at);
    xdotool({QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(g.x()), QString::number(g.y())});
}

void Desk::click(QWidget* control, QPoint at)
{
    if (!control)
        return;
    pointerTo(control, at);
    xdotool({QStringLiteral("click"), QStringLiteral("1")});
}

void Desk::doubleClick(QWidget* control, QPoint at)
{
    if (!control)
        return;
    pointerTo(control, at);
    // Both presses come from one command, 80 ms apart. Two calls of click() would put a process
    // start and the 60 ms pause between them and could miss the double-click interval.
    xdotool({QStringLiteral("click"), QStringLiteral("--repeat"), QStringLiteral("2"), QStringLiteral("--delay"),
             QStringLiteral("80"), QStringLiteral("1")});
}

void Desk::rightClick(QWidget* control, QPoint at)
{
    if (!control)
        return;
    pointerTo(control, at);
    xdotool({QStringLiteral("click"), QStringLiteral("3")});
}

void Desk::key(const QString& keysym)
{
    xdotool({QStringLiteral("key"), QStringLiteral("--clearmodifiers"), keysym});
}

// The "--" ends the options, so text that begins with a dash is typed and not parsed. The typing
// must fit in the 10 s that xdotool() allows: at 12 ms a character, 500 characters take about 6 s.
void Desk::type(const QString& text)
{
    xdotool({QStringLiteral("type"), QStringLiteral("--clearmodifiers"), QStringLiteral("--delay"), QStringLiteral("12"),
             QStringLiteral("--"), text});
}

// Key input goes to the window that has the X focus, so call this before key() or type() when
// another window may hold it. The request is carried out by the window manager, so one must be
// running.
void Desk::activate(QWidget* control)
{
    if (!control || !control->window())
        return;
    QWidget* top = control->window();
    if (top->windowHandle())
        (void)QTest::qWaitForWindowExposed(top->windowHandle(), 5000);
    xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), QString::number(quintptr(top->winId()))});
}

void Desk::maximise(QWidget* window)
{
    if (!window || !window->window())
        return;
    QWidget* top = window->window();
    if (top->windowHandle())
        (void)QTest::qWaitForWindowExposed(top->windowHandle(), 5000);
    const QString id = QString::number(quintptr(top->winId()));
    xdotool({QStringLiteral("windowmove"), QStringLiteral("--sync"), id, QStringLiteral("0"), QStringLiteral("0")});
    xdotool({QStringLiteral("windowsize"), QStringLiteral("--sync"), id, QStringLiteral("100%"), QStringLiteral("100%")});
    const QSize screen = top->screen() ? top->screen()->availableSize() : QSize();
    // The resize reaches Qt as a later event, so the new geometry is awaited for up to 3 s. Two
    // pixels of slack are allowed: on a screen 1280 wide, a frame of 1278 is enough. Without a
    // known screen the wait ends at once.
    waitFor([&] { return screen.isEmpty() || top->frameGeometry().width() >= screen.width() - 2; }, 3000);
}

// The condition is tested before any waiting, so one that already holds succeeds even with ms at
// 0. It is tested once more at the time limit. It runs many times and should have no side effects.
bool Desk::waitFor(const std::function<bool()>& condition, int ms)
{
    QElapsedTimer t;
    t.start();
    while (!condition()) {
        if (t.elapsed() >= ms)
            return condition();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QTest::qSleep(5);
    }
    return true;
}

void Desk::pause(int ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QTest::qSleep(2);
    }
    QCoreApplication::processEvents();
}

// Returns the first visible match, ignoring case and accelerators, so "ok" finds "&OK". Null means
// no match, and click() accepts null as a no-op.
QAbstractButton* Desk::button(QWidget* window, const QString& caption)
{
    if (!window)
        return nullptr;
    const QString wanted = stripAccelerator(caption);
    for (QAbstractButton* b : window->findChildren<QAbstractButton*>())
        if (b->isVisible() && stripAccelerator(b->text()).compare(wanted, Qt::CaseInsensitive) == 0)
            return b;
    return nullptr;
}

QString Desk::textsOf(QWidget* window)
{
    if (!window)
        return {};
    QStringList out{window->windowTitle()};
    for (QWidget* w : window->findChildren<QWidget*>()) {
        if (!w->isVisible())
            continue;
        // The first cast that fits decides, so each widget is read in one way only. The inner line
        // edit of an editable combo box is a child as well and adds its text a second time.
        if (auto* l = qobject_cast<QLabel*>(w))
            out << l->text();
        else if (auto* e = qobject_cast<QLineEdit*>(w))
            out << e->text();
        else if (auto* c = qobject_cast<QComboBox*>(w))
            out << c->currentText();
        else if (auto* b = qobject_cast<QAbstractButton*>(w))
            out << b->text();
        else if (auto* t = qobject_cast<QTextEdit*>(w))
            out << t->toPlainText();
        else if (auto* p = qobject_cast<QPlainTextEdit*>(w))
            out << p->toPlainText();
        else if (auto* list = qobject_cast<QListWidget*>(w)) {
            for (int i = 0; i < list->count(); ++i)
                out << list->item(i)->text();
        } else if (auto* table = qobject_cast<QTableWidget*>(w)) {
            for (int r = 0; r < table->rowCount(); ++r) {
                QStringList cells;
                for (int c = 0; c < table->columnCount(); ++c)
                    cells << (table->item(r, c) ? table->item(r, c)->text() : QString());
                out << cells.join(QLatin1Char('\t'));
            }
        }
    }
    out.removeAll(QString());
    return out.join(QLatin1Char('\n'));
}

// Rules are tried in the order they were added, and each is used once. Add the rule before the
// input that opens the dialog, since that input call may not return until the dialog is closed.
void Desk::onModal(const QString& textPart, std::function<void(QWidget*)> act)
{
    m_rules.push_back({textPart, std::move(act)});
}

void Desk::watchModals()
{
    // An action usually sends input, which processes events and lets the timer fire again. This
    // guard keeps that inner call from starting a second rule or an Escape in the middle of the
    // first.
    if (m_inRule)
        return;
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal || !modal->isVisible() || !modal->windowHandle() || !modal->windowHandle()->isExposed())
        return;
    bool known = false;
    for (const auto& k : m_known)
        known = known || k == modal;
    const QString texts = titleAndTexts(modal);
    // A dialog is recorded in m_seen and starts its waiting time only when first met. The rules
    // below are tried on every tick, so a rule added later, or a second one for the same dialog,
    // can still apply.
    if (!known) {
        m_known << modal;
        m_seen << texts;
        m_pending = modal;
        m_pendingSince = QDateTime::currentMSecsSinceEpoch();
    }
    for (auto it = m_rules.begin(); it != m_rules.end(); ++it) {
        if (!texts.contains(it->textPart))
            continue;
        // The action is moved out and its rule erased before the call, because the action may call
        // onModal() itself and change the list. The loop returns afterwards, as its iterator is no
        // longer valid.
        auto act = std::move(it->act);
        m_rules.erase(it);
        m_inRule = true;
        // Once a rule has taken the dialog, the Escape fallback no longer applies to it, even if
        // the action leaves it open.
        m_pending = nullptr;
        act(modal);
        m_inRule = false;
        return;
    }
    // No rule matched within m_unhandledMs, so the dialog is closed by Escape to keep the test
    // from hanging. The entry in m_seen lets a test tell this from an expected answer.
    if (m_pending == modal && QDateTime::currentMSecsSinceEpoch() - m_pendingSince >= m_unhandledMs) {
        m_pending = nullptr;
        m_seen << QStringLiteral("(answered with Escape) ") + texts;
        m_inRule = true;
        activate(modal);
        key(QStringLiteral("Escape"));
        m_inRule = false;
    }
}

// Points the process-wide settings, lock and key paths at the station's own folder, so the program
// started here works on the station's files. If the station is not ok, none of this is set up.
RoadStation::RoadStation()
{
    if (!m_station.ok())
        return;
    kivtest::resetAllState();
    // the program's own wiring, as its main() makes it: real dialogs, no scripted answers
    kiv::wiring::wireProgram();
    qputenv("XDG_CONFIG_HOME", m_station.config().toLocal8Bit());
    qputenv("KIV_CANHUB", m_station.hub().toLocal8Bit());
    kiv::shell::setProgramFilePath(m_station.program());
    kiv::instance::setLockFolder(m_station.folder());
    // The program is always told that no other instance is running.
    kiv::apislots::setOtherInstanceTest([] { return false; });
    kiv::protect::setKeyFilePath(m_station.folder() + QStringLiteral("/protect.key"));
}

RoadStation::~RoadStation() { stop(); }

// The arguments are parsed before the main window is created and loaded. The station keeps
// ownership of the returned window, and the pointer is dead after stop().
MDIForm1* RoadStation::start(const QStringList& words)
{
    kiv::cmdline::parseArguments(words);
    m_main = std::make_unique<MDIForm1>();
    m_main->load();
    m_main->show();
    m_main->activateWindow();
    if (m_main->windowHandle())
        (void)QTest::qWaitForWindowExposed(m_main->windowHandle(), 5000);
    return m_main.get();
}

// Takes the program down before the state it relies on: first the window, then deferred deletions,
// then the global paths and hooks, and the station last. The flag lets a test call this early and
// the destructor call it again.
void RoadStation::stop()
{
    if (m_stopped)
        return;
    m_stopped = true;
    if (m_main) {
        m_main->close();
        QCoreApplication::processEvents();
        m_main.reset();
    }
    // processEvents() does not reliably run deleteLater() requests made outside a nested loop, so
    // they are carried out here, while the station's paths are still set.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    kiv::instance::closeMutex();
    kiv::apislots::setOtherInstanceTest({});
    kiv::instance::setLockFolder({});
    kiv::protect::setKeyFilePath({});
    kiv::texts::setCommandLine(QString());
    kivtest::resetAllState();
    qunsetenv("KIV_CANHUB");
    m_station.stop();
}

} // namespace kivtest::road

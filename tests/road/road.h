// The users' roads end to end: the demo station's processes (hub, simulated modules, stores)
// and the program started in this process on the station's settings, driven under Xvfb with a
// window manager by input that the X server delivers as a keyboard's and a mouse's.
#pragma once

#include "tests/demo/demo_station.h"

#include <QPoint>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

class MDIForm1;
class QAbstractButton;
class QTimer;

namespace kivtest::road {

// Input through the X server (XTest, by xdotool): it reaches the window the X server gives it,
// as a user's does, never an inner widget directly.
class Desk {
public:
    Desk();
    ~Desk();
    Desk(const Desk&) = delete;
    Desk& operator=(const Desk&) = delete;

    // Empty when the desk can work here; otherwise why not (no X display, no xdotool, the
    // offscreen platform).
    static QString unavailableReason();

    // A click at a point of the control (its centre unless given), after its window is shown.
    void click(QWidget* control, QPoint at = QPoint(-1, -1));
    void doubleClick(QWidget* control, QPoint at = QPoint(-1, -1));
    void rightClick(QWidget* control, QPoint at = QPoint(-1, -1));
    // Key strokes to the window that has the keyboard: X keysym names ("Return", "KP_Enter",
    // "Tab", "F6", "ctrl+s", "Escape").
    void key(const QString& keysym);
    // The text typed key by key.
    void type(const QString& text);
    // Makes the control's top-level window the active one (as a click on its title would).
    void activate(QWidget* control);

    // Runs the event loop until the condition holds or the time is out; the condition's result.
    bool waitFor(const std::function<bool()>& condition, int ms);
    // Lets the event loop run for that long.
    void pause(int ms);

    // A visible widget of that class and object name anywhere in the program, waited for.
    template <class T>
    T* waitForWindow(const QString& objectName, int ms = 10000)
    {
        T* found = nullptr;
        waitFor([&] { return (found = visibleWidget<T>(objectName)) != nullptr; }, ms);
        return found;
    }
    template <class T>
    static T* visibleWidget(const QString& objectName)
    {
        for (QWidget* w : allVisible())
            if (w->objectName() == objectName)
                if (T* t = qobject_cast<T*>(w))
                    return t;
        return nullptr;
    }
    template <class T>
    static T* find(QWidget* window, const QString& objectName)
    {
        return window ? window->findChild<T*>(objectName) : nullptr;
    }
    // A visible button of the window by its caption (the accelerator's "&" left out).
    static QAbstractButton* button(QWidget* window, const QString& caption);
    // The visible texts of a window: its title, labels, edits, combo boxes, lists, tables and
    // text panes, one a line.
    static QString textsOf(QWidget* window);

    // Modal windows (message boxes, prompts, file dialogs) run their own loop: a rule runs in
    // it when a modal window whose title or texts contain textPart shows (once per rule).
    void onModal(const QString& textPart, std::function<void(QWidget* dialog)> act);
    // Every modal window seen so far, "title: texts" (texts joined by " | ").
    const QStringList& modalsSeen() const { return m_seen; }
    // A modal window that no rule takes is answered with Escape after this long, and listed.
    void setUnhandledModalMs(int ms) { m_unhandledMs = ms; }

private:
    static QList<QWidget*> allVisible();
    void xdotool(const QStringList& args);
    QPoint globalPoint(QWidget* control, QPoint at);
    void pointerTo(QWidget* control, QPoint at);
    void watchModals();

    struct Rule {
        QString textPart;
        std::function<void(QWidget*)> act;
    };
    std::vector<Rule> m_rules;
    QStringList m_seen;
    QList<QPointer<QWidget>> m_known;
    QPointer<QWidget> m_pending;
    qint64 m_pendingSince = 0;
    int m_unhandledMs = 3000;
    bool m_inRule = false;
    std::unique_ptr<QTimer> m_timer;
};

// The demo station and the program in this process: the program's own wiring, the station's
// settings folder, hub, program folder and lock folder, real message boxes.
class RoadStation {
public:
    RoadStation();
    ~RoadStation();
    bool ok() const { return m_station.ok(); }
    QString error() const { return m_station.error(); }
    kivtest::demo::Station& station() { return m_station; }

    // Parses the start words as the program's command line, loads and shows the main window.
    MDIForm1* start(const QStringList& words = {});
    MDIForm1* mainWindow() { return m_main.get(); }
    // Closes the main window (the program's exit) and ends the station.
    void stop();

private:
    kivtest::demo::Station m_station;
    std::unique_ptr<MDIForm1> m_main;
    bool m_stopped = false;
};

} // namespace kivtest::road

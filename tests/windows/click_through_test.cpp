// Every enabled push and option button of every window answers a left click at its centre,
// sent to the top-level window at that point: the press reaches the button itself and its
// handler runs through the button's own signal connection. Boxes are answered by their
// default answers, dialogs a click opens are closed at once.
#include "tests/windows/window_cases.h"

#include "tests/common/window_checks.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QRadioButton>

namespace {

class ClickThrough : public kivtest::WindowCaseTest {
protected:
    // The button at path in the shown window (or the modal window under test).
    static QAbstractButton* buttonAt(QWidget* window, const QString& path)
    {
        for (QAbstractButton* b : kivtest::clickableButtons(window))
            if (kivtest::controlPath(b, window) == path)
                return b;
        return nullptr;
    }

    // Clicks the button at path; a fault line, or empty when the click reached its handler.
    QString clickOne(QWidget* window, const QString& path, QStringList& notClicked)
    {
        QPointer<QAbstractButton> b = buttonAt(window, path);
        if (!b) {
            notClicked << path;
            return {};
        }
        const int handlers = kivtest::clickHandlers(b);
        const bool option = qobject_cast<QRadioButton*>(b.data()) != nullptr;
        bool fired = false;
        QObject ctx;
        QObject::connect(b, &QAbstractButton::clicked, &ctx, [&fired] { fired = true; });
        // a dialog the click opens (but the window under test) is closed at once
        QPointer<QWidget> own = window;
        QTimer closer;
        QObject::connect(&closer, &QTimer::timeout, [own] {
            QWidget* m = QApplication::activeModalWidget();
            if (!m || m == own.data())
                return;
            if (auto* d = qobject_cast<QDialog*>(m))
                d->reject();
            else
                m->close();
        });
        closer.start(30);
        const kivtest::PressReach reach = kivtest::clickAtCentre(b);
        QApplication::processEvents();
        closer.stop();
        if (!reach.onButton)
            return path + ": the press reached " + (reach.reached.isEmpty() ? QStringLiteral("nothing") : reach.reached);
        if (!fired)
            return path + ": the click did not reach the button's handler";
        // an option button's own act is to be chosen; a push button needs a handler
        if (handlers == 0 && !(option && b && b->isChecked()))
            return path + ": no handler is connected to the button";
        return {};
    }
};

TEST_P(ClickThrough, EveryEnabledButtonAnswersARealClickAtItsCentre)
{
    QStringList paths;
    QWidget* w = open([&paths](QWidget* modal) {
        for (QAbstractButton* b : kivtest::clickableButtons(modal))
            paths << kivtest::controlPath(b, modal);
    });
    if (!w && !modalSeen)
        GTEST_SKIP() << "the window does not open in this start mode";
    if (w)
        for (QAbstractButton* b : kivtest::clickableButtons(w))
            paths << kivtest::controlPath(b, w);
    QStringList faults, notClicked;
    for (const QString& path : paths) {
        modalSeen = false;
        QString fault;
        QWidget* shown = shownWindow();
        if (!shown)
            shown = open([&](QWidget* modal) { fault = clickOne(modal, path, notClicked); });
        if (shown)
            fault = clickOne(shown, path, notClicked);
        if (!fault.isEmpty())
            faults << fault;
    }
    EXPECT_TRUE(faults.isEmpty()) << faults.join("\n").toStdString()
                                  << "\n(not clickable any more after earlier clicks: "
                                  << notClicked.join(", ").toStdString() << ")";
}

INSTANTIATE_TEST_SUITE_P(Windows, ClickThrough, ::testing::ValuesIn(kivtest::windowCases()), kivtest::windowCaseName);

} // namespace

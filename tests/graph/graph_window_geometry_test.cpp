// The graphical-programming window with a project open, in both languages: every visible
// control inside the window, no overlapping siblings, whole captions, minimum size hints,
// and every enabled button answering a real click at its centre.
#include "tests/graph/graph_window_rig.h"

#include "graph/controller/graph_window_api.h"
#include "shell/texts/lng.h"
#include "tests/common/window_checks.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QTimer>
#include <algorithm>

namespace {

// The parameter is the language id, 1 for German and 2 for English.
class WindowGeometry : public kivtest::GraphWindowRig, public ::testing::WithParamInterface<int> {};

TEST_P(WindowGeometry, TheGraphWindowWithAProjectOpenFitsItsControls)
{
    // Replaces the language chosen in SetUp and has to come before show(), so that the window is
    // built with the captions being measured.
    gLngId = int16_t(GetParam());
    frmGrafikprogrammierung* w = show();
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(openByDialog(project() + "/Pump.sch"), kiv::graphwin::kOpened) << boxes().join('\n').toStdString();
    w->show();
    // Handles the pending show and layout events first; sizes read earlier could still change.
    QApplication::processEvents();
    const QStringList faults = kivtest::geometryFaults(w);
    EXPECT_TRUE(faults.isEmpty()) << faults.join("\n").toStdString();
}

TEST_P(WindowGeometry, TheGraphWindowWithAProjectOpenAnswersRealClicksAtItsButtons)
{
    gLngId = int16_t(GetParam());
    frmGrafikprogrammierung* w = show();
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(openByDialog(project() + "/Pump.sch"), kiv::graphwin::kOpened) << boxes().join('\n').toStdString();
    w->show();
    QApplication::processEvents();
    // closing the project comes last; a dialog a click opens is closed at once
    std::vector<QAbstractButton*> buttons = kivtest::clickableButtons(w);
    // The predicate holds for every button but cbClose, so the others move to the front in their
    // old order and cbClose ends up last.
    std::stable_partition(buttons.begin(), buttons.end(), [](QAbstractButton* b) { return b->objectName() != "cbClose"; });
    // A click that opens a modal dialog does not return until the dialog ends. The timer also
    // fires inside the dialog's own event loop and rejects it, so the loop below can go on.
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [] {
        if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
            d->reject();
    });
    closer.start(30);
    QStringList faults;
    // A click may delete or disable buttons that are still to come. QPointer turns null for a
    // deleted one, and the state is checked again right before each click.
    for (QPointer<QAbstractButton> b : buttons) {
        if (!b || !b->isVisible() || !b->isEnabled())
            continue;
        const QString name = b->objectName();
        // Counted before the test connects its own lambda, so that this connection cannot pass for
        // a handler.
        const int handlers = kivtest::clickHandlers(b);
        bool fired = false;
        // Ends the connection at the close of each round, before fired, which the lambda holds by
        // reference, goes away.
        QObject ctx;
        QObject::connect(b.data(), &QAbstractButton::clicked, &ctx, [&fired] { fired = true; });
        const kivtest::PressReach reach = kivtest::clickAtCentre(b.data());
        QApplication::processEvents();
        // At most one fault is noted per button, with the missing handler first, because the later
        // checks mean little without one.
        if (handlers == 0)
            faults << name + ": no handler";
        else if (!reach.onButton)
            faults << name + ": the press reached " + reach.reached;
        else if (!fired)
            faults << name + ": the click did not reach its handler";
    }
    EXPECT_TRUE(faults.isEmpty()) << faults.join("\n").toStdString();
}

// Opening a project again and again leaves the window's buttons where they are and the
// window as wide as it was.
TEST_P(WindowGeometry, TheCloseButtonStaysAtEachProjectOpen)
{
    gLngId = int16_t(GetParam());
    frmGrafikprogrammierung* w = show();
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(openByDialog(project() + "/Pump.sch"), kiv::graphwin::kOpened) << boxes().join('\n').toStdString();
    w->show();
    QApplication::processEvents();
    // The place after the first opening is the reference. Rounds 0 to 2 are then the second to
    // fourth opening, hence round + 2 in the messages.
    const QRect first = w->cbClose->geometry();
    const int width = w->width();
    for (int round = 0; round < 3; ++round) {
        ASSERT_TRUE(kiv::graphwin::cbClose_Click()) << boxes().join('\n').toStdString();
        QApplication::processEvents();
        ASSERT_EQ(openByDialog(project() + "/Pump.sch"), kiv::graphwin::kOpened) << boxes().join('\n').toStdString();
        QApplication::processEvents();
        EXPECT_EQ(w->cbClose->geometry(), first) << "after opening " << round + 2 << " times";
        EXPECT_EQ(w->width(), width) << "after opening " << round + 2 << " times";
    }
}

INSTANTIATE_TEST_SUITE_P(GraphWindow, WindowGeometry, ::testing::Values(1, 2),
                         [](const ::testing::TestParamInfo<int>& i) { return std::string(i.param == 1 ? "de" : "en"); });

} // namespace

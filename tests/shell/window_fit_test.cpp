// The fit of a window: fitted again when its layout changes, not at every pass of the event
// loop while nothing changes; hand-placed controls grown to their hints push their neighbours
// along once, however often the window is fitted; a wrapped text gets the height it needs.
#include "shell/windows/window_fit.h"

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

class LayoutRequests : public QObject {
public:
    int count = 0;
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::LayoutRequest)
            ++count;
        return false;
    }
};

void passes(int n)
{
    for (int i = 0; i < n; ++i)
        QCoreApplication::processEvents();
}

TEST(WindowFit, ShownWindowIsNotFittedAgainWhileNothingChanges)
{
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* label = new QLabel(QStringLiteral("Status"), &window);
    layout->addWidget(label);
    kiv::windows::fitToContents(&window);
    window.show();
    passes(20);
    LayoutRequests requests;
    window.installEventFilter(&requests);
    passes(200);
    EXPECT_LE(requests.count, 2) << "layout requests in 200 passes of the event loop";
}

TEST(WindowFit, GrownCaptionFitsTheShownWindowAgain)
{
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* label = new QLabel(QStringLiteral("Status"), &window);
    layout->addWidget(label);
    kiv::windows::fitToContents(&window);
    window.show();
    passes(20);
    label->setText(QString(80, QLatin1Char('W')));
    passes(20);
    EXPECT_GE(label->width(), label->sizeHint().width());
    EXPECT_GE(window.width(), label->sizeHint().width());
}

// A button placed too low for its caption grows; the panel under it moves down once. The
// window stretching the panel to its width (as a resize handler does) and fitting again
// leaves the panel where the first fit put it.
TEST(WindowFit, StretchedControlKeepsItsPlaceOverFitsAgain)
{
    QWidget window;
    window.resize(300, 200);
    auto* button = new QPushButton(QStringLiteral("Save"), &window);
    button->setGeometry(8, 8, 120, 10);
    auto* panel = new QLabel(QStringLiteral("Panel"), &window);
    panel->setGeometry(8, 24, 120, 60);
    kiv::windows::fitToContents(&window);
    ASSERT_GT(button->height(), 10) << "the button grows to its caption";
    const int placedY = panel->y();
    EXPECT_GE(placedY, button->geometry().bottom() + 1 + 6) << "the panel keeps its gap under the grown button";
    for (int wide : {200, 240, 260}) {
        panel->setFixedWidth(wide);
        kiv::windows::fitToContents(&window);
        EXPECT_EQ(panel->y(), placedY) << "after stretching to " << wide;
        EXPECT_EQ(panel->width(), wide);
        EXPECT_FALSE(panel->geometry().intersects(button->geometry()));
    }
}

// A caption that widens a control takes it under the column of the control beside the one
// above it; that neighbour grew down too: the two must not lie on each other.
TEST(WindowFit, WidenedControlIsNotLeftUnderTheNeighbourAboveIt)
{
    QWidget window;
    window.resize(400, 200);
    auto* left = new QWidget(&window);
    left->setGeometry(8, 8, 100, 10);
    auto* right = new QPushButton(QStringLiteral("B"), &window);
    right->setGeometry(120, 8, 100, 10);
    auto* wide = new QLabel(QString(40, QLatin1Char('W')), &window);
    wide->setGeometry(8, 22, 100, 30);
    kiv::windows::fitToContents(&window);
    ASSERT_GT(wide->geometry().right(), 120) << "the caption widened the text into the right column";
    EXPECT_FALSE(wide->geometry().intersects(right->geometry()))
        << "text " << wide->x() << "," << wide->y() << " " << wide->width() << "x" << wide->height() << ", button "
        << right->x() << "," << right->y() << " " << right->width() << "x" << right->height();
    EXPECT_FALSE(wide->geometry().intersects(left->geometry()));
}

// A long wrapped text in the window's layout: the window grows down until the text, at the
// width it gets, shows all its lines.
TEST(WindowFit, WrappedTextGetsTheHeightItNeedsAtItsWidth)
{
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* title = new QLabel(QStringLiteral("Log in"), &window);
    layout->addWidget(title);
    auto* text = new QLabel(QStringLiteral("The scanner reads the badge and the program logs the operator in. ").repeated(8),
                            &window);
    text->setWordWrap(true);
    layout->addWidget(text);
    window.resize(260, 60);
    kiv::windows::fitToContents(&window);
    window.show();
    passes(20);
    ASSERT_LE(text->width(), 260) << "the window keeps its width";
    EXPECT_GE(text->height(), text->heightForWidth(text->width()));
}

} // namespace

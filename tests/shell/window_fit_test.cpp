// The fit of a shown window: fitted again when its layout changes, not at every pass of the
// event loop while nothing changes.
#include "shell/windows/window_fit.h"

#include <QApplication>
#include <QEvent>
#include <QLabel>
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

} // namespace

// The self-drawn tooltip: its rules, and the box on a host window offscreen with a clock
// the test moves: names, delay and show time, hiding, drawing, placement, and a screenshot.
#include "shell/dialogs/cls_tooltip.h"
#include "shell/dialogs/tooltip_rules.h"
#include "shell/dialogs/twips.h"
#include "tests/common/test_paths.h"

#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <memory>

namespace {

namespace tip = kiv::tooltip;

// Checks the tooltip in two layers: first the pure rules for lines, colours, placement and timing
// with literal numbers, then the tooltip object on a real host window. In the window tests
// ShowToolTip starts the timing, the test moves its own clock and calls tick itself, and the box
// is then examined for visibility, position and pixels. The clock is a field of the fixture that
// the tooltip reads through a callback, so no test has to wait for real seconds.
TEST(ToolTipRules, LinesAtTheDelimiter)
{
    EXPECT_EQ(tip::tipLines("one|two", "|"), (QStringList{"  one  ", "  two  "}));
    EXPECT_EQ(tip::tipLines("one", "|"), QStringList{"  one  "});
    // Each line gets two blanks on both sides, so the empty middle part still yields a line of
    // four blanks instead of vanishing.
    EXPECT_EQ(tip::tipLines("a||b", "|"), (QStringList{"  a  ", "    ", "  b  "}));
    EXPECT_EQ(tip::tipLines("aXbxc", "X"), (QStringList{"  a  ", "  bxc  "})) << "case-sensitive";
}

TEST(ToolTipRules, ColoursAlignmentAndPlacement)
{
    QPalette pal;
    // Red sits in the lowest byte: 65535 is 0x00FFFF, so red and green are 255 and blue is 0.
    // Values with the top bit set are looked up in the palette instead.
    EXPECT_EQ(tip::oleColor(65535, pal), QColor(255, 255, 0));
    EXPECT_EQ(tip::oleColor(0x0000FF, pal), QColor(255, 0, 0));
    EXPECT_EQ(tip::oleColor(0x80000018, pal), pal.color(QPalette::ToolTipBase));
    EXPECT_EQ(tip::oleColor(0x80000008, pal), pal.color(QPalette::WindowText));
    // The arguments are alignment, box width, text width and icon room. Left starts at 45, right
    // gives 100 - 40 = 60, and centred gives 20 + (100 - 20 - 40) / 2 = 40. An unknown alignment
    // falls back to 0 and ignores the icon room.
    EXPECT_EQ(tip::lineLeft(0, 100, 40, 45), 45);
    EXPECT_EQ(tip::lineLeft(1, 100, 40, 45), 60);
    EXPECT_EQ(tip::lineLeft(2, 100, 40, 20), 40);
    EXPECT_EQ(tip::lineLeft(7, 100, 40, 20), 0);

    const QSize inner(300, 200);
    // The box would end at 280 + 50 = 330 in a window 300 wide, so it moves left to 250. The next
    // case does the same for the height, 200 - 20 = 180.
    EXPECT_EQ(tip::keepInside(QRect(280, 10, 50, 20), inner, 100, 1000).topLeft(), QPoint(250, 10));
    EXPECT_EQ(tip::keepInside(QRect(10, 190, 50, 20), inner, 100, 1000).topLeft(), QPoint(10, 180));
    // The window starts 40 pixels left of the screen, so x 10 would lie at -30. Moving to 40 puts
    // the box at screen position 0.
    EXPECT_EQ(tip::keepInside(QRect(10, 10, 50, 20), inner, -40, 1000).topLeft(), QPoint(40, 10))
        << "sticking out at the left of the screen moves right";
    // On the screen the box would end at 760 + 200 + 50 = 1010, past 1000. At 186 it ends at 996,
    // which leaves four pixels free.
    EXPECT_EQ(tip::keepInside(QRect(200, 10, 50, 20), inner, 760, 1000).topLeft(), QPoint(186, 10));
}

TEST(ToolTipRules, TickShowsAfterTheDelayAndHidesAfterTheShowTime)
{
    using tip::Tick;
    // The arguments are start, delay, show time, present time and whether the box is visible. The
    // show time counts from the end of the delay, so hiding starts after 100 + 0.3 + 10 = 110.3,
    // and that moment itself still does nothing.
    EXPECT_EQ(tip::tickAction(100, 0.3, 10, 100.2, false), Tick::Nothing);
    EXPECT_EQ(tip::tickAction(100, 0.3, 10, 100.4, false), Tick::Show);
    EXPECT_EQ(tip::tickAction(100, 0.3, 10, 100.4, true), Tick::Nothing);
    EXPECT_EQ(tip::tickAction(100, 0.3, 10, 110.3, true), Tick::Nothing);
    EXPECT_EQ(tip::tickAction(100, 0.3, 10, 110.4, true), Tick::Hide);
    EXPECT_EQ(tip::tickAction(100, 0, 10, 100.1, false), Tick::Show);
    // The clock counts seconds of the day and restarts at 86400. From 86399.9 to 0.5 is 0.6
    // seconds, past the delay; 5 gives 5.1 and stays, 11 gives 11.1 and hides.
    EXPECT_EQ(tip::tickAction(86399.9, 0.3, 10, 0.5, false), Tick::Show) << "across midnight";
    EXPECT_EQ(tip::tickAction(86399.9, 0.3, 10, 5, true), Tick::Nothing);
    EXPECT_EQ(tip::tickAction(86399.9, 0.3, 10, 11, true), Tick::Hide);
}

class ToolTipWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        host = std::make_unique<QWidget>();
        host->resize(400, 300);
        control = new QPushButton("Spalte", host.get());
        control->setGeometry(20, 20, 100, 30);
        host->show();
        // Child widgets count as visible only while their window is shown, so the later visibility
        // checks need the host on screen first.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(host.get()));
    }
    std::unique_ptr<clsToolTip> make()
    {
        auto t = std::make_unique<clsToolTip>();
        // The callback reads the fixture's field at each call, so a tooltip must not outlive the
        // fixture. The tests hold them as locals.
        t->setClock([this] { return now; });
        t->Init(host.get());
        return t;
    }
    std::unique_ptr<QWidget> host;
    QPushButton* control = nullptr;
    double now = 1000;
};

TEST_F(ToolTipWindow, TwoObjectsNameTheirBoxesAndTimersAndASecondInitChangesNothing)
{
    // The order matters: the first object gets 4711 and the second the next free number, 4712.
    auto a = make();
    auto b = make();
    EXPECT_EQ(a->pictureBox()->objectName(), QStringLiteral("ToolTipPicBox4711"));
    EXPECT_EQ(a->timer()->objectName(), QStringLiteral("ToolTipTimer4711"));
    EXPECT_EQ(b->pictureBox()->objectName(), QStringLiteral("ToolTipPicBox4712"));
    EXPECT_EQ(b->timer()->objectName(), QStringLiteral("ToolTipTimer4712"));
    QLabel* box = a->pictureBox();
    // The same pointer afterwards shows that a repeated Init on the host neither replaces nor
    // doubles the box.
    a->Init(host.get());
    EXPECT_EQ(a->pictureBox(), box);
    b.reset();
    EXPECT_EQ(host->findChild<QLabel*>("ToolTipPicBox4712"), nullptr) << "destruction removes the box";
}

TEST_F(ToolTipWindow, ShownAfterTheDelayBelowTheControlAndHiddenAfterTheShowTime)
{
    auto t = make();
    t->ShowToolTip(control, "Erste Zeile|Zweite", 10, 10);
    QLabel* box = t->pictureBox();
    EXPECT_FALSE(box->isVisible());
    EXPECT_TRUE(t->timer()->isActive());
    EXPECT_EQ(t->timer()->interval(), 100);
    // 0.2 seconds is short of the default delay of 0.3; the second step makes it 0.4 and the box
    // appears.
    now += 0.2;
    t->tick();
    EXPECT_FALSE(box->isVisible());
    now += 0.2;
    t->tick();
    EXPECT_TRUE(box->isVisible());
    EXPECT_EQ(box->y(), 20 + 30 + kiv::dialogs::twipsToPx(90, control));
    EXPECT_EQ(box->x(), 20 + kiv::dialogs::twipsToPx(90, control));
    const QFontMetrics fm(box->font());
    // Two text lines plus half a line of spare height.
    EXPECT_EQ(box->height(), 2 * fm.height() + fm.height() / 2);

    const QString shots = QDir(kivtest::binDir() + "/../test-output").absolutePath();
    QDir().mkpath(shots);
    EXPECT_TRUE(host->grab().save(shots + "/clsToolTip.png"));

    now += 9.0;
    t->ShowToolTip(control, "Erste Zeile|Zweite", 11, 11);   // a move restarts the timing
    // 10.2 seconds after the move is just under delay plus show time, 10.3, though 19.6 have
    // passed since the first call. Another 0.2 makes 10.4 and hides the box.
    now += 10.2;
    t->tick();
    EXPECT_TRUE(box->isVisible());
    now += 0.2;
    t->tick();
    EXPECT_FALSE(box->isVisible());
    EXPECT_FALSE(t->timer()->isActive());
    t->ReleaseToolTip();
}

TEST_F(ToolTipWindow, LeavingTheControlOrAButtonHidesAndTheDefaultsReturn)
{
    auto t = make();
    t->BackColor(65535);
    t->BorderWidth(2);
    t->TimeShow(20000);
    t->TimeDelay(0);
    t->ShowToolTip(control, "Tip", 5, 5);
    now += 0.1;
    t->tick();
    ASSERT_TRUE(t->pictureBox()->isVisible());
    // With a border of 2 the rings lie at offsets 0 and 1 from each edge, so the fill starts at
    // pixel 2 and ends at width - 3.
    const QImage img = t->pictureBox()->pixmap().toImage();
    EXPECT_EQ(img.pixelColor(3, 3), QColor(255, 255, 0)) << "yellow inside the two rings";
    EXPECT_EQ(img.pixelColor(0, 0), img.pixelColor(1, 1)) << "two one-pixel rings";
    EXPECT_NE(img.pixelColor(1, 1), QColor(255, 255, 0));
    EXPECT_EQ(img.pixelColor(2, 2), QColor(255, 255, 0));
    EXPECT_EQ(img.pixelColor(img.width() - 2, img.height() - 2), img.pixelColor(0, 0)) << "rings at the far edges too";
    EXPECT_EQ(img.pixelColor(img.width() - 3, img.height() - 3), QColor(255, 255, 0));

    t->ShowToolTip(control, "Tip", 0, 5);   // X 0 counts as outside
    EXPECT_FALSE(t->pictureBox()->isVisible());
    EXPECT_FALSE(t->timer()->isActive());
    EXPECT_EQ(t->BackColor(), 0x80000018u) << "hiding restores the stored defaults";
    EXPECT_EQ(t->BorderWidth(), 1);
    EXPECT_FLOAT_EQ(t->TimeDelay(), 0.3f);

    // Hiding has put the delay back to 0.3, so it has to be set to 0 again for this second round.
    t->TimeDelay(0);
    t->ShowToolTip(control, "Tip", 5, 5);
    now += 0.1;
    // The press lands on the host outside the button. With no delay and 0.1 seconds gone, the tick
    // below would show the box if the press had not ended the tip.
    QTest::mousePress(host.get(), Qt::LeftButton, {}, QPoint(300, 250));
    QTest::mouseRelease(host.get(), Qt::LeftButton, {}, QPoint(300, 250));
    t->tick();
    EXPECT_FALSE(t->pictureBox()->isVisible()) << "a mouse button hides the tip";
    t->ReleaseToolTip();
}

TEST_F(ToolTipWindow, BorderlessIconRoomAndBoxKeptInsideTheWindow)
{
    auto t = make();
    t->BorderWidth(0);
    t->TimeDelay(0);
    // The button ends at 390 of 400 and 290 of 300, so a box placed below it would stick out both
    // to the right and at the bottom.
    control->setGeometry(330, 260, 60, 30);
    t->ShowToolTip(control, "A rather long tip text that does not fit", 5, 5, std::nullopt, std::nullopt, 0, 32516);
    now += 0.1;
    t->tick();
    QLabel* box = t->pictureBox();
    // QRect::right() is x + width - 1, so the last pixel inside the host is width() - 1.
    EXPECT_LE(box->geometry().right(), host->width() - 1);
    EXPECT_LE(box->geometry().bottom(), host->height() - 1);
    const QImage img = box->pixmap().toImage();
    EXPECT_EQ(img.pixelColor(0, 0), img.pixelColor(1, 1)) << "no border";
    const QFontMetrics fm(box->font());
    // The text is measured with its added blanks. The other 45 pixels are the room for the icon,
    // and with no border nothing else is added.
    EXPECT_EQ(box->width(), fm.horizontalAdvance("  A rather long tip text that does not fit  ") + 45);
    // The box is still visible here, so an empty text must also take down a tip that is showing.
    t->ShowToolTip(control, "", 5, 5);
    EXPECT_FALSE(box->isVisible()) << "an empty text shows no tip";
    t->Enabled(false);
    t->ShowToolTip(control, "x", 5, 5);
    EXPECT_FALSE(t->timer()->isActive());
}

} // namespace

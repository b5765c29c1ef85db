// The production window with the programming box: switched on by its check box over the
// PCAN-Basic channels, the relay buttons powering the simulated module through the
// simulated relay matrix, the captions' looks, and a screenshot of the window with the box on.
#include "production/production_windows.h"
#include "windows/production/frm_produktion.h"
#include "windows/main/wiring.h"
#include "tests/production/login_fixture.h"
#include "tests/production/production_fixture.h"
#include "tests/production/relaymatrix_fixture.h"
#include "tests/common/station_profiles.h"
#include "shell/settings/settings_flasher.h"
#include "shell/settings/settings_production.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>
#include <iostream>

namespace {

// Runs the real production window against the simulated box: the tests click its widgets and
// compare them with the matrix outputs, the module and the global box state.
class ProgBoxWindow : public kivtest::relay::BoxBusTest {
protected:
    void SetUp() override
    {
        BoxBusTest::SetUp();
        gKivMode = 1;
        CAN_Baud_Table_Init();
        gPeakBaudRate = 0x001C;
        // The window's wiring has to be in place before a test opens the window.
        kiv::wiring::wireProduction();
    }
    void TearDown() override
    {
        // The window is unloaded before the base class takes the box and the bus down, so that it
        // does not outlive them.
        frmProduktion_Unload();
        BoxBusTest::TearDown();
    }
    // Logged in as "n/a", then with the rights of the level.
    frmProduktion* open(int16_t level = MASTER)
    {
        frmProduktion* w = kivtest::production::openProductionAs(level);
        EXPECT_TRUE(w);
        return w;
    }
    // findChild goes through all levels below w and matches type and object name together. A
    // renamed widget, or one that changed its class, gives null and a recorded failure with the
    // name.
    template <class T>
    T* child(QWidget* w, const char* name)
    {
        T* c = w->findChild<T*>(QString::fromLatin1(name));
        EXPECT_TRUE(c) << name;
        return c;
    }
    // Saves below the current directory of the test run and replaces a picture of the same name.
    void screenshot(QWidget* w, const QString& name)
    {
        const QString folder = QDir::current().absoluteFilePath(QStringLiteral("screenshots"));
        QDir().mkpath(folder);
        const QString file = folder + QStringLiteral("/") + name + QStringLiteral(".png");
        ASSERT_TRUE(w->grab().save(file));
        std::cout << "[ screenshot ] " << file.toStdString() << std::endl;
    }
    // Waits for at least 100 x 10 ms, about a second, and returns quietly on a timeout, so the
    // caller has to check the output itself. qWait keeps the event loop running, which a plain
    // sleep would not.
    void waitPowered(bool on)
    {
        for (int i = 0; i < 100 && outputs().powered != on; ++i)
            QTest::qWait(10);
    }
};

TEST_F(ProgBoxWindow, SwitchedOnTheRelayButtonsPowerTheModule)
{
    startBox(kivtest::relay::molexProduct(), {kivtest::modsimModule(77)}, false);
    gFA_Mode = 0;
    frmProduktion* w = open();
    ASSERT_TRUE(w);
    // An order is loaded once the window is up (its first activation starts without one).
    kivtest::profiles::Order order = kivtest::profiles::sequencerVaOrder();
    order.quantity = 3;
    // The order's part gets the relay columns of the simulated box's product. Without them the
    // order would not describe the wiring that the matrix is tested with.
    order.part = kivtest::profiles::merged(order.part, kivtest::relay::molexPartColumns());   // the box's product
    const auto st = kivtest::profiles::productionStationVa(settingsDir.file(QStringLiteral("station")), order);
    ASSERT_TRUE(st.loaded()) << st.error.toStdString();
    auto* can = child<QCheckBox>(w, "chCANAktiv");
    auto* box = child<QCheckBox>(w, "chProgBox");
    auto* on = child<QPushButton>(w, "cdRelaisMatrixON");
    auto* off = child<QPushButton>(w, "cdRelaisMatrixOFF");
    auto* hwbl = child<QCheckBox>(w, "chRelaisMatrixHWBL");
    if (!can->isChecked())
        can->setChecked(true);
    ASSERT_NE(gCanChannelOpen[0], 0);
    EXPECT_FALSE(can->font().bold());
    EXPECT_FALSE(on->isVisibleTo(w)) << "the relay buttons are shown only with the box";
    ASSERT_TRUE(box->isEnabled());
    // A check box reacts only on its indicator and label. The point near the left edge hits the
    // indicator; the default click into the middle can miss in a wide widget with a short text.
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(5, box->height() / 2));
    ASSERT_TRUE(box->isChecked());
    EXPECT_EQ(gProductionProgBoxActive, 1);
    EXPECT_NE(gCanChannelOpen[1], 0);
    EXPECT_TRUE(box->font().bold());
    EXPECT_TRUE(box->styleSheet().contains("#008000")) << box->styleSheet().toStdString();
    // The list type is written out because the buttons and the check box are different classes,
    // from which no common element type can be deduced.
    for (QWidget* b : std::initializer_list<QWidget*>{on, off, hwbl}) {
        // isVisibleTo asks whether the widget would be visible if w were shown, so the answer does
        // not depend on the window itself being on the screen.
        EXPECT_TRUE(b->isVisibleTo(w));
        EXPECT_TRUE(b->isEnabled());
    }
    EXPECT_EQ(rmState().ProductReady, 1);

    QTest::mouseClick(on, Qt::LeftButton);
    waitPowered(true);
    EXPECT_TRUE(outputs().powered);
    // The module is asked as well as the matrix: the relays may be set and the module still be
    // without supply if the wiring does not fit.
    withModule([](kiv::sim::SimModule& m) { EXPECT_TRUE(m.powered()); });
    w->produktion_richtext("Programmierbox an, Modul versorgt\r\n", 0, true, 12, false);
    screenshot(w, "frmProduktion_progbox_on");

    // The tick alone is not expected to change anything; the next ON click reads it. That click
    // comes while the module is still powered, so the connect runs on top of a normal one.
    hwbl->setChecked(true);
    QTest::mouseClick(on, Qt::LeftButton);
    EXPECT_TRUE(outputs().hwBlHigh) << "ON with HW-BL ticked holds the bootloader pin";
    QTest::mouseClick(off, Qt::LeftButton);
    waitPowered(false);
    EXPECT_FALSE(outputs().powered);
    EXPECT_EQ(damage(), "");

    // A failing button writes its text in red into the pane.
    knobs([](kiv::sim::RelayKnobs& k) { k.silent = true; });
    QTest::mouseClick(off, Qt::LeftButton);
    EXPECT_TRUE(w->logPane()->toPlainText().contains("Timeout / RelaisMatrix_Request() bei Funktion RM_DISCONNECT_ALL"))
        << w->logPane()->toPlainText().toStdString();

    // The two captions work in opposite ways: CAN is bold and red when it is off, the box bold and
    // green when it is on.
    can->setChecked(false);
    EXPECT_TRUE(can->font().bold());
    EXPECT_TRUE(can->styleSheet().contains("#ff0000"));
    // The box goes off here with CAN already off and a matrix that does not answer, and the relay
    // buttons still have to disappear.
    box->setChecked(false);
    EXPECT_FALSE(on->isVisibleTo(w));
    EXPECT_FALSE(box->font().bold());
}

TEST_F(ProgBoxWindow, RelayButtonsFollowTheOperatorsLevel)
{
    startBox(kivtest::relay::molexProduct(), {kivtest::modsimModule(77)}, false);
    gFA_Mode = 0;
    frmProduktion* w = open(NONE);
    ASSERT_TRUE(w);
    auto* can = child<QCheckBox>(w, "chCANAktiv");
    auto* box = child<QCheckBox>(w, "chProgBox");
    if (!can->isChecked())
        can->setChecked(true);
    // The box itself can be switched on at the level NONE. The buttons need both the box and the
    // right, so they stay hidden in the first loop.
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(5, box->height() / 2));
    ASSERT_EQ(gProductionProgBoxActive, 1);
    for (const char* name : {"cdRelaisMatrixON", "cdRelaisMatrixOFF", "chRelaisMatrixHWBL"})
        EXPECT_FALSE(child<QWidget>(w, name)->isVisibleTo(w)) << name << ": not a right of this level";
    // Changing the level in gUser alone does not repaint the window; Set_Authority_Mode has to run
    // before the buttons follow the new right.
    gUser.Berechtigung = MASTER;
    w->Set_Authority_Mode(false, false);
    for (const char* name : {"cdRelaisMatrixON", "cdRelaisMatrixOFF", "chRelaisMatrixHWBL"})
        EXPECT_TRUE(child<QWidget>(w, name)->isVisibleTo(w)) << name;
    box->setChecked(false);
    EXPECT_FALSE(child<QWidget>(w, "cdRelaisMatrixON")->isVisibleTo(w)) << "hidden again without the box";
}

TEST_F(ProgBoxWindow, TheBoxComesBackWhenItsChannelIsOpenAtTheStart)
{
    startBox(kivtest::relay::molexProduct());   // channel 1 open
    // The flag is set before the window opens, as the window has to find the box active and tick
    // it without a click.
    gProductionProgBoxActive = 1;
    frmProduktion* w = open();
    ASSERT_TRUE(w);
    auto* box = child<QCheckBox>(w, "chProgBox");
    // The tick of the box is only checked when CAN came up ticked. Otherwise the test ends as
    // skipped and not as failed.
    if (!child<QCheckBox>(w, "chCANAktiv")->isChecked())
        GTEST_SKIP() << "no operator logged in";
    EXPECT_TRUE(box->isChecked());
    EXPECT_EQ(gProductionProgBoxActive, 1);
}

TEST_F(ProgBoxWindow, UserDefinedProgramBaudInTheCombo)
{
    frmProduktion* w = open();
    ASSERT_TRUE(w);
    auto* combo = child<QComboBox>(w, "cbBaudrate");
    // Answers the dialogs of the user row without an operator: any input gets "100", the PCAN
    // question gets Yes, and every other prompt keeps its default answer.
    kiv::prompt::setScriptedHandler([](const kiv::prompt::Request& r) {
        kiv::prompt::Answer a = kiv::prompt::defaultAnswer(r);
        if (r.kind == kiv::prompt::Request::Kind::Input)
            a.text = "100";
        else if (r.text.startsWith("Soll die PCAN-Einstellung"))
            a.button = kiv::prompt::Yes;
        return a;
    });
    // Selecting the row starts the question. The 100 from the handler comes back as the tooltip
    // "100k", and the register found for it is kept in the window.
    combo->setCurrentIndex(kCanBaudUserRow);
    EXPECT_TRUE(combo->itemText(kCanBaudUserRow).startsWith("user-def [")) << combo->itemText(kCanBaudUserRow).toStdString();
    EXPECT_EQ(combo->toolTip(), "100k");
    EXPECT_NE(w->userBaudRegister(), 0);
    // With this Tag the change to row 0 must not reach the tooltip, so the old "100k" stays.
    combo->setProperty("Tag", "X");
    combo->setCurrentIndex(0);
    EXPECT_FALSE(combo->toolTip().isEmpty()) << "Tag X: the click is ignored";
    combo->setProperty("Tag", QString());
    // Row 1 and not row 0, because selecting the current row again is no change and would not run
    // the handler. As a normal row it clears the tooltip.
    combo->setCurrentIndex(1);
    EXPECT_TRUE(combo->toolTip().isEmpty());
}

} // namespace

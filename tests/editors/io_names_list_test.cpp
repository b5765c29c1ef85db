// The names list: its texts from the in-memory tables (a measure of 100 twips per
// character), and the window beside EAGLE and without it.
#include "tests/editors/io_fixture.h"

#include "windows/editors/iolist/frm_liste_io.h"
#include "windows/editors/iolist/liste_io_texts.h"
#include "graph/graph_globals.h"
#include "shell/texts/lng.h"
#include "shell/windows/child_frame.h"
#include "shell/windows/child_windows.h"

#include <QApplication>
#include <QMainWindow>
#include <QMdiArea>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>

namespace {

using namespace kiv::iolist;

// 100 twips a character, a tab 400.
int measure(const QString& t)
{
    int w = 0;
    // A fixed measure keeps the expected paddings and widths independent of the fonts of the
    // machine: "DI_22" measures 500 everywhere.
    for (QChar c : t)
        w += c == u'\t' ? 400 : 100;
    return w;
}

// Fills the global tables that the list texts are built from, one row per helper call, with
// version 33 as the starting point. The tests compare whole lists, so the tables must be empty
// when a test begins, and the order of the helper calls is the row order that the lists follow.
class IoNamesList : public kivtest::IoEditorsTest {
protected:
    void SetUp() override
    {
        IoEditorsTest::SetUp();
        gMCU_HW_DEF.DB_Version = QStringLiteral("33");
    }
    static void block(const QString& name, int send)
    {
        CAN_BLOCK_STR b;
        b.name = name;
        b.send_num = send;
        gCAN_Block.push_back(b);
        // The count is a global of its own beside the vector, so each helper sets it again after
        // adding a row; the two have to agree.
        gCAN_Block_Count = int16_t(gCAN_Block.size());
    }
    // A data point refers to its block by name only, so a test can name a block that does not
    // exist.
    static void dp(const QString& name, const QString& blockName, int hide = 0)
    {
        CAN_DP_STR d;
        d.variable_Name = name;
        d.CAN_Block_Name = blockName;
        d.hide = int16_t(hide);
        gCAN_DP.push_back(d);
        gCAN_DP_Count = int16_t(gCAN_DP.size());
    }
    // A visible value of 0 hides the pin; both -1 and 1 show it, as the digital list test checks
    // with DI_1 and DI_22.
    static void port(const QString& name, int visible = -1, const QString& comment = QString())
    {
        PORT_PIN_DEF_STR p;
        p.name = name;
        p.visible = int16_t(visible);
        p.comment = comment;
        gPORT_PIN_DEF.push_back(p);
        gPORT_PIN_DEF_Count = int16_t(gPORT_PIN_DEF.size());
    }
    // The comment is the fixed text "c", so the analog lines differ just in name, range and unit.
    static void analog(const QString& name, int32_t adcMax = 0, const QString& unit = QString(), int visible = -1)
    {
        ANALOG_PIN_DEF_STR a;
        a.name = name;
        a.visible = int16_t(visible);
        a.comment = QStringLiteral("c");
        a.adc_max = adcMax;
        a.adc_unit = unit;
        gANALOG_PIN_DEF.push_back(a);
        gANALOG_PIN_DEF_Count = int16_t(gANALOG_PIN_DEF.size());
    }
    // The default is 0, the value that hides a port or analog pin, because the PWM list is
    // expected to ignore it.
    static void pwm(const QString& name, int visible = 0)
    {
        PWM_PIN_DEF_STR p;
        p.name = name;
        p.visible = int16_t(visible);
        p.comment = QStringLiteral("pc");
        gPWM_PIN_DEF.push_back(p);
        gPWM_PIN_DEF_Count = int16_t(gPWM_PIN_DEF.size());
    }
    // Ends every line with CR LF, the last one included, as the list texts do.
    static QString lines(const QStringList& l) { return l.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"); }
};

// The send value of the block decides the list: 0 goes to the first, 1 to the second, and 2
// (dp_odd) to neither. A data point without a matching block lands in the first list, which is why
// dp_none and dp_case stand there. dp_twice follows the second TWICE block and goes to the second
// list; dp_hidden is left out.
TEST_F(IoNamesList, DataPointsBySendValueOfTheLastBlockOfTheirName)
{
    block(QStringLiteral("RX"), 0);
    block(QStringLiteral("TX"), 1);
    block(QStringLiteral("ODD"), 2);
    block(QStringLiteral("TWICE"), 0);
    block(QStringLiteral("TWICE"), 1); // the last of that name counts
    dp(QStringLiteral("dp_rx"), QStringLiteral("RX"));
    dp(QStringLiteral("dp_tx"), QStringLiteral("TX"));
    dp(QStringLiteral("dp_none"), QStringLiteral("MISSING"));
    dp(QStringLiteral("dp_hidden"), QStringLiteral("RX"), 1);
    dp(QStringLiteral("dp_odd"), QStringLiteral("ODD"));
    dp(QStringLiteral("dp_twice"), QStringLiteral("TWICE"));
    dp(QStringLiteral("dp_case"), QStringLiteral("tx")); // exact comparison: no block
    const QString dash40(40, u'-');
    EXPECT_EQ(canDpListText(), LNG_Get_Text(1308) + QStringLiteral("\r\n") + dash40 + QStringLiteral("\r\n")
                                   + lines({QStringLiteral("dp_rx"), QStringLiteral("dp_none"), QStringLiteral("dp_case")})
                                   + QStringLiteral("\r\n") + LNG_Get_Text(1309) + QStringLiteral("\r\n") + dash40 + QStringLiteral("\r\n")
                                   + lines({QStringLiteral("dp_tx"), QStringLiteral("dp_twice")}));
}

// The row OS_PORT_INPUT_PIN_MAX divides inputs from outputs and is not listed itself. The last row
// of the table is left out even when it is visible, so every port test needs a closing row. The
// hidden input has a long name on purpose: if it counted for the padding, both visible inputs
// would be padded much further.
TEST_F(IoNamesList, DigitalListsSplitAtTheInputsEndAndLeaveOutTheLastRowAndHiddenPins)
{
    port(QStringLiteral("DI_1"), -1, QStringLiteral("in one"));
    port(QStringLiteral("DI_LONG_HIDDEN_NAME"), 0);
    port(QStringLiteral("DI_22"), 1, QStringLiteral("in two"));
    port(QStringLiteral("OS_PORT_INPUT_PIN_MAX"), 0);
    port(QStringLiteral("DO_1"), -1, QStringLiteral("out"));
    port(QStringLiteral("LAST_ROW"), -1);
    const TwoFormList l = detailTextDigIO(measure);
    const QString head = LNG_Get_Text(1299) + QStringLiteral("\r\n") + QString(30, u'-') + QStringLiteral("\r\n");
    const QString outHead = QStringLiteral("\r\n") + LNG_Get_Text(1300) + QStringLiteral("\r\n") + QString(30, u'-') + QStringLiteral("\r\n");
    EXPECT_EQ(l.entry[0].text, head + lines({QStringLiteral("DI_1"), QStringLiteral("DI_22")}) + outHead + lines({QStringLiteral("DO_1")}));
    // inputs padded to the widest visible input (5 characters) + 100 twips, outputs to their own
    EXPECT_EQ(l.entry[1].text, head
                                   + lines({QStringLiteral("DI_1  \t=> in one"), QStringLiteral("DI_22 \t=> in two")}) + outHead
                                   + lines({QStringLiteral("DO_1 \t=> out")}));
    // The width is that of the longest line. "DI_22 " gives 600, the tab 400 and "=> in two" with
    // nine characters 900, so 1900; the output line reaches just 500 + 400 + 600 = 1500.
    EXPECT_EQ(l.entry[1].width, 600 + 400 + 900);
}

// With no dividing row the outputs caption is missing altogether. At version 1 the second form
// still pads its names, here to 200 + 100 = 300, but adds neither tab nor comment, and its width
// stays 0.
TEST_F(IoNamesList, WithoutTheInputsEndEveryPinIsAnInputAndVersionOneHasNoDetails)
{
    port(QStringLiteral("A"), -1, QStringLiteral("x"));
    port(QStringLiteral("BB"), -1, QStringLiteral("y"));
    port(QStringLiteral("END"), -1);
    gMCU_HW_DEF.DB_Version = QStringLiteral("1");
    const TwoFormList l = detailTextDigIO(measure);
    EXPECT_FALSE(l.entry[0].text.contains(LNG_Get_Text(1300)));
    EXPECT_TRUE(l.entry[1].text.endsWith(lines({QStringLiteral("A  "), QStringLiteral("BB ")})));
    EXPECT_EQ(l.entry[1].width, 0);
}

// A unit with its own number is taken as it is ("5mV"), a bare unit gets a 1 in front ("1mA"), and
// an empty one becomes "1mV". When adc_max is 0 the digit part is dropped, even if a unit is set,
// and the range falls back to 0 - 4095.
TEST_F(IoNamesList, AnalogRangeParts)
{
    analog(QStringLiteral("AI_1"), 1023, QStringLiteral("5mV"));
    analog(QStringLiteral("AI_2"), 4095, QStringLiteral("mA"));
    analog(QStringLiteral("AI_3"), 255);
    analog(QStringLiteral("AI_4"), 0, QStringLiteral("mV"));
    analog(QStringLiteral("AI_HIDDEN"), 0, QString(), 0);
    analog(QStringLiteral("LAST"));
    const TwoFormList l = detailTextAlg(measure);
    EXPECT_EQ(l.entry[0].text, lines({QStringLiteral("AI_1"), QStringLiteral("AI_2"), QStringLiteral("AI_3"), QStringLiteral("AI_4")}));
    EXPECT_EQ(l.entry[1].text, lines({QStringLiteral("AI_1 \t=> c, 1digit = 5mV, range 0 - 1023 digits"),
                                      QStringLiteral("AI_2 \t=> c, 1digit = 1mA, range 0 - 4095 digits"),
                                      QStringLiteral("AI_3 \t=> c, 1digit = 1mV, range 0 - 255 digits"),
                                      QStringLiteral("AI_4 \t=> c, range 0 - 4095 digits")}));
}

// Unlike the port and analog lists, this one keeps the last row and rows with visible 0; the
// separator is found by its name and skipped even when visible. "PWM_LAST" measures 800, so names
// are padded to 900, which gives "PWM_1" four spaces. At version 22 the comments disappear while
// the padding stays.
TEST_F(IoNamesList, PwmListsEveryRowButTheSeparatorWhateverItsVisibility)
{
    pwm(QStringLiteral("PWM_1"), 0);
    pwm(QStringLiteral("OS_PWM_PIN_MAX"), -1);
    pwm(QStringLiteral("PWM_LAST"), -1);
    TwoFormList l = detailTextPWM(measure);
    EXPECT_EQ(l.entry[0].text, lines({QStringLiteral("PWM_1"), QStringLiteral("PWM_LAST")}));
    EXPECT_TRUE(l.entry[1].text.startsWith(QStringLiteral("PWM_1    \t=> pc")));
    gMCU_HW_DEF.DB_Version = QStringLiteral("22");
    l = detailTextPWM(measure);
    EXPECT_EQ(l.entry[1].text, lines({QStringLiteral("PWM_1    "), QStringLiteral("PWM_LAST ")}));
    EXPECT_EQ(l.entry[1].width, 0);
}

// Whole spaces are added until the measure is at least the wanted width. "AB" measures 200: for
// 450 it needs three spaces and ends at 500, and for 500 it stops exactly there without a fourth.
// A text that is already wider comes back unchanged.
TEST_F(IoNamesList, PaddingReachesTheWidthAndNeverShortens)
{
    EXPECT_EQ(make_Text_len_3rd(QStringLiteral("AB"), 450, measure), QStringLiteral("AB   "));
    EXPECT_EQ(make_Text_len_3rd(QStringLiteral("AB"), 500, measure), QStringLiteral("AB   "));
    EXPECT_EQ(make_Text_len_3rd(QStringLiteral("ABCDEF"), 300, measure), QStringLiteral("ABCDEF"));
    EXPECT_EQ(make_Text_len_3rd(QString(), 100, measure), QStringLiteral(" "));
}

// Inputs and result of one choice of form: width is the measured width of the detailed text, gate
// the lowest version that may show it, and normal is false for a maximised window.
struct FormCase {
    const char* name;
    int16_t mode;
    int version;
    int gate;
    int width;
    bool normal;
    bool detailed;
    int windowWidth;
};
void PrintTo(const FormCase& c, std::ostream* os) { *os << c.name; }
class IoNamesListForm : public ::testing::TestWithParam<FormCase> {};

// The detailed form needs mode 1 and a version that reaches the gate; at version 22 with gate 23
// the short form is chosen and the large width is ignored. The detailed window is its text width
// plus 1600, given only when this exceeds the short form's 4575: 3000 gives 4600, while 2975 gives
// exactly 4575 and therefore 0. A window that is not normal gets 0 in both forms.
TEST_P(IoNamesListForm, ChoosesTheTextAndTheWindowWidth)
{
    const FormCase& c = GetParam();
    TwoFormList l;
    l.entry[1].width = int16_t(c.width);
    const ShownForm f = shownForm(l, c.mode, c.version, c.gate, c.normal);
    EXPECT_EQ(f.detailed, c.detailed);
    EXPECT_EQ(f.windowWidth, c.windowWidth);
}

INSTANTIATE_TEST_SUITE_P(Cases, IoNamesListForm,
                         ::testing::Values(FormCase{"short_normal", 0, 33, 2, 5000, true, false, 4575},
                                           FormCase{"short_maximised", 0, 33, 2, 5000, false, false, 0},
                                           FormCase{"detailed_wide", 1, 33, 2, 3000, true, true, 4600},
                                           FormCase{"detailed_at_limit", 1, 33, 2, 2975, true, true, 0},
                                           FormCase{"detailed_wide_maximised", 1, 33, 2, 3000, false, true, 0},
                                           FormCase{"detailed_below_gate", 1, 22, 23, 9000, true, false, 4575}),
                         [](const auto& info) { return std::string(info.param.name); });

// The second argument limits how many names are read, so the fourth, UNUSED, appears nowhere.
// SPEED matches two data points but is reported once, and "load" is no clash because the
// comparison is exact.
TEST_F(IoNamesList, IndexNamesEqualToDataPointNamesGiveOneMessageEach)
{
    dp(QStringLiteral("SPEED"), QStringLiteral("RX"));
    dp(QStringLiteral("SPEED"), QStringLiteral("TX"));
    dp(QStringLiteral("LOAD"), QStringLiteral("RX"));
    const auto l = indexListText({QStringLiteral("SPEED"), QStringLiteral("LOAD"), QStringLiteral("load"), QStringLiteral("UNUSED")}, 3);
    EXPECT_EQ(l.text, lines({QStringLiteral("SPEED"), QStringLiteral("LOAD"), QStringLiteral("load")}));
    EXPECT_EQ(l.clashes, (QStringList{QStringLiteral("SPEED"), QStringLiteral("LOAD")}));
}

// The window with a main window around it.
class IoNamesListWindow : public IoNamesList {
protected:
    // Fills each table with the rows the window tests look for. The child window area must be set
    // before a test opens the list, because the list is meant to be framed inside it.
    void SetUp() override
    {
        IoNamesList::SetUp();
        main = std::make_unique<QMainWindow>();
        area = new QMdiArea;
        main->setCentralWidget(area);
        kiv::windows::setChildWindowArea(area);
        main->show();
        port(QStringLiteral("DI_1"), -1, QStringLiteral("a comment that is long enough to widen the window a lot"));
        port(QStringLiteral("OS_PORT_INPUT_PIN_MAX"), 0);
        port(QStringLiteral("DO_1"), -1, QStringLiteral("out"));
        port(QStringLiteral("END"), -1);
        analog(QStringLiteral("AI_1"), 1023);
        analog(QStringLiteral("END"));
        pwm(QStringLiteral("PWM_1"));
        dp(QStringLiteral("dp_rx"), QStringLiteral("RX"));
        // dp_rx is also the name of a data point, so filling the EEPROM page produces exactly one
        // clash message.
        gEEPROM_INDEX_Names = {QStringLiteral("dp_rx"), QStringLiteral("EE_1")};
        gEEPROM_INDEX_Count = 2;
        gUSERVAR_INDEX_Names = {QStringLiteral("UV_1")};
        gUSERVAR_INDEX_Count = 1;
    }
    // The list is unloaded while the main window still exists, because unloading restores the main
    // window's state. The registered area is cleared before main.reset() deletes it, so no pointer
    // to a deleted area stays registered.
    void TearDown() override
    {
        frmListeIO_Unload();
        kiv::windows::setChildWindowArea(nullptr);
        main.reset();
        IoNamesList::TearDown();
    }
    // Finds a widget by object name at any depth. The result is null if the name or the type does
    // not match, so a renamed widget breaks the callers here.
    template <class T>
    T* child(frmListeIO* w, const char* name)
    {
        return w->findChild<T*>(QLatin1String(name));
    }
    std::unique_ptr<QMainWindow> main;
    // Not owned here: setCentralWidget hands the area to the main window, which deletes it.
    QMdiArea* area = nullptr;
};

TEST_F(IoNamesListWindow, WithoutEagleItOpensInsideAndClosingRestoresAMinimisedMainWindow)
{
    gEagleActive = 0;
    frmListeIO* w = frmListeIO_Show();
    ASSERT_NE(w, nullptr);
    EXPECT_FALSE(w->topmost());
    EXPECT_FALSE(w->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_NE(kiv::windows::childFrame(w), nullptr);
    EXPECT_FALSE(main->isMinimized());
    EXPECT_EQ(w->MainWindowState, 0);
    EXPECT_EQ(w->windowTitle(), LNG_Get_Text(1310));
    EXPECT_TRUE(child<QPlainTextEdit>(w, "tbCANDP")->toPlainText().contains(QStringLiteral("dp_rx")));
    // The text box gives its lines back with a plain line feed, so the CR LF of the list text does
    // not appear here.
    EXPECT_EQ(child<QPlainTextEdit>(w, "tbUSERVAR")->toPlainText(), QStringLiteral("UV_1\n"));
    EXPECT_EQ(boxes(), QStringList{QStringLiteral("UpdateTheList_EEPROM: ") + LNG_Get_Text(1297) + QStringLiteral("dp_rx")});
    EXPECT_FALSE(kivtest::ioScreenshot(w, QStringLiteral("io_names_list.png")).isEmpty());
    // The test minimises the main window itself, since opening the list without EAGLE left it as
    // it was; unloading must bring it back all the same.
    main->showMinimized();
    frmListeIO_Unload();
    EXPECT_FALSE(main->isMinimized());
}

// Here the list is a top-level window without a child frame, and opening it minimises the main
// window. The earlier state is kept in MainWindowState, 2 for maximised, and applied again on
// unloading.
TEST_F(IoNamesListWindow, BesideEagleItStaysOnTopAndGivesTheMainWindowItsStateBack)
{
    gEagleActive = -1;
    main->showMaximized();
    // Lets the window system events for maximising arrive before the list records the state.
    QApplication::processEvents();
    frmListeIO* w = frmListeIO_Show();
    EXPECT_TRUE(w->topmost());
    EXPECT_TRUE(w->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(kiv::windows::childFrame(w), nullptr);
    EXPECT_EQ(w->MainWindowState, 2);
    EXPECT_TRUE(main->isMinimized());
    frmListeIO_Unload();
    EXPECT_TRUE(main->isMaximized());
}

// The first click switches to the detailed text and the second back again; the caption changes
// each time, 1303 while details are shown and 1304 after.
TEST_F(IoNamesListWindow, DetailButtonsToggleTheFormAndTheirCaption)
{
    frmListeIO* w = frmListeIO_Show();
    auto* digital = child<QPlainTextEdit>(w, "tbDigIO");
    auto* button = child<QPushButton>(w, "cbDetails_DigIO");
    EXPECT_FALSE(digital->toPlainText().contains(QStringLiteral("=> ")));
    button->click();
    EXPECT_TRUE(digital->toPlainText().contains(QStringLiteral("=> a comment")));
    EXPECT_EQ(button->text(), LNG_Get_Text(1303));
    child<QTabWidget>(w, "SSTab1")->setCurrentIndex(1);
    EXPECT_FALSE(kivtest::ioScreenshot(w, QStringLiteral("io_names_list_details.png")).isEmpty());
    button->click();
    EXPECT_FALSE(digital->toPlainText().contains(QStringLiteral("=> ")));
    EXPECT_EQ(button->text(), LNG_Get_Text(1304));
}

struct GateCase {
    const char* name;
    const char* version;
    bool tabs45, tab3, digAlgButtons, pwmButton;
};
void PrintTo(const GateCase& c, std::ostream* os) { *os << c.name; }
class IoNamesListGates : public IoNamesListWindow, public ::testing::WithParamInterface<GateCase> {};

// The version is replaced after SetUp has put 33 there and before the window opens, so that the
// pages and buttons are set up for the version of the case.
TEST_P(IoNamesListGates, PagesAndButtonsByVersion)
{
    const GateCase& c = GetParam();
    gMCU_HW_DEF.DB_Version = QString::fromLatin1(c.version);
    frmListeIO* w = frmListeIO_Show();
    auto* tabs = child<QTabWidget>(w, "SSTab1");
    EXPECT_EQ(tabs->isTabEnabled(4), c.tabs45);
    EXPECT_EQ(tabs->isTabEnabled(5), c.tabs45);
    EXPECT_EQ(tabs->isTabEnabled(3), c.tab3);
    // a button of its own (its page may be unavailable too)
    auto enabled = [](QPushButton* b) { return !b->testAttribute(Qt::WA_ForceDisabled); };
    // isEnabled() would also be false for a button that merely sits on a disabled page; the
    // attribute tells whether the button itself was disabled.
    EXPECT_EQ(enabled(child<QPushButton>(w, "cbDetails_DigIO")), c.digAlgButtons);
    EXPECT_EQ(enabled(child<QPushButton>(w, "cbDetails_Alg")), c.digAlgButtons);
    auto* pwmButton = child<QPushButton>(w, "cbDetails_Pwm");
    EXPECT_EQ(enabled(pwmButton), c.pwmButton);
    // The tooltip is filled exactly when the PWM button is disabled.
    EXPECT_EQ(pwmButton->toolTip().isEmpty(), c.pwmButton);
    if (c.pwmButton && !c.digAlgButtons) {
        // version 1: the PWM button toggles its caption, the page keeps the short form
        const QString before = child<QPlainTextEdit>(w, "tbPWM")->toPlainText();
        // Calls the handler directly, so the check does not depend on whether the page of the
        // button is enabled.
        w->cbDetails_Pwm_Click();
        EXPECT_EQ(pwmButton->text(), LNG_Get_Text(1305));
        EXPECT_EQ(child<QPlainTextEdit>(w, "tbPWM")->toPlainText(), before);
    }
}

// The PWM button is on at version 1, off at 5, 8 and 22, and on again at 23, so its rule is not a
// single lower limit like those of the others.
INSTANTIATE_TEST_SUITE_P(Cases, IoNamesListGates,
                         ::testing::Values(GateCase{"v1", "1", false, false, false, true},
                                           GateCase{"v5", "5", false, false, true, false},
                                           GateCase{"v8", "8", false, true, true, false},
                                           GateCase{"v22", "22", true, true, true, false},
                                           GateCase{"v23", "23", true, true, true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace

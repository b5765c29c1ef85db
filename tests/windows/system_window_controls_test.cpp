// The system window's other controls: the trace pane, the digit boxes, the button enabling,
// the service buttons, what unloading saves, the option boxes and the start modes.
#include "tests/windows/system_window_controls_fixture.h"
#include "can/windows/can_transport_chooser.h"
#include "can/windows/frm_can_basic.h"
#include "tests/common/keyboard.h"
#include "graph/graph_globals.h"
#include "projectdb/FKT_DB/fkt_db.h"
#include "moduletest/modtest_receiver.h"
#include "sim/sim_app_traffic.h"
#include "sim/simulator.h"
#include "windows/main/menu_wiring.h"
#include "windows/main/wiring.h"
#include "windows/service/monitor/frm_modultest_edit.h"
#include "windows/service/monitor/monitor_model.h"
#include "windows/service/monitor/monitor_tables.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QBrush>
#include "flasher/selection/selection_globals.h"
#include "scripts/script_automaton.h"
#include "shell/windows/window_list.h"
#include "tests/common/recorders.h"
#include "shell/settings/settings_file.h"
#include "shell/settings/settings_flasher.h"

using namespace swcontrols;
using kiv::prompt::Request;

namespace {

// Works the loaded system window by clicks, key presses and direct calls of its handlers, then
// compares widgets, globals, saved settings and recorded boxes. The SystemWindowControls cases
// start from the fixture's window with its adapter open; the SystemWindowModes cases set globals
// first and then load a window of their own, because the load is what reads the mode. The later
// cases unload and reopen the window to follow a channel that fails to open or closes. Globals
// outlive a case, so those that switch a mode set it back at the end.
TEST_F(SystemWindowControls, TracePaneWidensTheWindowAndShowsTheTrafficOfAScan)
{
    // The fixture's settings start with TraceActive=0, so this click turns tracing on; the pane
    // itself is opened separately by the next button.
    w->chList1Active->click();
    EXPECT_EQ(gTraceActive, 1);
    EXPECT_EQ(ini("TraceActive"), QStringLiteral("1"));
    QTest::mouseClick(w->cbCanTrace, Qt::LeftButton);
    EXPECT_EQ(w->width(), frmSystemTwips(frmSystem::kWideTwips));
    EXPECT_EQ(gCanTraceActive, 1);
    EXPECT_EQ(w->cbCanTrace->text(), QStringLiteral("<<CanTrace"));
    ASSERT_TRUE(scan());
    // The list is filled after the messages are traced, so the rows are waited for rather than
    // read straight after the scan.
    EXPECT_TRUE(QTest::qWaitFor([&] { return w->List1->count() >= 2; }, 2000));
    EXPECT_TRUE(w->List1->item(0)->text().startsWith(QStringLiteral("Tx ID: ")));
    EXPECT_EQ(w->lbMessageTX->text(), QString::number(gTraceTxCount));
    EXPECT_GT(gTraceRxCount, 0);

    w->Slider1->setValue(w->Slider1->minimum());
    // The slider's value is the line limit. The loop runs from 0 up to and including it, which is
    // one message more than fits, so an overrun is certain whatever the scan had left in the list.
    for (int i = 0; i <= w->Slider1->value(); ++i)
        CAN_Trace_Msg(CAN_Message{}, 0);
    EXPECT_LE(int(kiv::trace::traceList().lines.size()), w->Slider1->value()) << "overrun clears the list";

    QTest::mouseClick(w->cbClear, Qt::LeftButton);
    EXPECT_EQ(w->List1->count(), 0);
    EXPECT_EQ(w->lbMessageRX->text(), QStringLiteral("0"));
    QTest::mouseClick(w->cbCanTrace, Qt::LeftButton);
    EXPECT_EQ(w->width(), frmSystemTwips(frmSystem::kNarrowTwips));
    EXPECT_EQ(gCanTraceActive, 0);
    // The count is taken after the pane has closed, so the message traced next would show up as
    // one more line.
    const int before = int(kiv::trace::traceList().lines.size());
    CAN_Trace_Msg(CAN_Message{}, 1);
    EXPECT_EQ(int(kiv::trace::traceList().lines.size()), before) << "a closed pane traces nothing";
}

// One edit of one digit box. Box 0 is the lowest digit, so the top digit is box 2 of a standard id
// and box 7 of an extended one. set is used only when typed is empty.
struct DigitCase {
    const char* name;
    bool extended;
    int box;
    QString typed;       // keys typed into the box
    QString set;         // text put in directly (when no keys)
    QString left;        // the box after it lost the focus
};

// The top digit is limited by the width of the identifier: 11 bits end at 7FF, so a 9 becomes 7,
// and 29 bits end at 1FFFFFFF, so a 2 becomes 1. Text that is no hex digit falls back to 0, and
// letters end up in upper case.
TEST_F(SystemWindowControls, DigitBoxesTakeHexDigitsAndKeepTheTopDigitInRange)
{
    const DigitCase cases[] = {
        {"9 in the top box of a standard id", false, 2, QStringLiteral("9"), {}, QStringLiteral("7")},
        {"2 in the top box of an extended id", true, 7, QStringLiteral("2"), {}, QStringLiteral("1")},
        {"lower-case x is the counting digit", false, 1, QStringLiteral("x"), {}, QStringLiteral("X")},
        {"lower-case hex digit", true, 4, QStringLiteral("c"), {}, QStringLiteral("C")},
        {"a typed key replaces the digit", false, 0, QStringLiteral("5"), {}, QStringLiteral("5")},
        {"a lower-case digit put in", false, 0, {}, QStringLiteral("a"), QStringLiteral("A")},
        {"not a hex number", true, 3, {}, QStringLiteral("G"), QStringLiteral("0")},
    };
    for (const DigitCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The kind of identifier is chosen before the edit, because it decides which box is the
        // top one and how far its digit may go.
        w->obCanEXT[c.extended ? 1 : 0]->click();
        // Cleared after the click on the option, so the 1 expected below comes from the edit and
        // not from the change of kind.
        gBlIdChanged = 0;
        QLineEdit* box = w->tbCanID[size_t(c.box)];
        box->setFocus();
        if (c.typed.isEmpty()) {
            // Text put in directly passes by the key handling, so these cases show what the
            // lost-focus handler corrects on its own.
            box->setText(c.set);
        } else {
            for (QChar ch : c.typed)
                QTest::keyClick(box, ch.toLatin1());
        }
        // The handler is called directly, so the result does not depend on the focus really moving
        // to another control.
        w->tbCanID_LostFocus(c.box);
        EXPECT_EQ(box->text(), c.left);
        EXPECT_EQ(gBlIdChanged, 1);
    }
}

TEST_F(SystemWindowControls, ScanTakesTheFirstOfTwoCountingDigitsAndRefusesNone)
{
    w->obCanEXT[0]->click();
    EXPECT_FALSE(w->tbCanID[3]->isVisible() && w->isVisible());
    EXPECT_EQ(w->lbTeilnehmer->count(), 0);
    // "7XX": the lower X counts
    w->tbCanID[2]->setText(QStringLiteral("7"));
    w->tbCanID[1]->setText(QStringLiteral("X"));
    w->tbCanID[0]->setText(QStringLiteral("X"));
    w->cbScan_Click();
    // The boxes read 7XX from top to bottom. The X in box 0 becomes the counting digit, hence
    // nibble 0, and the X in box 1 counts as 0 in the base identifier, which gives 0x700.
    EXPECT_EQ(gBootloaderNibble, 0);
    EXPECT_EQ(gBlMsgType, 0);
    EXPECT_EQ(gBootloaderID, 0x700);
    EXPECT_EQ(gCanState, 1);
    // The accepted scan is running, with gCanState at 1. It is cancelled so that the 0 checked at
    // the end speaks for the refused scan.
    w->cdCancel_Click();
    // no X at all: the editor reports it and no scan starts
    w->tbCanID[1]->setText(QStringLiteral("F"));
    // The boxes now read 7F0, with no digit left to count through.
    w->tbCanID[0]->setText(QStringLiteral("0"));
    boxes.clear();
    w->cbScan_Click();
    EXPECT_EQ(boxes.size(), 1u);
    EXPECT_EQ(gCanState, 0);
}

// An input state and the buttons expected from it. scan also stands for the other controls that
// follow the enable flag, such as the download button, the digit boxes and the baud box.
struct EnableCase {
    const char* name;
    bool enable;
    QString reflashPath;
    int16_t old;
    bool scan, cancel, reflash;
};

// Cancel is the reverse of the enable flag. The reflash controls need three things at once:
// enabled, a file path and the new generation. So an idle window with a file still has them off
// when gFlasherOld is 1.
TEST_F(SystemWindowControls, EnableButtonsLeavesCancelAsTheOnlyLiveButtonWhileSomethingRuns)
{
    const EnableCase cases[] = {
        {"idle, no file yet", true, {}, 0, true, false, false},
        {"idle with a file", true, QStringLiteral("/x/a.s19"), 0, true, false, true},
        {"idle with a file, old generation", true, QStringLiteral("/x/a.s19"), 1, true, false, false},
        {"running", false, QStringLiteral("/x/a.s19"), 0, false, true, false},
        {"running, no file", false, {}, 0, false, true, false},
    };
    for (const EnableCase& c : cases) {
        SCOPED_TRACE(c.name);
        w->tbReFlash->setText(c.reflashPath);
        gFlasherOld = c.old;
        w->Enable_Buttons(c.enable);
        EXPECT_EQ(w->cbScan->isEnabled(), c.scan);
        EXPECT_EQ(w->cbDownload->isEnabled(), c.scan);
        EXPECT_EQ(w->tbCanID[0]->isEnabled(), c.scan);
        EXPECT_EQ(w->cbBaudrate->isEnabled(), c.scan);
        EXPECT_EQ(w->cdSearchModule->isEnabled(), c.scan);
        EXPECT_EQ(w->cdCancel->isEnabled(), c.cancel);
        EXPECT_EQ(w->cbReFlash->isEnabled(), c.reflash);
        EXPECT_EQ(w->tbReFlash->isEnabled(), c.reflash);
        EXPECT_EQ(w->ChReflash->isEnabled(), c.reflash);
    }
    gFlasherOld = 0;
}

TEST_F(SystemWindowControls, ServiceButtonsOpenTheirWindowsUnlessTheOtherOneIsOpen)
{
    QTest::mouseClick(w->cdModuldaten, Qt::LeftButton);
    EXPECT_EQ(kivtest::notBuiltShowCount(kiv::windows::Window::frmModuldaten), 1);
    gModuldatenDBLoaded = 1;
    // The flag stands for the other data window being open: the show count stays at 1 and a box
    // asks for that window to be closed first. The lines below check the same lock in the other
    // direction through gModuldatenOpen.
    QTest::mouseClick(w->cdModuldaten, Qt::LeftButton);
    EXPECT_EQ(kivtest::notBuiltShowCount(kiv::windows::Window::frmModuldaten), 1);
    ASSERT_EQ(boxes.size(), 1u) << w->StatusBar1->currentMessage().toStdString() << " | " << gCanInterface;
    EXPECT_EQ(boxes[0].text, QStringLiteral("Schließen Sie zuerst das Fenster Werksdaten"));
    gModuldatenDBLoaded = 0;
    gModuldatenOpen = 1;
    w->cdWerksdaten_Click();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[1].text, QStringLiteral("Schließen Sie zuerst das Fenster Moduldaten"));
    gModuldatenOpen = 0;
    QTest::mouseClick(w->cdStartScripts, Qt::LeftButton);
    EXPECT_EQ(kiv::scripts::scriptWindowShowCount(), 1);
    // The script timer is started by hand. Two steps show that it keeps ticking rather than firing
    // once, and the wait supplies the event loop it needs.
    w->tiScript->start();
    EXPECT_TRUE(QTest::qWaitFor([] { return kiv::scripts::scriptAutomatonSteps() >= 2; }, 2000));
    w->tiScript->stop();
}

TEST_F(SystemWindowControls, UnloadSavesTheEditedIdentifierAndClosesTheAdapter)
{
    // The identifier starts as 7FX. The a typed into box 1 gives 7AX, and the lost-focus call is
    // what takes the edit over before the unload writes it to the settings.
    w->obCanEXT[0]->click();   // "7FX"
    w->tbCanID[1]->setFocus();
    QTest::keyClick(w->tbCanID[1], 'a');
    w->tbCanID_LostFocus(1);
    frmSystem_Unload();
    QCoreApplication::processEvents();
    EXPECT_EQ(gCanChannelOpen[0], 0);
    EXPECT_EQ(gFlasherVisible, 0);
    EXPECT_EQ(ini("BootloaderID"), QStringLiteral("7AX"));
    EXPECT_EQ(ini("BootloaderIDExt"), QStringLiteral("0"));
}

// Switching to another window or opening a popup also takes the focus away, but the user has not
// finished with the digit then, so only Tab and mouse moves count as an edit.
TEST_F(SystemWindowControls, DigitBoxCountsAsLeftOnlyWhenTheFocusMovesToAnotherControl)
{
    struct Case { Qt::FocusReason reason; int16_t changed; };
    for (const Case c : {Case{Qt::ActiveWindowFocusReason, 0}, Case{Qt::PopupFocusReason, 0},
                         Case{Qt::TabFocusReason, 1}, Case{Qt::MouseFocusReason, 1}}) {
        gBlIdChanged = 0;
        // The event is made by hand because a real change of focus would not let the test pick the
        // reason. sendEvent delivers it at once and does not take ownership, so it can live on the
        // stack.
        QFocusEvent out(QEvent::FocusOut, c.reason);
        QCoreApplication::sendEvent(w->tbCanID[2], &out);
        EXPECT_EQ(gBlIdChanged, c.changed) << int(c.reason);
    }
}

TEST_F(SystemWindowControls, ActivityBarFadesFromRedToDarkAndBack)
{
    w->lbBlink->show();
    // The handler is called directly, without waiting for the timer. The red values are gathered
    // in a set, so the test needs both ends of the fade to occur but not at a particular call.
    QSet<int> reds;
    for (int i = 0; i < 60; ++i) {
        w->Timer1_Timer();
        reds.insert(w->lbBlink->palette().color(QPalette::Window).red());
        EXPECT_EQ(w->lbBlink->palette().color(QPalette::Window).green(), 0);
    }
    EXPECT_TRUE(reds.contains(246));
    EXPECT_TRUE(reds.contains(254));
    EXPECT_TRUE(reds.contains(6));
}

TEST_F(SystemWindowControls, TracePaneWidensTheMainWindowOnlyOutsideMakerMode)
{
    QWidget mainWin;
    mainWin.resize(300, 400);
    auto& host = kiv::menu::menuPort();
    const auto saved = host.mainWindow;
    // A plain widget takes the place of the main window. The lambda refers to a local variable, so
    // the saved function has to be put back before the test ends.
    host.mainWindow = [&] { return &mainWin; };
    struct Case {
        int16_t kivMode;
        int wide, narrow;
    };
    // Outside maker mode the main window takes fixed widths, 14600 twips when open and 10100 when
    // closed, whatever it had before: it starts at 300 pixels and does not return to them. In
    // maker mode it stays at 300, while the system window itself changes width in both modes.
    for (const Case& c : {Case{0, frmSystemTwips(14600), frmSystemTwips(10100)}, Case{1, 300, 300}}) {
        SCOPED_TRACE(c.kivMode);
        gKivMode = c.kivMode;
        mainWin.resize(300, 400);
        w->cbCanTrace_Click();
        EXPECT_EQ(mainWin.width(), c.wide);
        EXPECT_EQ(w->width(), frmSystemTwips(frmSystem::kWideTwips));
        w->cbCanTrace_Click();
        EXPECT_EQ(mainWin.width(), c.narrow);
        EXPECT_EQ(w->width(), frmSystemTwips(frmSystem::kNarrowTwips));
        EXPECT_EQ(mainWin.height(), 400);
    }
    gKivMode = 0;
    host.mainWindow = saved;
}

TEST_F(SystemWindowControls, StatusButtonShowsTheAdapterStatusAndDebugReportsTheMissingClient)
{
    QTest::mouseClick(w->cbCAN_Status, Qt::LeftButton);
    EXPECT_TRUE(w->lbStatustext->text().startsWith(QStringLiteral("0x"))) << w->lbStatustext->text().toStdString();
    EXPECT_TRUE(w->lbStatustext->text().contains(QStringLiteral(": ")));
    QTest::mouseClick(w->Command3, Qt::LeftButton);
    // One box in total also shows that the status button raised none; it writes to its label only.
    ASSERT_EQ(boxes.size(), 1u) << w->StatusBar1->currentMessage().toStdString() << " | " << gCanInterface;
    EXPECT_EQ(boxes[0].style & kiv::prompt::Critical, int(kiv::prompt::Critical));
    EXPECT_EQ(gCanChannelOpen[0], -1) << "the main channel stays open";
}

TEST_F(SystemWindowControls, ParticipantTooltipShowsOnlyRowsTooWideForTheList)
{
    w->lbTeilnehmer->addItem(QStringLiteral("short"));
    w->lbTeilnehmer->addItem(QString(400, QLatin1Char('W')));
    const int h = QFontMetrics(w->lbTeilnehmer->font()).height();
    // The heights assume rows one font height tall: half a row down hits the first entry, one and
    // a half the second, and ten rows down lies below the last. The 400 wide letters make sure
    // that the second entry cannot fit.
    w->lbTeilnehmer_MouseMove(h / 2);
    EXPECT_EQ(w->lbTeilnehmer->toolTip(), QString());
    w->lbTeilnehmer_MouseMove(h + h / 2);
    EXPECT_EQ(w->lbTeilnehmer->toolTip(), QString(400, QLatin1Char('W')));
    w->lbTeilnehmer_MouseMove(h * 10);
    EXPECT_EQ(w->lbTeilnehmer->toolTip(), QString()) << "below the last row";
}

TEST_F(SystemWindowControls, FlasherOldBoxSetsTheMenuOptionAndSlowBoxTheScanWindow)
{
    // The box sets gFlasherOldOption, not gFlasherOld, which the window reads for its own
    // generation. click() toggles, so a second one has to bring the option back to 0.
    w->chFlasherOld->click();
    EXPECT_EQ(gFlasherOldOption, 1);
    w->chFlasherOld->click();
    EXPECT_EQ(gFlasherOldOption, 0);
    w->chSlow->click();
    EXPECT_EQ(gScanSlow, 1);
    w->cbBootup_Start->click();
    EXPECT_EQ(gBootupStartMode, 1);
    // boot-up start mode lets the download button go on without a selection
    EXPECT_EQ(gModSelectFlag, 0);
}

// Windows loaded in other modes than the fixture's.
TEST(SystemWindowModes, OldGenerationShowsItsInstructionsAndHidesWhatItCannotDo)
{
    kivtest::ScratchDir dir;
    resetAll(dir.path());
    kivtest::ModsimBus bus({kivtest::modsimModule(0x123456)});
    ASSERT_TRUE(bus.ok()) << bus.error().toStdString();
    // Both globals are set before Form_Load, which picks the controller and decides what is shown
    // from them.
    gFlasherOld = 1;
    gKivMode = 1;
    {
        frmSystem w;
        w.Form_Load();
        w.show();
        EXPECT_EQ(gModController, 2);
        EXPECT_TRUE(w.tbHCS08_INFO->isVisible());
        EXPECT_TRUE(w.tbHCS08_INFO->toPlainText().contains(QStringLiteral("*  HCS08_FLASHER    *")));
        EXPECT_TRUE(w.tbHCS08_INFO->toPlainText().contains(LNG_Get_Text(1797)));
        EXPECT_FALSE(w.cdStartScripts->isVisible());
        EXPECT_FALSE(w.cbBootup_Start->isVisible());
        EXPECT_FALSE(w.chSkipScripts->isVisible());
        EXPECT_FALSE(w.cdModuldaten->isEnabled());
        EXPECT_FALSE(w.cdWerksdaten->isEnabled());
        EXPECT_TRUE(w.cdWerksdaten->isVisible()) << "maker mode";
        EXPECT_FALSE(w.cbModultest->isEnabled());
        // Unloading is an explicit call for a window built on the stack, and it comes before the
        // window leaves its scope.
        w.Form_Unload();
    }
    gFlasherOld = 0;
    gKivMode = 0;
}

// Families 2 and 6 give the controller of the same number; the others tried here, 3, 4 and 0, give
// 3. Since silent mode keeps the channel open at unload, each pass after the first loads its
// window on a channel that is already open.
TEST(SystemWindowModes, FamilyOfTheProjectGivesTheControllerAndAutomaticModeKeepsTheAdapter)
{
    kivtest::ScratchDir dir;
    resetAll(dir.path());
    kivtest::ModsimBus bus({kivtest::modsimModule(0x123456)});
    ASSERT_TRUE(bus.ok()) << bus.error().toStdString();
    struct Case {
        int16_t family, controller;
    };
    for (const Case& c : {Case{2, 2}, Case{6, 6}, Case{3, 3}, Case{4, 3}, Case{0, 3}}) {
        SCOPED_TRACE(c.family);
        gMcuFamilyIndex = c.family;
        gSilentMode = 1;
        frmSystem w;
        w.Form_Load();
        EXPECT_EQ(gModController, c.controller);
        w.Form_Unload();
        EXPECT_EQ(gCanChannelOpen[0], -1) << "automatic mode leaves the adapter open";
    }
    gSilentMode = 0;
    gMcuFamilyIndex = 0;
}

TEST(SystemWindowModes, CanApi2OpensNothingAtLoadAndCommandLineFlashingTakesItsAdapter)
{
    kivtest::ScratchDir dir;
    resetAll(dir.path());
    std::vector<Request> boxes;
    kiv::prompt::setScriptedHandler([&](const Request& r) {
        boxes.push_back(r);
        return kiv::prompt::Answer{kiv::prompt::Ok};
    });
    gCanInterface = kiv::can::kCanApi2;
    {
        frmSystem w;
        w.Form_Load();
        EXPECT_TRUE(boxes.empty());
        EXPECT_EQ(gCanChannelOpen[0], 0);
        // Polling starts even though no channel is open, so an active timer is no sign of an open
        // adapter.
        EXPECT_TRUE(w.tiCanPoll->isActive());
        w.Form_Unload();
    }

    // command-line flashing: /INTERFACE, /SH_NETNUMBER and /NETHANDLE take over
    kivtest::ModsimBus bus({kivtest::modsimModule(0x123456)});
    ASSERT_TRUE(bus.ok()) << bus.error().toStdString();
    int16_t channel = 0;
    CAN_Interface_Close(channel);
    int exitCode = -1;
    // The recorder keeps the exit code; -1 means that no exit was asked for. It is still -1 after
    // the load and becomes 2 when the window is unloaded.
    kiv::automaton::automatonPort().preExitProcess = [&](int16_t code, const QString&) { exitCode = code; };
    gFlashCmdMode = 1;
    // Set to 0 so that the interface found after the load can only have come from gCmdInterface.
    gCanInterface = 0;
    gCmdInterface = kiv::can::kPcanBasic;
    gCmdSontheimNet = 7;
    gCmdNetHandle = 0x0152;
    {
        frmSystem w;
        w.Form_Load();
        EXPECT_EQ(gCanInterface, kiv::can::kPcanBasic);
        EXPECT_EQ(gSontheimNetnumber, 7);
        EXPECT_EQ(exitCode, -1) << "the adapter opened";
        EXPECT_EQ(gCanChannelOpen[0], -1);
        EXPECT_FALSE(w.cbScan->isEnabled()) << "user controls locked";
        EXPECT_FALSE(w.cbBaudrate->isEnabled());
        EXPECT_TRUE(boxes.empty());
        w.Form_Unload();
        EXPECT_EQ(exitCode, 2);
    }
    gFlashCmdMode = 0;
    gCmdNetHandle = 0;
    gCmdSontheimNet = 21;
    gCanInterface = 0;
    // The handler refers to the local list of boxes, so it has to go before that list does.
    kiv::prompt::clearScriptedHandler();
}

} // namespace

namespace {

// An interface the settings name that cannot be opened here (this machine's kernel offers no
// CAN sockets, or there is no such interface): the window says so in its own words.
TEST_F(SystemWindowControls, AFailedOpenIsSaidInTheStatusLineTheScanAndTheCanStatus)
{
    // The texts compared below are German, so the language is fixed before the window is loaded
    // again.
    kivtest::profiles::language(1);
    // A successful scan first, so that the status line holds an old result which the failed open
    // has to replace.
    ASSERT_TRUE(scan());
    frmSystem_Unload();
    QCoreApplication::processEvents();
    ASSERT_EQ(kiv::flasher::systemWindow(), nullptr);
    int16_t channel = 0;
    CAN_Interface_Close(channel);
    // The settings now name a SocketCAN interface that does not exist. A result of 0 means that
    // the key was written.
    ASSERT_EQ(INI_Write_Key(QStringLiteral("CanTransport"), QStringLiteral("Channel0"), QStringLiteral("socketcan:kivnone0")), 0);
    boxes.clear();
    frmSystem_Show();
    // The old window is gone, so the fixture's pointer is fetched again before anything uses it.
    w = kiv::flasher::systemWindow();
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(gCanChannelOpen[0], 0);
    // the box names the interface and the way back, in German, without the driver's resource text
    ASSERT_EQ(boxes.size(), 1u) << w->StatusBar1->currentMessage().toStdString() << " | " << gCanInterface;
    const QString box = boxes[0].text;
    EXPECT_TRUE(box.startsWith(QStringLiteral("CAN-Schnittstelle kivnone0"))) << box.toStdString();
    EXPECT_TRUE(box.contains(QStringLiteral("„CAN-Schnittstelle wählen“"))) << box.toStdString();
    EXPECT_FALSE(box.contains(QStringLiteral("Ressource"))) << box.toStdString();
    // the status line no longer says what an earlier scan found
    const QString status = w->StatusBar1->currentMessage();
    EXPECT_TRUE(status.startsWith(QStringLiteral("CAN-Schnittstelle ist nicht geöffnet: CAN-Schnittstelle kivnone0")))
        << status.toStdString();
    // a scan says why it does not run instead of showing its bar
    QTest::mouseClick(w->cbScan, Qt::LeftButton);
    // The activity bar stays hidden and gCanState stays 0, so the scan is given up before it
    // starts rather than running into a timeout.
    EXPECT_FALSE(w->lbBlink->isVisible());
    EXPECT_EQ(gCanState, 0);
    EXPECT_TRUE(w->StatusBar1->currentMessage().startsWith(QStringLiteral("CAN-Schnittstelle ist nicht geöffnet")));
    EXPECT_TRUE(w->tbLog->toPlainText().contains(QStringLiteral("CAN-Schnittstelle ist nicht geöffnet")));
    // the adapter status: no "0x0", which reads as no error
    QTest::mouseClick(w->cbCAN_Status, Qt::LeftButton);
    EXPECT_TRUE(w->lbStatustext->text().startsWith(QStringLiteral("CAN-Schnittstelle ist nicht geöffnet")))
        << w->lbStatustext->text().toStdString();
    EXPECT_FALSE(w->lbStatustext->text().contains(QStringLiteral("not initialized")));
}

} // namespace

namespace {

// Chooses the line of the bus list whose value is given by clicks: on the list, then on the line.
void chooseBusLine(QComboBox* list, const QString& value)
{
    // The line is looked up by its stored value, not by its visible text, so the test does not
    // depend on the wording. findData gives -1 when there is no such line.
    const int row = list->findData(value);
    ASSERT_GE(row, 0) << value.toStdString();
    QWidget* top = list->window();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(top));
    // The click goes to the native window, so the middle of the list is converted to that window's
    // coordinates first. The opened list is a window of its own and needs the same conversion from
    // its viewport.
    QTest::mouseClick(top->windowHandle(), Qt::LeftButton, {}, list->mapTo(top, list->rect().center()));
    QAbstractItemView* lines = list->view();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(lines->window())) << "the list opens";
    QTest::qWait(QApplication::doubleClickInterval() + 50);   // the list takes no release at once
    const QRect r = lines->visualRect(list->model()->index(row, 0));
    QTest::mouseClick(lines->window()->windowHandle(), Qt::LeftButton, {},
                      lines->viewport()->mapTo(lines->window(), r.center()));
    QCoreApplication::processEvents();
}

// After a failed open the next Scan or CAN Reset takes the bus chosen since in "CAN Basic
// einstellen"; while the failed interface stays chosen, both say why the channel stays closed.
TEST_F(SystemWindowControls, AfterAFailedOpenScanAndCanResetTakeTheBusChosenSince)
{
    // button is the object name, used below to find the push button. The four cases pair each
    // button with a changed and an unchanged choice of bus.
    struct Case {
        const char* button;
        bool backToTheVirtualBus;
    };
    for (const Case c : {Case{"cbScan", true}, Case{"cdCanReset", true}, Case{"cbScan", false}, Case{"cdCanReset", false}}) {
        SCOPED_TRACE(std::string(c.button) + (c.backToTheVirtualBus ? " on the virtual bus" : " on the failed interface"));
        kivtest::profiles::language(1);
        // Both windows left by the previous pass are unloaded before the channel is closed and the
        // failing interface is written back, so every pass begins with the same failed open.
        frmCanBasic_Unload();
        frmSystem_Unload();
        QCoreApplication::processEvents();
        int16_t channel = 0;
        CAN_Interface_Close(channel);
        ASSERT_EQ(INI_Write_Key(QStringLiteral("CanTransport"), QStringLiteral("Channel0"), QStringLiteral("socketcan:kivnone0")), 0);
        frmSystem_Show();
        w = kiv::flasher::systemWindow();
        ASSERT_NE(w, nullptr);
        ASSERT_EQ(gCanChannelOpen[0], 0) << "the interface the settings name cannot be opened";
        // The failed open has raised its own box. It is dropped so that the boxes checked later
        // belong to the button.
        boxes.clear();
        if (c.backToTheVirtualBus) {
            frmCanBasic_Show();
            frmCanBasic* basic = canBasicWindow();
            ASSERT_NE(basic, nullptr);
            chooseBusLine(basic->transportChooser->cbbTransport, QString());
            EXPECT_EQ(kiv::ini::readKey(dir.file(QStringLiteral("KIV_Tevarin.ini")), "CanTransport", "Channel0").value_or(""),
                      QStringLiteral("vbus"));
            EXPECT_EQ(gCanChannelOpen[0], 0) << "choosing a bus opens nothing";
        }
        QPushButton* button = w->findChild<QPushButton*>(QString::fromLatin1(c.button));
        ASSERT_NE(button, nullptr);
        QTest::mouseClick(button, Qt::LeftButton);
        if (c.backToTheVirtualBus) {
            EXPECT_EQ(gCanChannelOpen[0], -1) << "the channel opened on the bus chosen since";
            // The text after the check is evaluated only when the check fails, that is when there
            // is a box, so front() is never called on an empty list.
            EXPECT_TRUE(boxes.empty()) << boxes.front().text.toStdString();
            EXPECT_FALSE(w->StatusBar1->currentMessage().contains(QStringLiteral("kivnone0")))
                << w->StatusBar1->currentMessage().toStdString();
            // CAN Reset opens the channel but does not scan, so a scan is clicked as well; after
            // the Scan button the first click has already started one.
            if (std::string(c.button) == "cdCanReset")
                QTest::mouseClick(w->cbScan, Qt::LeftButton);
            EXPECT_TRUE(QTest::qWaitFor([&] { return gCanState == 0 && w->lbTeilnehmer->count() >= 1; }, 5000))
                << "the scan finds the module on the virtual bus";
        } else {
            EXPECT_EQ(gCanChannelOpen[0], 0);
            EXPECT_EQ(gCanState, 0);
            if (std::string(c.button) == "cbScan") {
                EXPECT_TRUE(boxes.empty()) << "the status line and the log say why";
                EXPECT_TRUE(w->StatusBar1->currentMessage().startsWith(
                    QStringLiteral("CAN-Schnittstelle ist nicht geöffnet: CAN-Schnittstelle kivnone0")))
                    << w->StatusBar1->currentMessage().toStdString();
            } else {
                // Here the two buttons differ: CAN Reset answers with one box that opens with text
                // 1823 and names the interface, while Scan leaves the boxes empty and uses the
                // status line.
                ASSERT_EQ(boxes.size(), 1u);
                EXPECT_TRUE(boxes[0].text.startsWith(LNG_Get_Text(1823))) << boxes[0].text.toStdString();
                EXPECT_TRUE(boxes[0].text.contains(QStringLiteral("CAN-Schnittstelle kivnone0"))) << boxes[0].text.toStdString();
            }
        }
    }
    frmCanBasic_Unload();
}

} // namespace

namespace {

// The CAN monitor opened from the flasher shows what the module sends; once the flasher is
// closed, and with it the bus, it says that nothing is received and marks its last values,
// and both go again when the bus is open again.
TEST_F(SystemWindowControls, TheMonitorLeftOpenWhenTheBusClosesSaysNothingIsReceivedAndMarksItsValues)
{
    kivtest::profiles::language(1);
    // the menu's and the flasher's openers, as the main window's load binds them
    kiv::menu::installProgramPorts();
    kiv::wiring::wireMonitorWindow();
    // One receive block and one signal in it. The block carries its identifier as text and as a
    // number, and both have to agree. The signal refers to the block by name and takes 8 bits from
    // bit 0 with factor 1, so the byte 2Ah is shown as 42.
    CAN_BLOCK_STR rx;
    rx.name = QStringLiteral("RX");
    rx.can_id = QStringLiteral("0x181");
    rx.can_id_num = 0x181;
    rx.send = QStringLiteral("1");
    rx.send_num = 1;
    rx.can_id_extended = QStringLiteral("0");
    rx.data_length = QStringLiteral("8");
    CAN_DP_STR speed;
    speed.variable_Name = QStringLiteral("speed");
    speed.CAN_Block_Name = QStringLiteral("RX");
    speed.bit_start = QStringLiteral("0");
    speed.bit_length = QStringLiteral("8");
    speed.factor = 1;
    // The tables and their counts are separate globals, so they are set together here and cleared
    // together at the end.
    gCAN_Block = {rx};
    gCAN_Block_Count = 1;
    gCAN_DP = {speed};
    gCAN_DP_Count = 1;
    // the module sends 2Ah (42) on 181h every 20 ms
    std::vector<kiv::sim::AppFrame> frames;
    QString error;
    ASSERT_TRUE(kiv::sim::parseAppFrames(QStringLiteral("181 0 1 20 2A\n"), frames, error)) << error.toStdString();
    bus->withSim([&](kiv::sim::Simulator& s) { s.setAppTraffic(kiv::sim::SimAppTraffic(frames)); });

    QTest::mouseClick(w->cbModultest, Qt::LeftButton);
    frmModultestEdit* m = kiv::monitor::monitorWindow();
    ASSERT_NE(m, nullptr);
    kiv::monitor::MonitorModel* model = m->model();
    ASSERT_EQ(model->gridRows(), 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return model->value(1) == QStringLiteral("42"); }, 5000)) << model->value(1).toStdString();
    // This index is used again after the bus has closed and reopened. A plain QModelIndex is not
    // updated by Qt, so it stays usable only as long as the model keeps its rows.
    const QModelIndex value = model->index(0, 1);
    EXPECT_FALSE(m->lbNoReceive->isVisible());
    // An invalid value for the role means that the model sets no colour of its own and the view
    // uses its usual one.
    EXPECT_FALSE(model->data(value, Qt::ForegroundRole).isValid()) << "a current value is shown as any other";

    // the flasher closed as a user closes it: the bus closes with it
    w->close();
    QCoreApplication::processEvents();
    ASSERT_EQ(kiv::flasher::systemWindow(), nullptr);
    ASSERT_EQ(gCanChannelOpen[0], 0);
    // The monitor notices the closed bus after a delay, so the label is waited for; the value and
    // its marking are read only once it is visible.
    ASSERT_TRUE(QTest::qWaitFor([&] { return m->lbNoReceive->isVisible(); }, 2000)) << "the window says nothing is received";
    EXPECT_EQ(m->lbNoReceive->text(), LNG_Get_Text(4576));
    EXPECT_EQ(model->value(1), QStringLiteral("42")) << "the last value stays in sight";
    EXPECT_EQ(model->data(value, Qt::ForegroundRole).value<QBrush>().color(), QColor(Qt::gray));
    EXPECT_EQ(model->data(value, Qt::ToolTipRole).toString(), LNG_Get_Text(4577));
    EXPECT_FALSE(m->pbRecv->property("lampGreen").toBool());
    const QRect label = m->lbNoReceive->geometry();
    EXPECT_GE(label.width(), m->lbNoReceive->minimumSizeHint().width()) << "the words show whole";

    // the flasher opened again: the bus is open and the values are current again
    frmSystem_Show();
    // Closing the flasher ended the old window, so w is fetched again. The monitor and its model
    // are the same objects as before, which shows that they recover without being reopened.
    w = kiv::flasher::systemWindow();
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(gCanChannelOpen[0], -1);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !m->lbNoReceive->isVisible(); }, 2000));
    EXPECT_FALSE(model->data(value, Qt::ForegroundRole).isValid());
    // The monitor is closed before the tables it shows are emptied. The prepared monitor tables
    // are reset as well, so that the next test does not find this signal in them.
    m->close();
    QCoreApplication::processEvents();
    gCAN_Block.clear();
    gCAN_DP.clear();
    gCAN_Block_Count = 0;
    gCAN_DP_Count = 0;
    kiv::monitor::monitorTables() = kiv::monitor::MonitorTables{};
}

} // namespace

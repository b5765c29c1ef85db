// The system window offscreen on a private virtual bus with a simulated module: load,
// scan, the module list and the log pane.
#if __has_include("can/transport/virtual_bus_hub.h")
#include "windows/system/frm_system.h"
#include "windows/system/frm_system_show.h"

#include "can/can_globals.h"
#include "flasher/automaton/automaton_globals.h"
#include "flasher/automaton/automaton_port.h"
#include "flasher/automaton/can_automaton.h"
#include "flasher/download/download_globals.h"
#include "flasher/download/download_port.h"
#include "flasher/download/flasher_window.h"
#include "flasher/protocol/protocol_globals.h"
#include "flasher/selection/module_selection.h"
#include "shell/prompt/prompt.h"
#include "shell/settings/settings_flasher.h"
#include "shell/shell_globals.h"
#include "shell/texts/lng.h"
#include "sim/sim_bootloader.h"
#include "tests/common/modsim_bus.h"
#include "tests/common/flasher_state.h"
#include "tests/common/station_profiles.h"
#include "tests/common/test_paths.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTextCursor>
#include <QTimer>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// A fresh program started as a portable flasher station in a folder of the test program.
void resetState()
{
    // Static, so the folder is made once and stays until the program ends; the station profile
    // keeps working with its path after this function returns.
    static const kivtest::ScratchDir folder;
    kivtest::resetFlasherState();
    kiv::flasher::resetSystemWindowServices();
    // The profile comes last and is laid over the state that the two resets have produced.
    kivtest::profiles::flasherStation(folder.path());
}

TEST(SystemWindow, ScanFillsTheModuleListAndTheLogPaneTakesFlasherLines)
{
    resetState();
    // The bus has to exist before the window opens its channel, and it has to outlive the window's
    // use of it.
    kivtest::ModsimBus bus({kivtest::modsimModule(0x123456)});
    ASSERT_TRUE(bus.ok()) << bus.error().toStdString();

    // The services must be installed before the first show, so that the window and its ports are
    // connected when the controls are checked.
    kiv::flasher::installSystemWindow();
    frmSystem_Show();
    frmSystem* w = kiv::flasher::systemWindow();
    // Fatal, because the rest of the test works through this pointer.
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(gFlasherVisible, 1);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("CAN Flasher"));
    EXPECT_TRUE(w->tiCanPoll->isActive());
    EXPECT_TRUE(w->obCanEXT[1]->isChecked());
    // X marks the digit that the scan counts through, so the loaded window is ready to scan
    // without any input.
    EXPECT_EQ(w->tbCanID[0]->text(), QStringLiteral("X"));

    QTest::mouseClick(w->cbScan, Qt::LeftButton);
    // A row can appear while the scan is still running, so the wait also asks for the idle state
    // before the rows are counted.
    EXPECT_TRUE(QTest::qWaitFor([&] { return w->lbTeilnehmer->count() >= 1 && gCanState == 0; }, 5000));
    ASSERT_EQ(w->lbTeilnehmer->count(), 1);
    EXPECT_EQ(gModCount, 1);
    EXPECT_FALSE(w->lbTeilnehmer->item(0)->text().isEmpty());

    // Scan lines are removed first, so the checks below can meet only the two texts written next.
    w->tbLog->clear();
    Flasher_Write_Log(QStringLiteral("line one\r\n"));
    frmSystem_tbLog_Append(QStringLiteral("two"));
    EXPECT_TRUE(w->tbLog->toPlainText().contains(QStringLiteral("line one")));
    // The append adds no line end of its own; the caller has to supply it.
    EXPECT_TRUE(w->tbLog->toPlainText().endsWith(QStringLiteral("two")));

    frmSystem_Unload();
    // Events still pending from the unload are run before the end state is checked.
    QCoreApplication::processEvents();
    EXPECT_EQ(gFlasherVisible, 0);
    EXPECT_EQ(kiv::flasher::systemWindow(), nullptr);
    EXPECT_EQ(gCanChannelOpen[0], 0);
}

TEST(SystemWindow, LogPaneIsClearedWhenItReaches65536Characters)
{
    resetState();
    // The window is built without Form_Load: the limit belongs to the log pane alone and needs no
    // adapter.
    frmSystem w;
    w.Write_Log_Local(QString(65535, QLatin1Char('a')));
    EXPECT_EQ(w.tbLog->toPlainText().size(), 65535);
    // 65535 + 1 = 65536 reaches the limit, and the pane is emptied together with the text that
    // filled it, so the b is gone as well.
    w.Write_Log_Local(QStringLiteral("b"));
    EXPECT_TRUE(w.tbLog->toPlainText().isEmpty());
}

TEST(SystemWindow, LogLinesGoToTheEndAndThePaneShowsTheLastOneOnceEventsRun)
{
    resetState();
    frmSystem w;
    // With this height 400 lines cannot fit, so there is something to scroll.
    w.resize(600, 500);
    w.show();
    QString all;
    for (int i = 0; i < 400; ++i) {
        const QString line = QStringLiteral("# comment %1\r\n").arg(i);
        w.Write_Log_Local(line);
        all += line;
    }
    QString shown = all;
    // The pane stores line breaks as single line feeds, so the expected text has to be converted
    // before it is compared.
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    EXPECT_EQ(w.tbLog->toPlainText(), shown);
    // The caret is at the end right after the last write, before any event has run. The scroll
    // position is checked only after processEvents, because the view may follow later.
    EXPECT_TRUE(w.tbLog->textCursor().atEnd());
    QCoreApplication::processEvents();
    QScrollBar* bar = w.tbLog->verticalScrollBar();
    EXPECT_GT(bar->value(), 0);
    // The value of the bar alone could stop short of the end; the caret inside the viewport proves
    // that the last line can be seen.
    EXPECT_TRUE(w.tbLog->viewport()->rect().contains(w.tbLog->cursorRect()));
    // the caret put back to the start: the next line goes there, then the caret to the end
    QTextCursor start = w.tbLog->textCursor();
    start.movePosition(QTextCursor::Start);
    w.tbLog->setTextCursor(start);
    // The text goes in at the caret, so a caret moved by the user decides where the next line
    // lands, for that one line.
    w.Write_Log_Local(QStringLiteral("first\r\n"));
    EXPECT_TRUE(w.tbLog->toPlainText().startsWith(QStringLiteral("first\n# comment 0\n")));
    EXPECT_TRUE(w.tbLog->textCursor().atEnd());
}

TEST(SystemWindow, UnloadInCommandLineFlashingEndsWithExitCode2)
{
    resetState();
    kivtest::ModsimBus bus({kivtest::modsimModule(0x123456)});
    ASSERT_TRUE(bus.ok()) << bus.error().toStdString();
    // -1 stands for "not called", since the codes expected in these tests are positive.
    int exitCode = -1;
    // The hook takes the place of the real exit, which would end the test program. It refers to a
    // local variable of this test.
    kiv::automaton::automatonPort().preExitProcess = [&](int16_t code, const QString&) { exitCode = code; };
    // The mode has to be set before the load, because the load locks the controls by it.
    gFlashCmdMode = 1;
    frmSystem w;
    w.Form_Load();
    EXPECT_FALSE(w.cbScan->isEnabled());
    EXPECT_FALSE(w.tbCanID[3]->isEnabled());
    EXPECT_FALSE(w.tbLog->isEnabled());
    // The load alone must not end the program; the exit code may come only from the unload.
    EXPECT_EQ(exitCode, -1);
    w.Form_Unload();
    EXPECT_EQ(exitCode, 2);
    // The mode is global and would lock the controls in the next test as well.
    gFlashCmdMode = 0;
}

TEST(SystemWindow, ScanWithoutTheCountingDigitReportsAndStartsNothing)
{
    resetState();
    kivtest::ModsimBus bus({kivtest::modsimModule(0x123456)});
    ASSERT_TRUE(bus.ok()) << bus.error().toStdString();
    int boxes = 0;
    // Answers at once in place of a dialog, which would wait for a click nobody makes.
    kiv::prompt::setScriptedHandler([&](const kiv::prompt::Request&) {
        ++boxes;
        return kiv::prompt::Answer{kiv::prompt::Ok};
    });
    frmSystem w;
    w.Form_Load();
    w.lbTeilnehmer->addItem(QStringLiteral("earlier line"));
    // Overwrites the X that the load put there, so no digit is left for the scan to count through.
    w.tbCanID[0]->setText(QStringLiteral("0"));
    QTest::mouseClick(w.cbScan, Qt::LeftButton);
    EXPECT_EQ(boxes, 1);
    EXPECT_EQ(gCanState, 0);
    // The earlier line is still there: the check comes before the list is cleared, so a refused
    // scan loses no results.
    EXPECT_EQ(w.lbTeilnehmer->count(), 1);
    EXPECT_EQ(gBootloaderID, 0x1FFFFFF0);
    w.Form_Unload();
    // Removed after the unload, so a message from the unload would still be answered; the handler
    // also refers to the local counter.
    kiv::prompt::clearScriptedHandler();
}

// The adapter cannot be opened: its driver library is missing from the driver folder.
TEST(SystemWindow, AdapterThatCannotBeOpenedGivesAMessageOrExitCode21)
{
    struct Case {
        int16_t flashCmd;
        int exitCode;
        int boxes;
    };
    // The same failure is run in both modes: with a user present it gives one box and no exit
    // code, in command line mode it gives code 21 and no box.
    for (const Case& c : {Case{0, -1, 1}, Case{1, 21, 0}}) {
        // Each pass starts from a fresh state, so nothing from the first mode reaches the second.
        resetState();
        QTemporaryDir empty;
        const QString folder = kiv::can::driverFolder();
        // The folder is empty, so loading the driver library from it has to fail. The former
        // folder was saved above and is put back at the end of the pass.
        kiv::can::setDriverFolder(empty.path());
        int exitCode = -1;
        kiv::automaton::automatonPort().preExitProcess = [&](int16_t code, const QString&) { exitCode = code; };
        std::vector<kiv::prompt::Request> boxes;
        kiv::prompt::setScriptedHandler([&](const kiv::prompt::Request& r) {
            boxes.push_back(r);
            return kiv::prompt::Answer{kiv::prompt::Ok};
        });
        gFlashCmdMode = c.flashCmd;
        // A channel left open would hide the failure this case is about.
        ASSERT_EQ(gCanChannelOpen[0], 0);
        {
            frmSystem w;
            w.Form_Load();
            EXPECT_EQ(exitCode, c.exitCode) << c.flashCmd;
            // Fatal, because boxes[0] is read below when a box is expected.
            ASSERT_EQ(int(boxes.size()), c.boxes) << c.flashCmd;
            if (c.boxes) {
                EXPECT_EQ(boxes[0].title, QStringLiteral("CAN_Interface_Start"));
                // The style can carry other bits such as buttons, so only the Critical bits are
                // compared.
                EXPECT_EQ(boxes[0].style & kiv::prompt::Critical, int(kiv::prompt::Critical));
                EXPECT_FALSE(boxes[0].text.isEmpty());
                // The failure does not stop the load: the window is up and polling, just without
                // an open channel.
                EXPECT_EQ(gFlasherVisible, 1);
                EXPECT_TRUE(w.tiCanPoll->isActive());
            }
            // Reset before the unload, because unloading in command line mode would report exit
            // code 2.
            gFlashCmdMode = 0;
            w.Form_Unload();
        }
        EXPECT_EQ(gCanChannelOpen[0], 0);
        kiv::prompt::clearScriptedHandler();
        kiv::can::setDriverFolder(folder);
    }
}

} // namespace
#endif

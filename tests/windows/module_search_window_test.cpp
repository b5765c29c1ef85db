// The module search through the real system window offscreen: its button, its baud list
// and identifier editor, its cancel button and its timers, on a private virtual bus.
#include "windows/system/frm_system.h"
#include "flasher/search/module_search.h"
#include "windows/system/frm_system_show.h"

#include "can/can_baud_table.h"
#include "can/can_globals.h"
#include "flasher/automaton/automaton_globals.h"
#include "flasher/automaton/automaton_port.h"
#include "flasher/automaton/can_automaton.h"
#include "flasher/download/download_globals.h"
#include "flasher/download/download_port.h"
#include "flasher/download/flasher_window.h"
#include "flasher/protocol/protocol_globals.h"
#include "flasher/selection/module_selection.h"
#include "production/production_log.h"
#include "shell/prompt/prompt.h"
#include "shell/settings/settings_flasher.h"
#include "shell/shell_globals.h"
#include "shell/texts/lng.h"
#include "sim/sim_host.h"
#include "tests/common/modsim_bus.h"
#include "tests/common/test_paths.h"
#include "tests/common/flasher_state.h"
#include "tests/common/station_profiles.h"

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <memory>

namespace {

using kiv::flasher::moduleSearch;
using kiv::prompt::Request;

// Drives the module search by mouse clicks on the real system window, while simulated modules
// answer on a virtual bus. A test calls start with its modules, clicks the search button, and lets
// the event loop run the window's timers until the search ends. Results are then read from the
// widgets, the global baud rate and the collected prompts. The search object is shared between
// tests, so its time scale is set at the start and put back at the end.
QString tx(int id) { return LNG_Get_Text(int16_t(id)); }

class ModuleSearchWindow : public ::testing::Test {
protected:
    // Gives the window a station to read, a bus to talk to and a handler for its prompts before
    // showing it, since all three are needed when it opens. A test that wants another rate sets
    // startCode before the call. The function returns void because the ASSERT macros require it,
    // so results are left in the members.
    void start(const std::vector<kiv::sim::ModuleConfig>& modules)
    {
        kivtest::resetFlasherState();
        kiv::flasher::resetSystemWindowServices();
        moduleSearch().reset();
        moduleSearch().setTimeScale(25);
        // the station's baud (a user-defined one unless 125k) and the identifier 6X0, standard
        const QByteArray baud = startCode == kiv::sim::codeOfBaudNumber(5)
                                    ? QByteArray("PeakBaudRate=125k\r\n")
                                    : "PeakBaudRate=USER\r\nPeakBaudRateUser=&H" + QByteArray::number(startCode, 16) + "\r\n";
        kivtest::profiles::flasherStation(dir.path(), "[Flasher]\r\n" + baud + "BootloaderID=6X0\r\nBootloaderIDExt=0\r\n");
        bus = std::make_unique<kivtest::ModsimBus>(modules);
        ASSERT_TRUE(bus->ok()) << bus->error().toStdString();
        kiv::prompt::setScriptedHandler([this](const Request& r) {
            prompts << r.text;
            kiv::prompt::Answer a;
            // Text 1828 is answered with No and everything else with Ok, so no prompt stops the
            // run to wait for a person.
            a.button = r.text == tx(1828) ? kiv::prompt::No : kiv::prompt::Ok;
            return a;
        });
        kiv::flasher::installSystemWindow();
        frmSystem_Show();
        w = kiv::flasher::systemWindow();
        ASSERT_NE(w, nullptr);
        ASSERT_EQ(gCanChannelOpen[0], -1);
        // Drops prompts raised while the window opened; the tests count those of the search.
        prompts.clear();
    }
    void TearDown() override
    {
        // The window goes first, while the bus it polls still exists, and pending events are run
        // before the bus is taken down.
        frmSystem_Unload();
        QCoreApplication::processEvents();
        moduleSearch().setTimeScale(100);
        kiv::prompt::clearScriptedHandler();
        bus.reset();
    }
    // Index 0 of tbCanID is the rightmost digit, so the text is joined from the highest index
    // down. For 6X0 in standard mode that is tbCanID[2] = 6, [1] = X, [0] = 0; extended
    // identifiers have eight digits.
    QString editor() const
    {
        QString s;
        const int digits = w->obCanEXT[1]->isChecked() ? 8 : 3;
        for (int i = digits - 1; i >= 0; --i)
            s += w->tbCanID[size_t(i)]->text();
        return s;
    }
    // Returns false if the click did not start a search or if it is still running after maxMs.
    // Waiting keeps the event loop going, so single-shot timers set before the call fire during
    // the search.
    bool clickAndWait(int maxMs = 8000)
    {
        QTest::mouseClick(w->cdSearchModule, Qt::LeftButton);
        if (!moduleSearch().active())
            return false;
        return QTest::qWaitFor([] { return !moduleSearch().active(); }, maxMs);
    }

    int32_t startCode = kiv::sim::codeOfBaudNumber(5);
    kivtest::ScratchDir dir;
    std::unique_ptr<kivtest::ModsimBus> bus;
    frmSystem* w = nullptr;
    QStringList prompts;
};

TEST_F(ModuleSearchWindow, SearchButtonFindsTheModuleAndLeavesItsRateAndIdentifier)
{
    kiv::sim::ModuleConfig m = kivtest::modsimModule(0x4711);
    m.blBaud = 4;   // 250k
    m.appBaud = 4;
    start({m});
    ASSERT_EQ(editor(), "6X0");
    // Rows count from 0, so baud number 5 (125k) is row 4. The module's number 4 must therefore
    // end up as row 3.
    ASSERT_EQ(w->cbBaudrate->currentIndex(), 4);

    moduleSearch().setTimeScale(100);   // the full answer window: a loaded machine answers late
    ASSERT_TRUE(clickAndWait());
    ASSERT_FALSE(prompts.isEmpty());
    EXPECT_EQ(prompts.last(), tx(1809) + "\r\nBaudrate: 250k\r\nBootloader-ID: 1FFFFFFX");
    EXPECT_EQ(w->cbBaudrate->currentIndex(), 3);
    EXPECT_EQ(gPeakBaudRate, kiv::sim::codeOfBaudNumber(4));
    // The identifier found has eight digits, so this also shows that the editor was switched to
    // extended; in standard mode editor would return three.
    EXPECT_EQ(editor(), "1FFFFFFX");
    EXPECT_EQ(w->lbTeilnehmer->count(), 1);
    const QString log = w->tbLog->toPlainText();
    EXPECT_TRUE(log.contains(tx(1816))) << log.toStdString();
    EXPECT_TRUE(log.trimmed().endsWith(tx(1814)));
    EXPECT_FALSE(w->tiSearchModule->isActive());
    EXPECT_TRUE(w->tiCanPoll->isActive());
    EXPECT_TRUE(w->cbScan->isEnabled());
    EXPECT_TRUE(w->cdSearchModule->isEnabled());
    EXPECT_EQ(gModuleSearchActive, 0);
}

TEST_F(ModuleSearchWindow, CancelButtonEndsTheSearchAndRestoresRateAndIdentifier)
{
    start({});
    // Set before the click and fired inside clickAndWait, so the button states are checked in
    // mid-search. With no module on the bus nothing can be found before the cancel.
    QTimer::singleShot(200, [this] {
        EXPECT_TRUE(w->cdCancel->isEnabled());
        EXPECT_FALSE(w->cbScan->isEnabled());
        QTest::mouseClick(w->cdCancel, Qt::LeftButton);
    });
    ASSERT_TRUE(clickAndWait());
    EXPECT_TRUE(prompts.isEmpty()) << prompts.join(" | ").toStdString();
    EXPECT_FALSE(w->tbLog->toPlainText().contains(tx(1817)));
    EXPECT_EQ(w->cbBaudrate->currentIndex(), 4);
    EXPECT_EQ(gPeakBaudRate, kiv::sim::codeOfBaudNumber(5));
    EXPECT_EQ(editor(), "6X0");
    EXPECT_TRUE(w->obCanEXT[0]->isChecked());
    EXPECT_FALSE(w->tiSearchModule->isActive());
    EXPECT_TRUE(w->tiCanPoll->isActive());
    EXPECT_TRUE(w->cbScan->isEnabled());
}

TEST_F(ModuleSearchWindow, FailedSearchFromTheUserDefinedRowRestoresItWithoutAsking)
{
    startCode = 0x0116;   // 400k, not a table rate: the user-defined row
    start({});
    ASSERT_EQ(w->cbBaudrate->currentIndex(), kCanBaudUserRow);
    QTimer::singleShot(200, [this] { QTest::mouseClick(w->cdCancel, Qt::LeftButton); });
    ASSERT_TRUE(clickAndWait());
    EXPECT_TRUE(prompts.isEmpty()) << prompts.join(" | ").toStdString();
    EXPECT_EQ(w->cbBaudrate->currentIndex(), kCanBaudUserRow);
    EXPECT_EQ(gPeakBaudRate, 0x0116);
    // The user-defined rate is checked beside the active one, because the search changes the
    // active rate on its way.
    EXPECT_EQ(gPeakBaudRateUser, 0x0116);
}

TEST_F(ModuleSearchWindow, ClosingTheWindowStopsTheSearch)
{
    start({});
    // clickAndWait is not used here, as the window disappears during the wait. Once systemWindow
    // returns null, w must not be touched. TearDown unloads a second time, so frmSystem_Unload has
    // to cope with no window.
    QTest::mouseClick(w->cdSearchModule, Qt::LeftButton);
    ASSERT_TRUE(moduleSearch().active());
    QTimer::singleShot(200, [] { frmSystem_Unload(); });
    EXPECT_TRUE(QTest::qWaitFor([] { return kiv::flasher::systemWindow() == nullptr; }, 3000));
    QTest::qWait(1000);   // the first sweep would be over and the power-cycle prompt up
    EXPECT_FALSE(moduleSearch().active());
    EXPECT_TRUE(prompts.isEmpty()) << prompts.join(" | ").toStdString();
    EXPECT_EQ(gModuleSearchActive, 0);
}

} // namespace

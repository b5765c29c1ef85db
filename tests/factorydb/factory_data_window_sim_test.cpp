// The factory data window against a simulated module on a private virtual bus: the
// activation read, a read and a write with its read-back through the module protocol.
#include "can/can_globals.h"
#include "factorydb/saves/werksdaten_save.h"
#include "windows/factorydb/frm_moduldaten_db.h"
#include "factorydb/controller/factory_data_module_access.h"
#include "flasher/automaton/automaton_globals.h"
#include "flasher/protocol/protocol_globals.h"
#include "flasher/selection/module_selection.h"
#include "windows/system/frm_system.h"
#include "windows/system/frm_system_show.h"
#include "production/production_port.h"
#include "windows/main/wiring.h"
#include "shell/prompt/prompt.h"
#include "tests/common/recorders.h"
#include "shell/settings/settings_file.h"
#include "shell/settings/settings_flasher.h"
#include "shell/settings/settings_production.h"
#include "shell/shell_globals.h"
#include "shell/texts/lng.h"
#include "shell/windows/window_list.h"
#include "shell/windows/window_registry.h"
#include "sim/sim_host.h"
#include "sim/sim_module.h"
#include "tests/common/flasher_state.h"
#include "tests/common/modsim_bus.h"
#include "tests/factorydb/factory_fixture.h"
#include "tests/common/station_profiles.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

using namespace kiv::factorydb::window;

namespace {

class FactoryWindowSim : public ::testing::Test {
protected:
    // The order matters: settings and globals first, then the bus, then the windows, and last a
    // scan through the system window. The tests need the module that this scan selects, because
    // the data window reads it on activation.
    void SetUp() override
    {
        kiv::settings::resetSettings();
        kivtest::resetFlasherState();
        kiv::flasher::resetSystemWindowServices();
        kivtest::clearPromptHistory();
        kiv::prompt::setScriptedHandler([this](const kiv::prompt::Request& r) {
            kiv::prompt::Answer a = kiv::prompt::defaultAnswer(r);
            // The low four bits of the style hold the button set. Boxes below YesNoCancel, such as
            // plain messages, get their default answer and use up no scripted one.
            if (!answers.empty() && (r.style & 0xF) >= kiv::prompt::YesNoCancel) {
                a.button = answers.front();
                answers.erase(answers.begin());
            }
            return a;
        });
        kivtest::profiles::language(1);
        gFlashCmdMode = 0;
        gKivMode = 0;
        gFlasherOld = 0;
        gPeakBaudRate = kiv::sim::codeOfBaudNumber(5);
        gBootloaderID = 0x1FFFFFF0;
        gBlMsgType = 2;
        gBootloaderNibble = 0;
        gModuldatenDBLoaded = 0;
        resetProductionPort();
        // Drops a scripted access that another test may have left behind; this fixture has to talk
        // to the simulated module.
        setFactoryDataModuleAccess(nullptr);
        bus = std::make_unique<kivtest::ModsimBus>(std::vector<kiv::sim::ModuleConfig>{kivtest::modsimModule(0x030123)});
        ASSERT_TRUE(bus->ok()) << bus->error().toStdString();
        kiv::wiring::wireWindows();
        kiv::wiring::wireFactoryDataWindow();
        kiv::flasher::installSystemWindow();
        frmSystem_Show();
        system = kiv::flasher::systemWindow();
        ASSERT_TRUE(system);
        bool found = false;
        // A scan is finished when gCanState is back at 0. One that found nothing is repeated, up
        // to three times, before the setup fails.
        for (int sweep = 0; sweep < 3 && !found; ++sweep) {
            QTest::mouseClick(system->cbScan, Qt::LeftButton);
            ASSERT_TRUE(QTest::qWaitFor([] { return gCanState == 0; }, 8000));
            found = gModCount >= 1;
        }
        ASSERT_TRUE(found);
        gWerksdatenbank_Path = dir.path() + "/none.sqlite";   // the database stays off
    }
    void TearDown() override
    {
        if (frmModuldatenDB* w = factoryDataWindow()) {
            // A busy window asks before it closes. Clearing the flag lets the close go through
            // even after a test that stopped in the middle of a transfer.
            w->form().ModuleBusy = 0;
            w->close();
            delete w;
        }
        gModuldatenDBLoaded = 0;
        kiv::prompt::clearScriptedHandler();
        // The system window and its pending events go before the bus does, so no timer or event of
        // the window reaches a bus that has been destroyed.
        frmSystem_Unload();
        QCoreApplication::processEvents();
        kiv::flasher::resetSystemWindowServices();
        bus.reset();
        kiv::windows::resetWindowRegistry();
        gFlasherVisible = 0;
    }
    std::unique_ptr<kivtest::ModsimBus> bus;
    // Borrowed pointer: the window is ended by frmSystem_Unload, not by this fixture.
    frmSystem* system = nullptr;
    kivtest::ScratchDir dir;
    std::vector<int> answers;
};

TEST_F(FactoryWindowSim, ReadsAndWritesTheModule)
{
    ASSERT_EQ(gModSelectFlag, 1) << "the scan selected the module";
    kiv::windows::showWindow(kiv::windows::Window::frmModuldatenDB);
    frmModuldatenDB* w = factoryDataWindow();
    ASSERT_TRUE(w);
    // The window fills itself after it is shown. ListShownOnce tells that the first fill is done,
    // so the checks must not run before it.
    ASSERT_TRUE(QTest::qWaitFor([w] { return w->form().ListShownOnce == 1; }, 8000));
    EXPECT_FALSE(w->chDBActive->isChecked()) << "no database file: the box unchecks itself";
    EXPECT_EQ(w->form().ModuleDataRead, 1) << "the activation read";
    // The serial number comes from the simulated module's number: 0x030123 is 196899, and the mask
    // keeps the lower 24 bits.
    EXPECT_EQ(w->tbSN[0]->text(), QString::number(0x030123 & 0xFFFFFF));
    EXPECT_TRUE(system->tiCanPoll->isActive()) << "the poll timer runs again";

    w->tbTNR_0->setText("NEU-1");
    w->tbModulename_0->setText("SIMMOD");
    answers = {kiv::prompt::Yes};
    w->cdModuldataWrite->click();
    EXPECT_EQ(w->lbStat->text(), "Daten erfolgreich geschrieben");
    // Emptied on purpose, so the text found after the read must have come from the module and not
    // from the typing above.
    w->tbTNR_0->clear();
    w->cdModuldataRead->click();
    EXPECT_EQ(w->lbStat->text(), "Daten erfolgreich gelesen");
    EXPECT_EQ(w->tbTNR_0->text(), "NEU-1");
    EXPECT_EQ(w->tbModulename_0->text(), "SIMMOD");
    EXPECT_EQ(w->form().ModuleBusy, 0);
}

// The bus lost part-way through a write: the part number has reached the module, the
// module name has not. The window says so and shows what the module holds; when the
// module cannot be read back either, the module column is marked unknown.
TEST_F(FactoryWindowSim, AWriteCutOffPartWayShowsWhatTheModuleHolds)
{
    kiv::windows::showWindow(kiv::windows::Window::frmModuldatenDB);
    frmModuldatenDB* w = factoryDataWindow();
    ASSERT_TRUE(w);
    ASSERT_TRUE(QTest::qWaitFor([w] { return w->form().ListShownOnce == 1; }, 8000));
    ASSERT_EQ(w->form().ModuleDataRead, 1);
    // Kept for the comparison after the write: the module must still hold this name, because the
    // write was cut off before the new one was complete.
    const QString oldName = w->tbModulename_0->text();

    // name (4 frames), type and serial (1) and part number (2) answered; then silence
    bus->withModule(0, [](kiv::sim::SimModule& m) {
        kiv::sim::Fault f;
        f.target = kiv::sim::FaultTarget::EepromData;
        f.kind = kiv::sim::FaultKind::NoAnswer;
        // The 4 + 1 + 2 frames named above make 7 that are answered; the eighth data frame is the
        // first without an answer. The fault hits data frames only, so the window can still read
        // the module back.
        f.skip = 7;
        m.addFault(f);
    });
    w->tbTNR_0->setText("NEU-2");
    w->tbModulename_0->setText("NEWNAME");
    answers = {kiv::prompt::Yes};
    kivtest::clearPromptHistory();
    w->cdModuldataWrite->click();
    EXPECT_TRUE(w->lbStat->text().startsWith("Fehler beim Schreiben: ")) << w->lbStat->text().toStdString();
    ASSERT_FALSE(kivtest::promptHistory().empty());
    EXPECT_EQ(kivtest::promptHistory().back().text, LNG_Get_Text(3724) + LNG_Get_Text(3725));
    EXPECT_EQ(w->tbTNR_0->text(), "NEU-2") << "the part number reached the module";
    EXPECT_EQ(w->tbModulename_0->text(), oldName) << "the name did not";
    EXPECT_EQ(w->form().ModuleDataRead, 1);
    EXPECT_EQ(w->form().ModuleBusy, 0);

    // no read-back either
    bus->withModule(0, [](kiv::sim::SimModule& m) {
        // The faults of the first half are removed first so that the count of seven starts afresh.
        // The added read fault has no skip and so blocks the read-back from its first request.
        m.clearFaults();
        kiv::sim::Fault data;
        data.target = kiv::sim::FaultTarget::EepromData;
        data.kind = kiv::sim::FaultKind::NoAnswer;
        data.skip = 7;
        m.addFault(data);
        kiv::sim::Fault read;
        read.target = kiv::sim::FaultTarget::EepromRead;
        read.kind = kiv::sim::FaultKind::NoAnswer;
        m.addFault(read);
    });
    w->tbTNR_0->setText("NEU-3");
    answers = {kiv::prompt::Yes};
    kivtest::clearPromptHistory();
    w->cdModuldataWrite->click();
    ASSERT_FALSE(kivtest::promptHistory().empty());
    // The first part of the message is the same as after the earlier failure; the second part
    // differs according to whether the read-back worked.
    EXPECT_EQ(kivtest::promptHistory().back().text, LNG_Get_Text(3724) + LNG_Get_Text(3726));
    EXPECT_EQ(w->tbTNR_0->text(), "?");
    EXPECT_EQ(w->tbModulename_0->text(), "?");
    // With unknown contents the column no longer counts as read, while the busy flag and the poll
    // timer must recover as they do after a success.
    EXPECT_EQ(w->form().ModuleDataRead, 0);
    EXPECT_EQ(w->form().ModuleBusy, 0);
    EXPECT_TRUE(system->tiCanPoll->isActive());
}

} // namespace

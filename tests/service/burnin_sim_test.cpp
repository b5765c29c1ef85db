// The burn-in machine without its window, on its own bench over the shared state: ten
// simulated modules on a private virtual bus, the CAN automaton ticked while it works and
// the machine otherwise. The runs must leave every module as they say.
#include "service/burnin/burnin_machine.h"

#include "flasher/automaton/automaton_globals.h"
#include "flasher/automaton/automaton_port.h"
#include "flasher/automaton/can_automaton.h"
#include "flasher/protocol/protocol_globals.h"
#include "shell/prompt/prompt.h"
#include "shell/settings/settings_flasher.h"
#include "sim/sim_bulk.h"
#include "sim/sim_module.h"
#include "tests/common/flasher_state.h"
#include "tests/common/modsim_bus.h"
#include "tests/common/station_profiles.h"

#include <QElapsedTimer>
#include <QThread>
#include <gtest/gtest.h>
#include <memory>

using namespace kiv::burnin;

namespace {

// A multiple of ten, so a complete scan passes without the question about missing modules.
constexpr int kModules = 10;

// Runs the machine with the real CAN automaton against simulated modules and judges a run by the
// state of the modules, not only by the log. The automaton and its settings are global, so they
// are reset before and after each test.
class BurnInSim : public ::testing::Test {
protected:
    void SetUp() override
    {
        kivtest::resetFlasherState();
        kivtest::profiles::language(2);
        kiv::automaton::resetAutomatonPort();
        kiv::automaton::canAutomaton().reset();
        // Both hooks do nothing here. They are set after the port reset, so that the reset does
        // not undo them.
        kiv::automaton::automatonPort().preExitProcess = [](int16_t, const QString&) {};
        kiv::automaton::automatonPort().resetComplete = [](int16_t) {};
        const kiv::sim::ModuleConfig base = kivtest::modsimModule(1);
        bus = std::make_unique<kivtest::ModsimBus>(kiv::sim::bulkModules(base, kModules, 6001, 1));
        ASSERT_TRUE(bus->ok()) << bus->error().toStdString();
        // The bootloader ID comes from the same base configuration the modules are built from, so
        // the flasher state and the simulation agree.
        gBootloaderID = int32_t(base.blId);
        gBlMsgType = 1;
        gBootloaderNibble = 0;
        // Without a bench of its own from the test, the machine works on its built-in one over the
        // shared flasher state.
        setBurnInBench(nullptr);
        kiv::prompt::setScriptedHandler([this](const kiv::prompt::Request& r) {
            questions << r.text;
            kiv::prompt::Answer a;
            a.button = kiv::prompt::Yes;
            return a;
        });
    }
    void TearDown() override
    {
        // The handler captures this fixture, so it has to go before the fixture does.
        kiv::prompt::clearScriptedHandler();
        bus.reset();
        kiv::automaton::resetAutomatonPort();
        kiv::automaton::canAutomaton().reset();
        kivtest::resetFlasherState();
    }
    // Runs until the machine is idle again; false when it did not start or did not end.
    bool run(Action action)
    {
        // A refused start ends here and is not mistaken for a finished run, although the phase is
        // 0 in both cases.
        if (!m.startRun(action))
            return false;
        auto& a = kiv::automaton::canAutomaton();
        QElapsedTimer all;
        all.start();
        // The 60 seconds cover the whole run, not a single step. When they run out the phase is
        // still non-zero and the result is false.
        while (m.BurnIn_Phase != 0 && all.elapsed() < 60000) {
            // One loop drives both sides in turn. While a CAN job is active only the automaton is
            // ticked, with a pause of 200 microseconds, and the machine gets its tick once the
            // state is back at 0 and there is a result to evaluate.
            if (gCanState != 0) {
                a.tick();
                QThread::usleep(200);
            } else {
                m.tick();
            }
        }
        return m.BurnIn_Phase == 0;
    }
    QString text() const
    {
        QString t;
        for (const LogLine& l : m.log)
            t += l.text;
        return t;
    }
    // The machine logs its failures in red, so an empty list means that it reported none.
    QStringList red() const
    {
        QStringList out;
        for (const LogLine& l : m.log)
            if (l.colour == kRed)
                out << l.text;
        return out;
    }
    // The bus hands out a module only inside a callback, so the checks are passed in as a function
    // that gets the index and the module.
    template <typename F> void eachModule(F fn)
    {
        for (int i = 0; i < kModules; ++i)
            bus->withModule(i, [&](kiv::sim::SimModule& s) { fn(i, s); });
    }

    // Held by pointer because the bus is built in SetUp after the global resets and taken down in
    // TearDown before the next ones.
    std::unique_ptr<kivtest::ModsimBus> bus;
    BurnInMachine m;
    QStringList questions;
};

TEST_F(BurnInSim, AScanRunCountsEveryModuleOnTheBus)
{
    ASSERT_TRUE(run(ScanOnly));
    EXPECT_EQ(gModCount, kModules);
    EXPECT_TRUE(red().isEmpty()) << text().toStdString();
    EXPECT_TRUE(questions.isEmpty()) << questions.join("|").toStdString();
}

TEST_F(BurnInSim, StopThenStartRunsLeaveEveryModuleStoppedThenRunning)
{
    ASSERT_TRUE(run(StopAll)) << text().toStdString();
    EXPECT_TRUE(red().isEmpty()) << text().toStdString();
    EXPECT_EQ(m.log.back().text, QStringLiteral("Vorgang erfolgreich abgeschlossen\r\n"));
    // A stopped module has status 3 and sits in its bootloader. This is read from the simulated
    // module, so a log that claims success is not enough.
    eachModule([](int i, kiv::sim::SimModule& s) {
        EXPECT_EQ(s.stopStatus(), 3) << "module " << i;
        EXPECT_TRUE(s.inBootloader()) << "module " << i;
    });

    // The start run works on the modules the first run left stopped, which proves that the change
    // to status 0 comes from this run.
    ASSERT_TRUE(run(StartAll)) << text().toStdString();
    EXPECT_TRUE(red().isEmpty()) << text().toStdString();
    EXPECT_EQ(m.log.back().text, QStringLiteral("Vorgang erfolgreich abgeschlossen\r\n"));
    eachModule([](int i, kiv::sim::SimModule& s) {
        EXPECT_EQ(s.stopStatus(), 0) << "module " << i;
        EXPECT_FALSE(s.inBootloader()) << "module " << i;
    });
}

TEST_F(BurnInSim, AnEraseRunClearsEveryModulesErrorMemoryAndNothingBeforeIt)
{
    QByteArray before[kModules];
    eachModule([&](int i, kiv::sim::SimModule& s) {
        // The mask keeps the pattern between 0 and 127, so no byte is 0xFF beforehand and the
        // check after the run cannot pass by chance.
        for (int k = 0; k < 512; ++k)
            s.eeprom()[kErrorMemoryAt + k] = char(k & 0x7F);
        // Keeps everything in front of the error memory for each module, so that a write starting
        // too early would show up.
        before[i] = s.eeprom().left(kErrorMemoryAt);
    });
    ASSERT_TRUE(run(EraseAll)) << text().toStdString();
    EXPECT_TRUE(red().isEmpty()) << text().toStdString();
    EXPECT_EQ(m.log.back().text, QStringLiteral("Vorgang erfolgreich abgeschlossen\r\n"));
    eachModule([&](int i, kiv::sim::SimModule& s) {
        EXPECT_EQ(s.eeprom().mid(kErrorMemoryAt, 512), QByteArray(512, char(0xFF))) << "module " << i;
        EXPECT_EQ(s.eeprom().left(kErrorMemoryAt), before[i]) << "module " << i;
    });
}

TEST_F(BurnInSim, AModuleOffTheBusIsAskedAboutAndTheOthersAreStopped)
{
    const int silent = 4;
    // The module leaves the bus before the run, so the first scan finds 9. That is not a multiple
    // of ten, and the scripted Yes lets the run continue.
    bus->withModule(silent, [](kiv::sim::SimModule& s) { s.setOnBus(false); });
    ASSERT_TRUE(run(StopAll)) << text().toStdString();
    EXPECT_EQ(questions, QStringList({"Es wurde(n) 9 Modul(e) gefunden, vermutlich sind es nicht alle (nicht durch 10 "
                                      "teilbar). Trotzdem fortfahren?"}));
    EXPECT_TRUE(red().isEmpty()) << text().toStdString();
    // The verification compares with the 9 modules found at the start and not with 10, so the run
    // still ends as a success.
    EXPECT_EQ(m.log.back().text, QStringLiteral("Vorgang erfolgreich abgeschlossen\r\n"));
    eachModule([&](int i, kiv::sim::SimModule& s) {
        // The silent module keeps status 0, while the other nine must have reached 3.
        if (i == silent)
            EXPECT_EQ(s.stopStatus(), 0) << "the module off the bus heard nothing";
        else
            EXPECT_EQ(s.stopStatus(), 3) << "module " << i;
    });
}

} // namespace

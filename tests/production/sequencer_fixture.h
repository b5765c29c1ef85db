// What the sequencer tests share: real event and factory stores, a recording production
// window, a sequencer whose clock counts ticks, and a run that can stop where the search
// hands the module over.
#pragma once

#include "can/can_globals.h"
#include "flasher/automaton/automaton_globals.h"
#include "flasher/automaton/automaton_port.h"
#include "flasher/automaton/can_automaton.h"
#include "flasher/protocol/protocol_globals.h"
#include "flasher/selection/selection_globals.h"
#include "production/bridge/production_ext.h"
#include "production/bridge/production_view.h"
#include "records/production_globals.h"
#include "production/sequencer/sequencer_module_search.h"
#include "production/sequencer/produktion_automatic.h"
#include "production/station/production_station.h"
#include "windows/main/wiring.h"
#include "shell/texts/lng.h"
#include "tests/common/modsim_bus.h"
#include "tests/common/station_profiles.h"
#include "tests/production/production_fixture.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

namespace kivtest::production {

struct PaneLine {
    QString text;
    int32_t colour;
    bool bold;
    int16_t size;
};

class SeqView : public kiv::production::ProductionView {
public:
    void produktion_richtext(const QString& t, int32_t c, bool b, int16_t s, bool) override { lines.push_back({t, c, b, s}); }
    void Clear_Text_And_Graphics() override { calls << "clear"; }
    void selectMode(int16_t m) override { calls << QString("mode%1").arg(m); }
    void setProgress(int v) override
    {
        progress = v;
        progressSteps.push_back(v);
    }
    int progressMaximum() const override { return 100; }
    void startRemainingTime(double) override {}
    void setCanPollEnabled(bool e) override
    {
        polling = e;
        calls << (e ? "poll on" : "poll off");
    }
    void setProgCaption(const QString& c) override { caption = c; }
    QString editPath() const override { return path; }
    bool flashActiveChecked() const override { return gVA.Programm_Disable != 1; }
    void setProgramTimerInterval(int) override {}
    void stopRunTimers() override { calls << "stop timers"; }
    void setAuthorityMode(bool a, bool b) override { calls << QString("authority %1 %2").arg(a).arg(b); }
    void setIdleMinutes(int16_t) override {}
    void showResult(bool s) override { calls << (s ? "YES" : "NO"); }
    void redisplayArticle() override { calls << "display"; }
    int16_t checkStueckzahl() override { return 0; }
    int16_t checkLabelCount(QString&) override { return 0; }
    void updateProgrammedModules(int32_t serial) override { calls << QString("programmed %1").arg(serial); }
    void scannerTrigger(bool) override {}
    void screenshot() override {}
    void processEvents() override {}

    // The pane as one text.
    QString text() const
    {
        QString t;
        for (const auto& l : lines)
            t += l.text;
        return t;
    }
    // The lines in red and bold.
    QStringList redLines() const
    {
        QStringList out;
        for (const auto& l : lines)
            if (l.colour == 255 && l.bold)
                out << l.text;
        return out;
    }

    std::vector<PaneLine> lines;
    QStringList calls;
    int progress = -1;
    std::vector<int> progressSteps;   // every value set, in order
    QString caption;
    QString path;
    bool polling = false;
};

class SequencerTest : public ProductionStores {
protected:
    void SetUp() override
    {
        ProductionStores::SetUp();
        makeEventStore();
        loadOrder(kivtest::profiles::sequencerVaOrder());
        kiv::production::setProductionView(&view);
        auto& a = seq();
        a.reset();
        a.clock = [this] { return fakeMs; };
        a.wait = [](int) {};
        gCanChannelOpen[0] = -1;
    }
    void TearDown() override
    {
        seq().reset();
        kiv::production::setProductionView(nullptr);
        ProductionStores::TearDown();
    }
    static kiv::production::ProduktionAutomatic& seq() { return kiv::production::produktionAutomatic(); }
    static int16_t state() { return productionStation().gAutomatState; }

    // The station with the order loaded in VA mode (the stores made anew in dir).
    void loadOrder(const kivtest::profiles::Order& order)
    {
        station = kivtest::profiles::productionStationVa(dir.path(), order);
        ASSERT_TRUE(station.loaded()) << station.error.toStdString();
        factoryFile = station.factoryFile;
    }
    // The station with the order loaded in FA mode instead.
    void loadFaOrder(const kivtest::profiles::Order& order)
    {
        station = kivtest::profiles::productionStationFa(dir.path(), order);
        ASSERT_TRUE(station.loaded()) << station.error.toStdString();
        factoryFile = station.factoryFile;
    }
    // A production-order item: FA250001 of 4 pieces.
    void validFa() { loadFaOrder(kivtest::profiles::sequencerFaOrder()); }

    // Presses the start button: state 1 on the next tick.
    void start() { productionStation().gAutomatState = 1; }
    // Ticks until the run is idle again; between ticks the CAN automaton runs while it is
    // busy (as tiCanPoll would). Returns the ticks.
    int run(int maxTicks = 400, const std::function<void(int)>& between = {})
    {
        int n = 0;
        while (state() != 0 && n < maxTicks) {
            seq().tick();
            fakeMs += 100;
            ++n;
            if (between)
                between(n);
            drainAutomaton();
        }
        return n;
    }
    // Runs until the search hands the module over (state 30 of a production order, 40 of a
    // sales order) or the run ends; the state it stopped in, 0 for an ended run.
    int16_t runToHandOver(int maxTicks = 400)
    {
        for (int n = 0; n < maxTicks && state() != 0 && state() != 30 && state() != 40; ++n) {
            seq().tick();
            fakeMs += 100;
            drainAutomaton();
        }
        return state();
    }
    void tickOnce()
    {
        seq().tick();
        fakeMs += 100;
    }
    static void drainAutomaton(qint64 maxMs = 8000)
    {
        QElapsedTimer t;
        t.start();
        while (gCanState != 0 && t.elapsed() < maxMs) {
            kiv::automaton::canAutomaton().tick();
            QCoreApplication::processEvents();
            QThread::usleep(500);
        }
    }
    int pcLogs() { return int(events(QStringLiteral("SELECT * FROM pc_logs")).size()); }
    int errorRows() { return int(rowsOf(factoryFile, QStringLiteral("SELECT * FROM Produktion_Fehler")).size()); }

    SeqView view;
    kivtest::profiles::ProductionProfile station;
    uint32_t fakeMs = 1000;
};

// With a simulated bus: the automaton wired as in the program, its window hooks silent.
class SequencerBusTest : public SequencerTest {
protected:
    void SetUp() override
    {
        SequencerTest::SetUp();
        kiv::automaton::resetAutomatonGlobals();
        kiv::automaton::resetAutomatonPort();
        kiv::selection::resetSelectionGlobals();
        kiv::automaton::canAutomaton().reset();
        auto& h = kiv::automaton::automatonPort();
        h.preExitProcess = [](int16_t, const QString&) {};
        h.silentMode = [] { return true; };
        h.flashCmdMode = [] { return false; };
    }
    void TearDown() override
    {
        kiv::automaton::canAutomaton().reset();
        bus.reset();
        kiv::automaton::resetAutomatonPort();
        kiv::automaton::resetAutomatonGlobals();
        SequencerTest::TearDown();
    }
    void startBus(const std::vector<kiv::sim::ModuleConfig>& modules, int pcBaud = 5)
    {
        bus = std::make_unique<kivtest::ModsimBus>(modules, pcBaud);
        ASSERT_TRUE(bus->ok()) << bus->error().toStdString();
        gCanChannelOpen[0] = -1;
    }
    // OK in a power-cycle prompt restarts module i as the operator would: power off, the
    // bootloader pin as the prompt asks, power on.
    void powerCycleOnOk(int i)
    {
        kiv::prompt::setScriptedHandler([this, i](const kiv::prompt::Request& r) {
            prompts << r.text;
            kiv::prompt::Answer a;
            a.button = okAnswer ? kiv::prompt::Ok : kiv::prompt::Cancel;
            if (okAnswer && bus) {
                const bool pin = r.text.contains(QStringLiteral("Bootloader Pin")) ||
                                 r.text.contains(QStringLiteral("Bootloader-Pin"));
                const uint64_t now = bus->host().nowMs();
                bus->withModule(i, [&](kiv::sim::SimModule& m) {
                    m.powerOff();
                    m.setHwBootloaderPin(pin, now);
                    m.powerOn(now);
                });
            }
            return a;
        });
    }
    std::unique_ptr<kivtest::ModsimBus> bus;
    QStringList prompts;
    bool okAnswer = true;
};

} // namespace kivtest::production

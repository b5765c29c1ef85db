// What the bus-scan tests share: the protocol bus fixture plus a fresh automaton whose
// window and shell hooks record what they are handed.
#pragma once

#include "flasher/automaton/automaton_globals.h"
#include "flasher/automaton/automaton_port.h"
#include "flasher/automaton/can_automaton.h"
#include "flasher/selection/module_selection.h"
#include "flasher/selection/selection_globals.h"
#include "records/service_window_flags.h"
#include "tests/flasher/protocol_test_support.h"

#include <QCoreApplication>
#include <QThread>
#include <ostream>

inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

class ScanBusTest : public ProtocolBusTest {
protected:
    void SetUp() override
    {
        ProtocolBusTest::SetUp();
        kiv::automaton::resetAutomatonGlobals();
        kiv::automaton::resetAutomatonPort();
        kiv::selection::resetSelectionGlobals();
        kiv::service::resetServiceWindowFlags();
        automaton().reset();
        auto& h = kiv::automaton::automatonPort();
        h.preExitProcess = [this](int16_t code, const QString&) { exitCodes.push_back(code); };
        h.resetComplete = [this](int16_t) { ++adapterResets; };
        h.selectFirstListLine = [this] {
            ++selectFirstCalls;
            Modul_Select_Found(0);
            return true;
        };
        h.scanListUpdate = [this](int16_t n) { listUpdates.push_back(n); };
        h.statusText = [this](const QString& t) { statusTexts.push_back(t); };
        h.scanStatusText = [] { return QString::number(gModCount) + " found"; };
        h.flashCmdMode = [this] { return cmdMode; };
        h.silentMode = [this] { return silent; };
        // what the window gets, and on to it
        h.writeLog = [this, window = h.writeLog](const QString& t) {
            logged += t;
            if (window)
                window(t);
        };
    }
    void TearDown() override
    {
        automaton().reset();
        kiv::automaton::resetAutomatonPort();
        kiv::automaton::resetAutomatonGlobals();
        ProtocolBusTest::TearDown();
    }
    static kiv::automaton::CanAutomaton& automaton() { return kiv::automaton::canAutomaton(); }

    // Starts a scan with the identifiers of module config c and ticks until the automaton
    // is idle or maxMs passed; returns the milliseconds it took.
    qint64 scan(const kiv::sim::ModuleConfig& c, qint64 maxMs = 8000)
    {
        gFlasherOld = c.generation == kiv::sim::Generation::Old ? 1 : 0;
        SetBootloaderIDs_Scan(int32_t(c.blId), c.blExt ? 1 : 0, int16_t(c.blNibble));
        return runUntilIdle(maxMs);
    }
    qint64 runUntilIdle(qint64 maxMs)
    {
        QElapsedTimer t;
        t.start();
        while (gCanState != 0 && t.elapsed() < maxMs) {
            automaton().tick();
            if (gCanStep > 1 && listenEndMs < 0)
                listenEndMs = t.elapsed();
            QCoreApplication::processEvents();
            QThread::usleep(500);
        }
        return t.elapsed();
    }
    // The log text of all ticks (what the window got).
    QString log() const { return logged; }

    QString logged;
    bool cmdMode = false;
    bool silent = false;
    std::vector<int> exitCodes;
    std::vector<int> listUpdates;
    QStringList statusTexts;
    int adapterResets = 0;
    int selectFirstCalls = 0;
    qint64 listenEndMs = -1;
};

// One production item run as the window's programming timer runs it: a sequencer step every
// 100 ms, the CAN automaton ticked and window events handled in between (benchmarks).
#pragma once

#include <map>

namespace kivtest {

struct ItemTimes {
    double totalMs = 0;
    int ticks = 0;
    std::map<int, double> perState;   // ms spent in each state's ticks and the slices after them
    bool ok = false;                  // the item ended done
};

ItemTimes runProductionItem();

} // namespace kivtest

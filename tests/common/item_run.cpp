/*
 * Drives the production sequencer without its window: it sets state 1, then steps until the state
 * is 0 again or 2000 steps have run. The rest of each step's 100 ms goes to CAN ticks and event
 * handling.
 */
#include "tests/common/item_run.h"

#include "flasher/automaton/can_automaton.h"
#include "flasher/protocol/protocol_globals.h"
#include "production/sequencer/produktion_automatic.h"
#include "production/station/production_station.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

namespace kivtest {

ItemTimes runProductionItem()
{
    using kiv::production::produktionAutomatic;
    ItemTimes r;
    QElapsedTimer t;
    t.start();
    productionStation().gAutomatState = 1;
    // The step limit ends an item that hangs, after about 200 s (2000 steps of 100 ms).
    while (productionStation().gAutomatState != 0 && r.ticks < 2000) {
        // Read before the step, which may change the state: the whole slice counts for the state
        // it began in.
        const int s = productionStation().gAutomatState;
        const qint64 begin = t.elapsed();
        produktion_automatic();
        ++r.ticks;
        const qint64 next = begin + 100;
        while (t.elapsed() < next) {
            if (gCanState != 0)
                kiv::automaton::canAutomaton().tick();
            QCoreApplication::processEvents();
            QThread::usleep(300);
        }
        r.perState[s] += double(t.elapsed() - begin);
    }
    r.totalMs = double(t.elapsed());
    r.ok = produktionAutomatic().values().ItemDone == 1;
    return r;
}

} // namespace kivtest

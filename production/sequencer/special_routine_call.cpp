/*
 * Sends the call for a part number's special routine through a replaceable port, whose default
 * forwards to Special_Routine_Execute_TNR.
 */
#include "production/sequencer/special_routine_call.h"

#include "platform/state/port.h"
#include "production/special_routines.h"

namespace kiv::production {

namespace {
SpecialRoutinePort defaults()
{
    SpecialRoutinePort p;
    p.run = [](const QString& partNumber, QString& errText) { return Special_Routine_Execute_TNR(partNumber, errText); };
    return p;
}
using Slot = kiv::state::PortSlot<SpecialRoutinePort, defaults>;
} // namespace

SpecialRoutinePort& specialRoutinePort() { return Slot::get(); }
void setSpecialRoutinePort(SpecialRoutinePort port) { Slot::set(std::move(port)); }
void resetSpecialRoutinePort() { Slot::reset(); }

int16_t runSpecialRoutine(const QString& partNumber, QString& errText)
{
    // The function is called without a check, so a port that is set must hold a callable.
    return specialRoutinePort().run(partNumber, errText);
}

} // namespace kiv::production

#include "production/sequencer/special_routine_call.h"

#include "production/special_routines.h"

namespace kiv::production {

std::function<int16_t(const QString&, QString&)>& specialRoutineRunner()
{
    static std::function<int16_t(const QString&, QString&)> f = Special_Routine_Execute_TNR;
    return f;
}

int16_t runSpecialRoutine(const QString& partNumber, QString& errText)
{
    const auto& f = specialRoutineRunner();
    return f ? f(partNumber, errText) : Special_Routine_Execute_TNR(partNumber, errText);
}

} // namespace kiv::production

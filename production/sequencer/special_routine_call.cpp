#include "production/sequencer/special_routine_call.h"

namespace kiv::production {

std::function<int16_t(const QString&, QString&)>& specialRoutineRunner()
{
    static std::function<int16_t(const QString&, QString&)> f = [](const QString& partNumber, QString& err) {
        err = QStringLiteral("Special Routine für ") + partNumber + QStringLiteral(" nicht gefunden.");
        return int16_t(6);
    };
    return f;
}

int16_t runSpecialRoutine(const QString& partNumber, QString& errText)
{
    return specialRoutineRunner()(partNumber, errText);
}

} // namespace kiv::production

// The special routine of a part number, as state 31 runs it.
#pragma once

#include <QString>
#include <cstdint>
#include <functional>

namespace kiv::production {

// 0 done, else the routine's status with errText.
int16_t runSpecialRoutine(const QString& partNumber, QString& errText);

// Where the routine comes from; the default reports that none is available.
std::function<int16_t(const QString& partNumber, QString& errText)>& specialRoutineRunner();

} // namespace kiv::production

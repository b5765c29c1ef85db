// The special routine of a part number, as state 31 runs it.
#pragma once

#include <QString>
#include <cstdint>
#include <functional>

namespace kiv::production {

// 0 done, else the routine's status with errText.
int16_t runSpecialRoutine(const QString& partNumber, QString& errText);

// Where the routine comes from: by default the special routines of the part numbers.
struct SpecialRoutinePort {
    std::function<int16_t(const QString& partNumber, QString& errText)> run;
};
SpecialRoutinePort& specialRoutinePort();
void setSpecialRoutinePort(SpecialRoutinePort port);
void resetSpecialRoutinePort();

} // namespace kiv::production

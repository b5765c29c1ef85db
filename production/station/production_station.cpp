/*
 * Keeps the station state in one static object; a reset assigns fresh values to that same object,
 * so references to it stay valid.
 */
#include "production/station/production_station.h"

ProductionStation& productionStation()
{
    static ProductionStation s;
    return s;
}

namespace kiv::production {
void resetProductionStation() { productionStation() = ProductionStation(); }
int programmedCount()
{
    // The spare slot at the end is not counted: the start list {0} gives 0, three elements give 2.
    const auto& list = productionStation().gProgrammedList;
    return list.empty() ? 0 : int(list.size()) - 1;
}
} // namespace kiv::production

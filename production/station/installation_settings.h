// Installation settings of section Production that only production reads. They are set by
// the installation and read from the settings file when asked for; the program never
// writes them. ProductionSharePath is the shell's gProductionShare_Path.
#pragma once

#include <QString>

namespace kiv::production {

// ProductionEventsDbPassword (default "K7wqTZ3h"): kept for stores that need one; the
// SQLite event store does not. Never logged or shown.
QString productionEventsDbPassword();
// ProductionSpecialRoutineTNR: comma list of part numbers, in routine-type order.
QString productionSpecialRoutineTnr();
// ProductionDocFolder: the production-documentation share.
QString productionDocFolder();
// ProductionPicturesFolder: the assembly-pictures share.
QString productionPicturesFolder();
// ProductionLoginMasterPhrase (default "qorbemtulvingexra").
QString productionLoginMasterPhrase();

} // namespace kiv::production

// Recording a module's part number (and hardware revision) as accepted in the check text
// of an S19 file's S0 header, and the mark that a project was opened since the last S19
// file dialog.
#pragma once

#include "records/graph_records.h"

#include <QString>
#include <cstdint>
#include <functional>
#include <vector>

// 0 when a check record of the file was rewritten, else 6; the part number also goes into
// the I/O definition database beside the file and, with a project open, the module type's.
int16_t Update_S0_Check_Teilenummer(const QString& s19Path, const QString& partNumber,
                                    const QString& hwVersion);

namespace kiv::graph {
// What Update_S0_Check_Teilenummer runs; by default the file and database update.
using UpdateS0Check = std::function<int16_t(const QString&, const QString&, const QString&)>;
UpdateS0Check& updateS0CheckImpl();
void resetS0Check();
}

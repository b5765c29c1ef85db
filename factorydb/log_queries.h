// Queries of the run logs for the module record.
#pragma once

#include "factorydb/werksdaten.h"

#include <QString>
#include <QVariant>
#include <cstdint>

// The log queries are not part of this build yet: every mode returns 3 and leaves the
// record unchanged.
QVariant DB_ADO_Read_Logdaten(int16_t mode, WERKSDATEN_STR& rec, const QString& text, int32_t& value,
                              QString& errText);

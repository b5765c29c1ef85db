// Reading the factory data table: the part-number list or one part number into the record.
#pragma once

#include "records/werksdaten.h"

#include <QString>
#include <cstdint>

// Mode 0: the part-number list into rec.Liste and gWerksdaten_Count; mode 1: the row of the
// part number into the table fields of rec (and, unless skipLogCounts, the log fields);
// another mode opens and closes the store. 0 done, 3 not done, 7 part number not found.
// A log read that fails leaves the log fields empty and says why in errText (result 0).
int16_t DB_ADO_Read_Werksdaten(int16_t mode, WERKSDATEN_STR& rec, const QString& partNumber,
                               int16_t skipLogCounts, QString& errText);

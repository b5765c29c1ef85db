// Saving one part number of the factory store: update, insert or delete, with a backup
// generation before and a change-log entry after.
#pragma once

#include "records/werksdaten.h"

#include <QString>
#include <cstdint>

// Mode 0 updates the row of rec.Teilenummer, 1 inserts rec, 2 deletes the row (a part number
// that is not stored is deleted already: 0). 0 written, 3 not (also an update of a part
// number that is not stored); once the store is open rec carries the new
// Change_Date and Change_Info. changeText receives the change-log body when the entry was
// written; errText the reason of a failure.
int16_t DB_ADO_Save_Werksdaten(int16_t mode, WERKSDATEN_STR& rec, QString& errText, QString& changeText);

// Saving one sales article of the factory store: update, insert, delete, or only the
// label-plate fields, with a backup generation before and a change-log entry after.
#pragma once

#include "factorydb/verkaufsartikel.h"

#include <QString>
#include <cstdint>

// Mode 0 updates every column of the row of rec.VA_Artikelnummer, 1 inserts rec, 2 deletes
// the row, 5 updates Klischee_Active and Klischee_Txt only. 0 written, 3 not (also when no
// row was affected). errText receives the change-log body once the entry is written, or the
// reason of a failure; a change log that could not be written is reported by its own box.
int16_t DB_ADO_Produktion_Save_Verkaufsartikel(int16_t mode, VERKAUFSARTIKEL_STR& rec, QString& errText);

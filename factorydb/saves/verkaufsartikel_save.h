// Saving one sales article of the factory store: update, insert, delete, or only the
// label-plate fields, with a backup generation before and a change-log entry after.
#pragma once

#include "records/verkaufsartikel.h"

#include <QString>
#include <cstdint>

// Mode 0 updates every column of the row of rec.VA_Artikelnummer, 1 inserts rec, 2 deletes
// the row, 5 updates Klischee_Active and Klischee_Txt only; an article that is not stored is
// no failure (no row changes, the change log gets its entry against the empty old record).
// 0 written and logged; 3 not written, or written but the change-log entry not appended; 4
// written without the change log's folder. errText receives the change-log body once the
// entry is written, or the reason of a failure.
int16_t DB_ADO_Produktion_Save_Verkaufsartikel(int16_t mode, VERKAUFSARTIKEL_STR& rec, QString& errText);

// Reading the sales-article table: the article list or one article into the record.
#pragma once

#include "records/verkaufsartikel.h"

#include <QString>
#include <cstdint>

// Mode 0: the article list into rec.Liste and gVA_Count; mode 1: the row of the key into
// the table fields of rec; mode 2: the order look-up of rec.Auftrag.ANR; another mode opens
// and closes the store and returns 0. 0 done, 3 not done, 7 article not found.
int16_t DB_ADO_Produktion_Read_Verkaufsartikel(int16_t mode, VERKAUFSARTIKEL_STR& rec, const QString& key,
                                               QString& errText);

namespace kiv::factorydb {
// The order mode of the article reader (order look-up in the cache and the ERP).
int16_t readArticleOrder(VERKAUFSARTIKEL_STR& rec, QString& errText);
}

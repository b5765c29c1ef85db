// Queries of the run log for the module record and the sales article: next serial number,
// counts of an order, trace codes, order summaries, repair orders and earlier programmings;
// and the structure check of a run-log store.
#pragma once

#include "records/verkaufsartikel.h"
#include "records/werksdaten.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <cstdint>

// Modes 0, 1, 3, 4, 7, 8, 9 and 11 (text: the part number; the trace code in 7 and 8; the
// serial number in 9). 0 when the query ran; 3 when the central store is missing, the mode
// is unknown, the text of 7..9 is no whole number, or a failure (errText).
QVariant DB_ADO_Read_Logdaten(int16_t mode, WERKSDATEN_STR& rec, const QString& text, int32_t& value,
                              QString& errText);
// Modes 0, 3, 4, 5, 10, 11, 12, 13 and 14 (text: the sales article; the module part number
// in 5, 13 and 14). 0 when the query ran, 3 otherwise (errText on a failure).
QVariant DB_ADO_Read_Logdaten_Produktion(int16_t mode, VERKAUFSARTIKEL_STR& rec, const QString& text,
                                         QString& errText);

namespace kiv::factorydb::logq {

// Tables of a store by exact name; views count as links.
struct StoreTables {
    QStringList tables;
    QStringList views;
};

// 0 when Baugruppen, SWDaten and HWDaten (table or view) are there and neither VA_Baugruppen
// nor VA_SWDaten; else 6.
int16_t checkLogStructure(const StoreTables& t);

} // namespace kiv::factorydb::logq

namespace kiv::factorydb::store {
class ScopedConnection;
}

namespace kiv::factorydb::logq {
// The tables and views of an open store (of the current schema on servers); FieldError on
// a failure.
StoreTables storeTables(store::ScopedConnection& c);

} // namespace kiv::factorydb::logq

// Writing test runs and programming runs into the run log.
#pragma once

#include "records/verkaufsartikel.h"
#include "records/werksdaten.h"

#include <QString>
#include <cstdint>

// Mode 0 logs a test run of the record under the key; mode 1 renumbers the module's runs
// from Seriennummer_Alt to Seriennummer; another mode returns 3. 0 done, 3 not done.
int16_t DB_ADO_Save_Logdaten(int16_t mode, WERKSDATEN_STR& rec, QString key, QString& errText);
// What DB_ADO_Save_Logdaten_Produktion returns when the order already holds its quantity of
// modules in the store (counted in the transaction that would write the run): nothing is
// written, Programmed_Count is the store's count and errText says so.
constexpr int16_t kLogOrderComplete = 4;
// Mode 0 logs a programming run of the article under the key; another mode returns 3.
int16_t DB_ADO_Save_Logdaten_Produktion(int16_t mode, VERKAUFSARTIKEL_STR& rec, QString key, QString& errText);

// The test-run value list from the record; one entry set by name.
void Fill_SWDaten_Werksdaten(const WERKSDATEN_STR& rec);
void Set_SWDaten_Wert_Werksdaten(const QString& name, const QString& value);
// The programming-run value list from the article; one entry set by name.
void Fill_SWDaten_Verkaufsartikel(const VERKAUFSARTIKEL_STR& rec);
void Set_SWDaten_Wert_Verkaufsartikel(const QString& name, const QString& value);

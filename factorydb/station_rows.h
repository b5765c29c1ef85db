// Production error rows and station rows in the factory store.
#pragma once

#include "records/production_log_record.h"

#include <QString>
#include <QVariant>
#include <cstdint>

// Mode 1 appends the run's error row to Produktion_Fehler; 0 written, else 3.
int16_t DB_ADO_Save_Logdaten_Fehler(int16_t mode, PRODUCTION_LOG_STR& rec, QString& errText);

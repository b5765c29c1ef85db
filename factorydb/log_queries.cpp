#include "factorydb/log_queries.h"

QVariant DB_ADO_Read_Logdaten(int16_t, WERKSDATEN_STR&, const QString&, int32_t&, QString&) { return 3; }

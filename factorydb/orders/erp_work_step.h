// The work step and the label-plate text of a material from the ERP's bill of material,
// and the station text the order cache keeps.
#pragma once

#include "factorydb/store/scoped_connection.h"

#include <QString>
#include <cstdint>

// On the open ERP connection: the work step (the first work-plan material has priority when
// both have a row) and the checked plate text; each keeps the value passed in when the ERP
// has no row. A malformed plate text becomes "" and, while the production window is loaded,
// is reported in its log. Result 0; 3 when a query failed, its error in queryError (the
// caller reports it).
int16_t DB_ADO_ERP_Read_AP_Klischee(kiv::factorydb::store::ScopedConnection& erp, const QString& mnr, QString& ap,
                                    QString& klischee, QString& info, QString* queryError = nullptr);

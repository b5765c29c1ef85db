// Small pieces every table procedure of the project databases uses: a field that must be
// there, a step that must succeed, and the layout versions as numbers. They throw
// kiv::db::DbFailure, which the procedure itself catches.
#pragma once

#include "projectdb/dbaccess/db_error.h"
#include "projectdb/dbaccess/recordset.h"

#include <QVariant>

namespace kiv::projectdb {

// The field of the current row; a missing field or row fails.
QVariant field(kiv::db::Recordset& rs, const char* name);
// Sets a field of the current or new row; fails when the recordset refuses.
void setField(kiv::db::Recordset& rs, const char* name, const QVariant& value);
// A recordset step that returned false fails with the recordset's error.
void need(bool ok, kiv::db::Recordset& rs);
// The recordset must be open.
void needOpen(kiv::db::Recordset& rs);
// The DB_Version of gMCU_HW_DEF converted strictly; a text that is no number fails.
int ioDefVersion();
// A text converted strictly to a 16-bit integer; fails when it is none.
int16_t strictInt16Of(const QString& text, const char* what);

} // namespace kiv::projectdb

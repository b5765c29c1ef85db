// Opening a database file with the two database passwords, and clearing its read-only mark.
#pragma once

#include "projectdb/dbaccess/db_connection.h"

#include <QString>
#include <cstdint>

// 0 opened, 3 not (a stop box titled "DB_ADO_Open_Universal" said why, in every mode).
// The passwords are kept for the callers; SQLite files have none, Access files are read
// without one. When the second equals the first it is replaced by the other database password.
int16_t DB_ADO_Open_Universal(const QString& path, kiv::db::DbConnection& connection, const QString& firstPassword,
                              QString& secondPassword);
// 0 when the file exists (its read-only mark cleared), 4 when it does not.
int16_t DB_ADO_Remove_ReadOnly(const QString& path);

namespace kiv::db {
// The second password to try: when it equals the first, the other of the two database
// passwords (the second, or the first when the first given is the second database password).
QString secondPasswordFor(const QString& first, const QString& second, const QString& dbPassword1,
                          const QString& dbPassword2);
// Tests: the single pass over pending window events after the mark is cleared.
void setEventPass(void (*pass)());
} // namespace kiv::db

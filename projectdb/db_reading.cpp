/*
 * Turns refused recordset steps and unreadable numbers into DbFailure, so a table procedure can
 * run its steps in a row and handle errors in one place.
 */
#include "projectdb/db_reading.h"

#include "projectdb/FKT_DB/fkt_db.h"
#include "projectdb/dbaccess/db_fields.h"

namespace kiv::projectdb {

QVariant field(kiv::db::Recordset& rs, const char* name)
{
    QVariant v;
    // The error is taken from the recordset right after the refusal, before another call could
    // replace it.
    if (!rs.value(QString::fromLatin1(name), v))
        throw kiv::db::DbFailure(rs.lastError());
    return v;
}

void setField(kiv::db::Recordset& rs, const char* name, const QVariant& value)
{
    if (!rs.setValue(QString::fromLatin1(name), value))
        throw kiv::db::DbFailure(rs.lastError());
}

void need(bool ok, kiv::db::Recordset& rs)
{
    if (!ok)
        throw kiv::db::DbFailure(rs.lastError());
}

void needOpen(kiv::db::Recordset& rs)
{
    if (!rs.isOpen())
        throw kiv::db::DbFailure(kiv::db::DbError{kiv::db::DbErrorKind::Closed,
                                                  QStringLiteral("Operation is not allowed when the object is closed."), {}});
}

int16_t strictInt16Of(const QString& text, const char* what)
{
    const auto v = kiv::db::strictInt16(text);
    // The message carries the field name and the offending text, as in Type mismatch: DB_Version
    // "abc".
    if (!v)
        throw kiv::db::DbFailure(QStringLiteral("Type mismatch: ") + QString::fromLatin1(what) + QStringLiteral(" \"") + text +
                                 u'"');
    return *v;
}

int ioDefVersion() { return strictInt16Of(gMCU_HW_DEF.DB_Version, "DB_Version"); }

} // namespace kiv::projectdb

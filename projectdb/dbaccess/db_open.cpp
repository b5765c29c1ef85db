/*
 * Settles the second password, clears the file's read-only mark, then opens the connection and
 * shows a stop box when that fails. The passwords are only worked out for the caller and take no
 * part in the open call. A module-wide function pointer supplies the event pass that runs after a
 * permission change.
 */
#include "projectdb/dbaccess/db_open.h"

#include "projectdb/FKT_DB/fkt_db.h"
#include "projectdb/dbaccess/db_error.h"
#include "shell/helpers/file_helpers.h"

#include <QCoreApplication>
#include <QFile>

namespace kiv::db {
namespace {
void defaultPass() { QCoreApplication::processEvents(); }
void (*g_pass)() = defaultPass;
} // namespace

void setEventPass(void (*pass)()) { g_pass = pass ? pass : defaultPass; }

QString secondPasswordFor(const QString& first, const QString& second, const QString& dbPassword1,
                          const QString& dbPassword2)
{
    if (second != first)
        return second;
    // With database passwords A and B, the pair A, A gives B, while B, B gives A.
    return first == dbPassword2 ? dbPassword1 : dbPassword2;
}

} // namespace kiv::db

int16_t DB_ADO_Remove_ReadOnly(const QString& path)
{
    if (!File_Exists(path))
        return 4;
    const QFile::Permissions p = QFile::permissions(path);
    if (!(p & QFile::WriteOwner)) {
        QFile::setPermissions(path, p | QFile::WriteOwner | QFile::WriteUser);
        kiv::db::g_pass();
    }
    return 0;
}

int16_t DB_ADO_Open_Universal(const QString& path, kiv::db::DbConnection& connection, const QString& firstPassword,
                              QString& secondPassword)
{
    secondPassword = kiv::db::secondPasswordFor(firstPassword, secondPassword, gDB_Password1, gDB_Password2);
    // The result is ignored, so a missing file still reaches open.
    DB_ADO_Remove_ReadOnly(path);
    if (!connection.open(path)) {
        kiv::db::showStop(kiv::db::commonErrorText(connection.lastError().text), QStringLiteral("DB_ADO_Open_Universal"));
        return 3;
    }
    return 0;
}

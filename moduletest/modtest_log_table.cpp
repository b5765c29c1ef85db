/*
 * Creates the log table and inserts batches of rows into it. The file writer opens the database,
 * confirms that the table exists and passes the work to the row writer, which keeps the batch in
 * one transaction. Creating the table is a separate step that has to come before either writer.
 */
#include "moduletest/modtest_log_table.h"

#include "projectdb/dbaccess/db_connection.h"

#include <QSqlError>

#include <QSqlQuery>

namespace kiv::moduletest {

bool createModtestLogTable(kiv::db::DbConnection& db, QString& errText)
{
    // An existing table is accepted by name alone; its columns are not compared with the statement
    // below.
    if (db.tableExists(QStringLiteral("tbl_Log_Import")))
        return true;
    if (db.exec(QStringLiteral("CREATE TABLE tbl_Log_Import (ID INTEGER PRIMARY KEY AUTOINCREMENT, "
                               "Message_number INTEGER, Time_Stamp TEXT, Time_ms INTEGER, MType TEXT, "
                               "Symbol TEXT, Variable TEXT, SValue TEXT, Einheit TEXT)")))
        return true;
    errText = db.lastError().text;
    return false;
}

int16_t writeModtestLogRows(kiv::db::DbConnection& db, const std::vector<Modultest_Log_Row>& rows,
                            int32_t count, QString& errText)
{
    // A count below the number of rows is allowed and writes just the first ones; a larger one
    // would read past the vector.
    if (count > int32_t(rows.size()) || count < 0) {
        errText = QStringLiteral("%1 rows asked, %2 waiting").arg(count).arg(rows.size());
        return 6;
    }
    if (db.readOnly()) {
        errText = QStringLiteral("the log database cannot be written: ") + db.path();
        return 6;
    }
    if (!db.beginTransaction()) {
        errText = db.lastError().text;
        return 6;
    }
    QSqlQuery q(db.database());
    // Prepared once and bound anew for each row. Time_ms and MType are constants in the statement
    // and take no placeholder, so positions 0 to 5 must follow the remaining columns in order.
    q.prepare(QStringLiteral("INSERT INTO tbl_Log_Import (Message_number, Time_Stamp, Time_ms, MType, Symbol, "
                             "Variable, SValue, Einheit) VALUES (?, ?, 0, 'Rx', ?, ?, ?, ?)"));
    for (int32_t i = 0; i < count; ++i) {
        const Modultest_Log_Row& r = rows[size_t(i)];
        q.bindValue(0, r.Message_number);
        q.bindValue(1, r.Time_Stamp);
        q.bindValue(2, r.Symbol);
        q.bindValue(3, r.Variable);
        q.bindValue(4, r.SValue);
        q.bindValue(5, r.Einheit);
        // One failing row ends the batch, and the rollback also removes the rows inserted before
        // it.
        if (!q.exec()) {
            errText = q.lastError().text();
            db.rollback();
            return 6;
        }
    }
    if (!db.commit()) {
        errText = db.lastError().text;
        db.rollback();
        return 6;
    }
    return 0;
}

int16_t writeModtestLogFile(const QString& path, const std::vector<Modultest_Log_Row>& rows, int32_t count,
                            QString& errText)
{
    // The recorder checked the file whole when it made it; a whole check per batch would read
    // the growing log again each time.
    kiv::db::DbConnection db;
    if (!db.open(path, kiv::db::DbConnection::Check::Schema)) {
        errText = db.lastError().text;
        return 6;
    }
    // A file without the table is refused here, not given a new one.
    if (!db.tableExists(QStringLiteral("tbl_Log_Import"))) {
        errText = QStringLiteral("no table tbl_Log_Import in ") + path;
        return 6;
    }
    return writeModtestLogRows(db, rows, count, errText);
}

} // namespace kiv::moduletest

// A static snapshot of a table or of a simple query over one table, with a current row,
// as the database procedures walk and change it. Fields are found by name without regard
// to case. Changes go to the file at once (inside the connection's transaction, if any).
#pragma once

#include "projectdb/dbaccess/db_connection.h"

#include <QHash>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <vector>

namespace kiv::db {

class Recordset {
public:
    // A source is a table name or "SELECT <* | table.* | column> FROM <table> [ORDER BY
    // column, ...]"; other forms are rejected. Rows come in stored order, or sorted as the
    // ORDER BY says: texts without regard to case, then stored order.
    bool open(DbConnection& connection, const QString& source);
    void close();
    // Reads the same source again (after a rolled-back change); false when it cannot.
    bool reopen();
    bool isOpen() const { return m_open; }
    const DbError& lastError() const { return m_error; }
    const QString& table() const { return m_table; }

    bool BOF() const;
    bool EOF_() const;
    int RecordCount() const;
    bool MoveFirst();
    bool MoveNext();

    int fieldCount() const { return int(m_fields.size()); }
    QStringList fieldNames() const { return m_fields; }
    bool hasField(const QString& name) const { return m_index.contains(name.toLower()); }
    // The value of the current row (pending changes included); false when there is no
    // current row or no such field.
    bool value(const QString& name, QVariant& out);
    // Sets a field of the current (or new) row; written by Update.
    bool setValue(const QString& name, const QVariant& v);

    // A new row: only the fields set before Update are stored, the others take their
    // column defaults.
    bool AddNew();
    bool Update();
    // Deletes the current row; it stays current until the next move.
    bool Delete();

private:
    bool fail(DbErrorKind kind, const QString& text);
    QString readOnlyText() const;
    bool needRow();
    int nextLive(int from) const;

    bool execCached(const QString& sql, const QVariantList& values, QSqlQuery** used = nullptr);

    DbConnection* m_conn = nullptr;
    QHash<QString, QSqlQuery> m_statements; // prepared once per recordset
    QVariantList m_defaults;                // column defaults of the table, by field
    QString m_source;
    bool m_open = false;
    QString m_table;
    QStringList m_fields;             // as the table spells them
    QHash<QString, int> m_index;      // lower-case name -> field
    std::vector<QVariantList> m_rows; // field values
    std::vector<qint64> m_rowids;
    std::vector<bool> m_deleted;
    int m_live = 0; // rows not deleted
    int m_pos = -1; // -1 before the first row, size() after the last
    bool m_adding = false;
    QHash<int, QVariant> m_pending;
    DbError m_error;
};

} // namespace kiv::db

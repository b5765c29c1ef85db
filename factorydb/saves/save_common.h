// What the two saves of the factory store share: the bound value of a text, the backup of a
// file store, the record's stamp and write on the open store, and the keyed row statements.
#pragma once

#include "factorydb/store/scoped_connection.h"
#include "factorydb/store/store_spec.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <cstdint>
#include <functional>

namespace kiv::factorydb::saves {

// A text column's value: never Null.
inline QVariant textValue(const QString& s) { return s.isNull() ? QVariant(QStringLiteral("")) : QVariant(s); }

// The backup of a file store (a server store has its own backups: nothing is made). False
// when the backup failed in a way that stops the save, after the report under title.
bool backupBeforeSave(const store::StoreSpec& spec, const QString& title, QString& errText);

struct WriteOutcome {
    QString error;        // empty on success
    bool quiet = false;   // the error goes to errText without a box
};

// Opens the checked store, stamps the record's change date and station, then writes; false
// when the store did not open or the write failed, after the report under title.
bool stampAndWrite(const store::StoreSpec& spec, const QString& title, QString& changeDate, QString& changeInfo,
                   QString& errText, const std::function<WriteOutcome(store::ScopedConnection&)>& write);

// The row of the key: mode 0 updates the columns (UPDATE … SET c = ? … WHERE key = ?), 1
// inserts the key and the columns, 2 deletes the row. values are the columns' in order.
store::ExecResult writeKeyedRow(store::ScopedConnection& c, int16_t mode, const QString& table,
                                const QString& keyColumn, const QVariant& key, const QStringList& columns,
                                const QVariantList& values);

} // namespace kiv::factorydb::saves

// What the two saves of the factory store share: the bound value of a text, the stamp and
// the backup of a file store.
#pragma once

#include "factorydb/store/store_spec.h"

#include <QString>
#include <QVariant>

namespace kiv::factorydb::saves {

// A text column's value: never Null.
inline QVariant textValue(const QString& s) { return s.isNull() ? QVariant(QStringLiteral("")) : QVariant(s); }

// The backup of a file store (a server store has its own backups: nothing is made). False
// when the backup failed in a way that stops the save, with the reason in error.
bool backupBeforeSave(const store::StoreSpec& spec, QString& error);

} // namespace kiv::factorydb::saves

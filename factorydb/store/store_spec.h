// Where a factory or log store lives, taken from its setting, and the masking of the
// secrets a connection string may carry.
#pragma once

#include <QString>

namespace kiv::factorydb::store {

enum class StoreKind { Sqlite, Odbc };

// "sqlite:<path>" (the embedded default), "odbc:<connection string>" (unixODBC), or a bare
// path, which is a SQLite file as well.
struct StoreSpec {
    StoreKind kind = StoreKind::Sqlite;
    QString target;  // the file path or the connection string

    static StoreSpec fromSetting(const QString& setting);
    bool isFile() const { return kind == StoreKind::Sqlite; }
    // The setting as it may be shown: secrets masked.
    QString displayText() const;
};

// Every PWD=, Password= (and like) value of a connection string replaced by "***"; the
// rest of the text unchanged. Every text that may hold a connection string passes it
// before any log, box or test output.
QString maskSecrets(const QString& text);

// A file store: the file exists (a folder is not one); a server store: its connection
// string is not empty.
bool storeExists(const StoreSpec& spec);
bool storeExists(const QString& setting);

} // namespace kiv::factorydb::store

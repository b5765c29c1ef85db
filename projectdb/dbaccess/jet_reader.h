// Read access to Access (Jet) files: what a reader must deliver, the reader through the
// mdbtools programs, and the one the program uses (tests put a fake in its place).
#pragma once

#include <QString>
#include <QVariant>
#include <QVariantList>
#include <memory>
#include <vector>

namespace kiv::db {

struct JetColumn {
    QString name;
    QString type;          // the Access type name, e.g. "Text", "Memo", "Long Integer", "Boolean"
    QVariant defaultValue; // the default as a value (Null: none)
};

struct JetTable {
    QString name;
    std::vector<JetColumn> columns;
    std::vector<QVariantList> rows; // one value per column, Null for a missing value
};

class JetReader {
public:
    virtual ~JetReader() = default;
    // Whether the reader can work here; why not in the text.
    virtual bool available(QString& why) const = 0;
    // Every user table of the file with its columns and rows; false and the error text on failure.
    virtual bool readAll(const QString& path, std::vector<JetTable>& tables, QString& error) const = 0;
};

// Reads through mdb-tables, mdb-schema and mdb-export (Debian package mdbtools). Jet 4 files
// are read without their password.
class MdbToolsReader : public JetReader {
public:
    bool available(QString& why) const override;
    bool readAll(const QString& path, std::vector<JetTable>& tables, QString& error) const override;
};

// The reader in use (mdbtools unless replaced); nullptr restores mdbtools.
void setJetReader(std::shared_ptr<JetReader> reader);
const JetReader& jetReader();

// Pieces of the mdbtools reader, open for tests.
// Columns of one table from mdb-schema text (Access dialect, with default values).
std::vector<JetColumn> parseMdbSchema(const QString& schemaText);
// Records of mdb-export text: quoted fields may hold separators and line breaks, a doubled
// quote is one quote, an unquoted empty field is Null.
std::vector<QVariantList> parseMdbCsv(const QString& csvText);
// The SQLite column type for an Access type name.
QString sqliteTypeForJet(const QString& jetType);

} // namespace kiv::db

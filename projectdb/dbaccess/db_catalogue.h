// The columns of the project databases by layout version: which tables and columns a
// CAN database or an I/O definition database of a version has, their types and defaults.
// Gives the DDL of any version; the templates and the test fixtures are made from it.
#pragma once

#include <QString>
#include <QStringList>
#include <vector>

namespace kiv::db {

enum class DbKind { CanDp, IoDef };

struct CatalogueColumn {
    const char* table;
    const char* column;
    const char* type;         // SQLite column type
    int first;                // first layout version that has the column
    int last;                 // last one (9999: still there)
    const char* defaultValue; // nullptr: no default
};

const std::vector<CatalogueColumn>& catalogue(DbKind kind);
// The tables a file of that version has, in catalogue order.
QStringList catalogueTables(DbKind kind, int version);
// The columns of one table in a file of that version.
std::vector<CatalogueColumn> catalogueColumns(DbKind kind, const QString& table, int version);
// Whether a file of that layout version has the column; the table and column must be in
// the catalogue (std::logic_error otherwise).
bool hasColumn(DbKind kind, const char* table, const char* column, double version);
// Whether a file of that layout version has the table.
bool hasTable(DbKind kind, const char* table, double version);
// CREATE TABLE statements of a version, without the tables left out.
QStringList catalogueDdl(DbKind kind, int version, const QStringList& leaveOut = {});

struct CreateOptions {
    QStringList leaveOut;   // tables not made
    bool firstRow = true;   // the DB_DATA or MCU_HW_DEF row carrying the version
};
// Writes a new, empty database of that version (temporary file, rename). False and the
// error text on failure.
bool createCatalogueDatabase(const QString& path, DbKind kind, int version, QString& error,
                             const CreateOptions& options = {});

// Layout versions of the templates.
inline constexpr int kCanDpTemplateVersion = 11;
inline constexpr int kIoDefTemplateVersion = 33;

} // namespace kiv::db

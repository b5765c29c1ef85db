// A benchmark's schemas on the PostgreSQL test server (tools/with_test_postgres.sh), reached
// through PostgreSQL's ODBC driver: made at the start, dropped at the end.
#pragma once

#include <QString>
#include <QStringList>

namespace kivtest {

class BenchPostgres {
public:
    // One schema per suffix in the database, named for the process. Without a test server
    // there are none, and a line says that PostgreSQL is not measured.
    explicit BenchPostgres(const QString& database, const QStringList& suffixes = {QString()});
    ~BenchPostgres();
    BenchPostgres(const BenchPostgres&) = delete;
    BenchPostgres& operator=(const BenchPostgres&) = delete;

    bool available() const { return !m_base.isEmpty(); }
    // The store setting whose search path is the schema of the suffix.
    QString setting(const QString& suffix = {}) const;

private:
    QString m_base;
    QString m_schema;
    QStringList m_suffixes;
};

} // namespace kivtest

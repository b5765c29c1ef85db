// Test kit of the factory stores: one fresh store per test on each back-end, made from the
// schema scripts, plus row helpers, the injected clock and station, and scripted boxes.
#pragma once

#include "factorydb/store/scoped_connection.h"
#include "tests/common/test_paths.h"

#include <QDateTime>
#include <QString>
#include <QVariantMap>
#include <gtest/gtest.h>
#include <optional>
#include <ostream>

inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace kivtest::factory {

enum class Backend { Sqlite, OdbcSqlite, OdbcPostgres };
std::string backendName(Backend b);
inline void PrintTo(Backend b, std::ostream* os) { *os << backendName(b); }

// The PostgreSQL test server started by tools/with_test_postgres.sh; nullopt with the
// reason when it is not running.
struct PgServer {
    QString port, user, password;
};
std::optional<PgServer> pgServer(QString* why = nullptr);

// A connection string to the database of the test server (search path = schema).
QString pgConnection(const PgServer& s, const QString& database, const QString& schema = {});

// One store made from a schema script ("factory" = factorydb/schema/factory_<dialect>.sql).
class TestStore {
public:
    TestStore() = default;
    ~TestStore();
    TestStore(const TestStore&) = delete;
    TestStore& operator=(const TestStore&) = delete;

    // False with the reason in error when the store could not be made.
    bool create(Backend b, const ScratchDir& dir, const QString& script, QString& error);
    // The setting that names the store (sqlite:..., odbc:...).
    const QString& setting() const { return m_setting; }
    Backend backend() const { return m_backend; }
    // The password in the setting ("" when none), for the leak checks.
    const QString& secret() const { return m_secret; }

    // Runs statements (";"-separated) on the store.
    bool run(const QString& statements, QString& error);
    // Inserts one row; values are bound.
    bool insert(const QString& table, const QVariantMap& values, QString& error);
    // The first column of the first row of a COUNT query as a number, -1 (and a failed
    // expectation) when the query fails.
    int count(const QString& sql) const;

private:
    Backend m_backend = Backend::Sqlite;
    QString m_setting;
    QString m_secret;
    QString m_schema;   // PostgreSQL: the schema of this store
    QString m_adminConnection;
};

// A new SQLite file at path made from a schema script.
bool makeSqliteFile(const QString& path, const QString& script, QString& error);

QString schemaScript(const QString& name, Backend b);

// A fixed clock and station for the stores.
QDateTime fixedNow();
void installFixedClockAndStation();
void restoreClockAndStation();

} // namespace kivtest::factory

/*
 * Gives a benchmark its own PostgreSQL schemas for the lifetime of one object. The constructor
 * builds the base setting and creates the schemas, setting() points a store at one of them, and
 * the destructor drops them. An empty base setting marks the server as absent, so check
 * available() before using setting().
 */
#include "tests/common/bench_postgres.h"

#include "factorydb/store/scoped_connection.h"

#include <QCoreApplication>
#include <cstdio>

namespace st = kiv::factorydb::store;

namespace kivtest {

BenchPostgres::BenchPostgres(const QString& database, const QStringList& suffixes)
    : m_suffixes(suffixes)
{
    const QString port = qEnvironmentVariable("KIV_TEST_PG_PORT");
    if (port.isEmpty()) {
        std::printf("PostgreSQL over ODBC: not measured (no test server; run through tools/with_test_postgres.sh)\n");
        return;
    }
    m_base = QStringLiteral("odbc:Driver={PostgreSQL Unicode};Server=127.0.0.1;Port=%1;Database=%2;Uid=%3;Pwd=%4;")
                 .arg(port, database, qEnvironmentVariable("KIV_TEST_PG_USER"),
                      qEnvironmentVariable("KIV_TEST_PG_PASSWORD"));
    // The process id keeps benchmarks running at the same time on one server out of each other's
    // schemas.
    m_schema = QStringLiteral("bench_%1").arg(QCoreApplication::applicationPid());
    st::ScopedConnection c(st::StoreSpec::fromSetting(m_base));
    for (const QString& s : m_suffixes)
        c.exec("CREATE SCHEMA " + m_schema + s);
}

BenchPostgres::~BenchPostgres()
{
    if (!available())
        return;
    st::ScopedConnection c(st::StoreSpec::fromSetting(m_base));
    for (const QString& s : m_suffixes)
        c.exec("DROP SCHEMA " + m_schema + s + " CASCADE");
}

QString BenchPostgres::setting(const QString& suffix) const
{
    // The base already ends with a semicolon, so the search path is simply appended. The suffix
    // must be one given to the constructor, or no schema was created for it.
    return m_base + "ConnSettings=SET search_path TO " + m_schema + suffix + ";";
}

} // namespace kivtest

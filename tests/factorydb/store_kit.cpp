/*
 * Builds one throwaway database per test and hands out a setting string that names it. create()
 * makes either a fresh SQLite file, reached natively or through ODBC, or a uniquely named schema
 * on the PostgreSQL test server, and then runs the schema script of that dialect. run(), insert()
 * and count() each build their own ScopedConnection from the stored setting, so create() has to
 * succeed first. The destructor drops the PostgreSQL schema, while SQLite files are left in the
 * caller's scratch directory. The clock and station are global overrides that a test installs and
 * later restores.
 */
#include "tests/factorydb/store_kit.h"

#include "tests/common/sql_script.h"

#include "factorydb/store/station_info.h"

#include <QCoreApplication>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QRegularExpression>
#include <atomic>
#include "kiv_test_paths.h"

namespace kivtest::factory {

namespace st = kiv::factorydb::store;

std::string backendName(Backend b)
{
    switch (b) {
    case Backend::Sqlite: return "QSQLITE";
    case Backend::OdbcSqlite: return "ODBC_SQLite3";
    case Backend::OdbcPostgres: return "ODBC_PostgreSQL";
    }
    return "?";
}

std::optional<PgServer> pgServer(QString* why)
{
    PgServer s{qEnvironmentVariable("KIV_TEST_PG_PORT"), qEnvironmentVariable("KIV_TEST_PG_USER"),
               qEnvironmentVariable("KIV_TEST_PG_PASSWORD")};
    // An empty password still counts as a running server; port and user decide.
    if (!s.port.isEmpty() && !s.user.isEmpty())
        return s;
    if (why) {
        const QString e = qEnvironmentVariable("KIV_TEST_PG_ERROR");
        *why = e.isEmpty() ? QStringLiteral("the PostgreSQL test server is not running (KIV_TEST_PG_PORT unset; "
                                            "run the tests through ./test.sh or tools/with_test_postgres.sh)")
                           : QStringLiteral("the PostgreSQL test server did not start: ") + e;
    }
    return std::nullopt;
}

QString pgConnection(const PgServer& s, const QString& database, const QString& schema)
{
    // The multi-argument arg() fills all places in one pass, so a password containing "%1" is not
    // substituted again.
    QString c = QStringLiteral("Driver={PostgreSQL Unicode};Server=127.0.0.1;Port=%1;Database=%2;Uid=%3;Pwd=%4;")
                    .arg(s.port, database, s.user, s.password);
    // The driver sends this statement on connecting, so unqualified table names resolve inside the
    // given schema.
    if (!schema.isEmpty())
        c += QStringLiteral("ConnSettings=SET search_path TO %1;").arg(schema);
    return c;
}

QString schemaScript(const QString& name, Backend b)
{
    const QString dialect = b == Backend::OdbcPostgres ? QStringLiteral("postgresql") : QStringLiteral("sqlite");
    QFile f(QStringLiteral(KIV_SOURCE_DIR "/factorydb/schema/%1_%2.sql").arg(name, dialect));
    // An unreadable file and an empty one both give empty text, which create() reports as a
    // missing script.
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll());
}

namespace {
QString uniqueSchema()
{
    static std::atomic<int> n{0};
    // The process id separates test programs running at once and the counter separates stores
    // within one: the first store of process 812 is t_812_1.
    return QStringLiteral("t_%1_%2").arg(QCoreApplication::applicationPid()).arg(++n);
}

bool runOn(const st::StoreSpec& spec, const QStringList& statements, QString& error)
{
    st::ScopedConnection c(spec);
    if (!c.isOpen()) {
        error = c.error();
        return false;
    }
    // Stops at the first failing statement; nothing here rolls back the ones before it.
    for (const QString& s : statements) {
        const st::ExecResult r = c.exec(s);
        if (!r.ok) {
            error = r.error + QStringLiteral(" in: ") + s.left(80);
            return false;
        }
    }
    return true;
}
} // namespace

bool makeSqliteFile(const QString& path, const QString& text, QString& error)
{
    static std::atomic<int> n{0};
    // Qt keeps connections in a registry by name, and adding a name again would replace the
    // earlier connection.
    const QString name = QStringLiteral("kit_create_%1").arg(++n);
    bool ok = true;
    {
        // The inner block destroys db and its queries before removeDatabase(), which Qt requires
        // to be called with no open use of the connection left.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        if (!db.open()) {
            error = db.lastError().text();
            ok = false;
        }
        // After a failed open the empty list skips the loop but still lets control reach close()
        // and removeDatabase().
        for (const QString& s : ok ? sqlStatementsOfText(text) : QStringList()) {
            QSqlQuery q(db);
            if (!q.exec(s)) {
                error = q.lastError().text();
                ok = false;
                break;
            }
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return ok;
}

TestStore::~TestStore()
{
    // Set only once CREATE SCHEMA has succeeded, because create() clears it on failure. A failed
    // drop is ignored, as a destructor has no way to report it.
    if (!m_schema.isEmpty()) {
        QString ignored;
        runOn(st::StoreSpec::fromSetting(m_adminConnection),
              {QStringLiteral("DROP SCHEMA IF EXISTS %1 CASCADE").arg(m_schema)}, ignored);
    }
}

bool TestStore::create(Backend b, const ScratchDir& dir, const QString& script, QString& error)
{
    m_backend = b;
    const QString text = script.isEmpty() ? QString() : schemaScript(script, b);
    // An empty script name is allowed and gives a store without tables; only a named script must
    // have text.
    if (!script.isEmpty() && text.isEmpty()) {
        error = QStringLiteral("schema script %1 not found").arg(script);
        return false;
    }
    if (b == Backend::OdbcPostgres) {
        QString why;
        const auto pg = pgServer(&why);
        if (!pg) {
            error = why;
            return false;
        }
        m_schema = uniqueSchema();
        m_adminConnection = QStringLiteral("odbc:") + pgConnection(*pg, QStringLiteral("factory"));
        if (!runOn(st::StoreSpec::fromSetting(m_adminConnection),
                   {QStringLiteral("CREATE SCHEMA %1").arg(m_schema)}, error)) {
            m_schema.clear();
            return false;
        }
        // The same login as the admin connection, but with the new schema as search path, so the
        // script creates its tables there.
        m_setting = QStringLiteral("odbc:") + pgConnection(*pg, QStringLiteral("factory"), m_schema);
        m_secret = pg->password;
        return runOn(st::StoreSpec::fromSetting(m_setting), sqlStatementsOfText(text), error);
    }
    static std::atomic<int> n{0};
    const QString file = dir.file(QStringLiteral("store_%1.db").arg(++n));
    if (!makeSqliteFile(file, text, error))
        return false;
    m_setting = b == Backend::Sqlite
                    ? QStringLiteral("sqlite:") + file
                    : QStringLiteral("odbc:Driver=SQLite3;Database=%1;Timeout=2000;").arg(file);
    return true;
}

bool TestStore::run(const QString& statements, QString& error)
{
    return runOn(st::StoreSpec::fromSetting(m_setting), sqlStatementsOfText(statements), error);
}

int TestStore::count(const QString& sql) const
{
    st::ScopedConnection c(st::StoreSpec::fromSetting(m_setting));
    const st::QueryResult q = c.query(sql);
    EXPECT_TRUE(q.ok) << q.error.toStdString();
    // A query that succeeds without rows also gives -1, but without a failed expectation.
    return q.ok && !q.rows.empty() ? q.rows.values[0][0].toInt() : -1;
}

bool TestStore::insert(const QString& table, const QVariantMap& values, QString& error)
{
    st::ScopedConnection c(st::StoreSpec::fromSetting(m_setting));
    if (!c.isOpen()) {
        error = c.error();
        return false;
    }
    QStringList cols, marks;
    QVariantList binds;
    // One pass fills all three lists, so the n-th column, mark and bound value belong together.
    // Two keys A and B give (A, B) VALUES (?, ?).
    for (auto it = values.begin(); it != values.end(); ++it) {
        cols << c.ident(it.key());
        marks << QStringLiteral("?");
        binds << it.value();
    }
    const st::ExecResult r = c.exec(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                        .arg(c.ident(table), cols.join(QStringLiteral(", ")),
                                             marks.join(QStringLiteral(", "))),
                                    binds);
    error = r.error;
    return r.ok;
}

QDateTime fixedNow() { return QDateTime(QDate(2026, 3, 9), QTime(14, 5, 6)); }

void installFixedClockAndStation()
{
    st::setClock([] { return fixedNow(); });
    st::setStation(st::StationInfo{QStringLiteral("PC-TEST"), QStringLiteral("tester"), QStringLiteral("LAB")});
}

void restoreClockAndStation()
{
    // An empty function and nullopt take the overrides away again.
    st::setClock({});
    st::setStation(std::nullopt);
}

} // namespace kivtest::factory

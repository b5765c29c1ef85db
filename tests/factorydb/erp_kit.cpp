/*
 * Creates a PostgreSQL database for one test, fills it and drops it again in the destructor.
 * create() runs first: it stores the admin setting, the database name and the password, from which
 * fullSetting() builds the setting that insert() connects with. CREATE and DROP DATABASE go
 * through the admin setting, the schema and rows through the new database's own. Failures come
 * back as false with the text in error.
 */
#include "tests/factorydb/erp_kit.h"

#include "tests/common/sql_script.h"

#include "factorydb/store/scoped_connection.h"

#include <QCoreApplication>
#include <atomic>

namespace kivtest::factory {

namespace st = kiv::factorydb::store;

namespace {
bool runAll(const QString& setting, const QStringList& statements, QString& error)
{
    st::ScopedConnection c(st::StoreSpec::fromSetting(setting));
    if (!c.isOpen()) {
        error = c.error();
        return false;
    }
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

TestErp::~TestErp()
{
    // An empty name means create() made no database, so there is nothing to drop.
    if (m_database.isEmpty())
        return;
    QString ignored;
    // PostgreSQL refuses to drop the database a session is connected to, hence the admin setting;
    // FORCE ends sessions still open on it.
    runAll(m_admin, {QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(m_database)}, ignored);
}

bool TestErp::create(QString& error)
{
    QString why;
    const auto pg = pgServer(&why);
    if (!pg) {
        error = why;
        return false;
    }
    static std::atomic<int> n{0};
    // The process id keeps parallel test processes apart, the counter the databases within one:
    // process 4711 gets erp_4711_1, then erp_4711_2.
    const QString db = QStringLiteral("erp_%1_%2").arg(QCoreApplication::applicationPid()).arg(++n);
    m_admin = QStringLiteral("odbc:") + pgConnection(*pg, QStringLiteral("erp"));
    if (!runAll(m_admin, {QStringLiteral("CREATE DATABASE %1").arg(db)}, error))
        return false;
    // Set only once the database exists, and before the schema script, so a script that fails
    // halfway still leaves a database the destructor drops.
    m_database = db;
    m_password = pg->password;
    QString full = QStringLiteral("odbc:") + pgConnection(*pg, db);
    m_setting = full;
    m_setting.replace(QStringLiteral("Pwd=") + pg->password + QLatin1Char(';'), QString());
    QStringList statements{QStringLiteral("CREATE SCHEMA infor")};
    statements += sqlStatementsOfText(schemaScript(QStringLiteral("erp"), Backend::OdbcPostgres));
    return runAll(full, statements, error);
}

QString TestErp::fullSetting() const { return m_setting + QStringLiteral("Pwd=") + m_password + QLatin1Char(';'); }

bool TestErp::insert(const QString& table, const QVariantMap& values, QString& error)
{
    st::ScopedConnection c(st::StoreSpec::fromSetting(fullSetting()));
    if (!c.isOpen()) {
        error = c.error();
        return false;
    }
    QStringList cols, marks;
    QVariantList binds;
    // One pass fills all three lists, so the n-th mark, column and value belong together.
    for (auto it = values.begin(); it != values.end(); ++it) {
        cols << it.key();
        marks << QStringLiteral("?");
        binds << it.value();
    }
    const st::ExecResult r = c.exec(QStringLiteral("INSERT INTO infor.%1 (%2) VALUES (%3)")
                                        .arg(table, cols.join(QStringLiteral(", ")), marks.join(QStringLiteral(", "))),
                                    binds);
    error = r.error;
    return r.ok;
}

} // namespace kivtest::factory

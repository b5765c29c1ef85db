#include "tests/editors/editors_fixture.h"

#include "shell/texts/lng.h"
#include "tests/common/all_state.h"
#include "tests/common/recorders.h"

#include <QDir>
#include <QSqlError>
#include <QSqlQuery>
#include <atomic>

namespace kivtest {

RawSql::RawSql(const QString& path)
{
    static std::atomic<int> n{0};
    m_name = QStringLiteral("editors_raw_%1").arg(++n);
    m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
    m_db.setDatabaseName(path);
    m_db.open();
}

RawSql::~RawSql()
{
    m_db.close();
    m_db = QSqlDatabase();
    QSqlDatabase::removeDatabase(m_name);
}

bool RawSql::exec(const QString& sql, const QVariantList& values)
{
    QSqlQuery q(m_db);
    if (!q.prepare(sql)) {
        m_error = q.lastError().text();
        return false;
    }
    for (int i = 0; i < values.size(); ++i)
        q.bindValue(i, values[i]);
    if (!q.exec()) {
        m_error = q.lastError().text();
        return false;
    }
    return true;
}

QVariant RawSql::scalar(const QString& sql, const QVariantList& values)
{
    QSqlQuery q(m_db);
    q.prepare(sql);
    for (int i = 0; i < values.size(); ++i)
        q.bindValue(i, values[i]);
    if (!q.exec() || !q.next()) {
        m_error = q.lastError().text();
        return QVariant(QStringLiteral("<none>"));
    }
    return q.value(0);
}

QStringList RawSql::column(const QString& sql)
{
    QStringList out;
    QSqlQuery q(m_db);
    if (!q.exec(sql)) {
        m_error = q.lastError().text();
        return out;
    }
    while (q.next())
        out << (q.value(0).isNull() ? QStringLiteral("<null>") : q.value(0).toString());
    return out;
}

void EditorsTest::SetUp()
{
    resetAllState();
    gLngId = 2;
    kivtest::clearPromptHistory();
    kiv::prompt::setScriptedHandler([this](const kiv::prompt::Request& r) {
        if (m_answers.empty())
            return kiv::prompt::defaultAnswer(r);
        kiv::prompt::Answer a = m_answers.front();
        m_answers.pop_front();
        return a;
    });
}

void EditorsTest::TearDown()
{
    kiv::prompt::clearScriptedHandler();
    resetAllState();
    gLngId = 0;
}

QString EditorsTest::canDbPath(const QString& folder) const { return dir.file(folder + QStringLiteral("/CAN_DP.mdb")); }

QString EditorsTest::makeCanDb(int version, const QString& folder)
{
    QDir().mkpath(dir.file(folder));
    QString error;
    EXPECT_TRUE(kiv::db::createCatalogueDatabase(canDbPath(folder), kiv::db::DbKind::CanDp, version, error)) << error.toStdString();
    return dir.file(folder);
}

QStringList EditorsTest::boxes() const
{
    QStringList out;
    for (const auto& r : kivtest::promptHistory())
        out << r.title + QStringLiteral(": ") + r.text;
    return out;
}

} // namespace kivtest

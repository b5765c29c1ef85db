// SQL on a SQLite file through a connection of the test's own (fixture set-up and checks).
#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace kivtest {

class RawSql {
public:
    explicit RawSql(const QString& path);
    ~RawSql();
    RawSql(const RawSql&) = delete;
    RawSql& operator=(const RawSql&) = delete;
    bool exec(const QString& sql, const QVariantList& values = {});
    // The first column of the first row, "<none>" when there is none.
    QVariant scalar(const QString& sql, const QVariantList& values = {});
    // The first column of every row, as texts.
    QStringList column(const QString& sql);
    QString lastError() const { return m_error; }
    QSqlDatabase& db() { return m_db; }

private:
    QString m_name;
    QSqlDatabase m_db;
    QString m_error;
};

} // namespace kivtest

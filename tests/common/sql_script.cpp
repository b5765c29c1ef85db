/*
 * Runs SQL text on SQLite files and reads values back, for setting up and checking stores. Script
 * text is first split into statements, which runSqlOnFile then executes in order. The functions
 * that touch a database each open a connection under a fresh name, so calls share no connection.
 */
#include "tests/common/sql_script.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>
#include <cstdio>
#include <gtest/gtest.h>
#include "kiv_test_paths.h"

namespace kivtest {

QStringList sqlStatementsOfText(const QString& text)
{
    // Comment lines go before the split, so a ";" inside one cannot cut a statement. The split
    // does not parse SQL: a script must keep ";" out of its string literals and trigger bodies.
    QString body;
    for (const QString& line : text.split(QLatin1Char('\n')))
        if (!line.trimmed().startsWith(QLatin1String("--")))
            body += line + QLatin1Char('\n');
    QStringList out;
    for (const QString& s : body.split(QLatin1Char(';')))
        if (!s.trimmed().isEmpty())
            out << s.trimmed();
    return out;
}

QStringList sqlStatements(const QString& file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return sqlStatementsOfText(QString::fromUtf8(f.readAll()));
}

QStringList sqlScriptOf(const QString& relativePath)
{
    return sqlStatements(QStringLiteral(KIV_SOURCE_DIR "/") + relativePath);
}

bool runSqlOnFile(const QString& file, const QStringList& statements)
{
    // Qt keeps connections in a registry by name; a new UUID keeps this one from replacing
    // another.
    const QString name = QUuid::createUuid().toString();
    bool ok = true;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(file);
        ok = db.open();
        for (const QString& s : statements) {
            // Once the open or a statement has failed, ok stays false and the rest is skipped.
            if (!ok || s.trimmed().isEmpty())
                continue;
            QSqlQuery q(db);
            ok = q.exec(s);
            if (!ok)
                std::printf("sql: %s\n", qPrintable(s.left(80)));
        }
        db.close();
    }
    // Must come after the block: Qt wants no handle or query of the connection alive when it is
    // removed.
    QSqlDatabase::removeDatabase(name);
    return ok;
}

void execOnSqlite(const QString& file, const QString& statement)
{
    const QString name = QUuid::createUuid().toString();
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(file);
        ASSERT_TRUE(db.open()) << file.toStdString();
        QSqlQuery q(db);
        EXPECT_TRUE(q.exec(statement)) << q.lastError().text().toStdString() << " " << statement.toStdString();
        q.finish();
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
}

QString scalarOnSqlite(const QString& file, const QString& query)
{
    const QString name = QUuid::createUuid().toString();
    // Also the answer when the file does not open or the query fails; a NULL value gives an empty
    // string instead.
    QString out = QStringLiteral("<none>");
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(file);
        if (db.open()) {
            QSqlQuery q(db);
            if (q.exec(query) && q.next())
                out = q.value(0).toString();
            q.finish();
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(name);
    return out;
}

QStringList filesBelow(const QString& folder)
{
    QStringList out;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        out << QDir(folder).relativeFilePath(it.next());
    out.sort();
    return out;
}

} // namespace kivtest

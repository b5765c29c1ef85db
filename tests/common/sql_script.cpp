#include "tests/common/sql_script.h"

#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QUuid>
#include <cstdio>
#include "kiv_test_paths.h"

namespace kivtest {

QStringList sqlScriptOf(const QString& relativePath)
{
    QFile f(QStringLiteral(KIV_SOURCE_DIR "/") + relativePath);
    f.open(QIODevice::ReadOnly);
    QStringList kept;
    for (const QString& l : QString::fromUtf8(f.readAll()).split(QLatin1Char('\n')))
        if (!l.trimmed().startsWith(QLatin1String("--")))
            kept << l;
    return kept.join(QLatin1Char('\n')).split(QLatin1Char(';'));
}

bool runSqlOnFile(const QString& file, const QStringList& statements)
{
    const QString name = QUuid::createUuid().toString();
    bool ok = true;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(file);
        ok = db.open();
        for (const QString& s : statements) {
            if (!ok || s.trimmed().isEmpty())
                continue;
            QSqlQuery q(db);
            ok = q.exec(s);
            if (!ok)
                std::printf("sql: %s\n", qPrintable(s.left(80)));
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return ok;
}

} // namespace kivtest

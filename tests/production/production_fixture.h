// Real SQLite files for the production tests: the event store built from its script in a
// temporary share folder, and a factory store with a few part numbers and articles.
#pragma once

#include "factorydb/store/station_info.h"
#include "windows/production/login/frm_login.h"
#include "production/production_windows.h"
#include "records/production_globals.h"
#include "production/production_log.h"
#include "windows/production/frm_produktion.h"
#include "shell/prompt/prompt.h"
#include "tests/common/recorders.h"
#include "shell/settings/settings_production.h"
#include "shell/settings/settings_stores.h"
#include "shell/shell_globals.h"
#include "tests/common/all_state.h"
#include "tests/common/sql_script.h"

#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTest>
#include <QTemporaryDir>
#include <QUuid>
#include <QVariantList>
#include <gtest/gtest.h>
#include "kiv_test_paths.h"

namespace kivtest::production {

// Runs the statements of a script file (split at ";") on a new SQLite file.
inline bool runScript(const QString& dbFile, const QString& scriptFile, const QStringList& extra = {})
{
    QFile f(scriptFile);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    QStringList statements = kivtest::sqlStatementsOfText(QString::fromUtf8(f.readAll()));
    statements << extra;
    const QString name = QUuid::createUuid().toString();
    bool ok = true;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(dbFile);
        ok = db.open();
        for (const QString& s : statements) {
            if (!ok || s.trimmed().isEmpty())
                continue;
            QSqlQuery q(db);
            if (!q.exec(s)) {
                ADD_FAILURE() << q.lastError().text().toStdString() << " in " << s.toStdString();
                ok = false;
            }
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return ok;
}

// Rows of one query on a SQLite file.
inline std::vector<QVariantList> rowsOf(const QString& dbFile, const QString& sql)
{
    std::vector<QVariantList> out;
    const QString name = QUuid::createUuid().toString();
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(dbFile);
        if (db.open()) {
            QSqlQuery q(db);
            if (q.exec(sql))
                while (q.next()) {
                    QVariantList row;
                    for (int i = 0; i < q.record().count(); ++i)
                        row << q.value(i);
                    out.push_back(row);
                }
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(name);
    return out;
}

// The maker-mode login as the "n/a" operator: the login window opens and its OK button is
// clicked with no name chosen, which opens the production window.
inline void loginAsNa()
{
    frmLogin_Show();
    if (frmLogin* l = frmLogin_Instance())
        l->cdLogin_Click();
}

// Waits for the production window's first activation: the window, or nullptr when it did not come.
inline frmProduktion* waitForProductionWindow()
{
    frmProduktion* w = frmProduktion_Instance();
    for (int i = 0; w && !w->activatedOnce() && i < 500; ++i)
        QTest::qWait(10);
    return w && w->activatedOnce() ? w : nullptr;
}

// Logs in as "n/a" and waits for the production window.
inline frmProduktion* openProductionAsNa()
{
    loginAsNa();
    return waitForProductionWindow();
}

inline QString sourcePath(const char* rel) { return QStringLiteral(KIV_SOURCE_DIR "/") + QString::fromLatin1(rel); }

class ProductionStores : public ::testing::Test {
protected:
    void SetUp() override
    {
        kivtest::resetAllState();
        ASSERT_TRUE(dir.isValid());
        share = dir.filePath(QStringLiteral("share"));
        QDir().mkpath(share);
        gProductionShare_Path = share;
        eventsFile = share + QStringLiteral("/Production_Events.mdb");
        kiv::factorydb::store::setStation(kiv::factorydb::store::StationInfo{"PC-PROD-7", "bediener", "werk.local"});
        kivtest::clearPromptHistory();
        kiv::prompt::setScriptedHandler([this](const kiv::prompt::Request& r) {
            if (!answers.empty()) {
                kiv::prompt::Answer a;
                a.button = answers.front();
                answers.erase(answers.begin());
                return a;
            }
            return kiv::prompt::defaultAnswer(r);
        });
    }
    void TearDown() override
    {
        kiv::prompt::clearScriptedHandler();
        kiv::factorydb::store::setStation(std::nullopt);
        kivtest::resetAllState();
    }
    void makeEventStore() { ASSERT_TRUE(runScript(eventsFile, sourcePath("factorydb/schema/production_events_sqlite.sql"))); }
    // A factory store with count part numbers and count articles.
    void makeFactoryStore(int count)
    {
        factoryFile = dir.filePath(QStringLiteral("KIV_Moduldaten.db"));
        QStringList rows;
        for (int i = 0; i < count; ++i) {
            rows << QStringLiteral("INSERT INTO \"Werksdaten\" (\"Teilenummer\", \"Bezeichnung\") VALUES ('%1', 'Platine %2')")
                        .arg(100000 + i)
                        .arg(i);
            rows << QStringLiteral("INSERT INTO \"Verkaufsartikel\" (\"VA_Artikelnummer\", \"Artikelbezeichnung\", "
                                   "\"Teilenummer\") VALUES ('VA%1', 'Steuergerät %2', '%3')")
                        .arg(500000 + i)
                        .arg(i)
                        .arg(100000 + i);
        }
        ASSERT_TRUE(runScript(factoryFile, sourcePath("factorydb/schema/factory_sqlite.sql"), rows));
        gWerksdatenbank_Path = QStringLiteral("sqlite:") + factoryFile;
    }
    std::vector<QVariantList> events(const QString& sql) { return rowsOf(eventsFile, sql); }
    const std::vector<kiv::prompt::Request>& boxes() const { return kivtest::promptHistory(); }

    QTemporaryDir dir;
    QString share;
    QString eventsFile;
    QString factoryFile;
    std::vector<int> answers;  // scripted buttons, in order
};

} // namespace kivtest::production

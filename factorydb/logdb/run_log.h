// What the two run writers share: the choice of the log store, one transaction per run
// with retries on a serialisation failure, the software-data set, and the mirror rows
// written after the run's commit.
#pragma once

#include "factorydb/logdb/swdaten.h"
#include "factorydb/store/scoped_connection.h"

#include <QDateTime>
#include <QString>
#include <QVariant>
#include <functional>
#include <optional>
#include <vector>

namespace kiv::factorydb::logdb {

struct LogStores {
    bool centralExists = false;
    store::StoreSpec log;                   // where the run goes
    std::optional<store::StoreSpec> mirror; // mirror store, when it is written
    QString error;                          // why there is no log store
};

// Switch on: the SQL log catalog, no mirror; off: the central store, and the mirror once
// the start-up is done and a mirror is set. The central store must exist in either case.
LogStores chooseLogStores();

// The old per-part file of a key: <LogdatenbankOldPath>/<trimmed key>_Logdaten.mdb.
QString oldLogFilePath(const QString& key);

// Rows for the mirror, written after the run's commit.
struct MirrorRows {
    QVariantList run;                          // tb_TQ_BGDATA values after the id
    std::vector<QVariantList> software;        // tb_TQ_SWDATA values after the id
    std::vector<QVariantList> measurements;    // MESSUNG, MESSWERT, EINHEIT
    struct Renumber {
        QString key;
        int32_t from = 0, to = 0;
    };
    std::optional<Renumber> renumber;
    bool empty() const { return run.isEmpty() && software.empty() && measurements.empty() && !renumber; }
};

// A failing statement of a run: its text is the error.
struct RunFailure {
    QString description;
    bool serialisation = false;
};

// Runs work in one transaction (SERIALIZABLE on servers, BEGIN IMMEDIATE on SQLite), up to
// three times when a server reports a serialisation failure. Empty on success.
std::optional<RunFailure> runInTransaction(store::ScopedConnection& c, const std::function<void()>& work);

// Statement helpers that throw RunFailure.
store::Rows mustQuery(store::ScopedConnection& c, const QString& sql, const QVariantList& binds = {});
void mustExec(store::ScopedConnection& c, const QString& sql, const QVariantList& binds = {});
// "INSERT INTO table (c1, ...) VALUES (?, ...)" with quoted names.
void insertRow(store::ScopedConnection& c, const QString& table, const QStringList& columns, const QVariantList& values);

// Writes a new software-data set n + 1 when the values differ from set n; mirror rows are
// added for each new row.
void writeSoftwareSet(store::ScopedConnection& c, SwDatenList& list, int16_t count, const QString& key,
                      const QString& anr, const QString& testArt, const QDateTime& now, MirrorRows& mirror);

// The mirror rows in one transaction of their own; empty on success, else the masked error.
QString writeMirror(const store::StoreSpec& spec, const MirrorRows& rows);

// A new upper-case identifier without braces (36 characters).
QString newMirrorId();

// The display name of a module baud number ("125k" when not in the table).
QString baudName(int16_t baud);

} // namespace kiv::factorydb::logdb

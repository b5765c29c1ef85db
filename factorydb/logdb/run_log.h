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
#include <memory>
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

// The central store is not there: "Logdatenbank nicht gefunden: '<store>' ..." naming the
// setting and that counts and histories cannot be read (secrets masked).
QString centralMissingText();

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

// A run's Baugruppen row; TNR, ANR, TestArt, IDNR and Retest also key its HWDaten rows.
struct RunRow {
    QString key, order, testType;
    QVariant serial, traceId, retest, pieces;
    QDateTime time;
    QVariant hwVersion, testTime, operatorName;
};

// The run's Baugruppen row (with its week code, the program's version and name) and its
// mirror copy.
void insertRun(store::ScopedConnection& c, const RunRow& run, MirrorRows& mirror);
// One HWDaten row of the run and its mirror copy.
void insertMeasurement(store::ScopedConnection& c, const RunRow& run, const QString& name, const QString& value,
                       const QString& unit, MirrorRows& mirror);

// One run written by a run writer: the key's old per-part file, the log store it chooses and
// opens, and every failure reported under the writer's title into errText.
class RunLogWrite {
public:
    RunLogWrite(const QString& title, const QString& key, QString& errText);
    bool oldFileExists() const { return m_oldFileExists; }
    // Chooses and opens the log store; false when it cannot (a missing central store is not
    // reported).
    bool open();
    store::ScopedConnection& connection() { return *m_connection; }
    // Reports the failure naming the log store; 3.
    int16_t fail(const QString& description);
    // The run in one transaction (runInTransaction); 0, else 3 after the report.
    int16_t run(const std::function<void()>& work);
    // The work in one transaction on the old per-part file; 0, else 3 after the report.
    int16_t writeOldFile(const std::function<void(store::ScopedConnection&)>& work);
    // The mirror rows, when a mirror is written, after the rows kept from earlier runs; 0.
    // The run is logged once its log store rows are in: rows the mirror does not take are
    // kept in the station's file (and named in the event log) and written at the next
    // start or run the server answers.
    int16_t finish(const MirrorRows& rows);

private:
    int16_t failIn(const QString& store, const QString& description);

    QString m_title;
    QString* m_errText;
    QString m_oldPath;
    bool m_oldFileExists = false;
    LogStores m_stores;
    std::unique_ptr<store::ScopedConnection> m_connection;
};

// Why the mirror copy of the last logged run was not written (masked); empty when it was
// written or no mirror is kept.
QString lastMirrorFailure();
// Runs whose mirror rows wait for the mirror server. They are kept in keptMirrorFile(),
// read and written whole (renamed into place) under its lock at each change, so that they
// outlive the program.
int pendingMirrorRuns();
// The station's file of rows waiting for the mirror: beside the station's settings file.
QString keptMirrorFile();
// The kept rows written to the mirror while it takes them (each named in the event log);
// the runs still waiting.
int writeKeptMirrorRows();
// "Runs waiting for the mirror store: <n>. ..." naming the file; empty when none waits.
QString keptMirrorRunsText();

// The longest title of an event row.
constexpr qsizetype kEventTitleMax = 255;

// The display name of a module baud number ("125k" when not in the table).
QString baudName(int16_t baud);

} // namespace kiv::factorydb::logdb

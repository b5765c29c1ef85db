/*
 * Writes test and programming runs into the run log and copies them to a mirror server. A
 * RunLogWrite is opened, runs the caller's work in a transaction and is then finished; the insert
 * helpers write to the log store and collect the same rows in a MirrorRows for the second step.
 * finish() sends that copy after the log is committed, and rows the mirror refuses wait in a file
 * of the station, oldest first, until a later run or writeKeptMirrorRows gets them through.
 * Failures inside a transaction travel as RunFailure exceptions up to runInTransaction, which
 * decides whether to try again.
 */
#include "factorydb/logdb/run_log.h"

#include "can/can_baud_table.h"
#include "factorydb/factory_event_port.h"
#include "factorydb/factorydb_globals.h"
#include "factorydb/logdb/week_code.h"
#include "factorydb/store/field_values.h"
#include "factorydb/store/store_reports.h"
#include "shell/helpers/db_locations.h"
#include "shell/helpers/file_helpers.h"
#include "shell/helpers/text_trim.h"
#include "shell/settings/settings_file.h"
#include "shell/settings/settings_production.h"
#include "shell/settings/settings_stores.h"
#include "shell/shell_globals.h"
#include "shell/texts/lng.h"
#include "platform/state/reset_registry.h"

#include <QDataStream>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QSaveFile>
#include <QUuid>
#include <QtDebug>

namespace kiv::factorydb::logdb {

using namespace kiv::factorydb::store;

// Picks the stores from the settings. Either the log itself is on the SQL server and there is no
// mirror, or the log is at the central path and the server, if one is set, receives copies.
LogStores chooseLogStores()
{
    LogStores s;
    // Looked up in both cases: open() refuses to log when the central path is missing, even if the
    // rows would go to the server.
    s.centralExists = storeExists(gLogdatenbank_Path);
    if (gLogDbMssql != 0) {
        s.log = StoreSpec::fromSetting(gSqlServerLog);
        if (s.log.target.isEmpty())
            s.error = LNG_Get_Text(4354);
    } else {
        s.log = StoreSpec::fromSetting(gLogdatenbank_Path);
        // Until startup is done no mirror is chosen, and finish() then returns without sending or
        // keeping a copy.
        if (gStartupDone && !gSqlServerKiv.trimmed().isEmpty())
            s.mirror = StoreSpec::fromSetting(gSqlServerKiv);
    }
    return s;
}

QString centralMissingText()
{
    return LNG_Get_Text(4303).arg(kiv::helpers::shownPath(gLogdatenbank_Path));
}

QString oldLogFilePath(const QString& key)
{
    // Trailing separators are dropped so that exactly one is put before the name: "D:/old//" with
    // the key " 123 " gives "D:/old/123_Logdaten.mdb".
    QString folder = gLogdatenbankOldPath;
    while (folder.endsWith(QLatin1Char('/')) || folder.endsWith(QLatin1Char('\\')))
        folder.chop(1);
    return folder + QLatin1Char('/') + key.trimmed() + QStringLiteral("_Logdaten.mdb");
}

// Throws instead of returning an error, so it belongs inside work passed to runInTransaction. The
// flag in RunFailure marks a lock or serialisation error, for which another attempt can succeed.
Rows mustQuery(ScopedConnection& c, const QString& sql, const QVariantList& binds)
{
    QueryResult r = c.query(sql, binds);
    if (!r.ok)
        throw RunFailure{r.error, isLockError(r.code, r.error) || r.error.contains(QLatin1String("serializ"))};
    return std::move(r.rows);
}

// Throws like mustQuery. 40001 is the SQLSTATE of a serialisation failure, which catches servers
// whose message is worded differently.
void mustExec(ScopedConnection& c, const QString& sql, const QVariantList& binds)
{
    const ExecResult r = c.exec(sql, binds);
    if (!r.ok)
        throw RunFailure{r.error, r.error.contains(QLatin1String("serializ")) || r.error.contains(QLatin1String("40001"))};
}

// Columns and values are matched by position, so both lists need the same order and length. Names
// are quoted by the connection and values are bound, never put into the SQL text.
void insertRow(ScopedConnection& c, const QString& table, const QStringList& columns, const QVariantList& values)
{
    QStringList cols, marks;
    for (const QString& n : columns) {
        cols << c.ident(n);
        marks << QStringLiteral("?");
    }
    mustExec(c, QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                    .arg(c.ident(table), cols.join(QStringLiteral(", ")), marks.join(QStringLiteral(", "))),
             values);
}

// Runs work in a serialisable transaction and returns nothing on success, else the failure. work
// can be called up to three times, so it must reset whatever it changes outside the database.
std::optional<RunFailure> runInTransaction(ScopedConnection& c, const std::function<void()>& work)
{
    RunFailure last;
    // Set before the transaction begins. In PostgreSQL a plain SET TRANSACTION has no effect
    // outside a transaction, hence the session form there. SQLite transactions are serialisable
    // already.
    if (!c.isSqlite())
        c.exec(c.dialect() == QSqlDriver::PostgreSQL
                   ? QStringLiteral("SET SESSION CHARACTERISTICS AS TRANSACTION ISOLATION LEVEL SERIALIZABLE")
                   : QStringLiteral("SET TRANSACTION ISOLATION LEVEL SERIALIZABLE"));
    for (int attempt = 0; attempt < 3; ++attempt) {
        Transaction t(c);
        if (!t.isActive())
            return RunFailure{t.error(), false};
        try {
            work();
            // The commit itself can report the serialisation conflict, so its error is examined in
            // the same way as one thrown by work.
            if (t.commit())
                return std::nullopt;
            last = RunFailure{t.error(), t.error().contains(QLatin1String("serializ"))};
        } catch (const RunFailure& f) {
            last = f;
        } catch (const FieldError& f) {
            // A field value that cannot be read would be the same on the next attempt, so this
            // ends the loop at once.
            return RunFailure{f.description, false};
        }
        // Another attempt is made for serialisation conflicts on a server; any other failure, and
        // any failure on SQLite, is final.
        if (!last.serialisation || c.isSqlite())
            break;
    }
    return last;
}

// Stores the software values as a numbered set, but only if they differ from the latest set of
// this part and order. Aenderung is the set's number: with sets 0 to 2 stored, a changed list is
// written whole as set 3, and an unchanged one adds nothing to the log or the mirror.
void writeSoftwareSet(ScopedConnection& c, SwDatenList& list, int16_t count, const QString& key, const QString& anr,
                      const QString& testArt, const QDateTime& now, MirrorRows& mirror)
{
    const QString table = c.ident(QStringLiteral("SWDaten"));
    const QString tnr = c.ident(QStringLiteral("TNR")), anrCol = c.ident(QStringLiteral("ANR"));
    const QString aend = c.ident(QStringLiteral("Aenderung"));
    const Rows last = mustQuery(c, QStringLiteral("SELECT MAX(%1) FROM %2 WHERE %3 = ? AND %4 = ?").arg(aend, table, tnr, anrCol),
                                {key, anr});
    // MAX gives NULL when there is no set yet. The -1 then stays, and the first set is numbered 0.
    int32_t n = -1;
    if (!last.empty() && !last.values[0][0].isNull())
        n = fieldInt32(last.values[0][0], QStringLiteral("Aenderung"));
    std::vector<std::pair<QString, QString>> stored;
    if (n >= 0) {
        const Rows set = mustQuery(c, QStringLiteral("SELECT %1, %2 FROM %3 WHERE %4 = ? AND %5 = ? AND %6 = ?")
                                          .arg(c.ident(QStringLiteral("WertName")), c.ident(QStringLiteral("Wert")),
                                               table, tnr, anrCol, aend),
                                      {key, anr, n});
        for (const QVariantList& r : set.values)
            stored.emplace_back(fieldText(r[0]), fieldText(r[1]));
    }
    if (!swSetChanged(list, count, stored))
        return;
    const QVariant date = c.dateValue(now);
    for (int i = 0; i < count; ++i) {
        insertRow(c, QStringLiteral("SWDaten"),
                  {"TNR", "ANR", "TestArt", "WertName", "Wert", "Datum", "Aenderung"},
                  {key, anr, testArt, list[i].WertName, list[i].Wert, date, n + 1});
        // The mirror rows keep the plain date and time, since the mirror may need another date
        // form than the log store; writeMirror converts it for its own connection.
        mirror.software.push_back({key, anr, testArt, list[i].WertName, list[i].Wert, now, n + 1});
    }
}

QString newMirrorId() { return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper(); }

// Writes one run's rows to the mirror in a single transaction, so that it has all of them or none
// and a refused copy can be sent again whole. Returns an empty text when they are written or there
// are none, else the error.
QString writeMirror(const StoreSpec& spec, const MirrorRows& rows)
{
    if (rows.empty())
        return {};
    ScopedConnection c(spec);
    if (!c.isOpen())
        return c.error();
    // Works on its own copy of the row. The kept rows must retain their plain dates for a later
    // attempt.
    const auto dates = [&](QVariantList v) {
        for (QVariant& x : v)
            if (x.typeId() == QMetaType::QDateTime)
                x = c.dateValue(x.toDateTime());
        return v;
    };
    const std::optional<RunFailure> f = runInTransaction(c, [&] {
        if (!rows.run.isEmpty()) {
            // The id ties the measurements to their run in the mirror. The log store has no such
            // column and links them by part, order, test kind, serial number and retest instead.
            const QString id = newMirrorId();
            insertRow(c, QStringLiteral("tb_TQ_BGDATA"),
                      {"ID", "MNR", "ANR", "TESTART", "IDNR", "TRACEID", "RETEST", "STUECK", "PRUEFDATUM", "KWCODE",
                       "HWVERSION", "PROGVERSION", "TESTTIME", "TESTSYSTEM", "UUTSTEST", "OPERATOR", "INFO"},
                      QVariantList{id} + dates(rows.run));
            for (const QVariantList& m : rows.measurements)
                insertRow(c, QStringLiteral("tb_TQ_HWDATA"), {"UID", "ID", "MESSUNG", "MESSWERT", "EINHEIT"},
                          QVariantList{newMirrorId(), id} + m);
        }
        for (const QVariantList& s : rows.software)
            insertRow(c, QStringLiteral("tb_TQ_SWDATA"),
                      {"UID", "MNR", "ANR", "TESTART", "WERTNAME", "WERT", "DATUM", "AENDERUNG"},
                      QVariantList{newMirrorId()} + dates(s));
        // A renumbering changes the serial number of rows the mirror already has, so it depends on
        // earlier rows having arrived first.
        if (rows.renumber)
            mustExec(c, QStringLiteral("UPDATE %1 SET %2 = ? WHERE %3 = ? AND %2 = ?")
                            .arg(c.ident(QStringLiteral("tb_TQ_BGDATA")), c.ident(QStringLiteral("IDNR")),
                                 c.ident(QStringLiteral("MNR"))),
                     {rows.renumber->to, rows.renumber->key, rows.renumber->from});
    });
    return f ? f->description : QString();
}

void insertRun(ScopedConnection& c, const RunRow& run, MirrorRows& mirror)
{
    // The order of these values is relied on elsewhere: writeMirror binds them to its own column
    // list after the id, and mirrorWhat reads the first four.
    const QVariantList values = {run.key, run.order, run.testType, run.serial, run.traceId, run.retest, run.pieces,
                                 c.dateValue(run.time), productionWeekCode(run.time.date()), run.hwVersion,
                                 QString::fromLatin1(kProgramVersion), run.testTime, QStringLiteral("KIV_Tevarin"), 0,
                                 run.operatorName, QString(QLatin1String(""))};
    insertRow(c, QStringLiteral("Baugruppen"),
              {"TNR", "ANR", "TestArt", "IDNR", "TraceID", "Retest", "Stueck", "Pruefdatum", "KWCode", "HWVersion",
               "ProgVersion", "TestTime", "TestSystem", "UUTsTest", "Operator", "Info"},
              values);
    mirror.run = values;
    // Position 7 is the test date. It is put back as a plain date and time, because the value
    // bound above is in the log store's form.
    mirror.run[7] = run.time;
}

void insertMeasurement(ScopedConnection& c, const RunRow& run, const QString& name, const QString& value,
                       const QString& unit, MirrorRows& mirror)
{
    insertRow(c, QStringLiteral("HWDaten"),
              {"TNR", "ANR", "TestArt", "IDNR", "Retest", "Messung", "Messwert", "Einheit"},
              {run.key, run.order, run.testType, run.serial, run.retest, name, value, unit});
    // The run's key fields are left out, as the mirror finds the run through its id.
    mirror.measurements.push_back({name, value, unit});
}

namespace {
void clearLastMirrorError();
}

// Opens nothing yet; it works out the old file's path and whether it exists. errText is held by
// pointer and must outlive this object. The last mirror error is cleared so that an earlier run's
// failure is not taken for this one's.
RunLogWrite::RunLogWrite(const QString& title, const QString& key, QString& errText)
    : m_title(title), m_errText(&errText), m_oldPath(oldLogFilePath(key)), m_oldFileExists(File_Exists(m_oldPath))
{
    clearLastMirrorError();
}

// Must succeed before run() or connection() is used. On false the error text has been set.
bool RunLogWrite::open()
{
    m_stores = chooseLogStores();
    if (!m_stores.centralExists) {
        *m_errText = centralMissingText();
        return false;
    }
    if (!m_stores.error.isEmpty()) {
        fail(m_stores.error);
        return false;
    }
    m_connection = std::make_unique<ScopedConnection>(m_stores.log);
    if (!m_connection->isOpen()) {
        fail(m_connection->error());
        return false;
    }
    return true;
}

// Reports the error under the log store's name, or without a name if no store was chosen. It
// returns 3, so a caller can pass its result straight on.
int16_t RunLogWrite::fail(const QString& description)
{
    return failIn(m_stores.log.target.isEmpty() ? QString() : m_stores.log.displayText(), description);
}

int16_t RunLogWrite::failIn(const QString& store, const QString& description)
{
    // the store that failed is named, also where the error alone does not say it
    reportCaught(m_title, store.isEmpty() ? description : LNG_Get_Text(4313).arg(store, description), m_errText);
    return 3;
}

int16_t RunLogWrite::run(const std::function<void()>& work)
{
    const std::optional<RunFailure> failed = runInTransaction(*m_connection, work);
    return failed ? fail(failed->description) : 0;
}

int16_t RunLogWrite::writeOldFile(const std::function<void(ScopedConnection&)>& work)
{
    // The old file carries the extension mdb but is opened as SQLite, which the prefix asks for.
    // The connection lasts for this call.
    ScopedConnection old(StoreSpec::fromSetting(QStringLiteral("sqlite:") + m_oldPath));
    const QString shown = kiv::helpers::shownPath(m_oldPath);
    if (!old.isOpen())
        return failIn(shown, old.error());
    const std::optional<RunFailure> failed = runInTransaction(old, [&] { work(old); });
    return failed ? failIn(shown, failed->description) : 0;
}

namespace {

struct PendingMirror {
    MirrorRows rows;
    QString what;
};

// The rows waiting for the mirror are the station's file: every change reads it, changes it
// and writes it whole under its lock, so that instances of the program on one station keep
// each other's rows. Rows the file could not take wait in this program's memory.
struct MirrorBacklog {
    std::vector<PendingMirror> pending;  // the kept rows, oldest first
    std::vector<PendingMirror> unsaved;  // all kept rows while the file does not take them
    QString lastError;  // the last run's mirror copy; empty when written
    QString saveError;  // why the file does not hold the kept rows; empty when it does
};

constexpr quint32 kKeptMagic = 0x4B4D5231;  // "KMR1"

// The order of the fields here is the file format, and readRows must read them in the same order.
// Each list is preceded by its length, and the renumbering by a flag that says whether it follows.
void writeRows(QDataStream& out, const MirrorRows& r)
{
    out << r.run << quint32(r.software.size());
    for (const QVariantList& v : r.software)
        out << v;
    out << quint32(r.measurements.size());
    for (const QVariantList& v : r.measurements)
        out << v;
    out << bool(r.renumber);
    if (r.renumber)
        out << r.renumber->key << qint32(r.renumber->from) << qint32(r.renumber->to);
}

bool readRows(QDataStream& in, MirrorRows& r)
{
    quint32 n = 0;
    in >> r.run >> n;
    // The status is checked on each pass, so a damaged length stops at the end of the data instead
    // of adding empty rows up to that number.
    for (quint32 i = 0; i < n && in.status() == QDataStream::Ok; ++i)
        in >> r.software.emplace_back();
    in >> n;
    for (quint32 i = 0; i < n && in.status() == QDataStream::Ok; ++i)
        in >> r.measurements.emplace_back();
    bool renumber = false;
    in >> renumber;
    if (renumber) {
        MirrorRows::Renumber x;
        qint32 from = 0, to = 0;
        in >> x.key >> from >> to;
        x.from = from;
        x.to = to;
        r.renumber = x;
    }
    return in.status() == QDataStream::Ok;
}

// The kept rows of the station's file; a file that cannot be read is set aside, not lost.
std::vector<PendingMirror> readKeptFile()
{
    std::vector<PendingMirror> out;
    const QString path = keptMirrorFile();
    QFile f(path);
    if (!f.exists())
        return out;
    bool ok = f.open(QIODevice::ReadOnly);
    if (ok) {
        QDataStream in(&f);
        // The stream version is fixed to the one saveKept uses; otherwise a program built with
        // another Qt could read the dates and variants differently.
        in.setVersion(QDataStream::Qt_6_0);
        quint32 magic = 0, n = 0;
        in >> magic >> n;
        // A file that starts with another value is not in this format and is treated as
        // unreadable.
        ok = in.status() == QDataStream::Ok && magic == kKeptMagic;
        for (quint32 i = 0; ok && i < n; ++i) {
            PendingMirror p;
            in >> p.what;
            ok = readRows(in, p.rows);
            if (ok)
                out.push_back(std::move(p));
        }
        // Closed before the rename below, since Windows does not rename a file that is open in
        // this way.
        f.close();
    }
    if (!ok) {
        const QString aside = path + QStringLiteral(".unreadable-") +
                              QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd_HHmmss"));
        QFile::rename(path, aside);
        qWarning().noquote() << LNG_Get_Text(4311).arg(kiv::helpers::shownPath(path), kiv::helpers::shownPath(aside));
        // One bad entry drops the good ones before it as well; they remain in the file that was
        // set aside.
        out.clear();
    }
    return out;
}

MirrorBacklog& backlogStore()
{
    static MirrorBacklog b;
    return b;
}

// The kept rows as the file holds them now, or those of memory while the file takes none.
MirrorBacklog& backlog()
{
    MirrorBacklog& b = backlogStore();
    // Refreshes the one shared object, so references to it held by a caller see the new rows too.
    // Call it under KeptFileLock when the rows are to be changed.
    b.pending = b.unsaved.empty() ? readKeptFile() : b.unsaved;
    return b;
}

// The file's lock for one read-change-write (a holder that ended leaves a stale lock, which
// is taken over).
class KeptFileLock {
public:
    KeptFileLock() : m_lock(keptMirrorFile() + QStringLiteral(".lock"))
    {
        // The lock file lies beside the kept file, and it cannot be created while the folder is
        // missing.
        QDir().mkpath(QFileInfo(keptMirrorFile()).absolutePath());
        // Zero switches off expiry by age: a holder that is busy with a slow server for a long
        // time keeps its lock, and one whose process has ended can still be replaced.
        m_lock.setStaleLockTime(0);
        m_lock.tryLock(kKeptLockMs);
    }

private:
    static constexpr int kKeptLockMs = 120000;
    QLockFile m_lock;
};

// The kept rows written whole into the station's file (renamed into place); no rows, no file.
void saveKept(MirrorBacklog& b)
{
    const QString path = keptMirrorFile();
    b.saveError.clear();
    if (b.pending.empty()) {
        QFile old(path);
        if (old.exists() && !old.remove())
            b.saveError = old.errorString();
        b.unsaved.clear();
        return;
    }
    QDir().mkpath(QFileInfo(path).absolutePath());
    // QSaveFile writes to a temporary file and replaces the old one on commit, so an interruption
    // leaves the previous rows in place.
    QSaveFile f(path);
    if (f.open(QIODevice::WriteOnly)) {
        QDataStream out(&f);
        out.setVersion(QDataStream::Qt_6_0);
        out << kKeptMagic << quint32(b.pending.size());
        for (const PendingMirror& p : b.pending) {
            out << p.what;
            writeRows(out, p.rows);
        }
        // A stream error skips the commit, and the unfinished temporary file is then discarded.
        if (out.status() == QDataStream::Ok && f.commit()) {
            b.unsaved.clear();
            return;
        }
    }
    b.saveError = f.errorString();
    // while the file does not take them, the rows wait here
    b.unsaved = b.pending;
}

// the rows in the file stay: they are the station's
void resetMirrorBacklog() { backlogStore() = MirrorBacklog{}; }
void clearLastMirrorError() { backlogStore().lastError.clear(); }
// Looks at this program's memory alone. Rows waiting in the station's file do not count, because a
// reset leaves them there.
bool mirrorBacklogEmpty()
{
    const MirrorBacklog& b = backlogStore();
    return b.unsaved.empty() && b.lastError.isEmpty();
}

// "MNR <key> ANR <order> IDNR <serial> (<test kind>)", or the renumbering.
QString mirrorWhat(const MirrorRows& r)
{
    // A run is named by its first four values; the test kind is third in the row but comes last in
    // the text. Rows without a run are named by their renumbering or by the first software row.
    if (r.run.size() > 3)
        return QStringLiteral("MNR %1 ANR %2 IDNR %3 (%4)")
            .arg(r.run[0].toString(), r.run[1].toString(), r.run[3].toString(), r.run[2].toString());
    if (r.renumber)
        return QStringLiteral("MNR %1 IDNR %2 -> %3").arg(r.renumber->key).arg(r.renumber->from).arg(r.renumber->to);
    if (!r.software.empty() && r.software.front().size() > 1)
        return QStringLiteral("MNR %1 ANR %2").arg(r.software.front()[0].toString(), r.software.front()[1].toString());
    return QStringLiteral("?");
}

void recordMirrorEvent(const QString& text)
{
    FactoryEventPort& port = factoryEventPort();
    if (port.recordEvent)
        port.recordEvent(50, text);
}

} // namespace

KIV_REGISTER_RESET(Stores, resetMirrorBacklog, &mirrorBacklogEmpty)

QString lastMirrorFailure() { return backlogStore().lastError; }
// Reads the station's file on each call, so rows kept by another instance are counted too.
int pendingMirrorRuns() { return int(backlog().pending.size()); }

QString keptMirrorFile()
{
    return QDir(QFileInfo(INI_File_Path()).absolutePath()).filePath(QStringLiteral("mirror_pending.dat"));
}

namespace {
// Kept rows, oldest first, while the mirror takes them; the first refusal's error, else empty.
QString writeKept(MirrorBacklog& b, const StoreSpec& mirror)
{
    QString e;
    bool written = false;
    // Stops at the first refusal, leaving that entry and the later ones in their order. With three
    // kept and the second refused, one is written and two remain.
    while (!b.pending.empty() && e.isEmpty()) {
        PendingMirror& p = b.pending.front();
        e = writeMirror(mirror, p.rows);
        if (e.isEmpty()) {
            // The event needs the text of p, so it is recorded before erase makes that reference
            // invalid.
            recordMirrorEvent(LNG_Get_Text(4302).arg(p.what, mirror.displayText()));
            b.pending.erase(b.pending.begin());
            written = true;
        }
    }
    if (written)
        saveKept(b);
    return e;
}
} // namespace

// Tries to send the waiting rows without logging a new run. Returns how many still wait; with no
// mirror set that is all of them.
int writeKeptMirrorRows()
{
    const KeptFileLock lock;
    MirrorBacklog& b = backlog();
    const LogStores stores = chooseLogStores();
    if (stores.mirror && !b.pending.empty())
        writeKept(b, *stores.mirror);
    return int(b.pending.size());
}

QString keptMirrorRunsText()
{
    const MirrorBacklog& b = backlog();
    if (b.pending.empty())
        return {};
    return Fit_Args(LNG_Get_Text(4310), {QString::number(b.pending.size()), kiv::helpers::shownPath(keptMirrorFile())},
                    kEventTitleMax);
}

// Sends the mirror copy of a run that is already committed in the log. It returns 0 in every case,
// since a mirror failure must not make the logged run look failed; lastMirrorFailure() and the
// events tell of it.
int16_t RunLogWrite::finish(const MirrorRows& rows)
{
    MirrorBacklog& b = backlogStore();
    b.lastError.clear();
    if (!m_stores.mirror)
        return 0;
    // Held from reading the file until it is saved, so that another instance does not overwrite
    // the change or send the same rows meanwhile.
    const KeptFileLock lock;
    backlog();
    // rows kept from earlier runs go first, in their order, while the server answers
    QString e = writeKept(b, *m_stores.mirror);
    // The new run is sent only after all the kept ones have gone through. If an older one is
    // refused, this run joins the end of the queue, which keeps the order.
    if (e.isEmpty())
        e = writeMirror(*m_stores.mirror, rows);
    // With no rows of its own there is nothing to add to the queue, even if a kept run was
    // refused; that one is still waiting.
    if (e.isEmpty() || rows.empty())
        return 0;
    // the run is in the log store: only its mirror copy waits for the server, in the
    // station's file
    const QString what = mirrorWhat(rows);
    b.pending.push_back({rows, what});
    saveKept(b);
    // The server's error is masked before it is stored, because it is shown to users of
    // lastMirrorFailure() and written into the event.
    b.lastError = maskSecrets(e);
    // two rows, each whole within an event row's title: what failed, and where the rows wait
    recordMirrorEvent(Fit_Args(LNG_Get_Text(4301), {what, m_stores.mirror->displayText(), b.lastError}, kEventTitleMax));
    recordMirrorEvent(b.saveError.isEmpty() ? keptMirrorRunsText()
                                            : Fit_Args(LNG_Get_Text(4312),
                                                       {kiv::helpers::shownPath(keptMirrorFile()), b.saveError},
                                                       kEventTitleMax));
    return 0;
}

// Gives the text form of a baud number for the software set. A number the table does not know
// yields "125k", so the result is never empty.
QString baudName(int16_t baud)
{
    QVariant v = int(baud);
    QString err = QStringLiteral(" "); // a miss is no box here: it reads as "125k"
    int16_t user = 0;
    const QString name = Combobox_CAN_Get(CAN_BAUD_NR_TO_TXT, v, err, user).toString();
    return name.isEmpty() ? QStringLiteral("125k") : name;
}

} // namespace kiv::factorydb::logdb

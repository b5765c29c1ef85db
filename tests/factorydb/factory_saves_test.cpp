// Saving part numbers and sales articles: the change-log bytes, the backup rotation, the
// file-in-use test against other processes, and the saves on every back-end.
#include "factorydb/saves/backup_file_ops.h"
#include "factorydb/saves/change_log.h"
#include "factorydb/saves/factory_backup.h"
#include "factorydb/saves/verkaufsartikel_save.h"
#include "factorydb/saves/werksdaten_save.h"
#include "factorydb/verkaufsartikel_read.h"
#include "factorydb/werksdaten_read.h"
#include "platform/codepage/codepage.h"
#include "platform/file_lock/file_lock.h"
#include "tests/factorydb/factory_fixture.h"
#include "tests/common/recorders.h"
#include "shell/settings/settings_stores.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>
#include <gtest/gtest.h>

using namespace kivtest::factory;
namespace sv = kiv::factorydb::saves;
namespace st = kiv::factorydb::store;

namespace {

// Checks saving from the pure text and name builders up to rows in a real store. The first tests
// pass records and file lists straight to the change-log and rotation functions, and the in-use
// test lets a shell process hold a file open. The Saves fixture then writes, reads back and
// compares row, stamp, log, boxes and backup files, and Backups reuses it for the direct SQLite
// store. Saves within one test build on each other: successful ones add log entries and may shift
// the backup generations, so the expected counts depend on their order.
const QString CRLF = "\r\n";

// The expected texts below are derived from these values: baud code 4 is logged as 250k, and
// Bootloader_ID 1872 as its hexadecimal form 750 (7*256 + 5*16).
WERKSDATEN_STR moduleA1()
{
    WERKSDATEN_STR r;
    r.Teilenummer = "A1";
    r.Zeichnungsnummer = "Z-1";
    r.Bezeichnung = "Modul A";
    r.HW_Version = "02";
    r.Geraetetypnummer = 17;
    r.Pruefdatum = "09.03.26";
    r.Modulname = "MA";
    r.Baudrate = 4;
    r.Bootloader_ID = 1872;
    r.Bootloader_ID_ext = 0;
    r.Trace_Codes = 2;
    r.Label_Typ = "1;2";
    r.Label_Anzahl = "1;1";
    return r;
}

// The quotes in Modulname must survive the SQL, and RM_HWBLPin is text here although the save
// refuses a non-numeric value such as "x". Unlike in the part record, Bootloader_ID is already a
// text.
VERKAUFSARTIKEL_STR articleV1()
{
    VERKAUFSARTIKEL_STR r;
    r.VA_Artikelnummer = "VA-1";
    r.Artikelbezeichnung = "Artikel 1";
    r.Teilenummer = "A1";
    r.Programmcode_Name = "p.s19";
    r.Programmcode_Backup = "b1";
    r.Programm_Baudrate = 4;
    r.Modulname = "Mod 'x'";
    r.Bootloader_ID = "1FFFFFF0";
    r.Bootloader_ID_ext = 2;
    r.RM_HWBLPin = "7";
    r.Klischee_Active = 1;
    r.Klischee_Txt = "123456-01";
    return r;
}

QString readLog()
{
    QFile f(sv::changeLogPath());
    // A log that is absent or cannot be opened reads as empty, so a comparison with "" also covers
    // "no log was written".
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return kiv::codepage::fromCp1252(f.readAll());
}

// ---- the change log, byte for byte ----

TEST(ChangeLog, AnUpdateOfTheDescriptionGivesThePartsBytes)
{
    WERKSDATEN_STR old = moduleA1(), rec = moduleA1();
    rec.Bezeichnung = "Modul B";
    // The text is put together as header, colon and body. The header names the old description, so
    // the entry says "Modul A Update" although the new record holds Modul B.
    const QString text = "Werksdaten " + sv::factoryDataChangeHeader(0, rec, old) + ": " + sv::factoryDataChangeBody(0, rec, old);
    const QByteArray entry = sv::changeLogEntry(QDateTime(QDate(2026, 3, 9), QTime(14, 5, 6)),
                                                st::StationInfo{"PC1", "anna", "LAB"}, text);
    // The body brings its own leading and trailing line break; the entry adds one more, which
    // gives the blank line between entries.
    EXPECT_EQ(entry, QByteArray("09.03.2026 14:05:06, PC1, anna, LAB Werksdaten A1 Modul A Update: \r\n"
                                "Bezeichnung: Modul A => Modul B\r\n\r\n"));
}

// One change applied to a copy of moduleA1, with the complete body expected from it.
struct BodyCase {
    const char* name;
    std::function<void(WERKSDATEN_STR&)> change;
    QString body;
};
// GoogleTest finds this overload by argument-dependent lookup and prints the case name instead of
// the raw bytes of the struct.
void PrintTo(const BodyCase& c, std::ostream* os) { *os << c.name; }

class ModuleBody : public ::testing::TestWithParam<BodyCase> {};

TEST_P(ModuleBody, OneLinePerChangedField)
{
    WERKSDATEN_STR old = moduleA1(), rec = moduleA1();
    // Only the new record is changed, so every line in the body comes from this one call.
    GetParam().change(rec);
    EXPECT_EQ(sv::factoryDataChangeBody(0, rec, old), GetParam().body);
}

// The cases start from baud code 4, shown as 250k. Code 5 gives 125k, and the unknown code 42
// gives 125k as well. Bootloader_ID 1888 appears in hexadecimal as 760. A difference in upper and
// lower case alone counts as a change.
INSTANTIATE_TEST_SUITE_P(
    Cases, ModuleBody,
    ::testing::Values(BodyCase{"unchanged", [](WERKSDATEN_STR&) {}, "N/A\r\n"},
                      BodyCase{"stamps_only",
                               [](WERKSDATEN_STR& r) {
                                   // Both stamp fields differ from the old record, yet the body
                                   // stays N/A: the stamps are left out of the comparison.
                                   r.Change_Date = "x";
                                   r.Change_Info = "y";
                               },
                               "N/A\r\n"},
                      BodyCase{"baud", [](WERKSDATEN_STR& r) { r.Baudrate = 5; }, "\r\nBaudrate: 250k => 125k\r\n"},
                      BodyCase{"baud_unknown", [](WERKSDATEN_STR& r) { r.Baudrate = 42; }, "\r\nBaudrate: 250k => 125k\r\n"},
                      BodyCase{"bootloader_id", [](WERKSDATEN_STR& r) { r.Bootloader_ID = 1888; },
                               "\r\nBootloader_ID: 750 => 760\r\n"},
                      BodyCase{"two_fields_in_order",
                               [](WERKSDATEN_STR& r) {
                                   // Assigned in the reverse of the expected order, which shows
                                   // that the lines follow the builder's field order and not the
                                   // order of the changes.
                                   r.Special_Routine_Link = "X9";
                                   r.Zeichnungsnummer = "Z-2";
                               },
                               "\r\nZeichnungsnummer: Z-1 => Z-2\r\nSpecial_Routine_Link:  => X9\r\n"},
                      BodyCase{"case_counts", [](WERKSDATEN_STR& r) { r.Modulname = "ma"; }, "\r\nModulname: MA => ma\r\n"}),
    [](const auto& i) { return std::string(i.param.name); });

TEST(ChangeLog, InsertsListEveryFieldAndDeletesSayOk)
{
    WERKSDATEN_STR rec = moduleA1();
    rec.RelMatrix_P_HW_BL_GND = 1;
    const QString ins = sv::factoryDataChangeBody(1, rec, WERKSDATEN_STR{});
    // One leading line break plus one at the end of each line: 41 breaks stand for 40 fields.
    EXPECT_EQ(ins.count(CRLF), 41);
    EXPECT_TRUE(ins.startsWith("\r\nTeilenummer = A1\r\nZeichnungsnummer = Z-1\r\n"));
    EXPECT_TRUE(ins.contains("\r\nBaudrate = 250k\r\n"));
    EXPECT_TRUE(ins.contains("\r\nBootloader_ID = 750\r\n"));
    EXPECT_TRUE(ins.contains("\r\nRelMatrix_P_HW_BL_GND = 1\r\n"));
    EXPECT_TRUE(ins.endsWith("\r\nSpecial_Routine_Link = \r\n"));
    // For an insert (mode 1) and a delete (mode 2) the header is taken from the new record; the
    // old one passed here is empty.
    EXPECT_EQ(sv::factoryDataChangeHeader(1, rec, {}), "A1 Modul A Neuer Eintrag");
    EXPECT_EQ(sv::factoryDataChangeHeader(2, rec, {}), "A1 Modul A Eintrag gelöscht");
    EXPECT_EQ(sv::factoryDataChangeBody(2, rec, {}), "OK\r\n");

    const VERKAUFSARTIKEL_STR va = articleV1();
    const QString vins = sv::artikelChangeBody(1, va, {});
    // The article body has a break before each line and none after the last, so 31 breaks stand
    // for 31 fields. The part body above does end with a break.
    EXPECT_EQ(vins.count(CRLF), 31);
    EXPECT_TRUE(vins.startsWith("\r\nVA_Artikelnummer = VA-1\r\nArtikelbezeichnung = Artikel 1"));
    EXPECT_TRUE(vins.endsWith("\r\nKlischee_Txt = 123456-01"));
    // An insert omits this field altogether; an update only mentions that it changed, without
    // showing either value, as the mode 5 comparison below expects.
    EXPECT_FALSE(vins.contains("Programmcode_Backup"));
    EXPECT_TRUE(vins.contains("\r\nProgramm_Baudrate = 250k\r\n"));
    VERKAUFSARTIKEL_STR changed = va;
    changed.Programmcode_Backup = "b2";
    changed.Klischee_Txt = "123456-02";
    EXPECT_EQ(sv::artikelChangeBody(5, changed, va),
              "\r\nProgrammcode_Backup: Hat sich geändert;)\r\nKlischee_Txt: 123456-01 => 123456-02\r\n");
    EXPECT_EQ(sv::artikelChangeBody(0, va, va), "N/A\r\n");
    EXPECT_EQ(sv::artikelChangeHeader(0, changed, va), "VA-1 Artikel 1 Update");
    // the entry is Windows-1252
    EXPECT_TRUE(sv::changeLogEntry(QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5)), {"P", "", ""}, "gelöscht").endsWith("gel\xF6scht\r\n"));
    // Empty user and third station part keep their separators, which leaves ", ," and two blanks
    // before the text.
    EXPECT_TRUE(sv::changeLogEntry(QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5)), {"P", "", ""}, "x").startsWith("02.01.2026 03:04:05, P, ,  x"));
}

// ---- rotation ----

struct RotationCase {
    const char* name;
    QStringList files;
    // The steps in the order they must be carried out; an empty newName means that the file is
    // deleted.
    std::vector<sv::RotationStep> steps;
    // Set for more than ten generation files, in which case steps stays empty.
    bool tooMany = false;
};
void PrintTo(const RotationCase& c, std::ostream* os) { *os << c.name; }

// With the default rest the names differ in the generation digit alone; another rest gives a
// second file of the same generation.
QString gen(int g, const QString& rest = "PC_u_20260101_000000") { return QString("KIV_Moduldaten_%1_%2.db").arg(g).arg(rest); }

class Rotation : public ::testing::TestWithParam<RotationCase> {};

TEST_P(Rotation, ShiftsUpAndDropsNine)
{
    // Starts as true so that the planner has to write false itself in the cases that are within
    // the limit.
    bool tooMany = true;
    const auto steps = sv::planRotation(GetParam().files, "KIV_Moduldaten", ".db", &tooMany);
    EXPECT_EQ(tooMany, GetParam().tooMany);
    // Must be an ASSERT: the loop indexes both lists with the same i and would run past the end of
    // a shorter one.
    ASSERT_EQ(steps.size(), GetParam().steps.size());
    for (size_t i = 0; i < steps.size(); ++i) {
        EXPECT_EQ(steps[i].name, GetParam().steps[i].name) << i;
        EXPECT_EQ(steps[i].newName, GetParam().steps[i].newName) << i;
    }
}

std::vector<RotationCase> rotationCases()
{
    std::vector<RotationCase> c;
    c.push_back({"empty", {}, {}});
    RotationCase ten{"ten", {}, {}};
    for (int g = 0; g < 10; ++g)
        ten.files << gen(g);
    // Generation 9 goes first, then 8 becomes 9, 7 becomes 8 and so on down to 0. In this order
    // each target name is free before a file is moved to it.
    ten.steps.push_back({gen(9), {}});
    for (int g = 8; g >= 0; --g)
        ten.steps.push_back({gen(g), gen(g + 1)});
    c.push_back(ten);
    // an eleventh generation file is an error: nothing is rotated
    RotationCase eleven = ten;
    eleven.name = "eleven";
    // A second file of generation 3. It is the number of files that exceeds the limit, although no
    // generation number above 9 occurs.
    eleven.files << gen(3, "B_v_20250101_000000");
    eleven.steps.clear();
    eleven.tooMany = true;
    c.push_back(eleven);
    RotationCase twelve = eleven;
    twelve.name = "twelve";
    twelve.files << gen(9, "B_v_20250101_000000");
    c.push_back(twelve);
    // A two-digit or non-numeric generation, another base name, another extension and a temporary
    // snapshot name are all passed over. An empty rest still counts, so KIV_Moduldaten_1_.db moves
    // to generation 2.
    c.push_back({"ignored",
                 {"KIV_Moduldaten_10_PC_u_x.db", "KIV_Moduldaten_x_PC_u_x.db", "KIV_Moduldaten2_0_PC_u_x.db",
                  "KIV_Moduldaten_0_PC_u_x.mdb", ".KIV_Moduldaten.snapshot-1.tmp", "KIV_Moduldaten_1_.db"},
                 {{"KIV_Moduldaten_1_.db", "KIV_Moduldaten_2_.db"}}});
    return c;
}

INSTANTIATE_TEST_SUITE_P(Cases, Rotation, ::testing::ValuesIn(rotationCases()),
                         [](const auto& i) { return std::string(i.param.name); });

TEST(Rotation, NamesKeepTheFilesExtensionAndEmptyParts)
{
    QString base, ext;
    sv::splitStoreName("KIV_Moduldaten.mdb", base, ext);
    EXPECT_EQ(base, "KIV_Moduldaten");
    EXPECT_EQ(ext, ".mdb");
    // A name without a dot is all base, and the extension is empty rather than a default.
    sv::splitStoreName("store", base, ext);
    EXPECT_EQ(base, "store");
    EXPECT_EQ(ext, "");
    // The empty user part keeps both of its underscores, so the name reads PC__20260309.
    EXPECT_EQ(sv::generationName("K", ".db", 0, "PC", "", QDateTime(QDate(2026, 3, 9), QTime(14, 5, 6))),
              "K_0_PC__20260309_140506.db");
}

// ---- the file-in-use test against other processes ----

class HolderProcess {
public:
    // Starts a shell command that holds the file; waits until /proc shows it open.
    bool start(const QString& script, const QString& file)
    {
        // After -c and the script, "sh" becomes $0 and the file becomes $1. The path thus reaches
        // the script as an argument and needs no quoting inside the text.
        m_p.start("/bin/sh", {"-c", script, "sh", file});
        if (!m_p.waitForStarted(5000))
            return false;
        // Being started does not yet mean that the shell has opened the file, so /proc is polled
        // every 20 ms for up to 10 seconds.
        QDeadlineTimer deadline(10000);
        while (!deadline.hasExpired()) {
            // Any process that holds the file ends the wait, not just the started one. The file
            // must therefore not be held by someone else when start is called.
            if (kiv::platform::processesHoldingFile(file).contains(m_p.processId()) ||
                !kiv::platform::processesHoldingFile(file).isEmpty())
                return true;
            QThread::msleep(20);
        }
        return false;
    }
    ~HolderProcess()
    {
        // Waiting after the kill matters: the system closes the file when the process ends, and
        // the next check in the test expects it to be free again.
        m_p.kill();
        m_p.waitForFinished(5000);
    }

private:
    QProcess m_p;
};

TEST(FileInUse, SeesALockingProcessAReadingProcessAndNone)
{
    kivtest::ScratchDir dir;
    const QString file = dir.file("held.db");
    QString err;
    ASSERT_TRUE(makeSqliteFile(file, "CREATE TABLE t (a INTEGER)", err)) << err.toStdString();
    EXPECT_TRUE(Check_File_Unlocked(file));
    {
        // The inner block ends the holder through its destructor before the next one starts, so
        // each check sees one kind of holder.
        HolderProcess locker;
        // Descriptor 3 and its flock survive the exec, so the sleep keeps both until it is killed.
        ASSERT_TRUE(locker.start("exec 3<\"$1\"; flock -x 3; exec sleep 60", file));
        EXPECT_FALSE(Check_File_Unlocked(file));
    }
    {
        HolderProcess reader;
        // This holder has the file open as standard input and takes no lock; being open is already
        // enough for the file to count as in use.
        ASSERT_TRUE(reader.start("exec sleep 60 < \"$1\"", file));
        EXPECT_FALSE(Check_File_Unlocked(file));
    }
    EXPECT_TRUE(Check_File_Unlocked(file));
    // A missing file and a folder both give false, so true means an existing file that nobody
    // holds.
    EXPECT_FALSE(Check_File_Unlocked(dir.file("missing.db")));
    EXPECT_FALSE(Check_File_Unlocked(dir.path()));
}

// ---- saves on every back-end ----

class Saves : public FactoryStoreTest {
protected:
    void SetUp() override
    {
        FactoryStoreTest::SetUp();
        // A failed ASSERT in the base SetUp only returns from that function, so it has to be
        // queried here before the store is used.
        if (HasFatalFailure())
            return;
        // Reset on both sides of a test, so that operations replaced in one test do not reach the
        // next.
        sv::resetBackupFilePort();
        gProductionShare_Path = dir.file("share");
        QDir().mkpath(gProductionShare_Path);
        if (backedUp())
            QDir().mkpath(backupFolder());
    }
    void TearDown() override
    {
        sv::resetBackupFilePort();
        FactoryStoreTest::TearDown();
    }
    QString backupFolder() const { return dir.path() + "/Backup"; }
    // Backups are expected for the direct SQLite store alone; the same kind of file reached
    // through ODBC gets no backup folder and no generation check.
    bool backedUp() const { return GetParam() == Backend::Sqlite; }
    QString storePath() const { return st::StoreSpec::fromSetting(store.setting()).target; }
    QString storeBase() const { return QFileInfo(storePath()).completeBaseName(); }
    QStringList generations() const
    {
        // Sorted by name, and since the generation is a single digit right after the base name,
        // index g is generation g when all ten exist. The pattern relies on the store's file name
        // starting with "store".
        return QDir(backupFolder()).entryList({"store_*_*"}, QDir::Files, QDir::Name);
    }
    // Mode 0 updates, 1 inserts and 2 deletes. The record goes in by reference and comes back with
    // its new stamps; the change text is handed back only if the caller asked for it, and the
    // error text stays in lastErr.
    int16_t save(int16_t mode, WERKSDATEN_STR& r, QString* change = nullptr)
    {
        QString err, ch = change ? *change : QString();
        const int16_t res = DB_ADO_Save_Werksdaten(mode, r, err, ch);
        lastErr = err;
        if (change)
            *change = ch;
        return res;
    }
    WERKSDATEN_STR stored(const QString& tnr)
    {
        WERKSDATEN_STR r;
        QString err;
        // The status goes to readResult because the record is the return value: 0 means found, 7
        // means no such part number.
        readResult = DB_ADO_Read_Werksdaten(1, r, tnr, 1, err);
        return r;
    }
    int16_t readResult = 0;
    QString lastErr;
};

TEST_P(Saves, InsertUpdateDeleteWriteTheRowStampItAndLogIt)
{
    WERKSDATEN_STR rec = moduleA1();
    // The apostrophe has to pass through insert, update, read and delete without ending an SQL
    // literal.
    rec.Teilenummer = "A'1";
    rec.RelMatrix_P_HW_BL_GND = 1;
    QString change;
    ASSERT_EQ(save(1, rec, &change), 0) << lastErr.toStdString();
    EXPECT_EQ(rec.Change_Date, "09.03.2026 14:05:06");
    EXPECT_EQ(rec.Change_Info, "PC-TEST; tester; LAB;");
    EXPECT_TRUE(change.startsWith("\r\nTeilenummer = A'1\r\n"));
    WERKSDATEN_STR back = stored("A'1");
    ASSERT_EQ(readResult, 0);
    EXPECT_EQ(back.RelMatrix_P_HW_BL_GND, 1);
    EXPECT_EQ(back.Bezeichnung, "Modul A");
    EXPECT_EQ(back.Change_Info, "PC-TEST; tester; LAB;");

    WERKSDATEN_STR upd = rec;
    upd.Bezeichnung = "Modul B";
    ASSERT_EQ(save(0, upd, &change), 0) << lastErr.toStdString();
    EXPECT_EQ(change, "\r\nBezeichnung: Modul A => Modul B\r\n");
    EXPECT_EQ(stored("A'1").Bezeichnung, "Modul B");

    // Saving an unchanged record is not skipped: it still succeeds, is logged as N/A and, on
    // direct SQLite, makes a backup.
    ASSERT_EQ(save(0, upd, &change), 0);
    EXPECT_EQ(change, "N/A\r\n");

    ASSERT_EQ(save(2, upd, &change), 0);
    EXPECT_EQ(change, "OK\r\n");
    stored("A'1");
    EXPECT_EQ(readResult, 7);

    const QString log = readLog();
    // Insert, update, unchanged update and delete make four entries. The searched text stops after
    // "Modul " because the description changes from Modul A to Modul B on the way.
    EXPECT_EQ(log.count("09.03.2026 14:05:06, PC-TEST, tester, LAB Werksdaten A'1 Modul "), 4);
    EXPECT_TRUE(log.contains("Werksdaten A'1 Modul A Update: \r\nBezeichnung: Modul A => Modul B\r\n\r\n"));
    EXPECT_TRUE(log.endsWith("Werksdaten A'1 Modul B Eintrag gelöscht: OK\r\n\r\n"));
    // One generation for each of the four saves. The fixed clock gives them all the same time, so
    // the generation digit is what keeps the names apart.
    if (backedUp())
        EXPECT_EQ(generations().size(), 4);
    EXPECT_TRUE(boxes().empty());
}

// The save compares against an old record that carries the date of the read, which is the pinned
// clock's day, and not the date given at the insert.
TEST_P(Saves, TheOldRecordTakesTheTestDateOfTheRead)
{
    WERKSDATEN_STR rec = moduleA1();
    rec.Pruefdatum = "01.01.20";
    ASSERT_EQ(save(1, rec), 0);
    WERKSDATEN_STR shown = stored("A1");
    EXPECT_EQ(shown.Pruefdatum, "09.03.26");  // the read shows today
    QString change;
    // unchanged on the day it was read: nothing to log
    ASSERT_EQ(save(0, shown, &change), 0);
    EXPECT_EQ(change, "N/A\r\n");
    // a window showing another date logs it against today's
    shown.Pruefdatum = "01.01.20";
    ASSERT_EQ(save(0, shown, &change), 0);
    EXPECT_EQ(change, "\r\nPruefdatum: 09.03.26 => 01.01.20\r\n");
}

TEST_P(Saves, AnAbsentPartNumberIsNoUpdateButIsDeleted)
{
    WERKSDATEN_STR rec = moduleA1();
    // An update needs the old row and fails with 3 before backup and log. A delete of the same
    // absent number succeeds, and is both backed up and logged.
    EXPECT_EQ(save(0, rec), 3);  // the old-row read finds nothing
    EXPECT_TRUE(lastErr.contains("A1"));
    EXPECT_EQ(readLog(), "");
    if (backedUp())
        EXPECT_TRUE(generations().isEmpty());
    QString change;
    EXPECT_EQ(save(2, rec, &change), 0);
    EXPECT_EQ(change, "OK\r\n");
    EXPECT_TRUE(readLog().endsWith("Werksdaten A1 Modul A Eintrag gelöscht: OK\r\n\r\n"));
    if (backedUp())
        EXPECT_EQ(generations().size(), 1);  // the delete's backup only
    EXPECT_TRUE(boxes().empty());
    // A mode that does not exist is refused with 3.
    EXPECT_EQ(save(7, rec), 3);
}

TEST_P(Saves, ARefusedSaveOnALockedStoreSaysWhyInTheErrorText)
{
    WERKSDATEN_STR rec = moduleA1();
    ASSERT_EQ(save(1, rec), 0);
    if (GetParam() != Backend::Sqlite)
        return;  // the exclusive file lock is the SQLite form of a store held by another station
    QSqlDatabase holder = QSqlDatabase::addDatabase("QSQLITE", "holder");
    {
        // The block destroys the query before the connection is removed; Qt warns about a
        // connection that is still in use when it is taken away.
        holder.setDatabaseName(storePath());
        ASSERT_TRUE(holder.open());
        QSqlQuery q(holder);
        // EXCLUSIVE takes the lock at once, where a plain BEGIN would wait until the first access.
        ASSERT_TRUE(q.exec("BEGIN EXCLUSIVE")) << q.lastError().text().toStdString();
        kivtest::clearPromptHistory();
        rec.Bezeichnung = "neu";
        EXPECT_EQ(save(0, rec), 3);
        EXPECT_FALSE(lastErr.isEmpty());
        EXPECT_TRUE(lastErr.contains("locked")) << lastErr.toStdString();
        q.exec("ROLLBACK");
        holder.close();
    }
    // The variable is itself a reference to the connection and has to be emptied before
    // removeDatabase.
    holder = QSqlDatabase();
    QSqlDatabase::removeDatabase("holder");
    EXPECT_EQ(stored("A1").Bezeichnung, "Modul A");
}

TEST_P(Saves, ADuplicateInsertIsRefusedWithTheErrorBox)
{
    WERKSDATEN_STR rec = moduleA1();
    ASSERT_EQ(save(1, rec), 0);
    WERKSDATEN_STR dup = moduleA1();
    dup.Bezeichnung = "other";
    EXPECT_EQ(save(1, dup), 3);
    ASSERT_EQ(boxes().size(), 1u);
    EXPECT_TRUE(boxes()[0].text.startsWith("ERROR: \""));
    EXPECT_EQ(boxes()[0].title, "DB_ADO_Save_Werksdaten");
    EXPECT_EQ(stored("A1").Bezeichnung, "Modul A");
    // The refused insert leaves no trace in the log: the single entry is that of the first save.
    EXPECT_EQ(readLog().count("Neuer Eintrag"), 1);
}

TEST_P(Saves, AMissingShareOrAnUnwritableLogKeepTheWrite)
{
    gProductionShare_Path = dir.file("no-share");
    WERKSDATEN_STR rec = moduleA1();
    // A marker that shows whether the save touched the text. It stays as it was when the entry
    // could not be written.
    QString change = "caller";
    // For part numbers a missing log folder costs only a box, and the save still returns 0. The
    // article save returns 4 in the same situation.
    EXPECT_EQ(save(1, rec, &change), 0);
    EXPECT_EQ(change, "caller");
    ASSERT_EQ(boxes().size(), 1u);
    EXPECT_EQ(boxes()[0].text, "Verzeichnis zum Loggen nicht gefunden:\r\n" + gProductionShare_Path);
    EXPECT_EQ(boxes()[0].title, "Log_Save_Werksdaten");
    stored("A1");
    EXPECT_EQ(readResult, 0);

    // the log file's place taken by a folder: the append fails
    gProductionShare_Path = dir.file("share");
    QDir().mkpath(sv::changeLogPath());
    kivtest::clearPromptHistory();
    rec.Bezeichnung = "neu";
    EXPECT_EQ(save(0, rec, &change), 0);
    EXPECT_EQ(change, "caller");
    ASSERT_EQ(boxes().size(), 1u);
    EXPECT_TRUE(boxes()[0].text.startsWith("ERROR: \""));
    EXPECT_EQ(boxes()[0].title, "DB_ADO_Save_Werksdaten");
    EXPECT_EQ(stored("A1").Bezeichnung, "neu");
}

TEST_P(Saves, ArticlesSaveLogAndHandTheBodyBack)
{
    VERKAUFSARTIKEL_STR va = articleV1();
    QString err;
    ASSERT_EQ(DB_ADO_Produktion_Save_Verkaufsartikel(1, va, err), 0) << err.toStdString();
    // On success the error argument carries the change text, so a filled err does not mean failure
    // here; the return value decides.
    EXPECT_TRUE(err.endsWith("\r\nKlischee_Txt = 123456-01"));
    VERKAUFSARTIKEL_STR back;
    ASSERT_EQ(DB_ADO_Produktion_Read_Verkaufsartikel(1, back, "VA-1", err), 0);
    EXPECT_EQ(back.Modulname, "Mod 'x'");
    EXPECT_EQ(back.RM_HWBLPin, "7");
    EXPECT_EQ(back.Change_Info, "PC-TEST; tester; LAB;");

    // mode 5 stores only the plate columns
    VERKAUFSARTIKEL_STR plate = back;
    plate.Klischee_Txt = "654321-02";
    plate.Modulname = "changed";
    // Moves the clock one day on, so that a stamp set by the next save can be told from the stored
    // one.
    st::setClock([] { return fixedNow().addDays(1); });
    err.clear();
    ASSERT_EQ(DB_ADO_Produktion_Save_Verkaufsartikel(5, plate, err), 0);
    // The record in memory gets the new stamp, while the row read back below still shows
    // 09.03.2026: mode 5 leaves the stamp columns alone.
    EXPECT_EQ(plate.Change_Date, "10.03.2026 14:05:06");
    // The text compares the whole records, so Modulname is listed although this mode does not
    // store it.
    EXPECT_EQ(err, "\r\nModulname: Mod 'x' => changed\r\nKlischee_Txt: 123456-01 => 654321-02\r\n");
    ASSERT_EQ(DB_ADO_Produktion_Read_Verkaufsartikel(1, back, "VA-1", err), 0);
    EXPECT_EQ(back.Klischee_Txt, "654321-02");
    EXPECT_EQ(back.Modulname, "Mod 'x'");
    EXPECT_EQ(back.Change_Date, "09.03.2026 14:05:06");

    err.clear();
    ASSERT_EQ(DB_ADO_Produktion_Save_Verkaufsartikel(2, back, err), 0);
    EXPECT_EQ(err, "OK\r\n");
    EXPECT_TRUE(readLog().endsWith("Verkaufsartikel VA-1 Artikel 1 Eintrag gelöscht: OK\r\n\r\n"));
    if (backedUp())
        EXPECT_EQ(generations().size(), 2);  // insert and delete; mode 5 makes none
    EXPECT_TRUE(boxes().empty());
}

TEST_P(Saves, AnAbsentArticleIsLoggedAgainstTheEmptyRecordAndTheChangeLogsStatusIsTheSaves)
{
    VERKAUFSARTIKEL_STR va = articleV1();
    QString err;
    // an update of an article that is not stored: no row, no backup, the entry against the empty record
    EXPECT_EQ(DB_ADO_Produktion_Save_Verkaufsartikel(0, va, err), 0);
    // The text begins with the description: the article number is not listed, although it too
    // differs from the empty record.
    EXPECT_TRUE(err.startsWith("\r\nArtikelbezeichnung:  => Artikel 1\r\n")) << err.toStdString();
    // Number and description come from the empty old record, which leaves three blanks between
    // "Verkaufsartikel" and "Update".
    EXPECT_TRUE(readLog().contains("Verkaufsartikel   Update: \r\nArtikelbezeichnung:  => Artikel 1\r\n"));
    err.clear();
    EXPECT_EQ(DB_ADO_Produktion_Save_Verkaufsartikel(5, va, err), 0);
    EXPECT_EQ(readLog().count("Verkaufsartikel   Update: "), 2);
    err.clear();
    EXPECT_EQ(DB_ADO_Produktion_Save_Verkaufsartikel(2, va, err), 0);
    EXPECT_EQ(err, "OK\r\n");
    // An unknown mode gives 3 without a box.
    EXPECT_EQ(DB_ADO_Produktion_Save_Verkaufsartikel(3, va, err), 3);
    EXPECT_TRUE(boxes().empty());
    VERKAUFSARTIKEL_STR back;
    EXPECT_EQ(DB_ADO_Produktion_Read_Verkaufsartikel(1, back, "VA-1", err), 7);
    if (backedUp())
        EXPECT_EQ(generations().size(), 1);  // the delete's only
    // without the change log's folder the row is written and the save says 4
    gProductionShare_Path = dir.file("no-share");
    err.clear();
    EXPECT_EQ(DB_ADO_Produktion_Save_Verkaufsartikel(1, va, err), 4);
    // Without the log folder no change text is handed back either, so err stays as the caller
    // cleared it.
    EXPECT_EQ(err, "");
    ASSERT_EQ(boxes().size(), 1u);
    EXPECT_EQ(boxes()[0].title, "Log_Save_Verkaufsartikel");
    EXPECT_EQ(DB_ADO_Produktion_Read_Verkaufsartikel(1, back, "VA-1", err), 0);
    // an entry that cannot be appended: 3, the error box, the reason in the error text
    gProductionShare_Path = dir.file("share");
    // The earlier saves left a real log file at this path, and a folder can only be created once
    // the file is gone.
    QFile::remove(sv::changeLogPath());
    ASSERT_TRUE(QDir().mkpath(sv::changeLogPath()));
    kivtest::clearPromptHistory();
    err.clear();
    va.Artikelbezeichnung = "neu";
    EXPECT_EQ(DB_ADO_Produktion_Save_Verkaufsartikel(0, va, err), 3);
    EXPECT_TRUE(err.contains(sv::changeLogPath())) << err.toStdString();
    ASSERT_EQ(boxes().size(), 1u);
    EXPECT_EQ(boxes()[0].title, "DB_ADO_Produktion_Save_Verkaufsartikel");
    EXPECT_EQ(DB_ADO_Produktion_Read_Verkaufsartikel(1, back, "VA-1", err), 0);
    // The status 3 concerned the log entry alone; the row had been written before it.
    EXPECT_EQ(back.Artikelbezeichnung, "neu");
    VERKAUFSARTIKEL_STR bad = va;
    bad.RM_HWBLPin = "x";
    // A pin that is not a number is refused, and the error text names the field.
    EXPECT_EQ(DB_ADO_Produktion_Save_Verkaufsartikel(0, bad, err), 3);
    EXPECT_TRUE(err.contains("RM_HWBLPin"));
}

KIV_ALL_BACKENDS(Saves);

// ---- backups of a SQLite store ----

class Backups : public Saves {};

TEST_P(Backups, TenGenerationsStayTenAndKeepTheirParts)
{
    for (int g = 0; g < 10; ++g) {
        // The generation digit is used a second time as the last digit of the old time stamp, so a
        // file still shows after the shift which generation it came from.
        QFile f(backupFolder() + "/" + QString("%1_%2_OLD_u_20250101_00000%2.db").arg(storeBase()).arg(g));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    WERKSDATEN_STR rec = moduleA1();
    ASSERT_EQ(save(1, rec), 0);
    const QStringList g = generations();
    ASSERT_EQ(g.size(), 10);
    EXPECT_EQ(g[0], storeBase() + "_0_PC-TEST_tester_20260309_140506.db");
    // The former generation 0 has moved to 1 with the rest of its name unchanged. Likewise 9 is
    // the former 8, and the former 9 has been deleted.
    EXPECT_EQ(g[1], storeBase() + "_1_OLD_u_20250101_000000.db");
    EXPECT_EQ(g[9], storeBase() + "_9_OLD_u_20250101_000008.db");
    // generation 0 is a consistent copy of the store before the write
    QString err;
    const QString copy = backupFolder() + "/" + g[0];
    st::ScopedConnection c(st::StoreSpec::fromSetting("sqlite:" + copy));
    const st::QueryResult q = c.query("SELECT COUNT(*) FROM \"Werksdaten\"");
    ASSERT_TRUE(q.ok) << q.error.toStdString();
    // The backup is taken before the insert, so the copy has the table but not yet the row.
    EXPECT_EQ(q.rows.values[0][0].toInt(), 0);
}

TEST_P(Backups, NoBackupFolderOrAHeldStoreStillSave)
{
    QDir(backupFolder()).removeRecursively();
    WERKSDATEN_STR rec = moduleA1();
    // A missing backup folder is reported in a box and not created, and the save goes on without a
    // backup.
    ASSERT_EQ(save(1, rec), 0);
    ASSERT_EQ(boxes().size(), 1u);
    EXPECT_EQ(boxes()[0].text, "Verzeichnis für Datenbankbackup nicht gefunden:\r\n" + backupFolder());
    EXPECT_FALSE(QDir(backupFolder()).exists());

    QDir().mkpath(backupFolder());
    QFile old(backupFolder() + "/" + storeBase() + "_0_A_b_20250101_000000.db");
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.close();
    kivtest::clearPromptHistory();
    HolderProcess reader;
    // The reader holds the store open without locking it: the in-use check refuses the copy, yet
    // SQLite can still write the row.
    ASSERT_TRUE(reader.start("exec sleep 60 < \"$1\"", storePath()));
    rec.Bezeichnung = "neu";
    ASSERT_EQ(save(0, rec), 0);
    ASSERT_EQ(boxes().size(), 1u);
    EXPECT_TRUE(boxes()[0].text.startsWith("Haben Sie die Datei " + storePath() + " geöffnet?"));
    // the generations are shifted, no new generation 0 is made
    EXPECT_EQ(generations(), QStringList{storeBase() + "_1_A_b_20250101_000000.db"});
    EXPECT_EQ(stored("A1").Bezeichnung, "neu");
}

TEST_P(Backups, AnEleventhGenerationFileStopsTheSave)
{
    for (int g = 0; g < 10; ++g) {
        QFile f(backupFolder() + "/" + QString("%1_%2_OLD_u_x.db").arg(storeBase()).arg(g));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    // A second file of generation 4 brings the count to eleven. The save then ends before anything
    // is renamed and before the row is written.
    QFile extra(backupFolder() + "/" + storeBase() + "_4_OTHER_u_x.db");
    ASSERT_TRUE(extra.open(QIODevice::WriteOnly));
    extra.close();
    const QStringList before = generations();
    WERKSDATEN_STR rec = moduleA1();
    EXPECT_EQ(save(1, rec), 3);
    EXPECT_TRUE(lastErr.startsWith("Backup: ")) << lastErr.toStdString();
    ASSERT_EQ(boxes().size(), 1u);
    EXPECT_EQ(boxes()[0].title, "DB_ADO_Save_Werksdaten");
    EXPECT_EQ(generations(), before);
    stored("A1");
    EXPECT_EQ(readResult, 7);
}

TEST_P(Backups, AFailingSnapshotOrDeleteStopsTheSave)
{
    // All ten generations are needed, because the plan contains a delete step only when a
    // generation 9 exists.
    for (int g = 0; g < 10; ++g) {
        QFile f(backupFolder() + "/" + QString("%1_%2_OLD_u_x.db").arg(storeBase()).arg(g));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    const QStringList before = generations();
    sv::BackupFilePort ops;
    // Stands in for the copy of the store and fails with a known reason, which has to reach both
    // the error text and the box.
    ops.snapshot = [](const QString&, const QString&, QString& e) { e = "disk full"; return false; };
    sv::setBackupFilePort(ops);
    WERKSDATEN_STR rec = moduleA1();
    EXPECT_EQ(save(1, rec), 3);
    EXPECT_EQ(lastErr, "Backup: disk full");
    ASSERT_EQ(boxes().size(), 1u);
    EXPECT_EQ(boxes()[0].text, "ERROR: \"Backup: disk full\"");
    // After the failed snapshot the old files still have their names, so no generation has been
    // given up for a copy that does not exist.
    EXPECT_EQ(generations(), before);
    stored("A1");
    EXPECT_EQ(readResult, 7);

    sv::resetBackupFilePort();
    ops = {};
    ops.remove = [](const QString& p, QString& e) { e = "cannot delete " + p; return false; };
    sv::setBackupFilePort(ops);
    // The same record can be inserted again, since the first attempt wrote no row; this time the
    // removal of generation 9 fails.
    EXPECT_EQ(save(1, rec), 3);
    EXPECT_TRUE(lastErr.startsWith("Backup: cannot delete"));
    stored("A1");
    EXPECT_EQ(readResult, 7);
    // Neither of the two refused saves has reached the change log.
    EXPECT_EQ(readLog(), "");
}

// Limited to the direct SQLite store, the one back-end for which the fixture creates the backup
// folder.
INSTANTIATE_TEST_SUITE_P(Backends, Backups, ::testing::Values(Backend::Sqlite), paramName);

} // namespace

// The run-log queries of the module record and the sales article on every back-end, their
// fallbacks to old per-part files, and the run-log structure check with its menu command.
#include "factorydb/factorydb_globals.h"
#include "factorydb/factorydb_services.h"
#include "factorydb/log_queries.h"
#include "factorydb/logdb/run_log.h"
#include "factorydb/werksdaten_read.h"
#include "windows/main/menu_actions.h"
#include "shell/prompt/prompt.h"
#include "tests/common/recorders.h"
#include "shell/settings/settings_file.h"
#include "shell/settings/settings_production.h"
#include "shell/settings/settings_stores.h"
#include "shell/shell_globals.h"
#include "tests/factorydb/factory_fixture.h"

#include <QDir>
#include <gtest/gtest.h>

using namespace kivtest::factory;
namespace lg = kiv::factorydb::logdb;
namespace P = kiv::prompt;

namespace {

// Checks what the run-log queries return from stored runs, from old per-part files and from
// damaged or absent stores. The fixture creates two log stores and points the global settings at
// them; its helpers insert rows, and read or readProd then calls the query with a mode number that
// selects the question. Results arrive in the record that is passed in, so several tests reuse one
// record to see which fields a later mode changes. The last part checks the table structure of a
// log store, first directly and then through the menu command that accepts or refuses a chosen
// file.
const QDateTime T0(QDate(2026, 3, 9), QTime(10, 0, 0));

class LogQueries : public ::testing::TestWithParam<Backend> {
protected:
    // The resets come first because the settings and paths are globals that an earlier test may
    // have changed; run later, they could wipe the paths set below. The scripted handler gives
    // each prompt its default answer, so a message is recorded instead of waiting for a user.
    // Central and catalog share one schema, and a test tells them apart by the rows it inserts.
    void SetUp() override
    {
        kiv::settings::resetSettings();
        kiv::factorydb::resetFactorydbGlobals();
        gErrorHandlersOn = true;
        installFixedClockAndStation();
        kivtest::clearPromptHistory();
        P::setScriptedHandler([](const P::Request& r) { return P::defaultAnswer(r); });
        QString err;
        ASSERT_TRUE(central.create(GetParam(), dir, "log", err)) << err.toStdString();
        ASSERT_TRUE(catalog.create(GetParam(), dir, "log", err)) << err.toStdString();
        gLogdatenbank_Path = central.setting();
        gSqlServerLog = catalog.setting();
        gLogdatenbankOldPath = dir.file("old");
        QDir().mkpath(gLogdatenbankOldPath);
    }
    void TearDown() override
    {
        P::clearScriptedHandler();
        restoreClockAndStation();
        gErrorHandlersOn = false;
    }
    // The PostgreSQL back-end is given a real date-time value, the others a text in year-first
    // order, which also sorts by time.
    QVariant when(const QDateTime& t) const
    {
        return GetParam() == Backend::OdbcPostgres ? QVariant(t) : QVariant(t.toString("yyyy-MM-dd HH:mm:ss"));
    }
    // Adds one run of a module. The serial, retest and quantity are variants so that a test can
    // pass QVariant() to store NULL. Without a store argument the row goes to the central one. A
    // failed ASSERT here leaves only this helper, not the calling test.
    void bg(const QString& tnr, const QString& anr, QVariant idnr, QVariant retest = 0, QVariant stueck = 20,
            const QString& art = "Manuell", const QDateTime& t = T0, QVariant trace = 0, TestStore* s = nullptr)
    {
        QString err;
        ASSERT_TRUE((s ? *s : central)
                        .insert("Baugruppen", {{"TNR", tnr}, {"ANR", anr}, {"IDNR", idnr}, {"Retest", retest},
                                               {"Stueck", stueck}, {"TestArt", art}, {"Pruefdatum", when(t)},
                                               {"TraceID", trace}},
                                err))
            << err.toStdString();
    }
    // Stores one named value per row, so an article with several properties needs several calls.
    // Aenderung tells apart repeated entries of the same name.
    void sw(const QString& tnr, const QString& anr, const QString& name, const QString& value, const QDateTime& t = T0,
            int aend = 0)
    {
        QString err;
        ASSERT_TRUE(central.insert("SWDaten", {{"TNR", tnr}, {"ANR", anr}, {"WertName", name}, {"Wert", value},
                                               {"Datum", when(t)}, {"Aenderung", aend}, {"TestArt", "Programmieren"}},
                                   err))
            << err.toStdString();
    }
    // Builds the old file for a part or article at the path the program itself computes, which
    // depends on the old-log folder set in SetUp. The Retest column is added only on request,
    // since its absence is a case of its own.
    void oldFile(const QString& key, const QList<QVariantMap>& rows, bool retestColumn = false)
    {
        QString err;
        const QString path = lg::oldLogFilePath(key);
        ASSERT_TRUE(makeSqliteFile(path, schemaScript("oldlog", Backend::Sqlite) +
                                             (retestColumn ? ";ALTER TABLE \"WerksdatenLog\" ADD \"Retest\" INTEGER" : ""),
                                   err))
            << err.toStdString();
        TestStore dummy;
        for (const QVariantMap& r : rows) {
            kiv::factorydb::store::ScopedConnection c(kiv::factorydb::store::StoreSpec::fromSetting("sqlite:" + path));
            QStringList cols, marks;
            QVariantList binds;
            // Columns, placeholders and values are collected in one pass over the map, which keeps
            // them in matching order. Columns a row does not name are left out of the INSERT.
            for (auto it = r.begin(); it != r.end(); ++it) {
                cols << "\"" + it.key() + "\"";
                marks << "?";
                binds << it.value();
            }
            ASSERT_TRUE(c.exec("INSERT INTO \"WerksdatenLog\" (" + cols.join(",") + ") VALUES (" + marks.join(",") + ")", binds).ok);
        }
    }
    // The value starts at 12345, so a caller can tell a result written by the query from one it
    // never touched. The error text is cleared first to keep a message from an earlier call out of
    // the next check.
    int16_t read(int16_t mode, WERKSDATEN_STR& r, const QString& text, int32_t* value = nullptr)
    {
        int32_t v = 12345;
        err.clear();
        const int16_t res = int16_t(DB_ADO_Read_Logdaten(mode, r, text, v, err).toInt());
        if (value)
            *value = v;
        return res;
    }
    int16_t readProd(int16_t mode, VERKAUFSARTIKEL_STR& r, const QString& text)
    {
        err.clear();
        return int16_t(DB_ADO_Read_Logdaten_Produktion(mode, r, text, err).toInt());
    }
    // Declared before the stores, so it is destroyed after them and the folder outlives the
    // databases created in it.
    kivtest::ScratchDir dir;
    TestStore central, catalog;
    QString err;
};

// ---- module record ----

TEST_P(LogQueries, NextSerialDefaultsWithoutRows)
{
    WERKSDATEN_STR r;
    r.Seriennummer_Alt = 5;
    r.Seriennummer_Geschrieben = 6;
    ASSERT_EQ(read(1, r, "4711"), 0) << err.toStdString();
    EXPECT_EQ(r.Seriennummer, 1001);
    EXPECT_EQ(r.Fertigungsauftrag, "FAxxxxxx");
    EXPECT_EQ(r.Stueck, 20);
    EXPECT_EQ(r.Stueck_Geloggt, 0);
    EXPECT_EQ(r.Seriennummer_Alt, 0);
    EXPECT_EQ(r.Seriennummer_Geschrieben, 0);
    EXPECT_EQ(r.Logdaten_Alt_Existiert, 0);
    EXPECT_TRUE(kivtest::promptHistory().empty());
}

// The highest serial that counts is 20, so the next one is 21, and order and quantity come from
// FA2. The logged count takes only first runs, here 10 and 11.
TEST_P(LogQueries, NextSerialTakesTheOrderOfTheHighestSerial)
{
    for (int i = 1; i <= 5; ++i)
        bg("4711", "FA1", i, 0, 50);
    bg("4711", "FA2", 10, 0, 8);
    bg("4711", "FA2", 11, 0, 9);
    bg("4711", "FA2", 11, 1, 9);       // retest of 11: counted once
    bg("4711", "FA2", 20, 1, 9);       // a retest counts for the maximum only
    // The kind of test is matched with exact case: "manuell" does not count as "Manuell". If this
    // row and the next one counted, the next serial would be 32.
    bg("4711", "FA2", 30, 0, 99, "manuell");
    bg("4711", "FA2", 31, 0, 99, "Programmieren");
    bg("4711", "FA2", 12, QVariant(), 9, "VXT_ICT");  // Retest NULL is no first run
    // A higher serial of another part, which must not influence the result for 4711.
    bg("0815", "FA9", 500);
    WERKSDATEN_STR r;
    ASSERT_EQ(read(1, r, "4711"), 0) << err.toStdString();
    EXPECT_EQ(r.Seriennummer, 21);
    EXPECT_EQ(r.Fertigungsauftrag, "FA2");
    EXPECT_EQ(r.Stueck, 9);
    EXPECT_EQ(r.Stueck_Geloggt, 2);

    // Mode 0 counts for the order already in the record instead of looking for the newest one.
    r.Fertigungsauftrag = "FA2";
    ASSERT_EQ(read(0, r, "4711"), 0);
    EXPECT_EQ(r.Stueck_Geloggt, 2);  // first runs 10 and 11
}

// The highest serial is the largest 32-bit value, so adding one would overflow. The read returns 3
// and leaves the whole record as it was, including the serial 7.
TEST_P(LogQueries, ASerialBeyond32BitsLeavesTheRecord)
{
    bg("4711", "FA1", qint64(2147483647));
    WERKSDATEN_STR r;
    r.Seriennummer = 7;
    const WERKSDATEN_STR before = r;
    EXPECT_EQ(read(1, r, "4711"), 3);
    EXPECT_FALSE(err.isEmpty());
    EXPECT_EQ(r, before);
}

// Serial 6 has a first run at 10:01 and a retest at 10:02; count and list use the first run only.
// Serial 7 was logged under "Programmieren" and is left out. List entries hold serial and time
// separated by a tab and are joined by commas.
TEST_P(LogQueries, CountsListsAndTraceCodes)
{
    bg("4711", "FA1", 5, 0, 20, "Manuell", T0, 9001);
    bg("4711", "FA1", 6, 0, QVariant(), "VXT_ICT", T0.addSecs(60), 9002);
    bg("4711", "FA1", 6, 1, 20, "Manuell", T0.addSecs(120), 9003);
    bg("4711", "FA1", 7, 0, 20, "Programmieren", T0.addSecs(180), 9004);
    WERKSDATEN_STR r;
    r.Teilenummer = "4711";
    r.Fertigungsauftrag = "FA1";
    r.Seriennummer = 6;
    ASSERT_EQ(read(4, r, "4711"), 0);
    EXPECT_EQ(r.Stueck_Geloggt, 2);
    EXPECT_EQ(r.Log_Liste, "5\t09.03.2026 10:00:00,6\t09.03.2026 10:01:00");
    ASSERT_EQ(read(3, r, "4711"), 0);
    EXPECT_EQ(r.Retest, 1);
    int32_t v = 0;
    // From mode 7 on the text carries the number to look up instead of the part. Mode 7 returns
    // the trace code itself or 0, mode 8 goes from trace code to serial, and mode 9 from serial to
    // trace code; the last two report -1 when nothing matches.
    ASSERT_EQ(read(7, r, "9002", &v), 0);
    EXPECT_EQ(v, 9002);
    ASSERT_EQ(read(7, r, "9003", &v), 0);
    EXPECT_EQ(v, 0);  // only first runs
    ASSERT_EQ(read(8, r, "9001", &v), 0);
    EXPECT_EQ(v, 5);
    ASSERT_EQ(read(8, r, "1", &v), 0);
    EXPECT_EQ(v, -1);
    // Serial 6 has the trace codes 9002 and 9003; the one of the first run is returned.
    ASSERT_EQ(read(9, r, "6", &v), 0);
    EXPECT_EQ(v, 9002);
    ASSERT_EQ(read(9, r, "66", &v), 0);
    EXPECT_EQ(v, -1);
    EXPECT_TRUE(kivtest::promptHistory().empty());
}

// Covers text with a letter, empty text and a number too large for 32 bits. Each gives 3 with an
// error text but no prompt.
TEST_P(LogQueries, TraceTextsThatAreNoWholeNumberQueryNothing)
{
    for (const QString t : {"12a", "", "99999999999"}) {
        WERKSDATEN_STR r;
        int32_t v = 77;
        EXPECT_EQ(read(8, r, t, &v), 3) << t.toStdString();
        // The 12345 preset by read is still there, so the failed call did not write the value.
        EXPECT_EQ(v, 12345);
        EXPECT_FALSE(err.isEmpty());
    }
    EXPECT_TRUE(kivtest::promptHistory().empty());
}

// Unlike the counts above, the summary includes retests and runs of the kind "Programmieren", so
// FA1 has 2. Its quantity is 25 from the later row, while its date is that of the earlier one. The
// orders come out as FA1, FA2 although FA2 was inserted first.
TEST_P(LogQueries, OrderSummaryEndsEveryEntryWithAComma)
{
    bg("4711", "FA2", 3, 0, 10, "Manuell", T0.addDays(1));
    bg("4711", "FA1", 1, 0, 20, "Programmieren", T0);
    bg("4711", "FA1", 2, 1, 25, "Manuell", T0.addDays(2));
    WERKSDATEN_STR r;
    ASSERT_EQ(read(11, r, "4711"), 0);
    EXPECT_EQ(r.Log_Liste, "FA1\t2 / 25 BGs\t09.03.2026,FA2\t1 / 10 BGs\t10.03.2026,");
}

TEST_P(LogQueries, AMissingCentralStoreGivesThreeAndTheSwitchReadsTheCatalog)
{
    WERKSDATEN_STR r;
    oldFile("4711", {});
    gLogdatenbank_Path = dir.file("none.db");
    // The existence of the old file is noted even though the central store cannot be opened, but
    // the serial stays 0.
    EXPECT_EQ(read(1, r, "4711"), 3);
    EXPECT_EQ(r.Logdaten_Alt_Existiert, 1);
    EXPECT_EQ(r.Seriennummer, 0);
    EXPECT_TRUE(kivtest::promptHistory().empty());

    gLogdatenbank_Path = central.setting();
    bg("4711", "FA5", 40, 0, 20, "Manuell", T0, 0, &catalog);
    // The central store is reachable again but has no rows, so 41 can only come from serial 40 in
    // the catalog. The old file is still present and stays unused.
    gLogDbMssql = 1;
    ASSERT_EQ(read(1, r, "4711"), 0);
    EXPECT_EQ(r.Seriennummer, 41);
    EXPECT_EQ(r.Logdaten_Alt_Benutzt, 0);
}

// The log is empty, so the file for 4711 answers, and the blanks around the part number do not
// prevent finding it. Its highest serial 4 leads to 5, and FA7 has two rows.
TEST_P(LogQueries, OldPerPartFilesAnswerWhenTheLogHasNoRow)
{
    oldFile("4711", {{{"Fertigungsauftrag", "FA7"}, {"Seriennummer", 3}, {"Stueck", 30}},
                     {{"Fertigungsauftrag", "FA7"}, {"Seriennummer", 4}, {"Stueck", 30}},
                     {{"Fertigungsauftrag", "FA6"}, {"Seriennummer", 2}, {"Stueck", 10}}});
    WERKSDATEN_STR r;
    ASSERT_EQ(read(1, r, " 4711 "), 0) << err.toStdString();
    EXPECT_EQ(r.Logdaten_Alt_Existiert, 1);
    EXPECT_EQ(r.Logdaten_Alt_Benutzt, 1);
    EXPECT_EQ(r.Seriennummer, 5);
    EXPECT_EQ(r.Fertigungsauftrag, "FA7");
    EXPECT_EQ(r.Stueck, 30);
    EXPECT_EQ(r.Stueck_Geloggt, 2);
    ASSERT_EQ(read(4, r, "4711"), 0);
    // Entries from an old file list the serials alone, without the times that the log adds.
    EXPECT_EQ(r.Log_Liste, "3,4");
    r.Seriennummer = 4;
    ASSERT_EQ(read(3, r, "4711"), 0);
    EXPECT_EQ(r.Retest, 1);

    // One row in the log is enough to switch the source: the count drops from 2 to 1 and the old
    // file is no longer used.
    bg("4711", "FA7", 100);
    ASSERT_EQ(read(0, r, "4711"), 0);
    EXPECT_EQ(r.Logdaten_Alt_Benutzt, 0);
    EXPECT_EQ(r.Stueck_Geloggt, 1);
}

// The record read calls the log queries itself, so the serial 72 follows from the run 71 without a
// separate call. Passing 1 as the fourth argument leaves the log out and the serial at 0.
TEST_P(LogQueries, TheFactoryRecordReadFillsItsLogFields)
{
    TestStore factory;
    QString e;
    ASSERT_TRUE(factory.create(GetParam(), dir, "factory", e)) << e.toStdString();
    ASSERT_TRUE(factory.insert("Werksdaten", {{"Teilenummer", "4711"}, {"Bezeichnung", "Modul"}}, e)) << e.toStdString();
    gWerksdatenbank_Path = factory.setting();
    bg("4711", "FA3", 70, 0, 12);
    bg("4711", "FA3", 71, 0, 12);
    WERKSDATEN_STR r;
    r.Seriennummer_Geschrieben = 9;
    ASSERT_EQ(DB_ADO_Read_Werksdaten(1, r, "4711", 0, e), 0) << e.toStdString();
    EXPECT_EQ(r.Seriennummer, 72);
    EXPECT_EQ(r.Fertigungsauftrag, "FA3");
    EXPECT_EQ(r.Stueck, 12);
    EXPECT_EQ(r.Stueck_Geloggt, 2);
    EXPECT_EQ(r.Seriennummer_Geschrieben, 0);
    WERKSDATEN_STR skipped;
    ASSERT_EQ(DB_ADO_Read_Werksdaten(1, skipped, "4711", 1, e), 0);
    EXPECT_EQ(skipped.Seriennummer, 0);
}

// ---- sales article ----

TEST_P(LogQueries, ProgrammedModulesOfAnOrder)
{
    bg("VA-1", "VA100", 6, 0, 5, "Programmieren", T0.addSecs(50));
    bg("VA-1", "VA100", 5, 0, 5, "Programmieren", T0);
    bg("VA-1", "VA100", 5, 1, 5, "Programmieren", T0.addSecs(100));
    bg("VA-1", "VA100", 8, 0, 5, "Manuell", T0);
    VERKAUFSARTIKEL_STR r;
    r.Auftrag.ANR = "VA100";
    r.Modul_Seriennummer = 5;
    ASSERT_EQ(readProd(4, r, "VA-1"), 0) << err.toStdString();
    EXPECT_EQ(r.Programmed_Count, 2);
    EXPECT_EQ(r.Prog_History, "6\t09.03.2026 10:00:50,5\t09.03.2026 10:01:40");
    ASSERT_EQ(readProd(3, r, "VA-1"), 0);
    EXPECT_EQ(r.Prog_Count_Before, 1);
    r.Auftrag.ANR = "VA999";
    ASSERT_EQ(readProd(0, r, "VA-1"), 0);
    EXPECT_EQ(r.Programmed_Count, 0);
    EXPECT_EQ(r.Old_Log_DB, 0);
    // The summary does not depend on the order in the record, which is VA999 at this point. All
    // four runs of VA100 count, the manual one and the retest included.
    ASSERT_EQ(readProd(11, r, "VA-1"), 0);
    EXPECT_EQ(r.Prog_History, "VA100\t4 / 5 BGs\t09.03.2026,");
}

// Mode 10 finds the article from the order number alone, so the text stays empty. Of the two
// module names the one with the higher Aenderung wins, although both have the same date.
TEST_P(LogQueries, RepairOrderAndEarlierArticles)
{
    sw("VA-A", "R1", "Modulname", "old name", T0, 0);
    sw("VA-A", "R1", "Modulname", "new name", T0, 1);
    bg("VA-A", "R1", 3, 0, 7, "Programmieren");
    bg("VA-A", "R1", 4, 0, 8, "Programmieren");
    VERKAUFSARTIKEL_STR r;
    r.Auftrag.ANR = "R1";
    ASSERT_EQ(readProd(10, r, ""), 0) << err.toStdString();
    EXPECT_EQ(r.Auftrag.MNR, "VA-A");
    EXPECT_EQ(r.Auftrag.KOMM, "new name");
    EXPECT_EQ(r.Auftrag.MENG, 8);
    EXPECT_EQ(r.Auftrag.Auftrag_OK, 1);
    VERKAUFSARTIKEL_STR none;
    none.Auftrag.ANR = "R2";
    none.Auftrag.MNR = "keep";
    // An unknown order is no error, and the article number already in the record is kept. Mode 5
    // below behaves differently and empties it.
    ASSERT_EQ(readProd(10, none, ""), 0);
    EXPECT_EQ(none.Auftrag.MNR, "keep");

    // serial 3 was programmed as VA-A, an article of part 4711
    sw("VA-A", "VA5", "FA_Artikelnummer", "4711");
    bg("VA-A", "VA5", 3, 0, 1, "Programmieren");
    VERKAUFSARTIKEL_STR p;
    p.Modul_Seriennummer = 3;
    ASSERT_EQ(readProd(5, p, "4711"), 0);
    EXPECT_EQ(p.Auftrag.Auftrag_OK, 1);
    EXPECT_EQ(p.Auftrag.MNR, "VA-A");
    p.Modul_Seriennummer = 4;  // 4 is only in order R1
    ASSERT_EQ(readProd(5, p, "4711"), 0);
    EXPECT_EQ(p.Auftrag.Auftrag_OK, 0);
    EXPECT_EQ(p.Auftrag.MNR, "");
}

// The build time must belong to the same article: 02.02. is stored for VA-2 only, so it does not
// count as used for VA-1.
TEST_P(LogQueries, ProgramBuildAndOtherArticlesWithinFourteenDays)
{
    sw("VA-1", "VA1", "Programmcode_DateTime", "01.02.2026 10:00:00");
    sw("VA-2", "VA2", "Programmcode_DateTime", "02.02.2026 10:00:00");
    VERKAUFSARTIKEL_STR r;
    r.VA_Artikelnummer = "VA-1";
    r.Programmcode_DateTime = "02.02.2026 10:00:00";
    ASSERT_EQ(readProd(12, r, "VA-1"), 0);
    EXPECT_EQ(r.Program_Used_Before, 0);
    r.Programmcode_DateTime = "01.02.2026 10:00:00";
    ASSERT_EQ(readProd(12, r, "VA-1"), 0);
    EXPECT_EQ(r.Program_Used_Before, 1);

    sw("VA-1", "VA1", "FA_Artikelnummer", "4711", T0);
    sw("VA-2", "VA2", "FA_Artikelnummer", "4711", T0);
    sw("VA-2", "VA2", "Programm_Baudrate", "250k", T0);
    // If this row counted, it would be the latest run of serial 9 and mode 14 would return VA-2.
    bg("VA-2", "VA2", 9, 0, 1, "Programmieren", T0.addDays(14));            // exactly 14 days: ignored
    bg("VA-2", "VA2", 9, 0, 1, "Programmieren", T0.addDays(13));            // found
    bg("VA-1", "VA1", 9, 0, 1, "Programmieren", T0.addDays(13).addSecs(5)); // the current article
    r.Modul_Seriennummer = 9;
    // Mode 13 skips the current article and finds VA-2, while mode 14 takes the latest run of
    // whichever article and gets VA-1, five seconds later. Only mode 14 is shown to fill the baud
    // rate, for serial 11 below.
    ASSERT_EQ(readProd(13, r, "4711"), 0);
    EXPECT_EQ(r.Other_VA, "VA-2");
    EXPECT_EQ(r.Last_VA_Baudrate, "");
    ASSERT_EQ(readProd(14, r, "4711"), 0);
    EXPECT_EQ(r.Other_VA, "VA-1");
    // Serial 10 has no runs, so the VA-1 left in the record by the previous call must be cleared.
    r.Modul_Seriennummer = 10;
    ASSERT_EQ(readProd(14, r, "4711"), 0);
    EXPECT_EQ(r.Other_VA, "");
    bg("VA-2", "VA2", 11, 0, 1, "Programmieren", T0.addDays(1));
    r.Modul_Seriennummer = 11;
    ASSERT_EQ(readProd(14, r, "4711"), 0);
    EXPECT_EQ(r.Other_VA, "VA-2");
    EXPECT_EQ(r.Last_VA_Baudrate, "250k");
}

TEST_P(LogQueries, OldFilesOfArticles)
{
    // For this one part number the old files are read with their Retest column: two first runs
    // remain of three rows, and serial 2 shows 01.01.20. For part 0815 the same file counts all
    // three.
    gOldLogRetestPartNumber = "4711";
    oldFile("VA-1", {{{"VA_Auftragsnummer", "VA100"}, {"Seriennummer", 2}, {"Pruefdatum", "01.01.20"}, {"Retest", 0}},
                     {{"VA_Auftragsnummer", "VA100"}, {"Seriennummer", 2}, {"Pruefdatum", "02.01.20"}, {"Retest", 1}},
                     {{"VA_Auftragsnummer", "VA100"}, {"Seriennummer", 1}, {"Pruefdatum", "03.01.20"}, {"Retest", 0}}},
            true);
    VERKAUFSARTIKEL_STR r;
    r.Teilenummer = "4711";
    r.Auftrag.ANR = "VA100";
    ASSERT_EQ(readProd(4, r, "VA-1"), 0) << err.toStdString();
    EXPECT_EQ(r.Old_Log_DB, 1);
    EXPECT_EQ(r.Programmed_Count, 2);
    EXPECT_EQ(r.Prog_History, "1\t03.01.20,2\t01.01.20");
    r.Teilenummer = "0815";
    ASSERT_EQ(readProd(0, r, "VA-1"), 0);
    EXPECT_EQ(r.Programmed_Count, 3);

    // the retest part's file without its Retest column
    oldFile("VA-3", {{{"VA_Auftragsnummer", "VA100"}, {"Seriennummer", 2}}});
    r.Teilenummer = "4711";
    // Counting first runs needs the column that this file lacks. The query fails with 3 and shows
    // one prompt titled with the function's name.
    EXPECT_EQ(readProd(0, r, "VA-3"), 3);
    ASSERT_EQ(kivtest::promptHistory().size(), 1u);
    EXPECT_EQ(kivtest::promptHistory()[0].title, "DB_ADO_Read_Logdaten_Produktion");

    // mode 5 from the old file of the part number
    oldFile("0815", {{{"Teilenummer", "0815"}, {"Seriennummer", 77}, {"VA_Artikelnummer", "VA-OLD"}}});
    VERKAUFSARTIKEL_STR p;
    p.Modul_Seriennummer = 77;
    ASSERT_EQ(readProd(5, p, "0815"), 0);
    EXPECT_EQ(p.Old_Log_DB, 1);
    EXPECT_EQ(p.Auftrag.Auftrag_OK, 1);
    EXPECT_EQ(p.Auftrag.MNR, "VA-OLD");
}

KIV_ALL_BACKENDS(LogQueries);

// ---- structure check ----

struct CheckCase {
    // Also used as the name of the generated test, so it must be unique and contain only letters,
    // digits and underscores.
    const char* name;
    // Runs after the complete log schema has been created, so a case only describes its difference
    // from a good store; SELECT 1 changes nothing.
    const char* extra;  // statements after the log schema
    int expected;
};
void PrintTo(const CheckCase& c, std::ostream* os) { *os << c.name; }

class LogStructure : public ::testing::TestWithParam<CheckCase> {};

TEST_P(LogStructure, TablesByExactName)
{
    kivtest::ScratchDir dir;
    const QString file = dir.file("log.db");
    QString err;
    ASSERT_TRUE(makeSqliteFile(file, schemaScript("log", Backend::Sqlite) + ";" + GetParam().extra, err)) << err.toStdString();
    EXPECT_EQ(DB_ADO_Check_IDNrVerwaltung(file).toInt(), GetParam().expected);
}

// A good store gives 0, and 6 stands for a wrong structure. Article tables lead to refusal even
// when the expected tables exist, and a view may take the place of a table. SQLite ignores case in
// table names, so Baugruppen has to be dropped before the lower-case one can be created; the check
// itself still tells them apart.
INSTANTIATE_TEST_SUITE_P(
    Cases, LogStructure,
    ::testing::Values(CheckCase{"good", "SELECT 1", 0},
                      CheckCase{"va_baugruppen", "CREATE TABLE \"VA_Baugruppen\" (a INTEGER)", 6},
                      CheckCase{"va_swdaten", "CREATE TABLE \"VA_SWDaten\" (a INTEGER)", 6},
                      CheckCase{"hwdaten_view", "DROP TABLE \"HWDaten\"; CREATE TABLE h (a INTEGER); CREATE VIEW \"HWDaten\" AS SELECT * FROM h", 0},
                      CheckCase{"no_hwdaten", "DROP TABLE \"HWDaten\"", 6},
                      CheckCase{"lower_case", "DROP TABLE \"Baugruppen\"; CREATE TABLE \"baugruppen\" (a INTEGER)", 6}),
    [](const auto& i) { return std::string(i.param.name); });

// A file that cannot be found gives the same 6 as a wrong structure. The server half is skipped,
// with the reason, when no PostgreSQL server is available; otherwise one added table turns the
// same store from 0 to 6.
TEST(LogStructure, MissingFileAndServerStore)
{
    EXPECT_EQ(DB_ADO_Check_IDNrVerwaltung("/nonexistent/log.db").toInt(), 6);
    QString why;
    if (!pgServer(&why))
        GTEST_SKIP() << why.toStdString();
    kivtest::ScratchDir dir;
    TestStore s;
    QString err;
    ASSERT_TRUE(s.create(Backend::OdbcPostgres, dir, "log", err)) << err.toStdString();
    EXPECT_EQ(DB_ADO_Check_IDNrVerwaltung(s.setting()).toInt(), 0);
    ASSERT_TRUE(s.run("CREATE TABLE \"VA_Baugruppen\" (a INTEGER)", err));
    EXPECT_EQ(DB_ADO_Check_IDNrVerwaltung(s.setting()).toInt(), 6);
}

TEST(LogStructure, TheMenuTakesAGoodStoreAndRefusesOneWithArticleTables)
{
    using kiv::menu::toolPort;
    // The port is shared by the whole process, so its functions are saved here and put back at the
    // end.
    const kiv::menu::ToolPort saved = toolPort();
    kivtest::clearPromptHistory();
    P::setScriptedHandler([](const P::Request& r) { return P::defaultAnswer(r); });
    // The real structure check is connected, while saving and the caption are replaced by stubs,
    // so the outcome depends only on the chosen file.
    toolPort().checkIdnrVerwaltung = [](const QString& p) { return DB_ADO_Check_IDNrVerwaltung(p).toInt(); };
    toolPort().saveConfig = [](const QString&) { return 0; };
    toolPort().refreshCaption = [] {};
    kivtest::ScratchDir dir;
    const QString good = dir.file("good.mdb"), bad = dir.file("bad.mdb");
    QString err;
    ASSERT_TRUE(makeSqliteFile(good, schemaScript("log", Backend::Sqlite), err));
    ASSERT_TRUE(makeSqliteFile(bad, schemaScript("log", Backend::Sqlite) + ";CREATE TABLE \"VA_Baugruppen\" (a INTEGER)", err));
    QString chosen = good;
    // Captures by reference, so assigning chosen later changes what the file dialog returns.
    toolPort().openFile = [&](const kiv::menu::FileChoice&) { return std::optional<QString>(chosen); };
    QString path = "/alt.mdb";
    int16_t ok = 0;
    kiv::menu::chooseLogdatenbank(path, ok);
    EXPECT_EQ(path, good);
    EXPECT_TRUE(kivtest::promptHistory().empty());
    chosen = bad;
    kiv::menu::chooseLogdatenbank(path, ok);
    // The refused file leaves the accepted path in place, and exactly one message is shown.
    EXPECT_EQ(path, good);
    ASSERT_EQ(kivtest::promptHistory().size(), 1u);
    EXPECT_EQ(kivtest::promptHistory()[0].text, "Datenbank IDNrVerwaltung ist falsch. Sie hat nicht die erwartete Struktur!");
    toolPort() = saved;
    P::clearScriptedHandler();
}

} // namespace

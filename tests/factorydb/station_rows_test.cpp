// Production error rows and station rows in the factory store, on every back-end.
#include "factorydb/factory_event_port.h"
#include "factorydb/factorydb_services.h"
#include "factorydb/station_rows.h"
#include "tests/factorydb/factory_fixture.h"
#include "shell/settings/settings_production.h"

using namespace kivtest::factory;
namespace st = kiv::factorydb::store;

namespace {

// Saves station rows and error rows through the two DB_ADO_Save functions, then reads the tables
// back with plain SQL to see what was stored. Inputs come from one builder that fixes PC, user,
// domain and time, so expected values can be literals such as "anna / LAB". A save answers 0 when
// it wrote and 3 when it did not. The event port and the store path are shared by the whole
// process, so the fixture clears the port around each test.
PRODUCTION_LOG_STR station(const QString& version, const QString& text)
{
    PRODUCTION_LOG_STR r;
    r.pc_network_name = "PC-07";
    r.pc_user_name = "anna";
    r.domain = "LAB";
    r.prog_version = version;
    r.time = fixedNow();
    r.log_text = text;
    return r;
}

// Brings a date cell to one text form, because a back-end may deliver it as a QDateTime or as
// text. Text passes through unchanged, so it must already be stored as "yyyy-MM-dd HH:mm:ss" to
// match. NULL becomes "<null>", which keeps it apart from an empty string.
QString dateText(const QVariant& v)
{
    if (v.isNull())
        return "<null>";
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime().toString("yyyy-MM-dd HH:mm:ss");
    return v.toString();
}

class StationRows : public FactoryStoreTest {
protected:
    void SetUp() override
    {
        FactoryStoreTest::SetUp();
        setFactoryEventPort({});
    }
    void TearDown() override
    {
        // A test may have installed callbacks that capture its local variables by reference;
        // clearing the port here keeps them from being called once those locals are gone.
        setFactoryEventPort({});
        FactoryStoreTest::TearDown();
    }
    // Opens its own connection for each call, so a test sees what the save left in the store and
    // not the state of the connection that wrote it.
    st::Rows rows(const QString& sql)
    {
        st::ScopedConnection c(st::StoreSpec::fromSetting(store.setting()));
        const st::QueryResult q = c.query(sql);
        // EXPECT and not ASSERT, because ASSERT returns without a value and this method returns
        // rows.
        EXPECT_TRUE(q.ok) << q.error.toStdString();
        return q.rows;
    }
};

TEST_P(StationRows, TheFirstStatusOfAStationMakesItsRow)
{
    PRODUCTION_LOG_STR r = station("V1.39.1", "STAT_OK");
    EXPECT_EQ(DB_ADO_Save_Produktion_Auto_Updater(4, r).toInt(), 0);
    // The quotes keep the mixed-case names intact on servers that fold unquoted identifiers.
    const st::Rows t = rows("SELECT \"PC_Zusatz\", \"Version\", \"Datum_Update\", \"Bemerkung\", \"Datum_Status\", "
                            "\"Status\" FROM \"Produktion_Auto_Updater\" WHERE \"PC_Name\" = 'PC-07'");
    ASSERT_EQ(t.size(), 1u);
    EXPECT_EQ(t.values[0][0].toString(), "anna / LAB");
    EXPECT_EQ(t.values[0][1].toString(), "V1.39.1");
    // Mode 4 fills the status pair only; the update date and the remark stay NULL, not empty,
    // until an update is saved.
    EXPECT_EQ(dateText(t.values[0][2]), "<null>");
    EXPECT_TRUE(t.values[0][3].isNull());
    EXPECT_EQ(dateText(t.values[0][4]), "2026-03-09 14:05:06");
    EXPECT_EQ(t.values[0][5].toString(), "STAT_OK");
    EXPECT_TRUE(boxes().empty());
}

TEST_P(StationRows, AnEmptyVersionKeepsTheStoredOneAndEachModeKeepsItsColumns)
{
    PRODUCTION_LOG_STR update = station("V1.40.0", "Update auf V1.40.0");
    EXPECT_EQ(DB_ADO_Save_Produktion_Auto_Updater(0, update).toInt(), 0);
    // Same PC as the update before, but with no version and another user, to show which columns
    // the second save replaces.
    PRODUCTION_LOG_STR status = station("", "STAT_OK");
    status.pc_user_name = "bert";
    EXPECT_EQ(DB_ADO_Save_Produktion_Auto_Updater(4, status).toInt(), 0);
    const st::Rows t = rows("SELECT \"PC_Zusatz\", \"Version\", \"Bemerkung\", \"Status\" FROM \"Produktion_Auto_Updater\"");
    // Both saves carry PC-07, so a single row means that the second one changed the first one's
    // row.
    ASSERT_EQ(t.size(), 1u);
    EXPECT_EQ(t.values[0][0].toString(), "bert / LAB");
    EXPECT_EQ(t.values[0][1].toString(), "V1.40.0");
    EXPECT_EQ(t.values[0][2].toString(), "Update auf V1.40.0");
    EXPECT_EQ(t.values[0][3].toString(), "STAT_OK");
}

TEST_P(StationRows, OtherModesWriteNothing)
{
    PRODUCTION_LOG_STR r = station("V1", "x");
    QString err;
    // Mode 2 is refused by both functions. Mode 0 is valid for the station row, yet the error row
    // refuses it and takes 1.
    EXPECT_EQ(DB_ADO_Save_Produktion_Auto_Updater(2, r).toInt(), 3);
    EXPECT_EQ(DB_ADO_Save_Logdaten_Fehler(2, r, err), 3);
    EXPECT_EQ(DB_ADO_Save_Logdaten_Fehler(0, r, err), 3);
    EXPECT_TRUE(rows("SELECT * FROM \"Produktion_Auto_Updater\"").empty());
    EXPECT_TRUE(rows("SELECT * FROM \"Produktion_Fehler\"").empty());
}

TEST_P(StationRows, AnErrorRowHoldsTheRunUnchanged)
{
    PRODUCTION_LOG_STR r = station("V1.39.1", "Schritt 1 ok\r\nSchritt 2: Zeitüberschreitung");
    r.order_number = "VA123456";
    r.module_number = "700100";
    // The apostrophes would end an SQL literal early if the value were pasted in unescaped; the
    // log text adds line breaks and an umlaut for the same round trip.
    r.module_name = "Modul 'A'";
    r.order_user = "Anna";
    r.status_text = "Programmieren [ProgBox=ON]";
    r.log_title = "Fehler beim Flashen";
    QString err;
    ASSERT_EQ(DB_ADO_Save_Logdaten_Fehler(1, r, err), 0) << err.toStdString();
    const st::Rows t = rows("SELECT * FROM \"Produktion_Fehler\"");
    ASSERT_EQ(t.size(), 1u);
    // Looks cells up by column name, so the test does not depend on the column order that SELECT *
    // gives.
    const auto v = [&](const char* c) { return t.values[0][t.column(c)]; };
    EXPECT_EQ(v("PC_Name").toString(), "PC-07");
    EXPECT_EQ(v("PC_Zusatz").toString(), "anna / LAB");
    EXPECT_EQ(dateText(v("Datum")), "2026-03-09 14:05:06");
    EXPECT_EQ(v("Auftragsnummer").toString(), "VA123456");
    EXPECT_EQ(v("Artikelbeschreibung").toString(), "Modul 'A'");
    EXPECT_EQ(v("Fortschritt").toString(), "Programmieren [ProgBox=ON]");
    EXPECT_EQ(v("Fehlerbeschreibung").toString(), "Fehler beim Flashen");
    EXPECT_EQ(v("Log").toString(), "Schritt 1 ok\r\nSchritt 2: Zeitüberschreitung");
}

TEST_P(StationRows, AMissingStoreWritesNothingAndShowsNothing)
{
    if (!isSqliteFile())
        GTEST_SKIP() << "a server store has no file";
    // Points the store setting at a file this test never creates. Both saves must then answer 3
    // without a message box, unlike the locked store below.
    gWerksdatenbank_Path = dir.file("none.db");
    PRODUCTION_LOG_STR r = station("V1", "x");
    QString err;
    EXPECT_EQ(DB_ADO_Save_Produktion_Auto_Updater(0, r).toInt(), 3);
    EXPECT_EQ(DB_ADO_Save_Logdaten_Fehler(1, r, err), 3);
    EXPECT_TRUE(boxes().empty());
}

TEST_P(StationRows, AStoreHeldByAnotherWriterGivesTheEventOrTheTwoPartBox)
{
    if (GetParam() != Backend::Sqlite)
        GTEST_SKIP() << "the embedded store shows the lock";
    const QString file = st::StoreSpec::fromSetting(store.setting()).target;
    st::ScopedConnection writer(st::StoreSpec::fromSetting(store.setting()));
    // BEGIN IMMEDIATE takes SQLite's write lock at once, without changing a row, so the saves
    // below meet a store that exists but cannot be written.
    ASSERT_TRUE(writer.exec("BEGIN IMMEDIATE").ok);

    std::vector<std::pair<int16_t, QString>> events;
    FactoryEventPort port;
    port.eventStoreExists = [] { return true; };
    port.recordEvent = [&](int16_t type, const QString& title) {
        events.emplace_back(type, title);
        return int16_t(0);
    };
    setFactoryEventPort(port);
    PRODUCTION_LOG_STR r = station("V1", "STAT_OK");
    EXPECT_EQ(DB_ADO_Save_Produktion_Auto_Updater(4, r).toInt(), 3);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].first, 50);
    EXPECT_TRUE(events[0].second.contains(file));
    // The recorded event takes the place of the box; the user must not get both.
    EXPECT_TRUE(boxes().empty());

    // Only this answer changes and recordEvent stays set, so the switch from event to box hangs on
    // eventStoreExists alone.
    port.eventStoreExists = [] { return false; };
    setFactoryEventPort(port);
    EXPECT_EQ(DB_ADO_Save_Produktion_Auto_Updater(4, r).toInt(), 3);
    ASSERT_EQ(boxes().size(), 1u);
    EXPECT_EQ(boxes()[0].title, "DB_ADO_Save_Produktion_Auto_Updater");
    // Only the end of the text is fixed, and it names the bare file, whereas the event title holds
    // the full target.
    EXPECT_TRUE(boxes()[0].text.endsWith("\r\nHat jemand die " + QFileInfo(file).fileName() +
                                         " exklusiv geöffnet oder ist sie schreibgeschützt?\r\n"))
        << boxes()[0].text.toStdString();
    writer.exec("ROLLBACK");
}

// TEST_P bodies run only once their suite is instantiated with parameters, which is left to this
// macro.
KIV_ALL_BACKENDS(StationRows);

} // namespace

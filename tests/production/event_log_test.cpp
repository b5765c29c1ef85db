// The production event store: this PC's state row, the event rows, the title cut, the
// missing and the failing store, on real SQLite files.
#include "records/production_globals.h"
#include "production/production_log.h"
#include "shell/settings/settings_production.h"
#include "shell/settings/settings_stores.h"
#include "shell/texts/lng.h"
#include "tests/production/production_fixture.h"

#include <QElapsedTimer>
#include <QFile>
#include <QLoggingCategory>
#include <QSqlQuery>
#include <QThread>
#include <future>
#include <thread>

namespace {

using kivtest::production::ProductionStores;

// Calls the store with flags in its own form, -1 for true and 0 for false, in named variables that
// are handed over as arguments. The result is the call's status: 0 when nothing failed, 3 when the
// write failed.
int16_t writeEvent(PRODUCTION_LOG_STR& rec, bool row, bool silent = false)
{
    int16_t w = row ? -1 : 0;
    int16_t s = silent ? -1 : 0;
    return int16_t(Production_Log_DB_Status(rec, w, s).toInt());
}

class EventStore : public ProductionStores {};

TEST_F(EventStore, FirstEventInsertsTheStateRowLaterOnesUpdateIt)
{
    makeEventStore();
    PRODUCTION_LOG_STR a;
    Production_Log_Fill(a, 0, 1, 1, QString());
    a.log_title = "Programm geöffnet (kein Produktionsfenster)...";
    a.log_text = "KIV_Flasher_Version=0";
    EXPECT_EQ(writeEvent(a, true), 0);
    auto st = events("SELECT pc_network_name, pc_user_name, prog_state, order_user, prog_version FROM pc_states");
    ASSERT_EQ(st.size(), 1u);
    EXPECT_EQ(st[0][0].toString(), "PC-PROD-7");
    EXPECT_EQ(st[0][1].toString(), "bediener");
    EXPECT_EQ(st[0][2].toInt(), 1);
    EXPECT_EQ(st[0][3].toString(), "User n/a");
    EXPECT_EQ(st[0][4].toString(), kiv::production::eventProgramVersion());

    // The second event comes from the same PC with a new state and operator. It is written without
    // an event row, so the state row has to change in place while pc_logs still holds only the
    // first event.
    PRODUCTION_LOG_STR b;
    gUser.Name = "Eva Muster";
    // The record is filled after the operator's name is set, so the new name reaches order_user;
    // the first record was stored with "User n/a".
    Production_Log_Fill(b, 0, 2, 11, QString());
    EXPECT_EQ(writeEvent(b, false), 0);
    st = events("SELECT prog_state, order_user FROM pc_states");
    ASSERT_EQ(st.size(), 1u);
    EXPECT_EQ(st[0][0].toInt(), 2);
    EXPECT_EQ(st[0][1].toString(), "Eva Muster");
    const auto logs = events("SELECT log_type, log_category, log_title, log_text, prog_state FROM pc_logs");
    ASSERT_EQ(logs.size(), 1u) << "writeLog false adds no event row";
    EXPECT_EQ(logs[0][0].toInt(), 1);
    EXPECT_EQ(logs[0][2].toString(), "Programm geöffnet (kein Produktionsfenster)...");
    EXPECT_EQ(logs[0][3].toString(), "KIV_Flasher_Version=0");
}

TEST_F(EventStore, LongTitlesAreCutQuotesAreStoredUnchanged)
{
    makeEventStore();
    gUser.Name = "O'Brien \"Chef\"";
    gVA.Auftrag.ANR = "VA25'01";
    gVA.VA_Artikelnummer = "VA500001";
    gVA.Artikelbezeichnung = "Steuergerät 'groß'";
    // With no software version given, the name of the program file is what must appear in
    // module_sw_version.
    gVA.Programm_SW_Version.clear();
    gVA.Programmcode_Name = "app_v2.s19";
    gVA.Auftrag.MENG = 10;
    gVA.Programmed_Count = 3;
    PRODUCTION_LOG_STR r;
    Production_Log_Fill_Order(r, 1, 5, 50, 0);
    r.log_title = QString(300, QLatin1Char('x'));
    // Quotes, a semicolon and a DROP statement would break or change an SQL statement put together
    // from plain text. Reading the row back from pc_logs unchanged shows that the text was handled
    // as a value and that the table still exists.
    r.log_text = "Fehler: 'a' \"b\"; DROP TABLE pc_logs;--";
    EXPECT_EQ(writeEvent(r, true), 0);
    const auto logs = events("SELECT log_title, log_text, order_user, order_number, module_name, module_sw_version, "
                             "order_count_max, order_count_done, log_category FROM pc_logs");
    ASSERT_EQ(logs.size(), 1u);
    // The title is cut to 255 characters in total: of the 300 given, 252 stay and three dots
    // follow.
    EXPECT_EQ(logs[0][0].toString(), QString(252, QLatin1Char('x')) + "...");
    EXPECT_EQ(logs[0][1].toString(), "Fehler: 'a' \"b\"; DROP TABLE pc_logs;--");
    EXPECT_EQ(logs[0][2].toString(), "O'Brien \"Chef\"");
    EXPECT_EQ(logs[0][3].toString(), "VA25'01");
    EXPECT_EQ(logs[0][4].toString(), "Steuergerät 'groß'");
    EXPECT_EQ(logs[0][5].toString(), "app_v2.s19");
    EXPECT_EQ(logs[0][6].toInt(), 10);
    EXPECT_EQ(logs[0][7].toInt(), 3);
    EXPECT_EQ(logs[0][8].toInt(), 1);
}

// One production mode, fa not 0 for FA and 0 for VA, with the text stored when the order has no
// number.
struct EmptyOrderCase {
    int16_t fa;
    const char* expected;
};
// GoogleTest finds this function by the argument's type and uses it to print the parameter;
// without it the struct would be shown as raw bytes.
void PrintTo(const EmptyOrderCase& c, std::ostream* os) { *os << (c.fa ? "FA" : "VA"); }
class EmptyOrder : public ProductionStores, public ::testing::WithParamInterface<EmptyOrderCase> {};

TEST_P(EmptyOrder, IsStoredAsThePlaceholder)
{
    makeEventStore();
    PRODUCTION_LOG_STR r;
    // No order data is set before the fill, so the number is empty. The mode alone decides the
    // prefix of the placeholder, and the box number is stored as 0.
    Production_Log_Fill_Order(r, 0, 4, 30, GetParam().fa);
    EXPECT_EQ(writeEvent(r, true), 0);
    const auto logs = events("SELECT order_number, order_prog_box FROM pc_logs");
    ASSERT_EQ(logs.size(), 1u);
    EXPECT_EQ(logs[0][0].toString(), GetParam().expected);
    EXPECT_EQ(logs[0][1].toInt(), 0);
}
INSTANTIATE_TEST_SUITE_P(Modes, EmptyOrder, ::testing::Values(EmptyOrderCase{1, "FAxxxxxx"}, EmptyOrderCase{0, "VAxxxxxx"}));

// Counters at namespace level, because a Qt message handler is a plain function pointer and cannot
// capture variables. Each case sets them back to 0 before it installs the handler.
int gWarnings = 0;
int gNotes = 0;
// Counts the store's messages by level and ignores the rest. A message belongs to the store if it
// contains the part of text 4561 before its first colon. Warnings count from whatever category
// they come, notes only from kiv.production.events.
void countWarnings(QtMsgType type, const QMessageLogContext& context, const QString& msg)
{
    // the lead words all three texts share, in the language of the run
    if (!msg.contains(LNG_Get_Text(4561).section(u':', 0, 0)))
        return;
    if (type == QtWarningMsg)
        ++gWarnings;
    else if (type == QtInfoMsg && QByteArray(context.category) == "kiv.production.events")
        ++gNotes;
}

// A station without an event store: how it is configured, and how many messages two writes may
// cause in total. A case expects either a warning or a note, not both.
struct MissingStoreCase {
    const char* name;
    bool shareSet;          // ProductionSharePath names a folder without the store
    int16_t productionActive;
    int warnings;           // on standard error
    int notes;              // in the program's log only
};
void PrintTo(const MissingStoreCase& c, std::ostream* os) { *os << c.name; }

class MissingStore : public EventStore, public ::testing::WithParamInterface<MissingStoreCase> {};

TEST_P(MissingStore, WritesNothingReturnsZeroAndSaysSoOnce)
{
    const MissingStoreCase& c = GetParam();
    // With shareSet the fixture's path stays as it is; no store was made there, so the folder is
    // known but the file is missing.
    if (!c.shareSet)
        gProductionShare_Path.clear();
    gProductionActive = c.productionActive;
    gWarnings = gNotes = 0;
    // The info level of this category is switched on so that the notes reach the handler. The
    // empty rules set after the writes take the change back for later tests.
    QLoggingCategory::setFilterRules(QStringLiteral("kiv.production.events.info=true"));
    const auto old = qInstallMessageHandler(countWarnings);
    PRODUCTION_LOG_STR r;
    Production_Log_Fill(r, 0, 1, 1, QString());
    EXPECT_EQ(writeEvent(r, true), 0);
    // The same event is written a second time on purpose: the totals of one message below hold
    // only if the second call stays quiet.
    EXPECT_EQ(writeEvent(r, true), 0);
    qInstallMessageHandler(old);
    QLoggingCategory::setFilterRules(QString());
    EXPECT_EQ(gWarnings, c.warnings);
    EXPECT_EQ(gNotes, c.notes);
    EXPECT_FALSE(QFile::exists(eventsFile)) << "the program never creates the event store";
    EXPECT_TRUE(boxes().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MissingStore,
    ::testing::Values(MissingStoreCase{"ShareWithoutTheStore", true, 0, 1, 0},
                      MissingStoreCase{"NoProductionSettingAtAll", false, 0, 0, 1},
                      MissingStoreCase{"ProductionStationWithoutShare", false, 1, 1, 0}),
    [](const auto& i) { return std::string(i.param.name); });

// A failing write under each setting that decides about the message box, with the number of boxes
// expected. One is shown only when the call is not silent and the error handlers are on.
struct FailCase {
    const char* name;
    bool silent;
    bool handlersOn;
    size_t boxes;
};
void PrintTo(const FailCase& c, std::ostream* os) { *os << c.name; }
class FailingStore : public ProductionStores, public ::testing::WithParamInterface<FailCase> {};

TEST_P(FailingStore, ReturnsThreeWritesNothingAndShowsABoxUnlessSilent)
{
    // a store without its event table: the state row is rolled back with the failed insert
    ASSERT_TRUE(kivtest::production::runScript(eventsFile, kivtest::production::sourcePath("factorydb/schema/production_events_sqlite.sql"),
                                               {"DROP TABLE pc_logs"}));
    gErrorHandlersOn = GetParam().handlersOn;
    PRODUCTION_LOG_STR r;
    Production_Log_Fill(r, 0, 1, 1, QString());
    r.log_title = "t";
    EXPECT_EQ(writeEvent(r, true, GetParam().silent), 3);
    // pc_states itself is intact, so its row could have been written on its own. Finding it empty
    // shows that the failed insert into pc_logs took the state row back with it.
    EXPECT_TRUE(events("SELECT * FROM pc_states").empty()) << "one transaction per call";
    ASSERT_EQ(boxes().size(), GetParam().boxes);
    if (!boxes().empty()) {
        EXPECT_EQ(boxes()[0].title, "Production_Log_DB_Status");
        EXPECT_TRUE(boxes()[0].text.startsWith("ERROR: \"")) << boxes()[0].text.toStdString();
    }
    // The flag is global and would otherwise stay on for the tests that follow.
    gErrorHandlersOn = false;
}
INSTANTIATE_TEST_SUITE_P(Cases, FailingStore,
                         ::testing::Values(FailCase{"shown", false, true, 1}, FailCase{"silent", true, true, 0},
                                           FailCase{"handlersOff", false, false, 0}),
                         [](const auto& i) { return std::string(i.param.name); });

// Another station's write transaction on the store, from a thread with a connection of its
// own, held for holdMs; the constructor returns once the store is held.
class OtherStation {
public:
    // Starts the thread and blocks on the future until the thread reports whether it got the lock,
    // so the caller never races against the lock being taken. The promise is moved into the
    // lambda, which has to be mutable for set_value.
    OtherStation(const QString& file, int holdMs)
    {
        std::promise<bool> held;
        std::future<bool> heldNow = held.get_future();
        m_thread = std::thread([file, holdMs, held = std::move(held)]() mutable {
            const QString name = QStringLiteral("other-station");
            {
                // The connection is opened, used and removed inside the thread, because Qt allows
                // a database connection to be used only in the thread that created it.
                QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", name);
                db.setDatabaseName(file);
                // BEGIN EXCLUSIVE takes the write lock at once, with nothing written yet. The lock
                // belongs to the connection and not to the temporary query, so it lasts until the
                // COMMIT.
                const bool ok = db.open() && QSqlQuery(db).exec("BEGIN EXCLUSIVE");
                held.set_value(ok);
                if (ok) {
                    QThread::msleep(holdMs);
                    QSqlQuery(db).exec("COMMIT");
                }
                db.close();
            }
            // The inner block has ended by now, so no QSqlDatabase object refers to the connection
            // any more; removing it while one still did would make Qt warn.
            QSqlDatabase::removeDatabase(name);
        });
        m_held = heldNow.get();
    }
    // Waits for the thread to finish its hold and close the connection. Destroying a std::thread
    // that was not joined would end the program.
    ~OtherStation() { m_thread.join(); }
    bool held() const { return m_held; }

private:
    std::thread m_thread;
    bool m_held = false;
};

QStringList gStoreWarnings;
// Keeps the whole text of each warning, so that a test can check the wording as well as the
// number. The list has to be cleared before use.
void keepWarnings(QtMsgType type, const QMessageLogContext&, const QString& msg)
{
    if (type == QtWarningMsg)
        gStoreWarnings << msg;
}

// A station holding the store longer than one busy wait of a connection (2 s): the event
// waits for it and arrives, with no box and no warning.
TEST_F(EventStore, AnEventWaitsForAnotherStationsWriteAndArrives)
{
    makeEventStore();
    gErrorHandlersOn = true;
    gStoreWarnings.clear();
    PRODUCTION_LOG_STR r;
    Production_Log_Fill(r, 0, 1, 1, QString());
    r.log_title = "nach der Sperre";
    {
        // A hold of 4000 ms is twice the single busy wait of 2 s, so the write succeeds only if
        // the call goes on trying after the first wait has run out.
        OtherStation other(eventsFile, 4000);
        ASSERT_TRUE(other.held());
        const auto old = qInstallMessageHandler(keepWarnings);
        EXPECT_EQ(writeEvent(r, true), 0);
        qInstallMessageHandler(old);
    }
    gErrorHandlersOn = false;
    EXPECT_TRUE(boxes().empty());
    EXPECT_TRUE(gStoreWarnings.isEmpty()) << gStoreWarnings.join('\n').toStdString();
    const auto logs = events("SELECT log_title FROM pc_logs");
    ASSERT_EQ(logs.size(), 1u);
    EXPECT_EQ(logs[0][0].toString(), "nach der Sperre");
    EXPECT_EQ(events("SELECT * FROM pc_states").size(), 1u);
}

// A store held for longer than the call waits: 3 once the wait is over, nothing written,
// and standard error names the store and that it is locked.
TEST_F(EventStore, LockedStoreGivesThreeAfterTheBusyWait)
{
    makeEventStore();
    const QString name = "locker";
    gStoreWarnings.clear();
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", name);
        db.setDatabaseName(eventsFile);
        ASSERT_TRUE(db.open());
        QSqlQuery q(db);
        // The lock is held by this same thread, which is then busy inside the write. Nothing can
        // release it in the meantime, so the call has to run into its own limit.
        ASSERT_TRUE(q.exec("BEGIN EXCLUSIVE"));
        gErrorHandlersOn = true;
        PRODUCTION_LOG_STR r;
        Production_Log_Fill(r, 0, 1, 1, QString());
        const auto old = qInstallMessageHandler(keepWarnings);
        QElapsedTimer waited;
        waited.start();
        // The call is silent although the error handlers are on, so the failure may show only in
        // the status and in the warning, not in a box.
        EXPECT_EQ(writeEvent(r, true, true), 3);
        const qint64 ms = waited.elapsed();
        qInstallMessageHandler(old);
        // The lower bound shows that the whole wait was used before giving up. The upper one
        // leaves 20 s of slack for a slow machine and still catches a call that goes on much
        // longer.
        EXPECT_GE(ms, kiv::production::kEventStoreWaitMs);
        EXPECT_LT(ms, kiv::production::kEventStoreWaitMs + 20000) << "the wait has its bound";
        EXPECT_TRUE(boxes().empty());
        // The lock has to go before the check of pc_states below, which reads the same file
        // through another connection.
        q.exec("ROLLBACK");
        db.close();
        gErrorHandlersOn = false;
    }
    QSqlDatabase::removeDatabase(name);
    EXPECT_TRUE(events("SELECT * FROM pc_states").empty());
    // However often the call tried during the wait, it reports the failure once.
    ASSERT_EQ(gStoreWarnings.size(), 1) << gStoreWarnings.join('\n').toStdString();
    EXPECT_TRUE(gStoreWarnings[0].contains(eventsFile)) << gStoreWarnings[0].toStdString();
    EXPECT_TRUE(gStoreWarnings[0].contains("database is locked")) << gStoreWarnings[0].toStdString();
}

} // namespace

// A command-line flash with ProductionSharePath set and the production event store in every
// unusable shape, through the program as a process: the flash goes on, and standard error
// names the store and the reason once. A sound store gets the flash's event row instead.
#include "tests/common/flash_cmd_rig.h"
#include "shell/texts/lng.h"
#include "tests/common/sql_script.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include <ostream>

namespace {

using flashcmd::Rig;
using flashcmd::RunResult;

// Start address of the 256 bytes to flash. It is used for the S19 file and again for the expected
// image, so the two always agree.
constexpr uint32_t kStart = 0x1900;

// The states in which the program may find the store; Sound is the only one in which an event can
// be recorded.
enum class Shape { Sound, Folder, TableMissing, OtherColumns, NotADatabase };

struct StoreCase {
    const char* name;
    Shape shape;
    const char* reason;   // on standard error after the store's name; nullptr: no warning at all
};
void PrintTo(const StoreCase& c, std::ostream* os) { *os << c.name; }

// Runs the program as its own process against a simulated module, with a scratch folder for its
// settings and the share. Each test makes the store first, then writes the settings, starts the
// simulator and runs the flash.
class EventStoreProcess : public ::testing::TestWithParam<StoreCase> {
protected:
    void SetUp() override { ASSERT_TRUE(rig.ok()) << rig.error().toStdString(); }

    // The store of the shape in share/Production_Events.mdb.
    void makeStore(Shape shape)
    {
        switch (shape) {
        case Shape::Sound:
            ASSERT_TRUE(kivtest::runSqlOnFile(store, kivtest::sqlScriptOf("factorydb/schema/production_events_sqlite.sql")));
            break;
        // The path exists, but as a folder, so a mere test for existence would not notice the
        // problem.
        case Shape::Folder: ASSERT_TRUE(QDir().mkpath(store)); break;
        case Shape::TableMissing: {
            QStringList statements = kivtest::sqlScriptOf("factorydb/schema/production_events_sqlite.sql");
            // Removes the statements that name pc_logs. The check for exactly one remaining
            // statement makes the test fail if the schema grows, instead of quietly testing a
            // different shape.
            statements.removeIf([](const QString& s) { return s.contains("\"pc_logs\""); });
            ASSERT_EQ(statements.size(), 1);
            ASSERT_TRUE(kivtest::runSqlOnFile(store, statements));
            break;
        }
        case Shape::OtherColumns:
            // Both tables exist under their right names but with foreign columns, so the failure
            // comes from the columns and not from a missing table.
            ASSERT_TRUE(kivtest::runSqlOnFile(store, {"CREATE TABLE pc_states (computer TEXT, seen TEXT)",
                                                      "CREATE TABLE pc_logs (computer TEXT, entry TEXT)"}));
            break;
        case Shape::NotADatabase: {
            QFile f(store);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            // 8192 equal bytes do not begin with the header of an SQLite file, so SQLite refuses
            // the file as not being a database.
            f.write(QByteArray(8192, 'k'));
            break;
        }
        }
    }

    // Exit code and standard error of a run as one text, added to the checks so that a failure
    // shows what the program said.
    static std::string report(const RunResult& r)
    {
        return "exit " + std::to_string(r.exitCode) + (r.finished ? "" : " (killed)") + "\n"
               + r.standardError.toStdString();
    }

    // The order of these three members matters: share is built from rig and store from share, and
    // C++ initialises members in the order of their declaration.
    Rig rig;
    QString share = rig.file("share");
    QString store = share + "/Production_Events.mdb";
};

TEST_P(EventStoreProcess, FlashSaysOnceWhyItsEventsAreNotRecorded)
{
    const StoreCase& c = GetParam();
    ASSERT_TRUE(QDir().mkpath(share));
    makeStore(c.shape);
    rig.writeFile("KIV_Tevarin.ini", "[Production]\r\nProductionSharePath=" + share.toLocal8Bit() + "\r\n");
    rig.writeFile("app.s19", flashcmd::s1File(kStart, 256));
    ASSERT_TRUE(rig.startSim({})) << rig.error().toStdString();

    const RunResult r = rig.run({"/FLASH_CMD", "/S19_FILE", "@/app.s19"});
    EXPECT_TRUE(r.finished) << report(r);
    EXPECT_EQ(r.exitCode, 0) << "events that cannot be recorded do not stop a flash\n" << report(r);
    // the warning in the language of the run (German here), from the text table
    const QString warning = kiv::texts::textFor(4560, 1).arg(store, QString());
    if (!c.reason) {
        // Only the words before the first colon are searched for, so none of the messages that
        // begin with this lead may appear, whatever follows.
        EXPECT_FALSE(r.standardError.contains(kiv::texts::textFor(4561, 1).section(':', 0, 0))) << report(r);
        EXPECT_EQ(kivtest::scalarOnSqlite(store, "SELECT COUNT(*) FROM pc_states"), "1") << report(r);
    } else {
        EXPECT_EQ(r.standardError.count(warning), 1) << report(r);
        // Takes what follows the warning up to the end of its line, so the reason has to stand in
        // the same line and cannot be matched by later output.
        const QString after = r.standardError.mid(r.standardError.indexOf(warning) + warning.size()).section('\n', 0, 0);
        EXPECT_TRUE(after.contains(QString::fromLatin1(c.reason), Qt::CaseInsensitive)) << after.toStdString();
    }
    // The simulator is stopped first; its flash is read afterwards and compared with the image of
    // the S19 file.
    ASSERT_TRUE(rig.stopSim());
    EXPECT_EQ(rig.simFlash(), flashcmd::s1Image(kStart, 256)) << "the module was flashed all the same";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EventStoreProcess,
    ::testing::Values(StoreCase{"SoundStore", Shape::Sound, nullptr},
                      StoreCase{"NotAFile", Shape::Folder, "keine Datei"},
                      StoreCase{"ATableMissing", Shape::TableMissing, "no such table: pc_logs"},
                      StoreCase{"OtherColumns", Shape::OtherColumns, "column"},
                      StoreCase{"NotADatabase", Shape::NotADatabase, "not a database"}),
    [](const ::testing::TestParamInfo<StoreCase>& i) { return std::string(i.param.name); });

// A run in English says the same in English, from the text table, with no German in it.
class EventStoreProcessInEnglish : public EventStoreProcess {};

// This is a plain TEST_F on a fixture with parameters, so GetParam must not be called here; the
// shape is given directly.
TEST_F(EventStoreProcessInEnglish, TheWarningIsInTheLanguageOfTheRun)
{
    ASSERT_TRUE(QDir().mkpath(share));
    makeStore(Shape::Folder);
    rig.writeFile("KIV_Tevarin.ini", "[LngPtnr]\r\nLngId=2\r\n[Production]\r\nProductionSharePath=" + share.toLocal8Bit() + "\r\n");
    rig.writeFile("app.s19", flashcmd::s1File(kStart, 256));
    ASSERT_TRUE(rig.startSim({})) << rig.error().toStdString();
    const RunResult r = rig.run({"/FLASH_CMD", "/S19_FILE", "@/app.s19"});
    EXPECT_EQ(r.exitCode, 0) << report(r);
    EXPECT_EQ(r.standardError.count(kiv::texts::textFor(4560, 2).arg(store, QString())), 1) << report(r);
    // The German lead words must be missing too, since a run that printed both languages would
    // pass the count above.
    EXPECT_FALSE(r.standardError.contains(kiv::texts::textFor(4560, 1).section(':', 0, 0))) << report(r);
    ASSERT_TRUE(rig.stopSim());
}

} // namespace

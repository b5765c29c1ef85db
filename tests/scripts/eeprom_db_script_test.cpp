// EEPROM databases to EEPROM_WRITE lines: the lines of a configuration, the choice of a
// configuration in a real SQLite file, the parser taking the lines, and a run of them
// against a simulated module leaving the configuration's bytes in its EEPROM.
#include "flasher/module_data/module_data.h"
#include "scripts/eeprom_db_script.h"
#include "scripts/script_automaton.h"
#include "scripts/script_log.h"
#include "scripts/script_run_port.h"
#include "sim/sim_module.h"
#include "tests/common/test_paths.h"
#include "tests/flasher/protocol_test_support.h"
#include "tests/scripts/script_test_support.h"
#include "tests/common/station_profiles.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <ostream>

using kiv::scripts::eepromLinesFromData;
namespace P = kiv::prompt;

namespace {

// data and lengths are tab-separated lists paired by position: the n-th length gives the byte size
// of the n-th value. result picks what want is compared with.
struct LinesCase {
    const char* name;
    const char* data;
    const char* lengths;
    int16_t result;
    const char* want;   // the script, or the message on 7
};
// GoogleTest finds this overload by argument-dependent lookup, so a failing case is reported by
// its name instead of a dump of the struct's bytes.
void PrintTo(const LinesCase& c, std::ostream* os) { *os << c.name; }

class EepromLines : public ::testing::TestWithParam<LinesCase> {
protected:
    // The expected messages are German literals, so the language has to be set before the
    // conversion builds them.
    void SetUp() override { kivtest::profiles::language(1); }
};

TEST_P(EepromLines, AsTheConfigurationSays)
{
    const LinesCase& c = GetParam();
    QString script = "unchanged", message;
    const int16_t r = eepromLinesFromData(QString::fromUtf8(c.data), QString::fromUtf8(c.lengths), script, message);
    ASSERT_EQ(r, c.result) << message.toStdString();
    // want has two meanings: on 0 it is the complete script, otherwise the error text. The other
    // string is not looked at.
    if (r == 0)
        EXPECT_EQ(script, QString::fromUtf8(c.want));
    else
        EXPECT_EQ(message, QString::fromUtf8(c.want));
}

// Neighbouring values whose length texts are equal share one line, and its offset is the sum of
// the byte lengths before it: 2, 2, 1 puts the last value at 2 + 2 = 4. The comparison is textual,
// so "1" and "01" give two lines although both are UINT8. A value with an empty length is dropped
// and takes no room, so the 3 after x lands at offset 1. Length 3 fails in first place as well as
// later, and five values against four lengths fail before any script is returned.
INSTANTIATE_TEST_SUITE_P(
    Cases, EepromLines,
    ::testing::Values(
        LinesCase{"Bytes", "10\t20\t30", "1\t1\t1", 0, "EEPROM_WRITE 0, UINT8, 10, 20, 30"},
        LinesCase{"WordsThenByteAtTheByteOffset", "1\t2\t3", "2\t2\t1", 0,
                  "EEPROM_WRITE 0, UINT16, 1, 2\r\nEEPROM_WRITE 4, UINT8, 3"},
        LinesCase{"LongsAfterBytes", "1\t2\t3\t4", "1\t1\t4\t4", 0,
                  "EEPROM_WRITE 0, UINT8, 1, 2\r\nEEPROM_WRITE 2, UINT32, 3, 4"},
        LinesCase{"SameLengthOtherText", "1\t2", "1\t01", 0, "EEPROM_WRITE 0, UINT8, 1\r\nEEPROM_WRITE 1, UINT8, 2"},
        LinesCase{"EmptyLengthLeftOut", "1\tx\t3", "1\t\t1", 0,
                  "EEPROM_WRITE 0, UINT8, 1\r\nEEPROM_WRITE 1, UINT8, 3"},
        LinesCase{"LengthThree", "1\t2", "1\t3", 7, "Datenlänge unbekannt: 3"},
        LinesCase{"LengthThreeFirst", "1", "3", 7, "Datenlänge unbekannt: 3"},
        LinesCase{"PieceCountMismatch", "1\t2\t3\t4\t5", "1\t1\t1\t1", 7,
                  "Anzahl der Datensätze der Daten und Datenlaenge ist unterschiedlich!"}),
    [](const auto& info) { return std::string(info.param.name); });

// A database file with table EEPROM_DATA and the given rows (key, date, name, data, lengths).
struct Config {
    int key;
    // ISO text, year first; the choice list shows the same date as day.month.year.
    const char* date;
    const char* name;
    const char* data;
    const char* lengths;
};

// The ASSERT macros return from this helper alone, so a caller goes on after a failure here. With
// withTable false the file is a valid database that lacks EEPROM_DATA, which separates a missing
// table from a missing file.
void makeEepromDb(const QString& path, const std::vector<Config>& rows, bool withTable = true)
{
    {
        // The connection has its own name, so the default connection stays free. The inner block
        // makes db and q go out of scope before the connection is removed.
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "eeprom_fixture");
        // SQLite creates the file when it is opened, so path need not exist yet.
        db.setDatabaseName(path);
        ASSERT_TRUE(db.open());
        QSqlQuery q(db);
        if (!withTable) {
            ASSERT_TRUE(q.exec("CREATE TABLE OTHER (x INTEGER)"));
        } else {
            ASSERT_TRUE(q.exec("CREATE TABLE EEPROM_DATA (Key_Index INTEGER, Datum DATE, Konfiguration TEXT, "
                               "Daten TEXT, Datenlaenge TEXT)"))
                << q.lastError().text().toStdString();
            for (const Config& c : rows) {
                // The placeholders are positional: the bind calls below must keep the column order
                // of the CREATE TABLE statement.
                q.prepare("INSERT INTO EEPROM_DATA VALUES (?, ?, ?, ?, ?)");
                q.addBindValue(c.key);
                q.addBindValue(c.date);
                q.addBindValue(c.name);
                q.addBindValue(c.data);
                q.addBindValue(c.lengths);
                ASSERT_TRUE(q.exec()) << q.lastError().text().toStdString();
            }
        }
        db.close();
    }
    // Qt requires that no QSqlDatabase or QSqlQuery still uses the connection at this point.
    // Removing it lets the next call use the same name for another file.
    QSqlDatabase::removeDatabase("eeprom_fixture");
}

// The older row is inserted first, so a list that shows the newer one on top cannot come from
// insertion order.
const std::vector<Config> kConfigs = {
    {7, "2023-01-05", "old", "1\t2", "1\t1"},
    {9, "2024-06-30", "new", "17\t34\t4660\t22136\t305419896\t255", "1\t1\t2\t2\t4\t1"},
};
// The script for the row "new". Its lengths 1, 1, 2, 2, 4, 1 form four runs, which start at 0, 2,
// 2 + 4 = 6 and 6 + 4 = 10.
const char* kNewLines = "EEPROM_WRITE 0, UINT8, 17, 34\r\nEEPROM_WRITE 2, UINT16, 4660, 22136\r\n"
                        "EEPROM_WRITE 6, UINT32, 305419896\r\nEEPROM_WRITE 10, UINT8, 255";

// Scripted answers stand in for the dialogs, and the requests are kept in order, so a test can
// check what was asked as well as the result.
class EepromDb : public ::testing::Test {
protected:
    void SetUp() override
    {
        kivtest::profiles::language(1);
        // The handler captures this, so it must be cleared before the fixture object goes away;
        // TearDown does that.
        P::setScriptedHandler([this](const P::Request& r) {
            requests.push_back(r);
            P::Answer a;
            // Inputs are answered from the front of the queue. An empty queue answers with
            // nullopt, which cancels, so a retry loop ends even when a test supplies too few
            // texts.
            if (r.kind == P::Request::Kind::Input) {
                if (answers.empty())
                    a.text = std::nullopt;
                else {
                    a.text = answers.front();
                    answers.erase(answers.begin());
                }
            } else {
                // Boxes that offer a retry get it, which leads back to the input box; other boxes
                // are acknowledged.
                a.button = r.style & P::RetryCancel ? P::Retry : P::Ok;
            }
            return a;
        });
    }
    void TearDown() override { P::clearScriptedHandler(); }
    // Joins the message boxes and leaves the input boxes out, so one comparison checks the texts,
    // their number and their order.
    QString boxTexts() const
    {
        QStringList t;
        for (const P::Request& r : requests)
            if (r.kind == P::Request::Kind::MessageBox)
                t << r.text;
        return t.join('|');
    }
    kivtest::ScratchDir dir;
    std::vector<P::Request> requests;
    std::vector<std::optional<QString>> answers;
};

TEST_F(EepromDb, ChoiceListNewestFirstRetryOnARangeMiss)
{
    const QString path = dir.file("EEPROM_DB.MDB");
    makeEepromDb(path, kConfigs);
    // With two rows the valid numbers are 0 and 1, so "2" brings the range message and "0" answers
    // the second input box.
    answers = {QString("2"), QString("0")};
    QString script;
    ASSERT_EQ(DB_ADO_Get_EEPROM_DB_String(path, script), 0) << boxTexts().toStdString();
    EXPECT_EQ(script, QString::fromLatin1(kNewLines));
    // Input, range message, input again: the entries read below need at least these.
    ASSERT_GE(requests.size(), 3u);
    EXPECT_EQ(requests[0].title, LNG_Get_Text(565));
    EXPECT_EQ(requests[0].text, LNG_Get_Text(564) + "\r\n0 = 30.06.2024 => new\r\n1 = 05.01.2023 => old");
    EXPECT_EQ(requests[0].defaultText, "0");
    // The highest valid number, 1 for two rows, stands between the two language texts.
    EXPECT_EQ(requests[1].text, LNG_Get_Text(568) + "1" + LNG_Get_Text(569));
    EXPECT_TRUE(requests[1].text.contains("0 - 1"));

    // Empty text and text that is no number have separate messages, so two boxes appear before the
    // third answer is accepted.
    answers = {QString(""), QString("x"), QString("0.5")};   // halves to even: row 0
    requests.clear();
    script.clear();
    ASSERT_EQ(DB_ADO_Get_EEPROM_DB_String(path, script), 0);
    EXPECT_EQ(boxTexts(), LNG_Get_Text(566) + "|" + LNG_Get_Text(567));
    EXPECT_EQ(script, QString::fromLatin1(kNewLines));

    // 1.5 becomes 2. The retry then finds the queue empty, which cancels the choice with 7.
    answers = {QString("1.5")};   // halves to even: row 2 is out of range, then cancelled
    script = "kept";
    EXPECT_EQ(DB_ADO_Get_EEPROM_DB_String(path, script), 7);
    EXPECT_EQ(script, "kept");
}

TEST_F(EepromDb, MissingFileTableOrRowsAndBadData)
{
    // One string goes through all four calls, so the check at the end shows that none of the
    // failures wrote to it.
    QString script = "kept";
    EXPECT_EQ(DB_ADO_Get_EEPROM_DB_String(dir.file("none.mdb"), script), 6);
    const QString other = dir.file("other.mdb");
    makeEepromDb(other, {}, false);
    EXPECT_EQ(DB_ADO_Get_EEPROM_DB_String(other, script), 6);
    EXPECT_TRUE(requests.empty());   // no message for a missing table
    const QString empty = dir.file("empty.mdb");
    makeEepromDb(empty, {});
    // The table exists but has no rows: the result is 7 with a message, where the missing table
    // gave a silent 6.
    EXPECT_EQ(DB_ADO_Get_EEPROM_DB_String(empty, script), 7);
    EXPECT_EQ(boxTexts(), LNG_Get_Text(571));
    const QString bad = dir.file("bad.mdb");
    makeEepromDb(bad, {{1, "2024-01-01", "three", "1\t2", "1\t3"}});
    // The message about the empty table is still recorded and would otherwise be joined into the
    // next boxTexts.
    requests.clear();
    answers = {QString("0")};
    // The lengths are checked after the choice: row 0 is accepted, then its length 3 is refused.
    EXPECT_EQ(DB_ADO_Get_EEPROM_DB_String(bad, script), 7);
    EXPECT_EQ(boxTexts(), QString::fromUtf8("Datenlänge unbekannt: 3"));
    EXPECT_EQ(requests.back().title, "DB_ADO_Get_EEPROM_DB_String");
    EXPECT_EQ(script, "kept");
}

TEST(EepromScriptLines, ParseWithTheScriptParser)
{
    // The parsed commands live in globals shared between tests, so they are reset before and
    // after.
    kivtest::resetScriptState();
    const auto o = kivtest::parseScriptText(QString::fromLatin1(kNewLines));
    EXPECT_EQ(o.result, 0) << o.errorText.toStdString();
    int writes = 0;
    // Counts by code and not by list size, so the check does not depend on other entries in the
    // list.
    for (const Script_Command& c : gScript_Commands)
        writes += c.Code == SC_EEPROM_WRITE ? 1 : 0;
    EXPECT_EQ(writes, 4);
    kivtest::resetScriptState();
}

// The lines run against a simulated module.
class EepromScriptRun : public ProtocolBusTest {
protected:
    // The ports are in place before the simulated module is started, so nothing runs against ports
    // left by another test.
    void SetUp() override
    {
        kivtest::resetScriptState();
        ProtocolBusTest::SetUp();
        gFlasherVisible = 1;
        gScriptsVisible = 1;
        kiv::scripts::ScriptWindowPort hooks;
        // Collects the text and ignores colour and weight; the test looks for the success message
        // in it.
        hooks.writeLog = [this](const QString& t, int32_t, bool) { log += t; };
        kiv::scripts::setScriptWindowPort(hooks);
        ScriptRunPort p;
        // An empty function, so the end of a run cannot close the test program through this port.
        p.exitProcess = [](int16_t, const QString&) {};
        setScriptRunPort(p);
        start({kivtest::modsimModule(0x123456)});
    }
    void TearDown() override
    {
        setScriptRunPort({});
        gFlasherVisible = 0;
        gScriptsVisible = 0;
        ProtocolBusTest::TearDown();
        kivtest::resetScriptState();
    }
    // Copies the bytes inside the callback, so a snapshot stays as it was while later writes
    // change the module.
    QByteArray eeprom()
    {
        QByteArray e;
        bus->withModule(0, [&](kiv::sim::SimModule& m) { e = m.eeprom(); });
        return e;
    }
    QString log;
};

TEST_F(EepromScriptRun, LeavesTheConfigurationsBytesInTheEeprom)
{
    kivtest::ScratchDir dir;
    const QString path = dir.file("EEPROM_DB.MDB");
    makeEepromDb(path, kConfigs);
    P::setScriptedHandler([](const P::Request& r) {
        P::Answer a;
        if (r.kind == P::Request::Kind::Input)
            a.text = QString("0");
        else
            a.button = 1;
        return a;
    });
    QString script;
    ASSERT_EQ(DB_ADO_Get_EEPROM_DB_String(path, script), 0);
    const auto o = kivtest::parseScriptText(script);
    ASSERT_EQ(o.result, 0) << o.errorText.toStdString();
    // Taken before the first tick; it is the reference for the bytes that must not change.
    const QByteArray before = eeprom();
    Script_Automat_Start();
    // The limit turns a run that hangs into a failed assertion instead of an endless loop.
    for (int i = 0; i < 1000 && gScript_State != 0; ++i)
        Script_Automat();
    ASSERT_EQ(gScript_State, 0);
    // A failed run also returns to state 0, so the success text in the log is what tells the two
    // apart.
    ASSERT_TRUE(log.contains(LNG_Get_Text(2961))) << log.toStdString();
    const QByteArray after = eeprom();
    // the user area starts at byte 512 of the module's EEPROM
    const QByteArray want = QByteArray::fromHex("1122" "12345678" "12345678" "FF");
    // Multi-byte values are stored high byte first: 4660 is 0x1234 and 22136 is 0x5678, together
    // 12 34 56 78, the same bytes as 305419896. The sizes 2 + 4 + 4 + 1 make 11 bytes, 512 to 522.
    EXPECT_EQ(after.mid(512, want.size()).toHex(' '), want.toHex(' '));
    // Puts the old 11 bytes back into a copy of the new content; if it then equals the snapshot,
    // no byte outside the range was touched.
    QByteArray rest = after;
    rest.replace(512, want.size(), before.mid(512, want.size()));
    EXPECT_EQ(rest, before);   // nothing else changed
}

} // namespace

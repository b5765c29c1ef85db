// FACTORYDATA_WRITE against a small SQLite factory and log database made in code, reached
// through the factory-data port as the factory store will bind it.
#include "tests/common/test_paths.h"
#include "tests/scripts/script_test_support.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

using namespace kivtest;

namespace {

// Checks what FACTORYDATA_WRITE takes from a real SQL database while a script is parsed; no run is
// started. SetUp fills a SQLite file in the scratch folder and binds a port whose callbacks find
// the connection again by this name. The parser calls them, and the results show in
// gScript_FactoryData, the error text and the log. The connection has to exist as long as the port
// is bound, so TearDown goes in the opposite order.
const QString kConnection = QStringLiteral("script_factory_fixture");

class ScriptFactorySqlite : public ::testing::Test {
protected:
    void SetUp() override
    {
        resetScriptState();
        {
            // The handles stay inside this block because Qt wants no QSqlDatabase or QSqlQuery
            // alive on a connection when removeDatabase drops it.
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), kConnection);
            db.setDatabaseName(dir.file("factory.sqlite"));
            ASSERT_TRUE(db.open()) << db.lastError().text().toStdString();
            QSqlQuery q(db);
            // B-200 has two log rows under FA1 and one under FA2, with 502 as its highest serial
            // number. A-100 has none. The numbers expected in the tests follow from these rows.
            for (const char* sql : {
                     "CREATE TABLE Werksdaten (Teilenummer TEXT, Bezeichnung TEXT, RelMatrix_Adapter TEXT, "
                     "Modulname TEXT, Geraetetypnummer INTEGER)",
                     "INSERT INTO Werksdaten VALUES ('A-100', 'Door', 'R1', 'DOOR', 12)",
                     "INSERT INTO Werksdaten VALUES ('B-200', 'Seat', 'R2', 'SEAT', 15)",
                     "CREATE TABLE Logdaten (Teilenummer TEXT, Fertigungsauftrag TEXT, Seriennummer INTEGER)",
                     "INSERT INTO Logdaten VALUES ('B-200', 'FA1', 500)",
                     "INSERT INTO Logdaten VALUES ('B-200', 'FA1', 501)",
                     "INSERT INTO Logdaten VALUES ('B-200', 'FA2', 502)",
                 })
                ASSERT_TRUE(q.exec(QString::fromLatin1(sql))) << q.lastError().text().toStdString();
        }
        ScriptFactoryDataPort port;
        port.readPartList = [](WERKSDATEN_STR& rec, QString& err) -> int16_t {
            QSqlQuery q(QSqlDatabase::database(kConnection));
            if (!q.exec(QStringLiteral("SELECT Teilenummer, Bezeichnung, RelMatrix_Adapter FROM Werksdaten "
                                       "ORDER BY Teilenummer"))) {
                err = q.lastError().text();
                return 1;
            }
            // The record may carry a list from an earlier line, so the rows replace it instead of
            // adding to it.
            rec.Liste.clear();
            while (q.next())
                rec.Liste.push_back({q.value(0).toString(), q.value(1).toString(), q.value(2).toString()});
            return 0;
        };
        port.readRecord = [](const QString& tnr, WERKSDATEN_STR& rec, QString& err) -> int16_t {
            QSqlQuery q(QSqlDatabase::database(kConnection));
            q.prepare(QStringLiteral("SELECT Bezeichnung, Modulname, Geraetetypnummer FROM Werksdaten WHERE Teilenummer = ?"));
            // SQLite compares this text with regard to case, so a script that says b-200 finds its
            // row only if the parser hands over B-200.
            q.addBindValue(tnr);
            // A failed query and a missing row are reported alike, as a part number that was not
            // found.
            if (!q.exec() || !q.next()) {
                err = QStringLiteral("part number not found: ") + tnr;
                return 1;
            }
            rec.Teilenummer = tnr;
            rec.Bezeichnung = q.value(0).toString();
            rec.Modulname = q.value(1).toString();
            rec.Geraetetypnummer = int16_t(q.value(2).toInt());
            return 0;
        };
        port.readLogData = [](const QString& tnr, WERKSDATEN_STR& rec, QString& err) -> int16_t {
            QSqlQuery q(QSqlDatabase::database(kConnection));
            // The count covers one order, but the highest serial number spans the whole part
            // number, so orders share one number range. COALESCE turns the missing maximum of a
            // part without log rows into 0, which makes its first serial 1.
            q.prepare(QStringLiteral("SELECT COUNT(*), (SELECT COALESCE(MAX(Seriennummer), 0) FROM Logdaten "
                                     "WHERE Teilenummer = ?) FROM Logdaten WHERE Teilenummer = ? AND Fertigungsauftrag = ?"));
            // Binding follows the question marks: part number for the inner query, then part
            // number and order for the outer one.
            q.addBindValue(tnr);
            q.addBindValue(tnr);
            // The order number is an input here, so the caller has to fill it in before asking for
            // the log data.
            q.addBindValue(rec.Fertigungsauftrag);
            if (!q.exec() || !q.next()) {
                err = q.lastError().text();
                return 1;
            }
            rec.Stueck_Geloggt = int16_t(q.value(0).toInt());
            rec.Seriennummer = q.value(1).toInt() + 1;
            return 0;
        };
        setScriptFactoryDataPort(port);
    }
    void TearDown() override
    {
        // The port goes first, so no callback can reach for a connection that has been removed.
        setScriptFactoryDataPort({});
        QSqlDatabase::removeDatabase(kConnection);
        resetScriptState();
    }
    ScratchDir dir;
};

TEST_F(ScriptFactorySqlite, RecordAndLogCountsComeFromTheDatabase)
{
    const auto o = parseScriptText("FACTORYDATA_WRITE b-200,FA1,5");
    ASSERT_EQ(o.result, 0) << o.errorText.toStdString();
    EXPECT_EQ(gScript_Commands[0].Param1, QStringLiteral("1"));
    EXPECT_EQ(gScript_FactoryData.Modulname, QStringLiteral("SEAT"));
    EXPECT_EQ(gScript_FactoryData.Geraetetypnummer, 15);
    EXPECT_EQ(gScript_FactoryData.Fertigungsauftrag, QStringLiteral("FA1"));
    // Z0 is the line, counted from zero. 503 is 502 + 1, and two of the five pieces are logged
    // under FA1.
    EXPECT_EQ(o.errorText, QStringLiteral("Z0 TNR:B-200 FA: FA1 S/N: 503 (2 / 5)\r\n"));
}

TEST_F(ScriptFactorySqlite, FullOrderAndUnknownPartNumber)
{
    // Two pieces are logged and one is ordered, so the line is refused while parsing, before any
    // module is involved.
    auto o = parseScriptText("FACTORYDATA_WRITE B-200,FA1,1");
    EXPECT_EQ(o.result, 6);
    EXPECT_TRUE(o.errorText.contains(QStringLiteral("Auftrag ist bereits voll: 2 / 1")));
    o = parseScriptText("FACTORYDATA_WRITE C-300,FA1,1");
    EXPECT_EQ(o.result, 6);
    EXPECT_TRUE(o.errorText.contains(QStringLiteral("Teilenummer nicht gefunden: FACTORYDATA_WRITE C-300,FA1,1")));
}

TEST_F(ScriptFactorySqlite, LastFactoryDataLineWins)
{
    const auto o = parseScriptText("FACTORYDATA_WRITE A-100,FA9,3\r\nFACTORYDATA_WRITE B-200,FA2,3");
    ASSERT_EQ(o.result, 0) << o.errorText.toStdString();
    EXPECT_EQ(gScript_FactoryData.Teilenummer, QStringLiteral("B-200"));
    EXPECT_EQ(o.log.count(QStringLiteral("Es wurden Werksdaten mit FACTORYDATA_WRITE angegeben:")), 1);
    // FA2 has a single log row, hence 1 / 3, but the serial is 503 again because the maximum
    // ignores the order.
    EXPECT_TRUE(o.errorText.contains(QStringLiteral("Z1 TNR:B-200 FA: FA2 S/N: 503 (1 / 3)")));
}

} // namespace

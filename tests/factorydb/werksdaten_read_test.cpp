// Reading part numbers and module data from the factory store, and its structure check,
// on every back-end.
#include "factorydb/factorydb_services.h"
#include "factorydb/werksdaten_read.h"
#include "tests/factorydb/factory_fixture.h"
#include "tests/common/recorders.h"
#include "shell/settings/settings_production.h"

#include <QFile>
#include <QTcpServer>

using namespace kivtest::factory;
namespace P = kiv::prompt;

namespace {

// A complete row with values that show conversions: the description has spaces around it,
// HW_BL_active is -1 and Pruefdatum is an old date that the reader replaces. Tests overwrite
// single columns to set up their case.
QVariantMap fullRow(const QString& tnr)
{
    return {
        {"Teilenummer", tnr}, {"Zeichnungsnummer", "Z-100"}, {"Bezeichnung", "  Ventilmodul  "},
        {"HW_Version", "03"}, {"Geraetetypnummer", 17}, {"Pruefdatum", "01.01.99"}, {"Modulname", "VM8"},
        {"Baudrate", 4}, {"Port_nr", 2}, {"Bit_nr", 5}, {"HW_BL_active", -1}, {"Bootloader_ID", 0x1FFFFFF0},
        {"Bootloader_ID_ext", 2}, {"Bootloader_ID_NIBBLE", 1}, {"CAN_HW_Type", 2}, {"Bootloader_CAN_Bus", 3},
        {"IO_DEF_Bezeichnung", "VM"}, {"PEMicro_Image", "NO"}, {"Multiplex_Type", "4712"}, {"Sleep_Type", "4713"},
        {"Testprogramm_Stoppen", 1}, {"Flash_Prog_Active", 0}, {"Flash_Prog_Artikelnr", "A-1"},
        {"Change_Date", "02.02.2020 10:00:00"}, {"Change_Info", "PC; user; DOM;"}, {"RelMatrix_Adapter", "AD1"},
        {"RelMatrix_CAN_Type", "CAN_HS"}, {"RelMatrix_P_GND", "1,2"}, {"RelMatrix_P_12V", "3"},
        {"RelMatrix_P_24V", "4"}, {"RelMatrix_P_CAN_H", "5"}, {"RelMatrix_P_CAN_L", "6"},
        {"RelMatrix_P_CAN_GND", "7"}, {"RelMatrix_P_HW_BL", "8"}, {"RelMatrix_P_HW_BL_GND", 1},
        {"Trace_Codes", 3}, {"Label_Typ", "1;2"}, {"Label_Anzahl", "1;1"}, {"Execute_Special_Routine", 0},
        {"Special_Routine_Link", "4711"},
    };
}

// A null that still carries its type, so the driver can bind it as text; a plain QVariant() has
// none. nullInt() does the same for numbers.
QVariant nullText() { return QVariant(QMetaType::fromType<QString>()); }
QVariant nullInt() { return QVariant(QMetaType::fromType<int>()); }

class WerksdatenRead : public FactoryStoreTest {};

TEST_P(WerksdatenRead, RecordReadFillsTheTableFieldsAndResetsTheRunFields)
{
    insert("Werksdaten", fullRow("4711"));
    WERKSDATEN_STR rec;
    // These values stand for what an earlier run left behind. Version fields and the trace index
    // must be reset, while Operator and Seriennummer must outlive a new read.
    rec.BL_Version = 9;
    rec.SW_Version = "V1";
    rec.Library_Version = 8;
    rec.Trace_Code_Index = 2;
    rec.Operator = "kept";
    rec.Seriennummer = 77;
    QString err;
    ASSERT_EQ(DB_ADO_Read_Werksdaten(1, rec, "4711", 1, err), 0);
    EXPECT_EQ(rec.Teilenummer, "4711");
    EXPECT_EQ(rec.Bezeichnung, "Ventilmodul");
    EXPECT_EQ(rec.Geraetetypnummer, 17);
    // Not the stored 01.01.99 but today's date by the fixed clock: 9 March 2026 gives 09.03.26.
    EXPECT_EQ(rec.Pruefdatum, "09.03.26");
    EXPECT_EQ(rec.HW_BL_active, 1);
    EXPECT_EQ(rec.Bootloader_ID, 0x1FFFFFF0);
    EXPECT_EQ(rec.CAN_HW_Type, 2);
    EXPECT_EQ(rec.Bootloader_CAN_Bus, 3);
    EXPECT_EQ(rec.RelMatrix_P_GND, "1,2");
    EXPECT_EQ(rec.RelMatrix_P_HW_BL_GND, 1);
    EXPECT_EQ(rec.Change_Info, "PC; user; DOM;");
    EXPECT_EQ(rec.Special_Routine_Link, "4711");
    // Trace_Codes is 3, and the list has one entry more than the count, all zero, with the index
    // back at the start.
    EXPECT_EQ(rec.Trace_Code_List, (std::vector<int32_t>{0, 0, 0, 0}));
    EXPECT_EQ(rec.Trace_Code_Index, 0);
    EXPECT_EQ(rec.BL_Version, 0);
    EXPECT_EQ(rec.SW_Version, "");
    EXPECT_EQ(rec.Library_Version, 0);
    EXPECT_EQ(rec.Operator, "kept");
    EXPECT_EQ(rec.Seriennummer, 77);
    EXPECT_TRUE(boxes().empty());
}

// One stored value and what the record field becomes.
struct ValueCase {
    const char* name;
    const char* column;
    QVariant stored;
    // Wraps the field in a QVariant, so number and text columns fit in the same table.
    std::function<QVariant(const WERKSDATEN_STR&)> field;
    QVariant expected;
};
void PrintTo(const ValueCase& c, std::ostream* os) { *os << c.name; }

class WerksdatenValues : public FactoryStoreTest {};

TEST_P(WerksdatenValues, StoredValuesReadAsTheRulesSay)
{
    // Yes/no columns turn any nonzero value into 1. The type and bus columns fall back to 0
    // outside their range: CAN_HW_Type 3 becomes 0 although 2 is kept, and bus 5 becomes 0
    // although 3 is kept. A text that starts with code 16 or code 0 reads as empty. Trace counts
    // of -1 and 0 both give one entry.
    const std::vector<ValueCase> cases = {
        {"yes/no -1", "HW_BL_active", -1, [](auto& r) { return QVariant(r.HW_BL_active); }, 1},
        {"yes/no 5", "Flash_Prog_Active", 5, [](auto& r) { return QVariant(r.Flash_Prog_Active); }, 1},
        {"yes/no 0", "Execute_Special_Routine", 0, [](auto& r) { return QVariant(r.Execute_Special_Routine); }, 0},
        {"CAN_HW_Type 3", "CAN_HW_Type", 3, [](auto& r) { return QVariant(r.CAN_HW_Type); }, 0},
        {"CAN_HW_Type -1", "CAN_HW_Type", -1, [](auto& r) { return QVariant(r.CAN_HW_Type); }, 0},
        {"bus 5", "Bootloader_CAN_Bus", 5, [](auto& r) { return QVariant(r.Bootloader_CAN_Bus); }, 0},
        {"bus -1", "Bootloader_CAN_Bus", -1, [](auto& r) { return QVariant(r.Bootloader_CAN_Bus); }, 0},
        {"null text", "Modulname", nullText(), [](auto& r) { return QVariant(r.Modulname); }, ""},
        {"null number", "Baudrate", nullInt(), [](auto& r) { return QVariant(r.Baudrate); }, 0},
        {"code 16 text", "Zeichnungsnummer", QString(QChar(16)) + "abc", [](auto& r) { return QVariant(r.Zeichnungsnummer); }, ""},
        {"code 0 text", "Label_Typ", QString(QChar(0)) + "1", [](auto& r) { return QVariant(r.Label_Typ); }, ""},
        {"trace codes -1", "Trace_Codes", -1, [](auto& r) { return QVariant(int(r.Trace_Code_List.size())); }, 1},
        {"trace codes 0", "Trace_Codes", 0, [](auto& r) { return QVariant(int(r.Trace_Code_List.size())); }, 1},
    };
    int n = 0;
    for (const ValueCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A key of its own per case (T1, T2 and so on) keeps the rows apart in the shared table.
        const QString tnr = QStringLiteral("T%1").arg(++n);
        QVariantMap row = fullRow(tnr);
        row[c.column] = c.stored;
        insert("Werksdaten", row);
        WERKSDATEN_STR rec;
        QString err;
        ASSERT_EQ(DB_ADO_Read_Werksdaten(1, rec, tnr, 1, err), 0) << err.toStdString();
        // Compared as text, so the integer width of the record field does not matter.
        EXPECT_EQ(c.field(rec).toString(), c.expected.toString());
    }
    // Out-of-range codes and nulls are ordinary input here: they fall back to a default without a
    // message to the user.
    EXPECT_TRUE(boxes().empty());
}

TEST_P(WerksdatenRead, KeysWithQuotesPercentAndUmlautsAreFoundUnchanged)
{
    // The last key is a neighbour that looks like SQL. It has to be stored as plain text and must
    // not disturb the lookups of the other three.
    for (const QString& key : {QStringLiteral("O'Brien"), QStringLiteral("50%"), QStringLiteral("Größe-ä"),
                               QStringLiteral("a' OR '1'='1")}) {
        insert("Werksdaten", fullRow(key));
    }
    for (const QString& key : {QStringLiteral("O'Brien"), QStringLiteral("50%"), QStringLiteral("Größe-ä")}) {
        WERKSDATEN_STR rec;
        QString err;
        EXPECT_EQ(DB_ADO_Read_Werksdaten(1, rec, key, 1, err), 0) << key.toStdString();
        EXPECT_EQ(rec.Teilenummer, key);
    }
    WERKSDATEN_STR rec;
    QString err;
    // "50%" is in the table, so a search that treated the key as a LIKE pattern would find it.
    // Code 7 shows that the key is compared as it stands.
    EXPECT_EQ(DB_ADO_Read_Werksdaten(1, rec, "5%", 1, err), 7);
}

TEST_P(WerksdatenRead, AnUnknownPartNumberLeavesTheRecordUnchanged)
{
    insert("Werksdaten", fullRow("4711"));
    WERKSDATEN_STR rec;
    rec.Teilenummer = "old";
    rec.Baudrate = 3;
    // The copy lets the whole record be compared after the failed lookup. This differs from the
    // article reader, which empties its key field when the article is unknown.
    const WERKSDATEN_STR before = rec;
    QString err;
    EXPECT_EQ(DB_ADO_Read_Werksdaten(1, rec, "9999", 1, err), 7);
    EXPECT_EQ(rec, before);
    EXPECT_TRUE(boxes().empty());
}

TEST_P(WerksdatenRead, ListIsInTextOrderAndAnEmptyTableLeavesIt)
{
    for (const char* t : {"200", "1000", "30", "a1", "A1"}) {
        QVariantMap row = fullRow(t);
        // Gives each row its own adapter text, so the check on the first entry proves that key and
        // adapter come from the same row.
        row["RelMatrix_Adapter"] = QStringLiteral("AD-") + t;
        insert("Werksdaten", row);
    }
    WERKSDATEN_STR rec;
    QString err;
    ASSERT_EQ(DB_ADO_Read_Werksdaten(0, rec, "0", 0, err), 0);
    ASSERT_EQ(gWerksdaten_Count, 5);
    QStringList order;
    for (const auto& e : rec.Liste)
        order << e.Teilenummer;
    // Text order: "1000" before "200" before "30", and of two keys that differ only in case the
    // capital one comes first.
    EXPECT_EQ(order, (QStringList{"1000", "200", "30", "A1", "a1"}));
    EXPECT_EQ(rec.Liste[0].Bezeichnung, "Ventilmodul");
    EXPECT_EQ(rec.Liste[0].RelMatrix_Adapter, "AD-1000");

    run("DELETE FROM \"Werksdaten\"");
    // An empty table gives 3 here, where the article list gives 0. In both readers the old list
    // and count stay in place, so callers must look at the return code before using them.
    EXPECT_EQ(DB_ADO_Read_Werksdaten(0, rec, "0", 0, err), 3);
    ASSERT_EQ(rec.Liste.size(), 5u);
    EXPECT_EQ(rec.Liste[0].Teilenummer, "1000");
    EXPECT_EQ(gWerksdaten_Count, 5);
}

TEST_P(WerksdatenRead, AnotherModeOpensAndReturnsThree)
{
    WERKSDATEN_STR rec;
    QString err;
    // 3 is also the code for a failed read, but here no box appears; the mode simply has nothing
    // to read.
    EXPECT_EQ(DB_ADO_Read_Werksdaten(5, rec, "0", 0, err), 3);
    EXPECT_TRUE(boxes().empty());
}

TEST_P(WerksdatenRead, AValueOutsideItsFieldIsAnErrorNotAWrap)
{
    QVariantMap row = fullRow("4711");
    // Beyond the 16-bit maximum of 32767. Cut down to 16 bits it would become 70000 - 65536 =
    // 4464, a believable but wrong port.
    row["Port_nr"] = 70000;
    insert("Werksdaten", row);
    WERKSDATEN_STR rec;
    QString err;
    EXPECT_EQ(DB_ADO_Read_Werksdaten(1, rec, "4711", 1, err), 3);
    EXPECT_TRUE(err.contains("Overflow")) << err.toStdString();
    ASSERT_EQ(boxes().size(), 1u);
    EXPECT_EQ(boxes()[0].title, "DB_ADO_Read_Werksdaten");
    // The box shows the same text that the caller receives in err, wrapped in the usual ERROR
    // form.
    EXPECT_EQ(boxes()[0].text, "ERROR: \"" + err + "\"");
    // The style is a set of flags, so the test masks out the critical bit and leaves the others
    // open.
    EXPECT_EQ(boxes()[0].style & P::Critical, P::Critical);
    EXPECT_EQ(rec.Baudrate, 4); // filled before the failing field
}

TEST_P(WerksdatenRead, WithoutTheErrorSwitchTheFailureStillReturnsThreeWithoutABox)
{
    QVariantMap row = fullRow("4711");
    // 40000 does not fit in 16 bits either, so the read fails in the same way as with an oversized
    // port.
    row["Trace_Codes"] = 40000;
    insert("Werksdaten", row);
    // The switch decides only about the box. Return code and error text must stay the same,
    // because callers depend on them.
    gErrorHandlersOn = false;
    WERKSDATEN_STR rec;
    QString err;
    EXPECT_EQ(DB_ADO_Read_Werksdaten(1, rec, "4711", 1, err), 3);
    EXPECT_FALSE(err.isEmpty());
    EXPECT_TRUE(boxes().empty());
}

TEST_P(WerksdatenRead, CheckAcceptsAFactoryStore)
{
    // The check takes the setting as an argument instead of using the global path, and 0 means
    // that the structure is accepted.
    EXPECT_EQ(DB_ADO_Check_Werksdatenbank(store.setting()).toInt(), 0);
    EXPECT_TRUE(boxes().empty());
}


TEST_P(WerksdatenRead, CheckRefusesAStoreWithoutArticles)
{
    // Werksdaten alone is not enough: a store without the article table gets code 6, and the other
    // tables are left as they were.
    run("DROP TABLE \"Verkaufsartikel\"");
    EXPECT_EQ(DB_ADO_Check_Werksdatenbank(store.setting()).toInt(), 6);
}

TEST_P(WerksdatenRead, CheckRefusesALowerCaseFactoryTable)
{
    // SQLite treats the two spellings as the same table name, so the old table must go first. For
    // the same reason a plain query would still work there, and the check has to compare the exact
    // name to refuse it on each back-end.
    run("DROP TABLE \"Werksdaten\"; CREATE TABLE \"werksdaten\" (\"Teilenummer\" TEXT)");
    EXPECT_EQ(DB_ADO_Check_Werksdatenbank(store.setting()).toInt(), 6);
}

TEST_P(WerksdatenRead, AMissingStoreIsReportedByTheReaderAndFailsTheCheckSilently)
{
    if (!isSqliteFile())
        GTEST_SKIP() << "a server store has no file";
    const QString missing = dir.file("missing.db");
    // The global serves the reader, while the check further down gets the same path as an
    // argument.
    gWerksdatenbank_Path = missing;
    WERKSDATEN_STR rec;
    QString err;
    EXPECT_EQ(DB_ADO_Read_Werksdaten(0, rec, "0", 0, err), 3);
    ASSERT_EQ(boxes().size(), 1u);
    EXPECT_EQ(boxes()[0].text, "Werksdatenbank nicht gefunden: " + missing +
                                   "\r\nGehen Sie auf 'Extras' -> 'Pfad Werksdaten'");
    EXPECT_EQ(boxes()[0].style, P::Information);
    EXPECT_EQ(boxes()[0].title, "DB_ADO_Read_Werksdaten");
    // SQLite normally creates a missing file when it is opened and used, which would leave an
    // empty store at a mistyped path.
    EXPECT_FALSE(QFile::exists(missing)); // never created by opening
    // Drops the reader's box, so the final expectation covers the two checks alone.
    kivtest::clearPromptHistory();
    EXPECT_EQ(DB_ADO_Check_Werksdatenbank(missing).toInt(), 6);
    // A directory exists but is no store, so testing for mere existence would not be enough.
    EXPECT_EQ(DB_ADO_Check_Werksdatenbank(dir.path()).toInt(), 6);
    EXPECT_TRUE(boxes().empty());
}

TEST_P(WerksdatenRead, AWriterHoldingTheStoreGivesAnInUseError)
{
    if (GetParam() == Backend::OdbcPostgres)
        GTEST_SKIP() << "readers do not wait for writers on PostgreSQL";
    insert("Werksdaten", fullRow("4711"));
    const QString file = kiv::factorydb::store::StoreSpec::fromSetting(store.setting()).target;
    // The native target is the file path itself. The ODBC target is a connection string, so the
    // path is the part after "Database=" up to the next semicolon:
    // "Driver=SQLite3;Database=/tmp/a.db;Timeout=2000;" gives "/tmp/a.db".
    const QString path = GetParam() == Backend::Sqlite ? file : file.section("Database=", 1).section(';', 0, 0);
    // The blocking connection is native on both SQLite back-ends, so just the reader's side
    // differs between the runs.
    kiv::factorydb::store::ScopedConnection writer(kiv::factorydb::store::StoreSpec::fromSetting("sqlite:" + path));
    ASSERT_TRUE(writer.isOpen());
    // Takes the file lock at once, without waiting for a first write, so the read below meets a
    // locked store.
    ASSERT_TRUE(writer.exec("BEGIN EXCLUSIVE").ok);
    WERKSDATEN_STR rec;
    QString err;
    EXPECT_EQ(DB_ADO_Read_Werksdaten(1, rec, "4711", 1, err), 3);
    // Guards the call to back(), which must not be used on an empty list.
    ASSERT_FALSE(boxes().empty());
    EXPECT_TRUE(boxes().back().text.contains("locked")) << boxes().back().text.toStdString();
    // Ends the transaction and gives up the lock, so the file is free again before the fixture is
    // torn down.
    writer.exec("ROLLBACK");
}

// Each suite needs its own instantiation; the value tests form a separate suite and would not run
// through the first line.
KIV_ALL_BACKENDS(WerksdatenRead);
KIV_ALL_BACKENDS(WerksdatenValues);

// Stores that do not open, on the embedded back-end.
class StoreOpenFailure : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Boxes appear only with this switch on, and the tests below count them.
        gErrorHandlersOn = true;
        kivtest::clearPromptHistory();
        // Answers each prompt with its default, so no dialog waits for a user during the run.
        P::setScriptedHandler([](const P::Request& r) { return P::defaultAnswer(r); });
    }
    void TearDown() override
    {
        // The handler and the switch are global and would otherwise carry over into the next test.
        P::clearScriptedHandler();
        gErrorHandlersOn = false;
    }
    QString writeFile(const QString& name, const QByteArray& bytes)
    {
        QFile f(dir.file(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        // The file object closes when it goes out of scope here, so the content is written out
        // before the caller opens the path.
        return f.fileName();
    }
    kivtest::ScratchDir dir;
};

TEST_F(StoreOpenFailure, DamagedAndForeignFilesAreRefusedWithTheOpenersText)
{
    // Imitates the start of an old Access file: the format name stands at offset 4. The
    // replacement is as long as the 15 bytes it takes the place of, so the size stays 512.
    QByteArray jet(512, '\0');
    jet.replace(4, 15, "Standard Jet DB");
    // The other file is 4096 equal bytes, which carry no database header at all.
    const QStringList files = {writeFile("random.db", QByteArray(4096, '\x5a')), writeFile("old.mdb", jet)};
    for (const QString& f : files) {
        SCOPED_TRACE(f.toStdString());
        kivtest::clearPromptHistory();
        gWerksdatenbank_Path = f;
        WERKSDATEN_STR rec;
        QString err;
        EXPECT_EQ(DB_ADO_Read_Werksdaten(1, rec, "1", 1, err), 3);
        ASSERT_EQ(kivtest::promptHistory().size(), 1u);
        // The title is that of the opener, not of the reader. For a missing file the reader shows
        // its own box instead.
        EXPECT_EQ(kivtest::promptHistory()[0].title, "DB_ADO_Open_Universal");
        EXPECT_TRUE(kivtest::promptHistory()[0].text.startsWith("ERROR: \""));
        kivtest::clearPromptHistory();
        EXPECT_EQ(DB_ADO_Check_Werksdatenbank(f).toInt(), 6);
    }
}

TEST_F(StoreOpenFailure, AServerThatDoesNotAnswerIsReportedWithThePasswordMasked)
{
    // Port 0 asks the system for a free port. Once the probe is closed nobody listens there, so
    // the connection attempt fails without depending on a fixed port number.
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
    const quint16 port = probe.serverPort();
    probe.close();
    const QString secret = "S3cr3t-Pw";
    gWerksdatenbank_Path = QStringLiteral("odbc:Driver={PostgreSQL Unicode};Server=127.0.0.1;Port=%1;"
                                          "Database=factory;Uid=nobody;Pwd=%2;")
                               .arg(port)
                               .arg(secret);
    WERKSDATEN_STR rec;
    QString err;
    EXPECT_EQ(DB_ADO_Read_Werksdaten(0, rec, "0", 0, err), 3);
    // The check opens the store as well, and here its failure is not silent: together with the
    // reader it makes the two boxes expected below.
    EXPECT_EQ(DB_ADO_Check_Werksdatenbank(gWerksdatenbank_Path).toInt(), 6);
    ASSERT_EQ(kivtest::promptHistory().size(), 2u);
    for (const auto& r : kivtest::promptHistory()) {
        EXPECT_EQ(r.title, "DB_ADO_Open_Universal");
        // The connection string holds the password in plain text, so a message that quotes it must
        // be masked first. The error text handed back to the caller is held to the same rule.
        EXPECT_FALSE(r.text.contains(secret)) << r.text.toStdString();
    }
    EXPECT_FALSE(err.contains(secret));
}

} // namespace

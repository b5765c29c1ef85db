// Access files: read through the Jet reader into memory, saves refused, conversion on
// request; the mdbtools output parsers; a real file when KIV_JET_SAMPLE names one.
#include "projectdb/dbaccess/db_open.h"
#include "projectdb/mcu_hw_def.h"
#include "tests/projectdb/projectdb_fixture.h"
#include "tests/common/recorders.h"

#include <QFile>
#include <QFileInfo>

using kiv::db::DbConnection;
using kiv::db::DbErrorKind;
using kiv::db::JetColumn;
using kiv::db::JetTable;
using kiv::db::Recordset;

namespace kivtest {
namespace {

// Hands out prepared tables whatever path it is given, so the tests need neither mdbtools nor a
// real Access file. Clearing present plays a machine without the programs.
class FakeJet : public kiv::db::JetReader {
public:
    bool present = true;
    mutable int reads = 0;
    std::vector<JetTable> tables;
    bool available(QString& why) const override
    {
        // The reason is set only when the reader is missing; it ends up in the message the user
        // sees.
        if (!present)
            why = QStringLiteral("mdbtools");
        return present;
    }
    bool readAll(const QString&, std::vector<JetTable>& out, QString&) const override
    {
        ++reads;
        // A copy is handed out, so the same fake can be read more than once. Reading does not fail
        // here; a test for read errors would need another fake.
        out = tables;
        return true;
    }
};

// Returns the concrete type, so a test can still change the fake before it hands it to
// setJetReader.
std::shared_ptr<FakeJet> fakeIoDef()
{
    auto f = std::make_shared<FakeJet>();
    // The values in the row follow the order of the columns. HW_CAN_Mask holds 3 while its default
    // is 1, so a reader that took the default by mistake would be noticed. The last column is
    // null.
    JetTable mcu{QStringLiteral("MCU_HW_DEF"),
                 {{QStringLiteral("MCU_TYP"), QStringLiteral("Text (50)"), {}},
                  {QStringLiteral("DB_Version"), QStringLiteral("Text (10)"), {}},
                  {QStringLiteral("Modulhardwarecode"), QStringLiteral("Memo/Hyperlink"), {}},
                  {QStringLiteral("HW_CAN_Mask"), QStringLiteral("Text (10)"), QVariant(QStringLiteral("1"))},
                  {QStringLiteral("HW_Typ"), QStringLiteral("Text (50)"), {}},
                  {QStringLiteral("HW_Version"), QStringLiteral("Text (50)"), {}},
                  {QStringLiteral("SW_Version"), QStringLiteral("Text (50)"), {}},
                  {QStringLiteral("Modulhardwarecode_Info"), QStringLiteral("Text (50)"), {}}},
                 {{QStringLiteral("hcs12"), QStringLiteral("5"), QStringLiteral("void f(void)\r\n{ }"), QStringLiteral("3"),
                   QStringLiteral("T"), QStringLiteral("1"), QStringLiteral("2"), QVariant()}}};
    // P2 has a null in visible, which differs from the column's default 0. The default NEW_IO is
    // what a new record gets after the conversion.
    JetTable port{QStringLiteral("PORT_PIN_DEF"),
                  {{QStringLiteral("Bezeichnung"), QStringLiteral("Text (50)"), QVariant(QStringLiteral("NEW_IO"))},
                   {QStringLiteral("visible"), QStringLiteral("Boolean"), QVariant(0)}},
                  {{QStringLiteral("P1"), 1}, {QStringLiteral("P2"), QVariant()}}};
    // This table and the next have columns but no rows, so reading must also cope with empty
    // tables.
    JetTable analog{QStringLiteral("ANALOG_PIN_DEF"), {{QStringLiteral("Bezeichnung"), QStringLiteral("Text (50)"), {}}}, {}};
    JetTable baud{QStringLiteral("CAN_BAUDRATEN_DEF"), {{QStringLiteral("Baudrate"), QStringLiteral("Text (50)"), {}}}, {}};
    f->tables = {mcu, port, analog, baud};
    return f;
}

// Writes just enough for the file to be recognised as Access: 4096 zero bytes with the 15
// characters of the mark at bytes 4 to 18. The replacement has the same length, so the size stays.
// The file is closed when f goes out of scope, before the caller opens it.
QString writeJetFile(const QString& path)
{
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    QByteArray head(4096, '\0');
    head.replace(4, 15, "Standard Jet DB");
    f.write(head);
    return path;
}

class JetFiles : public ProjectDbTest {};

TEST_F(JetFiles, ReadThroughTheReaderSavesRefused)
{
    auto fake = fakeIoDef();
    // The reader has to be in place before the open, because an Access file is read through it.
    kiv::db::setJetReader(fake);
    const QString path = writeJetFile(dir.file(QStringLiteral("IO_DEF_TEST.MDB")));
    // Taken before the first access and compared after the close, to show that the refused changes
    // left no trace in the file.
    const QByteArray before = fileDigest(path);
    DbConnection c;
    ASSERT_TRUE(c.open(path)) << c.lastError().text.toStdString();
    EXPECT_TRUE(c.readOnly());
    EXPECT_EQ(c.kind(), kiv::db::FileKind::Jet);
    EXPECT_TRUE(c.tableExists(QStringLiteral("MCU_HW_DEF")));
    EXPECT_EQ(c.columns(QStringLiteral("PORT_PIN_DEF"))[0].defaultValue.toString(), QStringLiteral("NEW_IO"));
    Recordset rs;
    ASSERT_TRUE(rs.open(c, QStringLiteral("PORT_PIN_DEF")));
    EXPECT_EQ(rs.RecordCount(), 2);
    // Stands on a real record first, so that the refusal below comes from the read-only file and
    // not from a missing record.
    ASSERT_TRUE(rs.MoveFirst());
    EXPECT_FALSE(rs.setValue(QStringLiteral("Bezeichnung"), QStringLiteral("X")));
    EXPECT_EQ(rs.lastError().kind, DbErrorKind::ReadOnly);
    EXPECT_TRUE(rs.lastError().text.contains(LNG_Get_Text(585)));
    // It is enough that one of the two steps refuses; if AddNew already does, Update is not
    // called.
    EXPECT_FALSE(rs.AddNew() && rs.Update());
    EXPECT_FALSE(c.beginTransaction());
    c.close();
    EXPECT_EQ(fileDigest(path), before);
}

TEST_F(JetFiles, ProjectReadWorksAndTheSaveReportsReadOnly)
{
    kiv::db::setJetReader(fakeIoDef());
    const QString path = writeJetFile(dir.file(QStringLiteral("IO_DEF_TEST.MDB")));
    ASSERT_EQ(DB_ADO_Open_IODEF(path), 0);
    ASSERT_EQ(DB_ADO_Read_MCU_HW_def(), 0);
    // The stored 3 counts, not the column's default 1.
    EXPECT_EQ(gMCU_HW_DEF.HW_CAN_Mask, QStringLiteral("3"));
    EXPECT_EQ(gMCU_HW_DEF.Modulhardwarecode, QStringLiteral("void f(void)\r\n{ }"));
    // The type is stored as hcs12 in small letters and still finds its family.
    EXPECT_EQ(gMcuFamilyIndex, 3);
    // Drops earlier messages, so that the single box counted below comes from the save.
    kivtest::clearPromptHistory();
    EXPECT_EQ(DB_ADO_Save_MCU_HW_def(), 3);
    ASSERT_EQ(boxes().size(), 1);
    EXPECT_TRUE(boxes()[0].contains(LNG_Get_Text(585))) << boxes()[0].toStdString();
    // The connection is global and stays open after the refused save, so the test closes it
    // itself.
    DB_ADO_Close_CANDP_IODEF();
}

TEST_F(JetFiles, WithoutTheReaderTheMessageNamesThePackage)
{
    auto fake = fakeIoDef();
    // The file still carries the Access mark, so the open gets as far as asking for the reader and
    // fails there.
    fake->present = false;
    kiv::db::setJetReader(fake);
    const QString path = writeJetFile(dir.file(QStringLiteral("IO_DEF_TEST.MDB")));
    EXPECT_EQ(DB_ADO_Open_IODEF(path), 3);
    ASSERT_EQ(boxes().size(), 1);
    EXPECT_TRUE(boxes()[0].startsWith(QStringLiteral("DB_ADO_Open_Universal: ERROR: \"")));
    EXPECT_TRUE(boxes()[0].contains(QStringLiteral("mdbtools")));
    EXPECT_FALSE(gConn_IODEF.isOpen());
}

TEST_F(JetFiles, ConvertWritesSqliteAndKeepsTheOriginal)
{
    kiv::db::setJetReader(fakeIoDef());
    const QString path = writeJetFile(dir.file(QStringLiteral("IO_DEF_TEST.MDB")));
    const QByteArray original = fileDigest(path);
    QString error;
    // The conversion works in place: afterwards the same path holds the SQLite file, and the
    // Access file lies beside it under the backup name. The ending becomes .mdb.bak in small
    // letters even though the file was named .MDB.
    ASSERT_TRUE(kiv::db::convertJetToSqlite(path, error)) << error.toStdString();
    EXPECT_EQ(kiv::db::fileKind(path), kiv::db::FileKind::Sqlite);
    EXPECT_EQ(fileDigest(dir.file(QStringLiteral("IO_DEF_TEST.mdb.bak"))), original);
    EXPECT_EQ(kiv::db::jetBackupPath(path), dir.file(QStringLiteral("IO_DEF_TEST.mdb.bak")));
    // The intermediate file must be gone once the conversion has succeeded.
    EXPECT_FALSE(QFileInfo::exists(path + QStringLiteral(".converting")));
    DbConnection c;
    ASSERT_TRUE(c.open(path));
    EXPECT_FALSE(c.readOnly());
    Recordset rs;
    ASSERT_TRUE(rs.open(c, QStringLiteral("PORT_PIN_DEF")));
    EXPECT_EQ(rs.RecordCount(), 2);
    // No value is set, so the record can only get its name from the default that the conversion
    // carried over. The new record stays current after Update and can be read directly.
    ASSERT_TRUE(rs.AddNew() && rs.Update());
    QVariant v;
    rs.value(QStringLiteral("Bezeichnung"), v);
    EXPECT_EQ(v.toString(), QStringLiteral("NEW_IO"));
    c.close();
    // A second conversion finds no Access file and changes nothing.
    EXPECT_FALSE(kiv::db::convertJetToSqlite(path, error));
}

TEST(MdbToolsOutput, CsvKeepsQuotesBreaksAndNulls)
{
    // A field with nothing between the commas is null, while a pair of quotes is an empty text.
    // Doubled quotes become one. Commas and line breaks inside quotes belong to the value, and
    // outside them both \r\n and \n end a row.
    const auto rows = kiv::db::parseMdbCsv(QStringLiteral("\"a,b\",1,,\"\"\r\n\"x\"\"y\",\"line1\nline2\",2,z\n"));
    ASSERT_EQ(rows.size(), 2u);
    ASSERT_EQ(rows[0].size(), 4);
    EXPECT_EQ(rows[0][0].toString(), QStringLiteral("a,b"));
    EXPECT_EQ(rows[0][1].toString(), QStringLiteral("1"));
    EXPECT_TRUE(rows[0][2].isNull());
    EXPECT_FALSE(rows[0][3].isNull());
    EXPECT_EQ(rows[0][3].toString(), QString());
    EXPECT_EQ(rows[1][0].toString(), QStringLiteral("x\"y"));
    EXPECT_EQ(rows[1][1].toString(), QStringLiteral("line1\nline2"));
}

TEST(MdbToolsOutput, SchemaGivesNamesTypesAndDefaults)
{
    // Only the lines with a bracketed name and a type give columns; the dashes, the CREATE TABLE
    // line and the brackets around the list must not. The default is cut off the type and loses
    // its quotes, so the first column gives Text (50) and NEW_IO.
    const QString text = QStringLiteral(
        "-- ----------------------------------------------------------\n"
        "CREATE TABLE [PORT_PIN_DEF]\n"
        " (\n"
        "\t[Bezeichnung]\t\t\tText (50) DEFAULT \"NEW_IO\", \n"
        "\t[visible]\t\t\tBoolean NOT NULL DEFAULT 0, \n"
        "\t[comment]\t\t\tMemo/Hyperlink (255)\n"
        ");\n");
    const auto cols = kiv::db::parseMdbSchema(text);
    ASSERT_EQ(cols.size(), 3u);
    EXPECT_EQ(cols[0].name, QStringLiteral("Bezeichnung"));
    EXPECT_EQ(cols[0].type, QStringLiteral("Text (50)"));
    EXPECT_EQ(cols[0].defaultValue.toString(), QStringLiteral("NEW_IO"));
    EXPECT_EQ(kiv::db::sqliteTypeForJet(cols[1].type), QStringLiteral("INTEGER"));
    EXPECT_EQ(cols[2].name, QStringLiteral("comment"));
    // A column without DEFAULT gives null and not an empty text, so the two remain distinct.
    EXPECT_TRUE(cols[2].defaultValue.isNull());
}

// Needs an Access file named by KIV_JET_SAMPLE and the mdbtools programs; CI has neither.
TEST(MdbToolsReal, ReadsTheSampleFile)
{
    const QString sample = qEnvironmentVariable("KIV_JET_SAMPLE");
    if (sample.isEmpty())
        GTEST_SKIP() << "KIV_JET_SAMPLE names no Access file";
    kiv::db::MdbToolsReader reader;
    QString why;
    // Missing programs skip the test and do not fail it, as with the missing sample name above.
    if (!reader.available(why))
        GTEST_SKIP() << "mdbtools is not installed";
    std::vector<JetTable> tables;
    QString error;
    ASSERT_TRUE(reader.readAll(sample, tables, error)) << error.toStdString();
    EXPECT_FALSE(tables.empty());
    // Nulls have to be counted as values too: a dropped one would make the row shorter and move
    // the later values into the wrong columns.
    for (const JetTable& t : tables)
        for (const QVariantList& row : t.rows)
            EXPECT_EQ(row.size(), qsizetype(t.columns.size())) << t.name.toStdString();
}

} // namespace
} // namespace kivtest

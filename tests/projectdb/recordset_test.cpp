// The database layer on SQLite files: opening by header, tables and columns, the snapshot
// recordset and its changes, transactions.
#include "projectdb/dbaccess/save_chain.h"
#include "tests/projectdb/projectdb_fixture.h"

#include <QFile>
#include <stdexcept>

using kiv::db::DbConnection;
using kiv::db::DbErrorKind;
using kiv::db::DbKind;
using kiv::db::Recordset;

namespace kivtest {
namespace {

class DbLayer : public ProjectDbTest {};

// One unreadable file: the bytes to write and the error kind that opening it must give. The bytes
// "truncate" are a marker that the test replaces with real content.
struct BadFile {
    const char* name;
    QByteArray bytes;
    DbErrorKind kind;
};
// GoogleTest finds this overload by argument type and prints the short name in place of the raw
// bytes.
void PrintTo(const BadFile& c, std::ostream* os) { *os << c.name; }

class DbLayerBadFiles : public DbLayer, public ::testing::WithParamInterface<BadFile> {};

TEST_P(DbLayerBadFiles, AreReportedDamagedAndLeftClosed)
{
    const QString path = dir.file(QStringLiteral("bad.mdb"));
    QByteArray bytes = GetParam().bytes;
    // This content is built at run time because makeDb needs the fixture's scratch folder, which
    // does not exist yet when the parameter list is evaluated.
    if (bytes == "truncate") {
        const QString good = makeDb(DbKind::IoDef, 33, QStringLiteral("good.mdb"));
        QFile f(good);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        // Keeps the first third of a good database.
        bytes = f.read(f.size() / 3);
        // Overwrites 40 bytes from offset 200 without changing the length. The SQLite header takes
        // up the first 100 bytes and stays intact, so the damage has to be noticed behind a valid
        // header.
        bytes.replace(200, 40, QByteArray(40, '\xff'));
    }
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    f.close();
    DbConnection c;
    EXPECT_FALSE(c.open(path));
    EXPECT_EQ(c.lastError().kind, GetParam().kind) << c.lastError().text.toStdString();
    EXPECT_FALSE(c.isOpen());
    // The failed open must leave the file byte for byte as it was written.
    EXPECT_EQ(fileDigest(path), QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex());
}

// SQLite itself takes an empty file for a new database, so the "empty" case holds the layer to a
// stricter answer. In "header_only" the explicit length 16 keeps the terminating zero of the magic
// text, and 84 zero bytes fill it up to the 100 bytes of a SQLite header.
INSTANTIATE_TEST_SUITE_P(Files, DbLayerBadFiles,
                         ::testing::Values(BadFile{"empty", QByteArray(), DbErrorKind::Damaged},
                                           BadFile{"random", QByteArray(4096, 'q'), DbErrorKind::Damaged},
                                           BadFile{"header_only", QByteArray("SQLite format 3\0", 16) + QByteArray(84, '\0'),
                                                   DbErrorKind::Damaged},
                                           BadFile{"truncated", QByteArray("truncate"), DbErrorKind::Damaged}),
                         [](const auto& info) { return std::string(info.param.name); });

// A plain SQLite open may create a file that is absent; here the absence has to come back as an
// error of its own kind, distinct from Damaged.
TEST_F(DbLayer, MissingFileIsMissing)
{
    DbConnection c;
    EXPECT_FALSE(c.open(dir.file(QStringLiteral("none.mdb"))));
    EXPECT_EQ(c.lastError().kind, DbErrorKind::Missing);
}

TEST_F(DbLayer, TablesByExactNameAndColumnsWithDefaults)
{
    const QString path = makeDb(DbKind::IoDef, 33, QStringLiteral("io.mdb"));
    DbConnection c;
    ASSERT_TRUE(c.open(path));
    EXPECT_TRUE(c.tableExists(QStringLiteral("PWM_PIN_DEF")));
    // SQLite compares table names without case, so this shows that the layer does its own exact
    // comparison.
    EXPECT_FALSE(c.tableExists(QStringLiteral("pwm_pin_def")));
    const auto cols = c.columns(QStringLiteral("PORT_PIN_DEF"));
    ASSERT_FALSE(cols.empty());
    EXPECT_EQ(cols[0].name, QStringLiteral("Bezeichnung"));
    EXPECT_EQ(cols[0].defaultValue.toString(), QStringLiteral("NEW_IO")); // unquoted
    // The flags prove that the loop met both columns; without them a column absent from the list
    // would pass unnoticed.
    bool sawVisible = false, sawComment = false;
    for (const auto& col : cols) {
        if (col.name == QLatin1String("visible")) {
            sawVisible = true;
            EXPECT_EQ(col.defaultValue.toString(), QStringLiteral("0"));
        }
        if (col.name == QLatin1String("comment")) {
            sawComment = true;
            // A column without a default gives a null value, which callers can tell from the text
            // "0" above.
            EXPECT_TRUE(col.defaultValue.isNull());
        }
    }
    EXPECT_TRUE(sawVisible && sawComment);
    RawSql raw(path);
    // In this mode SQLite works with a rollback journal that it deletes after the commit, so no
    // write-ahead log stays beside the database.
    EXPECT_EQ(raw.scalar(QStringLiteral("PRAGMA journal_mode")).toString(), QStringLiteral("delete"));
}

TEST_F(DbLayer, CatalogueGivesEachVersionItsColumns)
{
    // The checks on one table or column sit on both sides of a version step where they can:
    // EEPROM_INDEX_DEF is absent at 8 and present at 9.
    EXPECT_FALSE(kiv::db::catalogueTables(DbKind::IoDef, 8).contains(QStringLiteral("EEPROM_INDEX_DEF")));
    EXPECT_TRUE(kiv::db::catalogueTables(DbKind::IoDef, 9).contains(QStringLiteral("EEPROM_INDEX_DEF")));
    EXPECT_FALSE(kiv::db::catalogueTables(DbKind::IoDef, 28).contains(QStringLiteral("ZNR_TNR_DEF")));
    EXPECT_FALSE(kiv::db::catalogueTables(DbKind::CanDp, 1).contains(QStringLiteral("CAN_GATEWAY")));
    EXPECT_FALSE(kiv::db::catalogueTables(DbKind::CanDp, 0).contains(QStringLiteral("DB_DATA")));
    // Collects the column names the catalogue lists for a table at version v, so that the checks
    // below can ask for single names.
    auto names = [](DbKind k, const char* t, int v) {
        QStringList out;
        for (const auto& c : kiv::db::catalogueColumns(k, QString::fromLatin1(t), v))
            out << QString::fromLatin1(c.column);
        return out;
    };
    EXPECT_TRUE(names(DbKind::IoDef, "MCU_HW_DEF", 4).contains(QStringLiteral("HW_CAN_Anzahl")));
    // Columns can also go away again: HW_CAN_Anzahl is there at version 4 and gone at 5, so a test
    // of the form "version at least n" is not enough.
    EXPECT_FALSE(names(DbKind::IoDef, "MCU_HW_DEF", 5).contains(QStringLiteral("HW_CAN_Anzahl")));
    EXPECT_FALSE(names(DbKind::IoDef, "MCU_HW_DEF", 29).contains(QStringLiteral("Project_Rev")));
    EXPECT_TRUE(names(DbKind::IoDef, "MCU_HW_DEF", 30).contains(QStringLiteral("Project_Rev")));
}

TEST(ColumnCatalogue, SavesAndReadersAskItWhetherAFileHasAColumn)
{
    struct Case {
        DbKind kind;
        const char* table;
        const char* column;  // "" asks for the table
        // Versions may be fractional: 30.5 still counts as before 31, so Supply_Voltage is absent
        // there.
        double version;
        bool has;
    };
    for (const Case& c : {Case{DbKind::IoDef, "PORT_PIN_DEF", "Steckerpin", 12, false},
                          Case{DbKind::IoDef, "PORT_PIN_DEF", "Steckerpin", 13, true},
                          Case{DbKind::IoDef, "PORT_PIN_DEF", "Supply_Voltage", 30.5, false},
                          Case{DbKind::IoDef, "PORT_PIN_DEF", "Supply_Voltage", 31, true},
                          Case{DbKind::IoDef, "ANALOG_PIN_DEF", "Second_Pin", 29, false},
                          Case{DbKind::IoDef, "ANALOG_PIN_DEF", "Second_Pin", 33, true},
                          Case{DbKind::IoDef, "MCU_HW_DEF", "HW_CAN_Anzahl", 3, false},
                          Case{DbKind::IoDef, "MCU_HW_DEF", "HW_CAN_Anzahl", 4, true},
                          Case{DbKind::IoDef, "MCU_HW_DEF", "HW_CAN_Anzahl", 5, false},
                          Case{DbKind::CanDp, "CAN_BLOCK", "mux_val", 10, false},
                          Case{DbKind::CanDp, "CAN_BLOCK", "mux_val", 11, true},
                          Case{DbKind::IoDef, "PWM_PIN_DEF", "", 5, false},
                          Case{DbKind::IoDef, "PWM_PIN_DEF", "", 6, true},
                          Case{DbKind::IoDef, "ZNR_TNR_DEF", "", 28, false},
                          Case{DbKind::IoDef, "ZNR_TNR_DEF", "", 29, true},
                          Case{DbKind::CanDp, "CAN_GATEWAY", "", 1, false},
                          Case{DbKind::CanDp, "CAN_GATEWAY", "", 2, true}}) {
        // Tests the first character of the name: an empty string ends at once, which selects the
        // question about the table.
        const bool has = *c.column ? kiv::db::hasColumn(c.kind, c.table, c.column, c.version)
                                   : kiv::db::hasTable(c.kind, c.table, c.version);
        EXPECT_EQ(has, c.has) << c.table << "." << c.column << " " << c.version;
    }
    // An unknown name throws instead of returning false, so a misspelt column can't pass for one
    // that an older version lacks.
    EXPECT_THROW(kiv::db::hasColumn(DbKind::IoDef, "PORT_PIN_DEF", "no_such_column", 33), std::logic_error);
    // The table is known for IoDef but not for CanDp; the kind is part of the lookup.
    EXPECT_THROW(kiv::db::hasTable(DbKind::CanDp, "PORT_PIN_DEF", 33), std::logic_error);
}

TEST_F(DbLayer, SnapshotWalksChangesAndDeletes)
{
    const QString path = makeDb(DbKind::IoDef, 33, QStringLiteral("io.mdb"));
    DbConnection c;
    ASSERT_TRUE(c.open(path));
    Recordset rs;
    ASSERT_TRUE(rs.open(c, QStringLiteral("PORT_PIN_DEF")));
    // With no rows the recordset is before the first and past the last row at the same time, so a
    // loop on EOF_() ends without a step.
    EXPECT_TRUE(rs.BOF() && rs.EOF_());
    EXPECT_EQ(rs.RecordCount(), 0);
    for (const char* n : {"A", "B", "C"}) {
        ASSERT_TRUE(rs.AddNew());
        ASSERT_TRUE(rs.setValue(QStringLiteral("bezeichnung"), QString::fromLatin1(n))); // any case
        ASSERT_TRUE(rs.Update());
    }
    EXPECT_EQ(rs.RecordCount(), 3);
    QVariant v;
    // After Update the added row can be read at once. The port was never set, so the value has to
    // come from the column's default.
    ASSERT_TRUE(rs.value(QStringLiteral("port"), v));
    EXPECT_EQ(v.toString(), QStringLiteral("PORT_A")); // the column default

    // A second recordset on the same connection takes its own snapshot, which holds the three rows
    // stored through the first.
    Recordset again;
    ASSERT_TRUE(again.open(c, QStringLiteral("PORT_PIN_DEF")));
    ASSERT_TRUE(again.MoveFirst());
    int moves = 0;
    QStringList seen;
    while (!again.EOF_()) {
        ASSERT_TRUE(again.value(QStringLiteral("Bezeichnung"), v));
        seen << v.toString();
        if (v.toString() == QLatin1String("B")) {
            // Deleting the current row must not shift the position: MoveNext then goes from B to
            // C. If the rows closed up first, C would be skipped and seen would hold just A and B.
            ASSERT_TRUE(again.Delete());
        }
        ASSERT_TRUE(again.MoveNext());
        ++moves;
    }
    EXPECT_EQ(seen, QStringList({"A", "B", "C"}));
    // The moves are A to B, deleted B to C, and C to the end, so three, while the count drops from
    // 3 to 2.
    EXPECT_EQ(moves, 3);
    EXPECT_EQ(again.RecordCount(), 2);
    RawSql raw(path);
    EXPECT_EQ(raw.scalar(QStringLiteral("SELECT group_concat(Bezeichnung) FROM PORT_PIN_DEF")).toString(), QStringLiteral("A,C"));
    // A wrong column name is reported by the return value, without an exception.
    EXPECT_FALSE(again.value(QStringLiteral("no_such_column"), v));
}

TEST_F(DbLayer, OnlyTheSimpleQueryFormsRun)
{
    const QString path = makeDb(DbKind::IoDef, 33, QStringLiteral("io.mdb"));
    DbConnection c;
    ASSERT_TRUE(c.open(path));
    Recordset rs;
    // The accepted forms are a bare table name, one column of a table, and all columns of a table.
    // The same Recordset object may be opened again and again.
    EXPECT_TRUE(rs.open(c, QStringLiteral("SELECT DB_Version FROM MCU_HW_DEF")));
    EXPECT_EQ(rs.fieldCount(), 1);
    EXPECT_TRUE(rs.open(c, QStringLiteral("SELECT * FROM MCU_HW_DEF")));
    // The refused texts are, in turn, a second statement, a DELETE, a WHERE clause, two columns
    // and a trailing SQL comment.
    for (const char* bad : {"SELECT DB_Version FROM MCU_HW_DEF; DROP TABLE MCU_HW_DEF", "DELETE FROM MCU_HW_DEF",
                            "SELECT * FROM MCU_HW_DEF WHERE 1=1", "SELECT a, b FROM MCU_HW_DEF", "MCU_HW_DEF--"}) {
        EXPECT_FALSE(rs.open(c, QString::fromLatin1(bad))) << bad;
        EXPECT_EQ(rs.lastError().kind, DbErrorKind::Rejected) << bad;
    }
    // The table is still there, so the DROP behind the semicolon did not run.
    EXPECT_TRUE(c.tableExists(QStringLiteral("MCU_HW_DEF")));
    // A well-formed name of a table that does not exist passes the form check and fails as
    // Missing, not as Rejected.
    EXPECT_FALSE(rs.open(c, QStringLiteral("NO_TABLE")));
    EXPECT_EQ(rs.lastError().kind, DbErrorKind::Missing);
}

TEST_F(DbLayer, DataPointQuerySortsBlocksWithoutCaseThenBitStart)
{
    const QString path = makeDb(DbKind::CanDp, 11, QStringLiteral("CAN_DP.mdb"));
    {
        // The inner block ends the raw connection before the layer opens the file.
        RawSql raw(path);
        // The block names differ in case and the bit starts in their number of digits. Sorting by
        // case would put A_BLK before a_blk, and sorting the bits as text would put 10 before 2.
        // Each variable name joins block and bit, so the resulting list shows both sort keys.
        const QList<QPair<QString, int>> rows = {{"b_blk", 8}, {"A_BLK", 16}, {"a_blk", 2}, {"B_BLK", 0}, {"a_blk", 10}};
        for (const auto& r : rows)
            ASSERT_TRUE(raw.exec(QStringLiteral("INSERT INTO CAN_DP (variable_Name, CAN_Block_Name, bit_start, factor, offset) VALUES (?,?,?,1,0)"),
                                 {r.first + QString::number(r.second), r.first, r.second}));
    }
    DbConnection c;
    ASSERT_TRUE(c.open(path));
    Recordset rs;
    ASSERT_TRUE(rs.open(c, kCanDpQuery));
    QStringList order;
    ASSERT_TRUE(rs.MoveFirst());
    while (!rs.EOF_()) {
        QVariant v;
        rs.value(QStringLiteral("variable_Name"), v);
        order << v.toString();
        rs.MoveNext();
    }
    EXPECT_EQ(order, QStringList({"a_blk2", "a_blk10", "A_BLK16", "B_BLK0", "b_blk8"}));
}

TEST_F(DbLayer, FailedChainLeavesEveryFileAsItWas)
{
    const QString a = makeDb(DbKind::IoDef, 33, QStringLiteral("a.mdb"));
    const QString b = makeDb(DbKind::CanDp, 11, QStringLiteral("b.mdb"));
    // Digests taken before the chain are compared after both connections have closed, so even a
    // change that was written and undone again would have to restore the exact bytes.
    const QByteArray da = fileDigest(a), db = fileDigest(b);
    {
        DbConnection ca, cb;
        ASSERT_TRUE(ca.open(a));
        ASSERT_TRUE(cb.open(b));
        // The chain gets pointers to the connections, which are declared before it and therefore
        // outlive it.
        kiv::db::SaveChain chain({&ca, &cb});
        // The chain has to begin before the first Update; otherwise that row would be stored
        // outside it and stay in the file.
        ASSERT_TRUE(chain.begin());
        Recordset r1, r2;
        ASSERT_TRUE(r1.open(ca, QStringLiteral("PORT_PIN_DEF")));
        ASSERT_TRUE(r1.AddNew() && r1.Update());
        ASSERT_TRUE(r2.open(cb, QStringLiteral("CAN_BLOCK")));
        ASSERT_TRUE(r2.AddNew() && r2.Update());
        chain.note(0);
        // One non-zero code among the notes fails the whole chain: finish returns 3, and the rows
        // added to both files are undone although each Update succeeded.
        chain.note(3);
        EXPECT_EQ(chain.finish(), 3);
    }
    EXPECT_EQ(fileDigest(a), da);
    EXPECT_EQ(fileDigest(b), db);
    {
        DbConnection ca;
        ASSERT_TRUE(ca.open(a));
        kiv::db::SaveChain chain({&ca});
        ASSERT_TRUE(chain.begin());
        Recordset r1;
        ASSERT_TRUE(r1.open(ca, QStringLiteral("PORT_PIN_DEF")));
        ASSERT_TRUE(r1.AddNew() && r1.Update());
        // Without a noted failure finish returns 0 and the row is kept.
        EXPECT_EQ(chain.finish(), 0);
    }
    RawSql raw(a);
    // Exactly one row: the one from the second chain, with nothing left from the failed one.
    EXPECT_EQ(raw.scalar(QStringLiteral("SELECT count(*) FROM PORT_PIN_DEF")).toInt(), 1);
}

TEST_F(DbLayer, FileHeldExclusiveByAnotherConnectionIsInUse)
{
    const QString path = makeDb(DbKind::IoDef, 33, QStringLiteral("io.mdb"));
    RawSql other(path);
    // An exclusive SQLite transaction in this journal mode keeps other connections from reading,
    // so the open below can't get at the header.
    ASSERT_TRUE(other.exec(QStringLiteral("BEGIN EXCLUSIVE")));
    DbConnection c;
    EXPECT_FALSE(c.open(path));
    EXPECT_EQ(c.lastError().kind, DbErrorKind::InUse) << c.lastError().text.toStdString();
    EXPECT_TRUE(c.lastError().text.contains(LNG_Get_Text(572)));
    // Gives the lock up after the checks; releasing it earlier would let the open succeed.
    other.exec(QStringLiteral("ROLLBACK"));
}

} // namespace
} // namespace kivtest

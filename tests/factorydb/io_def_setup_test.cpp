// The offered I/O definition databases in the factory store, on every back-end.
#include "factorydb/store/scoped_connection.h"
#include "factorydb/store/station_info.h"
#include "factorydb/znr/io_def_setup.h"
#include "tests/factorydb/factory_fixture.h"
#include "shell/settings/settings_production.h"

namespace {

using kivtest::factory::FactoryStoreTest;
namespace st = kiv::factorydb::store;

IO_DEF_SETUP_STR entry(const char* name, int16_t kiv, int16_t jq, int16_t changed = 0, int16_t removed = 0, int16_t added = 0)
{
    // The braces fill the struct by position, so the order here must match the field order of
    // IO_DEF_SETUP_STR. The tests set a mark with -1.
    return IO_DEF_SETUP_STR{QString::fromLatin1(name), kiv, jq, changed, removed, added};
}

class IoDefSetup : public FactoryStoreTest {
protected:
    // Rows as "name kiv jq date info", ordered by name.
    QStringList rows()
    {
        // Reads the table over its own connection, so checks of what was saved do not depend on
        // DB_ADO_Read_Setup_DB.
        st::ScopedConnection c(st::StoreSpec::fromSetting(store.setting()));
        const st::QueryResult q = c.query(QStringLiteral("SELECT * FROM %1 ORDER BY %2")
                                              .arg(c.ident(QStringLiteral("IO_DEF_Setup")), c.ident(QStringLiteral("DB_Name"))));
        EXPECT_TRUE(q.ok) << q.error.toStdString();
        QStringList out;
        for (size_t i = 0; i < q.rows.size(); ++i) {
            // Looks each column up by name, because SELECT * leaves the column order to the table.
            const auto v = [&](const char* col) { return q.rows.values[i].value(q.rows.column(QString::fromLatin1(col))).toString(); };
            out << QStringList{v("DB_Name"), v("Select_KIV"), v("Select_JQ"), v("Change_Date"), v("Change_Info")}.join(u' ');
        }
        return out;
    }
    int16_t save(int16_t mode, IoDefSetupList list, IoDefSetupList second = {})
    {
        // The counts come from the list sizes, so a test cannot pass a count that disagrees with
        // its list.
        return DB_ADO_Save_Setup_DB(mode, list, int16_t(list.size()), second, int16_t(second.size()));
    }
    // Matches the tail of a line from rows(): Change_Date, a space, then Change_Info.
    QString stamp() const { return st::changeDateText() + u' ' + st::station().stationText(); }
};

TEST_P(IoDefSetup, EmptyTableLeavesListAndCountZero)
{
    // Both outputs start with values that an empty read must treat differently: the count of 9 is
    // overwritten with 0, while the list keeps its entry.
    IoDefSetupList list{entry("keep", -1, 0)};
    int16_t count = 9;
    EXPECT_EQ(DB_ADO_Read_Setup_DB(list, count), 0);
    EXPECT_EQ(count, 0);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].DB_Name, QStringLiteral("keep"));
}

TEST_P(IoDefSetup, ModeZeroRemovesThenInsertsMarkedOnly)
{
    ASSERT_EQ(save(0, {entry("IO_DEF_B.MDB", -1, 0, 0, 0, -1), entry("IO_DEF_OLD.MDB", 0, -1, 0, 0, -1)}), 0);
    // marked Added and Changed: inserted once, not updated; a mark of 1 does not count
    ASSERT_EQ(save(0, {entry("IO_DEF_A.MDB", 0, -1, -1, 0, -1), entry("IO_DEF_C.MDB", -1, -1, 0, 0, 1)},
                   {entry("IO_DEF_OLD.MDB", 0, 0, 0, -1, 0)}),
              0);
    // OLD goes through the second list with Removed -1, A is inserted, and B stays from the first
    // save. C is skipped because its Added mark is 1, not -1.
    const QString s = stamp();
    EXPECT_EQ(rows(), (QStringList{"IO_DEF_A.MDB 0 -1 " + s, "IO_DEF_B.MDB -1 0 " + s}));
    IoDefSetupList list;
    int16_t count = 0;
    ASSERT_EQ(DB_ADO_Read_Setup_DB(list, count), 0);
    ASSERT_EQ(count, 2);
    EXPECT_EQ(list[0].DB_Name, QStringLiteral("IO_DEF_A.MDB"));
    EXPECT_EQ(list[0].Select_KIV, 0);
    EXPECT_EQ(list[0].Select_JQ, -1);
    EXPECT_EQ(list[1].Select_KIV, -1);
    // The OR is 0 only if all three marks are 0, so entries come back from the store unmarked.
    EXPECT_EQ(list[1].Changed | list[1].Added | list[1].Removed, 0);
}

TEST_P(IoDefSetup, ModeOneUpdatesChangedOnlyOtherModesNothing)
{
    ASSERT_EQ(save(0, {entry("A", -1, -1, 0, 0, -1), entry("B", -1, -1, 0, 0, -1)}), 0);
    const QStringList before = rows();
    ASSERT_EQ(save(1, {entry("A", 0, 0, 0, 0, -1)}), 0);  // Added only: nothing
    ASSERT_EQ(save(7, {entry("A", 0, 0, -1, 0, 0)}), 0);  // other mode: nothing
    EXPECT_EQ(rows(), before);
    ASSERT_EQ(save(1, {entry("B", -1, 0, -1, 0, 0)}), 0);
    // Rows are ordered by name, so index 1 is B. QStringList::value() yields an empty string if
    // the row is missing, which fails the comparison instead of reading out of range.
    EXPECT_EQ(rows().value(1), "B -1 0 " + stamp());
}

TEST_P(IoDefSetup, FailingStatementLeavesEarlierOnesUndone)
{
    ASSERT_EQ(save(0, {entry("A", -1, -1, 0, 0, -1)}), 0);
    const QStringList before = rows();
    // B would be inserted, then the duplicate A fails: neither stays
    EXPECT_EQ(save(0, {entry("B", -1, 0, 0, 0, -1), entry("A", 0, 0, 0, 0, -1)}, {entry("A", 0, 0, 0, 0, 0)}), 3);
    EXPECT_EQ(rows(), before);
    // Stops the test here if no box was recorded, since back() on an empty container is undefined.
    ASSERT_FALSE(boxes().empty());
    EXPECT_EQ(boxes().back().title, QStringLiteral("DB_ADO_Save_Setup_DB"));
    EXPECT_TRUE(boxes().back().text.startsWith(QStringLiteral("ERROR: \"")));
}

TEST_P(IoDefSetup, MissingStoreIsSilent)
{
    // A store that cannot be found returns 3 like a failing statement does, but shows no box.
    gWerksdatenbank_Path = dir.file(QStringLiteral("none.db"));
    IoDefSetupList list;
    int16_t count = 0;
    EXPECT_EQ(DB_ADO_Read_Setup_DB(list, count), 3);
    EXPECT_EQ(save(0, {entry("A", -1, -1, 0, 0, -1)}), 3);
    EXPECT_TRUE(boxes().empty());
}

KIV_ALL_BACKENDS(IoDefSetup);

} // namespace

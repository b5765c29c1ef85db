// Module types: the product list of the data folder, selection, the module type of a
// project (found or created), and the quick reads.
#include "projectdb/mcu_hw_def.h"
#include "projectdb/module_types.h"
#include "tests/projectdb/projectdb_fixture.h"

#include <QDir>
#include <QFile>

using kiv::db::DbKind;

namespace kivtest {
namespace {

// Each test gets its own data folder and starts with an empty product list. The list, its count
// and the selected index are globals that Read_Product_List and Set_Produkt_Type share, so
// leftovers of an earlier test would show up in the next.
class ModuleTypes : public ProjectDbTest {
protected:
    void SetUp() override
    {
        // An override replaces the base version, so the base fixture has to be set up by an
        // explicit call.
        ProjectDbTest::SetUp();
        gDataPath = dir.file(QStringLiteral("DATA"));
        QDir().mkpath(gDataPath);
        gProduct_List.clear();
        gProduct_Count = 0;
    }
    // Leaves an empty file behind. That is enough for the list tests, because a product is
    // accepted by its file name even if the file is no database.
    void touch(const QString& name)
    {
        QFile f(gDataPath + u'/' + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    // Goes by gProduct_Count and not by the size of the list, because the list keeps one element
    // even when no product was found.
    QStringList names() const
    {
        QStringList out;
        for (int i = 0; i < gProduct_Count; ++i)
            out << gProduct_List[size_t(i)].Product_Name;
        return out;
    }
};

// Only A and C remain. The prefix must match exactly, which drops io_def_B.MDB, while the
// extension may have any case, which keeps IO_DEF_C.mdb. The MUSTER template, the .bak file and
// the text file are left out.
TEST_F(ModuleTypes, ListTakesExactPrefixAnyCaseExtensionNoTemplate)
{
    for (const char* f : {"IO_DEF_A.MDB", "io_def_B.MDB", "IO_DEF_C.mdb", "IO_DEF_MUSTER.MDB", "IO_DEF_D.MDB.bak", "readme.txt"})
        touch(QString::fromLatin1(f));
    EXPECT_EQ(Read_Product_List(0), 0);
    EXPECT_EQ(names(), QStringList({"A", "C"}));
    EXPECT_EQ(gProduct_List[1].File_Name, QStringLiteral("IO_DEF_C.mdb"));
    // One entry exists even though the file is empty and has nothing to read.
    ASSERT_EQ(gProduct_List[0].ZNR_List.size(), 1u);
}

TEST_F(ModuleTypes, HundredFiftyProductsAndAMissingFolder)
{
    // Three digits with leading zeros give P000 to P149.
    for (int i = 0; i < 150; ++i)
        touch(QStringLiteral("IO_DEF_P%1.MDB").arg(i, 3, 10, QLatin1Char('0')));
    EXPECT_EQ(Read_Product_List(0), 0);
    EXPECT_EQ(gProduct_Count, 150);
    EXPECT_EQ(gProduct_List.size(), 150u);
    // A missing folder is no error: the status is 0 and the count drops to 0, but one element
    // stays in the list. Loops must therefore run to the count.
    gDataPath = dir.file(QStringLiteral("none"));
    EXPECT_EQ(Read_Product_List(0), 0);
    EXPECT_EQ(gProduct_Count, 0);
    EXPECT_EQ(gProduct_List.size(), 1u);
}

TEST_F(ModuleTypes, SelectionIgnoresCase)
{
    touch(QStringLiteral("IO_DEF_Alpha.MDB"));
    touch(QStringLiteral("IO_DEF_Beta.MDB"));
    Read_Product_List(0);
    EXPECT_EQ(Set_Produkt_Type(QStringLiteral("BETA")), 0);
    EXPECT_EQ(gProduct_Index, 1);
    // An unknown name returns 6 and leaves the earlier selection in place.
    EXPECT_EQ(Set_Produkt_Type(QStringLiteral("Gamma")), 6);
    EXPECT_EQ(gProduct_Index, 1);
}

TEST_F(ModuleTypes, ProjectWithoutDefinitionFileIsSix)
{
    QDir().mkpath(dir.file(QStringLiteral("p")));
    EXPECT_EQ(DB_ADO_Find_Produkt_Type(dir.file(QStringLiteral("p"))), 6);
    ASSERT_EQ(boxes().size(), 1);
    EXPECT_TRUE(boxes()[0].endsWith(QStringLiteral("No IO_DEF available: !")) || boxes()[0].endsWith(LNG_Get_Text(513) + u'!'));
}

// The data folder is empty, so the project's type TEST is unknown. The first run refuses the
// question and gets 7 with no file made; the second agrees and gets the new file, listed and
// selected.
TEST_F(ModuleTypes, MissingTypeIsCreatedAfterConfirmationOrRefused)
{
    const QString project = makeProject(33);
    {
        RawSql raw(project + QStringLiteral("/IO_DEF_TEST.MDB"));
        // Fills the project's own fields so that the checks on the new file can show they were not
        // carried over.
        raw.exec(QStringLiteral("UPDATE MCU_HW_DEF SET Project_User_Text='mine', MD5_Checksums='abc', "
                                "Project_Script_Text='s', Project_Script_Text_Active=1"));
    }
    kiv::prompt::setScriptedHandler([](const kiv::prompt::Request& r) {
        kiv::prompt::Answer a = kiv::prompt::defaultAnswer(r);
        // Cancels only boxes that offer a choice of OK and Cancel; others get their default
        // answer.
        if (r.style & kiv::prompt::OkCancel)
            a.button = kiv::prompt::Cancel;
        return a;
    });
    EXPECT_EQ(DB_ADO_Find_Produkt_Type(project), 7);
    EXPECT_FALSE(QFile::exists(gDataPath + QStringLiteral("/IO_DEF_TEST.MDB")));

    kiv::prompt::setScriptedHandler([](const kiv::prompt::Request& r) {
        kiv::prompt::Answer a = kiv::prompt::defaultAnswer(r);
        a.button = kiv::prompt::Ok;
        return a;
    });
    EXPECT_EQ(DB_ADO_Find_Produkt_Type(project), 0) << boxes().join(u'\n').toStdString();
    EXPECT_EQ(names(), QStringList({"TEST"}));
    EXPECT_EQ(gProduct_Index, 0);
    RawSql copy(gDataPath + QStringLiteral("/IO_DEF_TEST.MDB"));
    // Trimmed because an emptied text may be stored as one blank.
    EXPECT_EQ(copy.scalar(QStringLiteral("SELECT Project_User_Text FROM MCU_HW_DEF")).toString().trimmed(), QString());
    EXPECT_EQ(copy.scalar(QStringLiteral("SELECT Project_Script_Text_Active FROM MCU_HW_DEF")).toInt(), 0);
    EXPECT_EQ(gDB_Open, 0);
}

TEST_F(ModuleTypes, LockedProjectFileAsksWhetherItIsStillOpen)
{
    const QString project = makeProject(33);
    // Answers OK throughout, so that a failure below comes from the lock and not from a refused
    // question.
    kiv::prompt::setScriptedHandler([](const kiv::prompt::Request& r) {
        kiv::prompt::Answer a = kiv::prompt::defaultAnswer(r);
        a.button = kiv::prompt::Ok;
        return a;
    });
    RawSql other(project + QStringLiteral("/IO_DEF_TEST.MDB"));
    // An exclusive transaction on a second connection keeps other connections from using the
    // project's file until the rollback.
    ASSERT_TRUE(other.exec(QStringLiteral("BEGIN EXCLUSIVE")));
    EXPECT_NE(DB_ADO_Find_Produkt_Type(project), 0);
    other.exec(QStringLiteral("ROLLBACK"));
    ASSERT_FALSE(boxes().isEmpty());
    EXPECT_TRUE(boxes().last().contains(LNG_Get_Text(516))) << boxes().last().toStdString();
    EXPECT_TRUE(boxes().last().contains(LNG_Get_Text(517)));
    EXPECT_FALSE(QFile::exists(gDataPath + QStringLiteral("/IO_DEF_TEST.MDB")));
}

TEST_F(ModuleTypes, QuickReadsAnswerThroughOutputsOnly)
{
    const QString v18 = makeDb(DbKind::IoDef, 18, QStringLiteral("q18/IO_DEF_X.MDB"));
    const QString v19 = makeDb(DbKind::IoDef, 19, QStringLiteral("q19/IO_DEF_X.MDB"));
    {
        RawSql a(v18), b(v19);
        a.exec(QStringLiteral("UPDATE MCU_HW_DEF SET MD5_Checksums='aa'"));
        b.exec(QStringLiteral("UPDATE MCU_HW_DEF SET MD5_Checksums='bb', MCU_TYP='hcs12xeg', HW_Version='1,2'"));
    }
    // Values unlike those in the two files, so that a quick read that wrote into the loaded
    // project's record would be noticed.
    gMCU_HW_DEF.DB_Version = QStringLiteral("33");
    gMCU_HW_DEF.MCU_TYP = QStringLiteral("HCS08");
    int16_t version = 0;
    QString sums = QStringLiteral("old");
    EXPECT_EQ(DB_ADO_Get_IO_DEF_Version(v18, version, sums), 0);
    EXPECT_EQ(version, 18);
    // MD5_Checksums counts from version 19, so version 18 gives an empty text. The output is
    // cleared as well, or "old" would still stand there.
    EXPECT_EQ(sums, QString());
    EXPECT_EQ(DB_ADO_Get_IO_DEF_Version(v19, version, sums), 0);
    EXPECT_EQ(sums, QStringLiteral("bb"));
    QString hw;
    int16_t family = -1;
    EXPECT_EQ(DB_ADO_Get_IO_DEF_ProdInfo(v19, hw, family, QString(), QString()), 0);
    EXPECT_EQ(hw, QStringLiteral("1,2"));
    // The lower-case hcs12xeg is recognised and gives family 5; the -1 set before shows that the
    // output was really written.
    EXPECT_EQ(family, 5);
    EXPECT_EQ(gMCU_HW_DEF.DB_Version, QStringLiteral("33"));
    EXPECT_EQ(gMCU_HW_DEF.MCU_TYP, QStringLiteral("HCS08"));
    EXPECT_EQ(DB_ADO_Get_IO_DEF_Version(dir.file(QStringLiteral("none.MDB")), version, sums), 3);
    ASSERT_EQ(boxes().size(), 1);
    EXPECT_EQ(boxes()[0], QStringLiteral("DB_ADO_Get_IO_DEF_Version: The file ") + dir.file(QStringLiteral("none.MDB")) +
                              QStringLiteral(" doesn't exist!"));
}

} // namespace
} // namespace kivtest

#include "projectdb/dbaccess/check_file_unlocked.h"
#include "projectdb/product_list_port.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace kivtest {
namespace {

TEST_F(ModuleTypes, ProgressGoesToTheProjectNameWindowWhileItIsOpen)
{
    for (int i = 0; i < 4; ++i)
        touch(QStringLiteral("IO_DEF_X%1.MDB").arg(i));
    touch(QStringLiteral("other.txt"));
    QList<int> seen;
    ProductListPort port;
    port.progressWindowOpen = [] { return true; };
    // The lambda holds a reference to the local list, so the port has to be reset before the test
    // ends.
    port.setProgress = [&seen](int v) { seen << v; };
    setProductListPort(port);
    EXPECT_EQ(Read_Product_List(0), 0);
    setProductListPort({});
    EXPECT_EQ(seen.size(), 5);
    // 4 * 100 / 5 = 80: other files in the folder count in the total, so the display can end below
    // 100.
    EXPECT_EQ(seen.last(), 80); // 4 products of 5 files
}

// A file can be in use in two ways, by an SQLite transaction or by a lock on the file itself. Both
// must be seen, and both must be gone once released.
TEST_F(ModuleTypes, LockTestSeesSqliteTransactionsAndFileLocks)
{
    const QString db = makeDb(DbKind::IoDef, 33, QStringLiteral("lock/IO_DEF_L.MDB"));
    EXPECT_TRUE(Check_File_Unlocked(db));
    {
        RawSql other(db);
        ASSERT_TRUE(other.exec(QStringLiteral("BEGIN EXCLUSIVE")));
        EXPECT_FALSE(Check_File_Unlocked(db));
        other.exec(QStringLiteral("ROLLBACK"));
    }
    EXPECT_TRUE(Check_File_Unlocked(db));
    const QString plain = dir.file(QStringLiteral("plain.bin"));
    {
        QFile f(plain);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("x");
    }
    // flock belongs to the open file description, so a lock taken here also blocks a second
    // opening within the same process. That is why one process is enough for this test.
    const int fd = ::open(QFile::encodeName(plain).constData(), O_RDWR);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::flock(fd, LOCK_EX), 0);
    EXPECT_FALSE(Check_File_Unlocked(plain));
    ::flock(fd, LOCK_UN);
    ::close(fd);
    EXPECT_TRUE(Check_File_Unlocked(plain));
    // A missing file also gives false, so false alone does not prove that somebody holds the file.
    EXPECT_FALSE(Check_File_Unlocked(dir.file(QStringLiteral("missing.bin"))));
}

} // namespace
} // namespace kivtest

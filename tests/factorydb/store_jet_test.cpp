// An Access (Jet) file as a factory store: read through a copy in memory, every write refused.
#include "factorydb/store/scoped_connection.h"
#include "projectdb/dbaccess/jet_reader.h"
#include "tests/common/test_paths.h"

#include <QFile>
#include <gtest/gtest.h>

namespace st = kiv::factorydb::store;
using kiv::db::JetTable;

namespace {

class OneTableJet : public kiv::db::JetReader {
public:
    bool available(QString&) const override { return true; }
    bool readAll(const QString&, std::vector<JetTable>& out, QString&) const override
    {
        // The path is ignored, so the rows come from here and not from the file. "4711" stands
        // before "0815" so that the sorted query has something to reorder.
        out = {JetTable{QStringLiteral("Werksdaten"),
                        {{QStringLiteral("Teilenummer"), QStringLiteral("Text (50)"), {}},
                         {QStringLiteral("Stueck"), QStringLiteral("Long Integer"), QVariant(0)}},
                        {{QStringLiteral("4711"), 3}, {QStringLiteral("0815"), 7}}}};
        return true;
    }
};

class JetStore : public ::testing::Test {
protected:
    void SetUp() override
    {
        kiv::db::setJetReader(std::make_shared<OneTableJet>());
        QByteArray head(512, '\0');
        // The signature is 15 characters long and replaces 15 zero bytes from offset 4, so the
        // header stays 512 bytes.
        head.replace(4, 15, "Standard Jet DB");
        path = dir.file(QStringLiteral("Werksdaten.mdb"));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(head);
    }
    // Drops the reader so that it does not reach tests outside this fixture.
    void TearDown() override { kiv::db::setJetReader(nullptr); }

    kivtest::ScratchDir dir;
    QString path;
};

TEST_F(JetStore, RowsAreReadAndEveryWriteIsRefusedLeavingTheFileAsItWas)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Keeps the bytes as they were before the store is opened, for the comparison at the end.
    const QByteArray before = f.readAll();
    f.close();
    {
        st::ScopedConnection c(st::StoreSpec::fromSetting(path));
        ASSERT_TRUE(c.isOpen()) << c.error().toStdString();
        EXPECT_TRUE(c.isReadOnly());
        const st::QueryResult r = c.query(QStringLiteral("SELECT Teilenummer, Stueck FROM Werksdaten ORDER BY Teilenummer"));
        ASSERT_TRUE(r.ok) << r.error.toStdString();
        ASSERT_EQ(r.rows.size(), 2u);
        EXPECT_EQ(r.rows.values[0][0].toString(), "0815");
        // Part numbers sort as text, "0815" before "4711", so the second row is 4711 with its
        // count of 3.
        EXPECT_EQ(r.rows.values[1][1].toInt(), 3);

        const st::ExecResult w = c.exec(QStringLiteral("UPDATE Werksdaten SET Stueck = 1"));
        EXPECT_FALSE(w.ok);
        EXPECT_TRUE(w.error.contains("nur lesbar")) << w.error.toStdString();
        // A read-only store must not start a transaction either, and isActive() is how the caller
        // learns of it.
        st::Transaction t(c);
        EXPECT_FALSE(t.isActive());
    }
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), before);
}

TEST_F(JetStore, AReaderThatCannotReadTheFileLeavesNoConnection)
{
    class Failing : public kiv::db::JetReader {
    public:
        // Reports itself available, so the failure comes from readAll and its error text has to
        // reach the connection.
        bool available(QString&) const override { return true; }
        bool readAll(const QString&, std::vector<JetTable>&, QString& error) const override
        {
            error = QStringLiteral("not an Access file");
            return false;
        }
    };
    kiv::db::setJetReader(std::make_shared<Failing>());
    // Qt keeps connection names in one list for the process; after the scope closes, the failed
    // open must have left no name behind.
    const QStringList before = QSqlDatabase::connectionNames();
    {
        st::ScopedConnection c(st::StoreSpec::fromSetting(path));
        EXPECT_FALSE(c.isOpen());
        EXPECT_TRUE(c.error().contains("not an Access file")) << c.error().toStdString();
    }
    EXPECT_EQ(QSqlDatabase::connectionNames(), before);
}

} // namespace

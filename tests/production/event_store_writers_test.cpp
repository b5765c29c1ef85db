// Several stations writing their events into one production event store at the same time,
// each a process of its own: every call succeeds and every event row is in the file.
#include "tests/common/sql_script.h"
#include "tests/common/test_paths.h"

#include <QDir>
#include <QProcess>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// Six processes with 50 events each write into one file, so 300 rows have to arrive. Each process
// gets its own PC name, which lets the rows be checked per station afterwards.
TEST(EventStoreWriters, EveryEventOfStationsWritingAtOnceArrives)
{
    const int stations = 6;
    const int events = 50;
    kivtest::ScratchDir dir;
    const QString share = dir.file("share");
    ASSERT_TRUE(QDir().mkpath(share));
    const QString store = share + "/Production_Events.mdb";
    ASSERT_TRUE(kivtest::runSqlOnFile(store, kivtest::sqlScriptOf("factorydb/schema/production_events_sqlite.sql")));

    std::vector<std::unique_ptr<QProcess>> procs;
    for (int i = 0; i < stations; ++i) {
        // Held by pointer because a QProcess can be neither copied nor moved into a vector.
        auto p = std::make_unique<QProcess>();
        p->setProgram(kivtest::binDir() + "/kiv-eventlog-standin");
        p->setArguments({share, QStringLiteral("PC-STATION-%1").arg(i + 1), QString::number(events)});
        procs.push_back(std::move(p));
    }
    // Started only once all of them are set up, so that their writes overlap as much as possible.
    for (auto& p : procs)
        p->start();
    for (int i = 0; i < stations; ++i) {
        SCOPED_TRACE(i + 1);
        QProcess& p = *procs[i];
        // Waiting for them one after the other is enough, as the others go on running meanwhile.
        // The limit is five minutes for each wait.
        ASSERT_TRUE(p.waitForFinished(300000));
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    }
    for (int i = 0; i < stations; ++i) {
        SCOPED_TRACE(i + 1);
        const QString pc = QStringLiteral("'PC-STATION-%1'").arg(i + 1);
        // 50 different titles show that no event is missing; the plain count after it shows that
        // none was stored twice.
        EXPECT_EQ(kivtest::scalarOnSqlite(store, "SELECT COUNT(DISTINCT log_title) FROM pc_logs WHERE pc_network_name = " + pc),
                  QString::number(events));
        EXPECT_EQ(kivtest::scalarOnSqlite(store, "SELECT COUNT(*) FROM pc_logs WHERE pc_network_name = " + pc),
                  QString::number(events));
        EXPECT_EQ(kivtest::scalarOnSqlite(store, "SELECT COUNT(*) FROM pc_states WHERE pc_network_name = " + pc), "1");
    }
    // The total also catches rows stored under a name that belongs to none of the stations.
    EXPECT_EQ(kivtest::scalarOnSqlite(store, "SELECT COUNT(*) FROM pc_logs"), QString::number(stations * events));
}

} // namespace

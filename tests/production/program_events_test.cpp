// The built program as a process writes its start and its exit into a real event store.
#include "tests/common/test_paths.h"
#include "tests/production/production_fixture.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QThread>

#include <csignal>

namespace {

// Without a configured directory the program is looked for in the bin folder next to the one of
// the test binary.
QString builtProgram()
{
    QString bin = kivtest::binDir();
    if (bin.isEmpty())
        bin = QCoreApplication::applicationDirPath() + "/../bin";
    return bin + "/KIV_Tevarin";
}

TEST(ProgramEvents, StartAndExitLandInTheEventStore)
{
    ASSERT_TRUE(QFile::exists(builtProgram()));
    kivtest::ScratchDir dir;
    QTemporaryDir runtime;
    // The program runs as a copy in the scratch folder, beside the ini file written below, so
    // neither the build folder nor its settings are touched.
    const QString program = dir.file("KIV_Tevarin");
    ASSERT_TRUE(QFile::copy(builtProgram(), program));
    // Carries the execute permission over to the copy; without it the start would fail.
    QFile::setPermissions(program, QFile::permissions(builtProgram()));
    const QString share = dir.file("share");
    QDir().mkpath(share);
    const QString events = share + "/Production_Events.mdb";
    // The store ends in .mdb but is created from the SQLite schema. Its tables have to exist
    // before the program writes its first event.
    ASSERT_TRUE(kivtest::production::runScript(events, kivtest::production::sourcePath("factorydb/schema/production_events_sqlite.sql")));
    {
        QFile ini(dir.file("KIV_Tevarin.ini"));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write(("[Production]\r\nProductionSharePath=" + share + "\r\n").toUtf8());
    }
    // The child gets the test's environment with some changes: no display is needed, and home,
    // config and runtime folders are temporary ones. The computer and user name come back in
    // pc_states at the end.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("XDG_RUNTIME_DIR", runtime.path());
    env.insert("HOME", dir.path());
    env.insert("XDG_CONFIG_HOME", dir.file("config"));
    env.insert("COMPUTERNAME", "PC-PROCESS-1");
    env.insert("USERNAME", "bediener");
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(program, {});
    ASSERT_TRUE(p.waitForStarted(5000));
    QDeadlineTimer t(15000);
    std::vector<QVariantList> rows;
    // The start event is written by another process at a time the test cannot know, so the table
    // is read every 50 ms for up to 15 s. The loop leaves with empty rows on a timeout, and the
    // ASSERT below reports it.
    while (!t.hasExpired()) {
        rows = kivtest::production::rowsOf(events, "SELECT log_type, log_text, prog_state FROM pc_logs");
        if (!rows.empty())
            break;
        QThread::msleep(50);
    }
    ASSERT_EQ(rows.size(), 1u) << "the start event";
    EXPECT_EQ(rows[0][0].toInt(), 1);
    EXPECT_EQ(rows[0][1].toString(), "KIV_Flasher_Version=0");
    ::kill(pid_t(p.processId()), SIGTERM);
    // The table is read again only after the process has ended, so the exit event is complete.
    // SIGTERM has to lead to the normal exit text and not to a sudden end.
    ASSERT_TRUE(p.waitForFinished(10000));
    // Sorted by id, so row 0 is the start and row 1 the exit. prog_state now stands in the second
    // column, unlike in the query above.
    rows = kivtest::production::rowsOf(events, "SELECT log_type, prog_state, log_text FROM pc_logs ORDER BY id");
    ASSERT_EQ(rows.size(), 2u) << "the exit event";
    EXPECT_EQ(rows[1][0].toInt(), 2);
    EXPECT_EQ(rows[1][1].toInt(), 0);
    EXPECT_EQ(rows[1][2].toString(), "Programm wurde ganz normal beendet.");
    const auto state = kivtest::production::rowsOf(events, "SELECT pc_network_name, pc_user_name, prog_state FROM pc_states");
    // Two events, but a single state row for this computer and user: the exit has to leave its
    // prog_state 0 in it.
    ASSERT_EQ(state.size(), 1u);
    EXPECT_EQ(state[0][0].toString(), "PC-PROCESS-1");
    EXPECT_EQ(state[0][1].toString(), "bediener");
    EXPECT_EQ(state[0][2].toInt(), 0);
}

} // namespace

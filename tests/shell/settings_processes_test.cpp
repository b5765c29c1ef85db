// Several program instances at once, as processes sharing one settings file.
#include "platform/ini/ini_file.h"
#include "tests/common/test_paths.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <algorithm>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {

// build/bin beside build/tests when the environment does not name it.
QString standin()
{
    // The fallback starts from the folder of the test executable and expects bin beside it.
    const QString bin = kivtest::binDir().isEmpty() ? QCoreApplication::applicationDirPath() + QStringLiteral("/../bin")
                                                    : kivtest::binDir();
    return bin + QStringLiteral("/kiv-settings-standin");
}

// Starts n instances at once, returns their taken once all have one, then ends them all.
std::vector<int> runInstances(const kivtest::ScratchDir& dir, int n, QString& listWhileRunning)
{
    // QProcess can be neither copied nor moved, so the vector holds pointers.
    std::vector<std::unique_ptr<QProcess>> procs;
    // All processes are started before any is waited for, so that their claims on the slots
    // overlap.
    for (int i = 0; i < n; ++i) {
        auto p = std::make_unique<QProcess>();
        p->start(standin(), {QStringLiteral("slot"), dir.path(), dir.file("locks")});
        procs.push_back(std::move(p));
    }
    std::vector<int> taken;
    for (auto& p : procs) {
        EXPECT_TRUE(p->waitForStarted(5000)) << p->errorString().toStdString() << " " << standin().toStdString();
        QByteArray line;
        // The line can arrive in pieces, so reading goes on until the newline is there or nothing
        // comes for five seconds.
        while (!line.contains('\n') && p->waitForReadyRead(5000))
            line += p->readAll();
        EXPECT_TRUE(line.startsWith("slot ")) << line.constData() << p->readAllStandardError().constData();
        // Skips the five characters of "slot ", so "slot 3" gives 3.
        taken.push_back(line.mid(5).trimmed().toInt());
    }
    // Has to be read before the input channels are closed below, while the instances still hold
    // their slots.
    listWhileRunning = kiv::ini::readKey(dir.file("KIV_Tevarin.ini"), "Flasher", "ApiExeActive", "<absent>");
    // The end of its input is what tells an instance to finish; until then it keeps its slot.
    for (auto& p : procs)
        p->closeWriteChannel();
    for (auto& p : procs) {
        EXPECT_TRUE(p->waitForFinished(5000));
        EXPECT_EQ(p->exitCode(), 0);
    }
    // Which process gets which slot depends on timing, so only the sorted numbers can be compared.
    std::sort(taken.begin(), taken.end());
    return taken;
}

} // namespace

TEST(SettingsProcesses, InstancesStartedTogetherTakeDistinctSlots)
{
    // The preset is the list already in the file before the start; taken is sorted, and list is
    // the file's entry while all instances run.
    struct Case { int count; const char* preset; std::vector<int> taken; const char* list; };
    const Case cases[] = {
        {2, nullptr, {0, 1}, "0,1"},
        {2, "0,1,2,3", {0, 1}, "0,1"},         // entries left by ended instances are dropped
        {6, nullptr, {0, 1, 2, 3, 4, 5}, "0,1,2,3,4,5"},
        {7, nullptr, {0, 1, 2, 3, 4, 5, 5}, "0,1,2,3,4,5"}, // the seventh shares slot 5 after the warning
        {7, "4", {0, 1, 2, 3, 4, 5, 5}, "0,1,2,3,4,5"},
    };
    for (const Case& c : cases) {
        // Each case has its own folder, so neither the list nor the lock files carry over.
        kivtest::ScratchDir dir;
        // a program folder with its own settings file (a portable one): the instances share it
        ASSERT_TRUE(QFile(dir.file("KIV_Tevarin.ini")).open(QIODevice::WriteOnly));
        if (c.preset) {
            ASSERT_TRUE(kiv::ini::writeKey(dir.file("KIV_Tevarin.ini"), "Flasher", "ApiExeActive", QString::fromLatin1(c.preset)).ok);
        }
        QString running;
        EXPECT_EQ(runInstances(dir, c.count, running), c.taken) << c.count;
        EXPECT_EQ(running, QString::fromLatin1(c.list)) << c.count;
        // After the last instance ends the key is still there but holds no entry; "<absent>" would
        // mean that the key itself had gone.
        EXPECT_EQ(kiv::ini::readKey(dir.file("KIV_Tevarin.ini"), "Flasher", "ApiExeActive", "<absent>"), "") << c.count;
    }
}

TEST(SettingsProcesses, ConcurrentWritersLoseNoKey)
{
    kivtest::ScratchDir dir;
    const QString ini = dir.file("shared.ini");
    // An entry from before the start, to show that the writers also keep what they did not write
    // themselves.
    ASSERT_TRUE(kiv::ini::writeKey(ini, "General", "Existing", "1").ok);
    // Together the writers add 4 * 25 = 100 keys to one file.
    const int writers = 4, keys = 25;
    std::vector<std::unique_ptr<QProcess>> procs;
    for (int w = 0; w < writers; ++w) {
        auto p = std::make_unique<QProcess>();
        // Even writers use General and odd ones Flasher, so two processes compete within each
        // section and all four for the file. The prefix keeps their keys apart: writer 2 writes
        // W2_0 to W2_24.
        p->start(standin(), {QStringLiteral("write"), ini, w % 2 ? QStringLiteral("Flasher") : QStringLiteral("General"),
                             QStringLiteral("W%1_").arg(w), QString::number(keys)});
        procs.push_back(std::move(p));
    }
    for (auto& p : procs) {
        // Every process must have ended before the file is checked, or keys still to come would
        // count as lost.
        ASSERT_TRUE(p->waitForFinished(20000));
        EXPECT_EQ(p->exitCode(), 0) << p->readAllStandardError().constData();
    }
    EXPECT_EQ(kiv::ini::readKey(ini, "General", "Existing", "<absent>"), "1");
    for (int w = 0; w < writers; ++w)
        for (int k = 0; k < keys; ++k)
            EXPECT_EQ(kiv::ini::readKey(ini, w % 2 ? "Flasher" : "General", QStringLiteral("W%1_%2").arg(w).arg(k), "<absent>"),
                      QString::number(k)) << w << " " << k;
}

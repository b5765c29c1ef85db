// The built program on a production station: started in production mode it finds a newer
// signed program on a folder standing in for the production share, restarts through the
// copy and ends as the new program; an unsigned one is never installed.
#include "platform/ini/ini_file.h"
#include "tests/common/test_paths.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>
#include <sodium.h>

#include <csignal>
#include <functional>

namespace {

// Runs the real executable as a child process on scratch folders and judges it from outside, by
// the log on the share, the files in the program folder and the processes listed in /proc. The
// fixture makes a fresh signing key pair, installs a program dated two days back and writes its
// settings. A test then calls publish to put a program dated one day back on the share with its
// signature, calls startProduction, and polls with waitFor. The order matters, because the started
// program must already find share, key and signature in place.
QString builtProgram()
{
    QString bin = kivtest::binDir();
    if (bin.isEmpty())
        bin = QCoreApplication::applicationDirPath() + "/../bin";
    return bin + "/KIV_Tevarin";
}

// Processes whose program file is the given one (the restarted program has no parent here).
QList<qint64> processesOf(const QString& program)
{
    QList<qint64> pids;
    // The exe links in /proc hold paths with symbolic links resolved, so the wanted path is
    // resolved the same way before comparing.
    const QString want = QFileInfo(program).canonicalFilePath();
    QDirIterator it("/proc", QDir::Dirs | QDir::NoDotAndDotDot);
    while (it.hasNext()) {
        it.next();
        bool ok = false;
        const qint64 pid = it.fileName().toLongLong(&ok);
        // Entries such as "self" or "sys" are not numbers and therefore no processes.
        if (!ok)
            continue;
        QString exe = QFileInfo(it.filePath() + "/exe").symLinkTarget();
        // Linux appends this mark once the running file has been unlinked or replaced; without
        // removing it, a process started from the former file at this path would be missed.
        exe.remove(QStringLiteral(" (deleted)"));
        if (exe == want)
            pids << pid;
    }
    return pids;
}

class UpdateProcess : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(QFile::exists(builtProgram()));
        // sodium_init returns 1 when the library is already initialised, as for the second test in
        // one run; only a negative value is a failure.
        ASSERT_GE(sodium_init(), 0);
        // libsodium writes fixed lengths into the raw buffers, so both must have their full size
        // before the call.
        pk.resize(crypto_sign_PUBLICKEYBYTES);
        sk.resize(crypto_sign_SECRETKEYBYTES);
        crypto_sign_keypair(reinterpret_cast<unsigned char*>(pk.data()), reinterpret_cast<unsigned char*>(sk.data()));
        QDir().mkpath(app());
        QDir().mkpath(share());
        program = app() + "/KIV_Tevarin";
        // Two days back against the one day in publish makes the share's file the newer one,
        // although the program bytes are the same.
        copyProgram(program, QDateTime::currentDateTime().addDays(-2));
        kiv::ini::writeKey(app() + "/KIV_Tevarin.ini", "General", "ProductionShareFolder", share());
        kiv::ini::writeKey(app() + "/KIV_Tevarin.ini", "General", "UpdatePublicKey", QString::fromLatin1(pk.toHex()));
        kiv::ini::writeKey(app() + "/KIV_Tevarin.ini", "LngPtnr", "LngId", "1");
        env = QProcessEnvironment::systemEnvironment();
        // Qt's offscreen platform needs no display; the folders set below keep the run out of the
        // user's own configuration.
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("XDG_RUNTIME_DIR", runtime.path());
        env.insert("HOME", dir.path());
        env.insert("XDG_CONFIG_HOME", dir.file("config"));
    }
    void TearDown() override
    {
        // The restarted programs are not children of this test, so QProcess cannot end them. They
        // are found by file, under the installed name and the copy's name, before the scratch
        // folders go.
        for (const QString& p : {program, app() + "/KIV_Tevarin.upd"})
            for (qint64 pid : processesOf(p))
                ::kill(pid_t(pid), SIGKILL);
        if (first.state() != QProcess::NotRunning) {
            first.kill();
            first.waitForFinished(2000);
        }
    }
    QString app() const { return dir.file("app"); }
    QString share() const { return dir.file("share"); }
    void copyProgram(const QString& to, const QDateTime& when)
    {
        ASSERT_TRUE(QFile::copy(builtProgram(), to));
        QFile f(to);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        // QFile sets a file time only on an open file.
        f.setFileTime(when, QFileDevice::FileModificationTime);
        f.setPermissions(QFile::permissions(builtProgram()));
    }
    // Signs the program's bytes plus signedTail. An empty tail gives a matching signature; with
    // any other the signature is well formed but belongs to different data.
    void publish(const QByteArray& signedTail)
    {
        copyProgram(share() + "/KIV_Tevarin", QDateTime::currentDateTime().addDays(-1));
        QFile f(share() + "/KIV_Tevarin");
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray data = f.readAll() + signedTail;
        QByteArray sig(crypto_sign_BYTES, '\0');
        crypto_sign_detached(reinterpret_cast<unsigned char*>(sig.data()), nullptr,
                             reinterpret_cast<const unsigned char*>(data.constData()), data.size(),
                             reinterpret_cast<const unsigned char*>(sk.constData()));
        QFile s(share() + "/KIV_Tevarin.sig");
        ASSERT_TRUE(s.open(QIODevice::WriteOnly));
        s.write(sig.toHex());
    }
    QString log() const
    {
        // An absent log reads as empty, so polling can begin before the first line is written.
        QFile f(share() + "/Production_Updater.log");
        return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()) : QString();
    }
    bool waitFor(const std::function<bool()>& cond, int ms)
    {
        QDeadlineTimer t(ms);
        while (!t.hasExpired()) {
            if (cond())
                return true;
            QThread::msleep(50);
        }
        // One last look after the deadline, for a condition that came true during the final sleep.
        return cond();
    }
    void startProduction()
    {
        first.setProcessEnvironment(env);
        first.setWorkingDirectory(app());
        // The restarted programs inherit the output; nobody reads it after this process ends.
        first.setStandardOutputFile(QProcess::nullDevice());
        first.setStandardErrorFile(QProcess::nullDevice());
        first.start(program, {"PRODUKTION"});
        ASSERT_TRUE(first.waitForStarted(5000));
    }

    kivtest::ScratchDir dir;
    QTemporaryDir runtime;
    QByteArray pk, sk;
    QString program;
    QProcessEnvironment env;
    QProcess first;
};

TEST_F(UpdateProcess, ASignedNewerProgramIsInstalledThroughThreeStarts)
{
    publish({});
    // Read before the start, so the later comparison does not depend on what the programs do to
    // the share.
    const QByteArray released = [&] {
        QFile f(share() + "/KIV_Tevarin");
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    startProduction();
    ASSERT_TRUE(first.waitForFinished(60000)) << "the old program ends after starting the copy";
    ASSERT_TRUE(waitFor([&] { return log().contains("INFO: Update erfolgreich auf Version"); }, 60000))
        << log().toStdString();
    EXPECT_TRUE(log().contains("INFO: Update initiiert von alter Version"));
    EXPECT_TRUE(waitFor([&] { return !QFile::exists(app() + "/KIV_Tevarin.upd"); }, 10000));
    QFile installed(program);
    ASSERT_TRUE(installed.open(QIODevice::ReadOnly));
    // Comparing inside EXPECT_TRUE keeps two whole executables out of a failure message.
    EXPECT_TRUE(installed.readAll() == released) << "the installed program is the released one";
    EXPECT_EQ(processesOf(program).size(), 1) << "the new program runs";
}

TEST_F(UpdateProcess, AnUnsignedProgramIsNeverInstalled)
{
    publish("something else");
    const QByteArray before = [&] {
        QFile f(program);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    startProduction();
    ASSERT_TRUE(waitFor([&] { return log().contains("ERROR: Fehler beim Versuch die neue exe"); }, 60000))
        << log().toStdString();
    EXPECT_FALSE(QFile::exists(app() + "/KIV_Tevarin.upd"));
    QFile f(program);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.readAll() == before);
    EXPECT_EQ(first.state(), QProcess::Running) << "the station keeps running its version";
}

} // namespace

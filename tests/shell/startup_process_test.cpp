// The built program as a process: first start creates the settings file, instances started
// together take distinct slots, and a terminate signal ends each through its orderly exit.
#include "can/transport/virtual_bus_hub.h"
#include "platform/ini/ini_file.h"
#include "tests/common/test_paths.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <functional>
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

QString builtProgram()
{
    QString bin = kivtest::binDir();
    if (bin.isEmpty())
        bin = QCoreApplication::applicationDirPath() + "/../bin";
    return bin + "/KIV_Tevarin";
}

class ProgramProcessTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(QFile::exists(builtProgram()));
        program = dir.file("KIV_Tevarin");
        ASSERT_TRUE(QFile::copy(builtProgram(), program));
        QFile::setPermissions(program, QFile::permissions(builtProgram()));
        env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("XDG_RUNTIME_DIR", runtime.path());
        env.insert("HOME", dir.path());
        env.insert("XDG_CONFIG_HOME", dir.file("config"));
    }
    void TearDown() override
    {
        for (auto& p : procs)
            if (p->state() != QProcess::NotRunning) {
                p->kill();
                p->waitForFinished(2000);
            }
    }
    QProcess* start()
    {
        auto p = std::make_unique<QProcess>();
        p->setProcessEnvironment(env);
        p->setProgram(program);
        p->start();
        procs.push_back(std::move(p));
        return procs.back().get();
    }
    // The settings file of a program folder that holds none: the user's one.
    QString userIni() const { return dir.file("config/kiv-tevarin/KIV_Tevarin.ini"); }
    // The file the program uses: beside it once one is there, else the user's.
    QString ini() const { return QFile::exists(dir.file("KIV_Tevarin.ini")) ? dir.file("KIV_Tevarin.ini") : userIni(); }
    QString takenSlots() const
    {
        auto r = kiv::ini::readKey(ini(), "Flasher", "ApiExeActive");
        return r.value_or("<absent>");
    }
    bool waitFor(const std::function<bool()>& cond, int ms = 8000)
    {
        QDeadlineTimer t(ms);
        while (!t.hasExpired()) {
            if (cond())
                return true;
            QThread::msleep(20);
        }
        return cond();
    }
    void terminate(QProcess* p)
    {
        ::kill(pid_t(p->processId()), SIGTERM);
        ASSERT_TRUE(p->waitForFinished(8000));
        EXPECT_EQ(p->exitStatus(), QProcess::NormalExit);
        // 0 after the load; 2 when the signal came while the instance was still loading
        EXPECT_TRUE(p->exitCode() == 0 || p->exitCode() == 2) << p->exitCode();
    }
    kivtest::ScratchDir dir;
    QTemporaryDir runtime;
    QString program;
    QProcessEnvironment env;
    std::vector<std::unique_ptr<QProcess>> procs;
};

TEST_F(ProgramProcessTest, FirstStartCreatesTheSettingsFileAndASecondInstanceGetsItsOwnSlot)
{
    QProcess* first = start();
    ASSERT_TRUE(waitFor([&] { return takenSlots() == "0"; })) << takenSlots().toStdString();
    // The slot is taken before the settings are read and written back.
    for (const char* k : {"CanInterface", "PeakBaudRate", "BootloaderID", "TraceActive"})
        EXPECT_TRUE(waitFor([&] {
            return kiv::ini::readKey(userIni(), "Flasher", k).has_value();
        })) << k;
    EXPECT_TRUE(kiv::ini::readKey(userIni(), "LngPtnr", "LngId").has_value());
    // a program folder without a settings file gets none: the file is the user's
    EXPECT_FALSE(QFile::exists(dir.file("KIV_Tevarin.ini")));

    QProcess* second = start();
    ASSERT_TRUE(waitFor([&] { return takenSlots() == "0,1"; })) << takenSlots().toStdString();
    terminate(first);
    EXPECT_EQ(takenSlots(), "1");
    terminate(second);
    EXPECT_EQ(takenSlots(), "");
}

TEST_F(ProgramProcessTest, SevenInstancesStartedTogetherShareTheLastSlotAndFreeAll)
{
    {
        QFile f(dir.file("KIV_Tevarin.ini"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[LngPtnr]\r\nLngId=2\r\n");
    }
    std::vector<QProcess*> ps;
    for (int i = 0; i < 7; ++i)
        ps.push_back(start());
    ASSERT_TRUE(waitFor([&] { return takenSlots() == "0,1,2,3,4,5"; }, 15000)) << takenSlots().toStdString();
    // let every instance finish its load before ending them
    QThread::msleep(500);
    for (QProcess* p : ps)
        terminate(p);
    EXPECT_EQ(takenSlots(), "");
}

} // namespace

namespace {

struct ExitCase {
    const char* name;
    QStringList args;   // "@" stands for the scratch folder
    int code;
};

TEST_F(ProgramProcessTest, CommandLineRunsEndWithTheirExitCodes)
{
    {
        QFile f(dir.file("app.s19"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("S9030000FC\r\n");
    }
    const ExitCase cases[] = {
        {"missing S19 file", {"/FLASH_CMD", "/S19_FILE", "@/missing.s19"}, 32},
        {"identifier without X", {"/FLASH_CMD", "/S19_FILE", "@/app.s19", "/BL_ID", "7FF"}, 33},
        {"identifier not hex", {"/FLASH_CMD", "/S19_FILE", "@/app.s19", "/BL_ID", "7GX"}, 34},
        {"unknown switch", {"/FLASH_CMD", "/BOGUS"}, 52},
        {"nothing to flash", {"/FLASH_CMD"}, 48},
        {"adapter 4", {"/FLASH_CMD", "/S19_FILE", "@/app.s19", "/INTERFACE", "4"}, 80},
        {"S0 run without values", {"/GENERATE_S0"}, 118},
        // words Qt would take as its own options are the program's
        {"reverse after the file", {"/FLASH_CMD", "/S19_FILE", "@/app.s19", "-reverse"}, 52},
        {"platform in a flashing run", {"/FLASH_CMD", "-platform", "xcb"}, 52},
        {"platform in an S0 run", {"/GENERATE_S0", "-platform", "xcb"}, 118},
    };
    // without a display, as a command-line run on a server
    QProcessEnvironment bare = env;
    bare.remove("DISPLAY");
    bare.remove("WAYLAND_DISPLAY");
    bare.remove("QT_QPA_PLATFORM");
    for (const ExitCase& c : cases) {
        SCOPED_TRACE(c.name);
        QStringList args;
        for (QString a : c.args)
            args << a.replace("@", dir.path());
        QProcess p;
        p.setProcessEnvironment(bare);
        p.start(program, args);
        ASSERT_TRUE(p.waitForFinished(10000));
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit) << p.readAllStandardError().constData();
        EXPECT_EQ(p.exitCode(), c.code);
    }
    // flashing runs do not read or create the settings file
    EXPECT_FALSE(QFile::exists(dir.file("KIV_Tevarin.ini")));
    EXPECT_FALSE(QFile::exists(userIni()));
}

TEST_F(ProgramProcessTest, S0ReportBesideTheS19FileOrOnStandardError)
{
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(program, {"/GENERATE_S0", "/S19_FILE", dir.file("missing.s19")});
    ASSERT_TRUE(p.waitForFinished(10000));
    EXPECT_EQ(p.exitCode(), 32);
    QFile report(dir.file("S0_Generate_Err.txt"));
    ASSERT_TRUE(report.open(QIODevice::ReadOnly));
    EXPECT_TRUE(report.readAll().contains("missing.s19"));

    // no S19 file named: the report has no folder to go to
    p.start(program, {"/GENERATE_S0", "/LIB_VERSION", "12"});
    ASSERT_TRUE(p.waitForFinished(10000));
    EXPECT_NE(p.exitCode(), 0);
    EXPECT_TRUE(p.readAllStandardError().contains("S0_Generate_Err.txt"));
}

TEST_F(ProgramProcessTest, S0RunStampsTheFileAndEndsWithZero)
{
    QDir(dir.path()).mkpath("DATA");
    QFile iodef(dir.file("DATA/IO_DEF_Modul.MDB"));
    ASSERT_TRUE(iodef.open(QIODevice::WriteOnly));
    iodef.close();
    QString s19 = dir.file("prog.s19");
    QFile f(s19);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("S00600004844521B\r\nS1131900000102030405060708090A0B0C0D0E0F5B\r\nS9030000FC\r\n");
    f.close();

    QProcess p;
    p.setProcessEnvironment(env);
    p.start(program, {"/GENERATE_S0", "/S19_FILE", s19, "/IO_DEF_NAME", "Modul", "/LIB_VERSION", "17",
                      "/BAUDRATE", "250k", "/SW_VERSION", "2.1"});
    ASSERT_TRUE(p.waitForFinished(10000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().constData();
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QList<QByteArray> lines = f.readAll().split('\n');
    ASSERT_GE(lines.size(), 4);
    // the old header is replaced by the information records, the data stays behind them
    EXPECT_FALSE(lines.contains("S00600004844521B\r"));
    int data = lines.indexOf("S1131900000102030405060708090A0B0C0D0E0F5B\r");
    ASSERT_GT(data, 0);
    for (int i = 0; i < data; ++i)
        EXPECT_TRUE(lines[i].startsWith("S0")) << lines[i].constData();
    EXPECT_EQ(lines[data + 1], "S9030000FC\r");
    EXPECT_FALSE(QFile::exists(dir.file("S0_Generate_Err.txt")));
}

// An S19 file whose name takes all 255 bytes a name may have is stamped like any other: the
// new file is written under a short name beside it, and nothing else stays behind.
TEST_F(ProgramProcessTest, S0RunStampsAFileWhoseNameHasTheLongestLength)
{
    QDir(dir.path()).mkpath("DATA");
    {
        QFile iodef(dir.file("DATA/IO_DEF_Modul.MDB"));
        ASSERT_TRUE(iodef.open(QIODevice::WriteOnly));
    }
    const QByteArray content = "S00600004844521B\r\nS1131900000102030405060708090A0B0C0D0E0F5B\r\nS9030000FC\r\n";
    const QString name = QString(251, 'a') + ".s19";
    const QString s19 = dir.file(name);
    {
        QFile f(s19);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << f.errorString().toStdString();
        f.write(content);
    }
    const QStringList before = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(program, {"/GENERATE_S0", "/S19_FILE", s19, "/IO_DEF_NAME", "Modul", "/LIB_VERSION", "17", "/BAUDRATE", "250k"});
    ASSERT_TRUE(p.waitForFinished(10000));
    QFile report(dir.file("S0_Generate_Err.txt"));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().constData()
                               << (report.open(QIODevice::ReadOnly) ? report.readAll().constData() : "");
    QFile f(s19);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray stamped = f.readAll();
    EXPECT_NE(stamped, content);
    EXPECT_TRUE(stamped.endsWith("S1131900000102030405060708090A0B0C0D0E0F5B\r\nS9030000FC\r\n")) << stamped.constData();
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), before) << "no file beside it";
}

TEST_F(ProgramProcessTest, ClosingTheWindowOfAFlashingRunEndsWithCodeTwo)
{
    {
        QFile f(dir.file("app.s19"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("S9030000FC\r\n");
    }
    // the window opens its adapter at load: the driver libraries beside the program, a bus of its own
    for (const char* lib : {"libpcan_usb.so", "libpcan_pci.so", "libpcanbasic.so", "libsieca132.so"})
        ASSERT_TRUE(QFile::copy(QFileInfo(builtProgram()).absolutePath() + "/" + lib, dir.file(lib))) << lib;
    kiv::can::VirtualBusHub hub;
    std::string err;
    ASSERT_TRUE(hub.start(kiv::can::HubOptions{}, &err)) << err;
    QProcessEnvironment flashEnv = env;
    flashEnv.insert("KIV_CANHUB", QString::fromStdString(hub.address()));
    auto q = std::make_unique<QProcess>();
    q->setProcessEnvironment(flashEnv);
    q->start(program, {"/FLASH_CMD", "/S19_FILE", dir.file("app.s19")});
    ASSERT_TRUE(q->waitForStarted(5000));
    // the window has loaded once its adapter joined the bus; the scan of the empty bus that
    // follows ends the run with 16 after its listening time, so the close comes at once
    ASSERT_TRUE(waitFor([&] { return hub.participantCount() >= 1 || q->state() != QProcess::Running; }, 15000));
    ASSERT_EQ(q->state(), QProcess::Running) << q->readAllStandardError().constData();
    ::kill(pid_t(q->processId()), SIGTERM);
    ASSERT_TRUE(q->waitForFinished(8000));
    EXPECT_EQ(q->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(q->exitCode(), 2);
}

} // namespace

namespace {

// A display number no X server serves.
QString goneDisplay()
{
    for (int n = 97; n < 400; ++n)
        if (!QFileInfo::exists(QString("/tmp/.X11-unix/X%1").arg(n)) && !QFileInfo::exists(QString("/tmp/.X%1-lock").arg(n)))
            return QString(":%1").arg(n);
    return ":399";
}

struct DisplayCase {
    const char* name;
    QStringList set;     // NAME=VALUE
    QStringList unset;
};

// Command-line runs need no display: a display whose server is gone, a platform named
// without one, or a Wayland display that is gone, and each run still ends with its own
// code and words (the flashing run's window loads, scans and ends).
TEST_F(ProgramProcessTest, CommandLineRunsEndWithTheirOwnCodeWithoutADisplay)
{
    QDir(dir.path()).mkpath("DATA");
    {
        QFile iodef(dir.file("DATA/IO_DEF_Modul.MDB"));
        ASSERT_TRUE(iodef.open(QIODevice::WriteOnly));
    }
    for (const char* lib : {"libpcan_usb.so", "libpcan_pci.so", "libpcanbasic.so", "libsieca132.so"})
        ASSERT_TRUE(QFile::copy(QFileInfo(builtProgram()).absolutePath() + "/" + lib, dir.file(lib))) << lib;
    kiv::can::VirtualBusHub hub;
    std::string err;
    ASSERT_TRUE(hub.start(kiv::can::HubOptions{}, &err)) << err;
    const QString s0File = "S00600004844521B\r\nS1131900000102030405060708090A0B0C0D0E0F5B\r\nS9030000FC\r\n";

    const DisplayCase displays[] = {
        {"display whose server is gone", {"DISPLAY=" + goneDisplay()}, {"WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}},
        {"xcb named without a display", {"QT_QPA_PLATFORM=xcb"}, {"DISPLAY", "WAYLAND_DISPLAY"}},
        {"Wayland display that is gone", {"WAYLAND_DISPLAY=kiv-gone-0", "XDG_SESSION_TYPE=wayland"},
         {"DISPLAY", "QT_QPA_PLATFORM"}},
        {"gone display and xcb named", {"DISPLAY=" + goneDisplay(), "QT_QPA_PLATFORM=xcb"}, {"WAYLAND_DISPLAY"}},
    };
    for (const DisplayCase& d : displays) {
        SCOPED_TRACE(d.name);
        QProcessEnvironment e = env;
        for (const QString& u : d.unset)
            e.remove(u);
        for (const QString& s : d.set)
            e.insert(s.section('=', 0, 0), s.section('=', 1));
        e.insert("KIV_CANHUB", QString::fromStdString(hub.address()));
        auto run = [&](const QStringList& args, int code, const QString& words) {
            QProcess p;
            p.setProcessEnvironment(e);
            p.start(program, args);
            ASSERT_TRUE(p.waitForFinished(30000));
            const QString out = QString::fromLocal8Bit(p.readAllStandardError());
            EXPECT_EQ(p.exitStatus(), QProcess::NormalExit) << out.toStdString();
            EXPECT_EQ(p.exitCode(), code) << args.join(' ').toStdString() << "\n" << out.toStdString();
            EXPECT_FALSE(out.contains("Reinstalling")) << out.toStdString();
            if (!words.isEmpty())
                EXPECT_TRUE(out.contains(words)) << out.toStdString();
        };
        run({"/FLASH_CMD", "/S19_FILE", dir.file("missing.s19")}, 32, "s19-Datei nicht gefunden: " + dir.file("missing.s19"));
        {
            QFile f(dir.file("app.s19"));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(s0File.toLatin1());
        }
        // the window opens its adapter on the empty bus, scans and finds nothing
        run({"/FLASH_CMD", "/S19_FILE", dir.file("app.s19")}, 16, "Beim SCAN kein Modul gefunden");
        run({"/GENERATE_S0", "/S19_FILE", dir.file("app.s19"), "/IO_DEF_NAME", "Modul", "/LIB_VERSION", "17",
             "/BAUDRATE", "250k", "/SW_VERSION", "2.1"},
            0, {});
        QFile stamped(dir.file("app.s19"));
        ASSERT_TRUE(stamped.open(QIODevice::ReadOnly));
        EXPECT_NE(stamped.readAll(), s0File.toLatin1()) << "the S0 run stamps the file";
        EXPECT_FALSE(QFile::exists(dir.file("S0_Generate_Err.txt")));
    }
}

} // namespace

namespace {

// A program folder whose name holds a byte that is not UTF-8 (the program started through a
// link with a plain name; the kernel names the folder it lies in) cannot be named to Qt: the
// start is refused with that reason, not with the instance-slot box, and nothing is written.
TEST_F(ProgramProcessTest, AProgramFolderWhoseNameIsNotUtf8IsRefusedWithTheReason)
{
    const QByteArray folder = QFile::encodeName(dir.path()) + "/x\xff";
    ASSERT_EQ(::mkdir(folder.constData(), 0755), 0) << std::strerror(errno);
    const QByteArray inside = folder + "/KIV_Tevarin";
    // the scratch folder's own removal goes by decoded names and would leave these behind
    struct RemoveByBytes {
        QByteArray file, folder;
        ~RemoveByBytes()
        {
            ::unlink(file.constData());
            ::rmdir(folder.constData());
        }
    } removeLater{inside, folder};
    {
        QFile from(builtProgram());
        ASSERT_TRUE(from.open(QIODevice::ReadOnly));
        const QByteArray image = from.readAll();
        const int fd = ::open(inside.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0755);
        ASSERT_GE(fd, 0) << std::strerror(errno);
        ASSERT_EQ(::write(fd, image.constData(), size_t(image.size())), ssize_t(image.size()));
        ::close(fd);
    }
    const QString link = dir.file("start-KIV_Tevarin");
    ASSERT_EQ(::symlink(inside.constData(), QFile::encodeName(link).constData()), 0) << std::strerror(errno);
    const QString shownFolder = QFile::decodeName(folder);
    ASSERT_TRUE(shownFolder.contains(QChar(0xFFFD)));

    struct Words {
        const char* lngId;
        QString folderWords;
        const char* reason;
    };
    const Words german{"1", QString::fromUtf8("Ordner „") + shownFolder + QString::fromUtf8("“"), "kein gültiges UTF-8"};
    const Words english{"2", "folder \"" + shownFolder + "\"", "not valid UTF-8"};
    auto checkReason = [&](const QString& out, const Words& w) {
        EXPECT_TRUE(out.contains(w.folderWords)) << out.toStdString();
        EXPECT_TRUE(out.contains(QString::fromUtf8(w.reason))) << out.toStdString();
        EXPECT_FALSE(out.contains(".exe")) << out.toStdString();
    };
    // a command-line run ends with its code and the reason on standard error, in its language
    for (const Words& w : {german, english}) {
        SCOPED_TRACE(w.lngId);
        QProcess p;
        p.setProcessEnvironment(env);
        p.start(link, {"/FLASH_CMD", "/S19_FILE", dir.file("missing.s19"), "/LNGID", w.lngId});
        ASSERT_TRUE(p.waitForFinished(10000));
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(p.exitCode(), 3);
        checkReason(QString::fromLocal8Bit(p.readAllStandardError()), w);
    }
    // an interactive start says the same in a box (and on standard error) before it reads or
    // writes anything
    {
        auto p = std::make_unique<QProcess>();
        p->setProcessEnvironment(env);
        p->start(link, QStringList());
        ASSERT_TRUE(p->waitForStarted(5000));
        QString out;
        ASSERT_TRUE(waitFor([&] {
            p->waitForReadyRead(50);
            out += QString::fromLocal8Bit(p->readAllStandardError());
            return out.contains("UTF-8");
        })) << out.toStdString();
        QThread::msleep(300);
        out += QString::fromLocal8Bit(p->readAllStandardError());
        checkReason(out, german);
        EXPECT_EQ(p->state(), QProcess::Running) << "the box waits for its answer";
        p->kill();
        p->waitForFinished(5000);
    }
    EXPECT_FALSE(QFileInfo::exists(dir.file("config/kiv-tevarin"))) << "no settings file";
    EXPECT_FALSE(QFileInfo::exists(runtime.path() + "/program.mutex")) << "no instance mark";
    EXPECT_FALSE(QFileInfo::exists(runtime.path() + "/KIV_Tevarin.mutex")) << "no instance mark";
}

} // namespace

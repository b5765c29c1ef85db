// Hostile runs end to end (program, kiv-canhub and kiv-modsim processes): bad files in the
// settings' and the S19 file's place, modules that answer wrongly, a terminate signal while
// boxes wait, two runs on one bus. Every run ends within its limit and says why; a refused
// file leaves the module's program as it was.
#include "sim/sim_state.h"
#include "tests/common/flash_cmd_rig.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <functional>
#include <gtest/gtest.h>
#include <cstring>
#include <iostream>
#include <string>
#include <thread>
#include <chrono>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

using flashcmd::Rig;
using flashcmd::RunResult;

constexpr uint32_t kStart = 0x1900;
constexpr int kSize = 512;
// The program the module holds before a run that must not touch it.
constexpr uint8_t kOldSeed = 3;
constexpr int kOldSize = 256;

// What stands in a file's place. Device is a link to /dev/null, used only where the
// program reads; a socket stands for a device where it would write (a link to a device
// would let a faulty program replace the device node).
enum class Place { None, Regular, Fifo, Folder, Device, Socket };

struct HostileCase {
    const char* name;
    bool withSim;
    QStringList sim;           // kiv-modsim options
    QStringList controls;      // control lines before the run
    Place s19;                 // app.s19
    QByteArray file;           // its contents when regular
    Place ini;                 // KIV_Tevarin.ini
    QByteArray settings;       // its contents when regular
    bool flashCmd;             // false: a normal start
    int terminateAfterMs;      // > 0: SIGTERM then
    int exitCode;
    QStringList stderrHas;     // each on standard error
    const char* once;          // on standard error exactly once
    bool keepsProgram;         // the module's program is as before
    int thenExit;              // >= 0: a second flashing run of the good file ends with this
    QStringList args = {};     // the run's arguments ("@" the program folder); empty: flash app.s19
    QByteArray scriptFile = {};   // s.txt when not empty
};

void PrintTo(const HostileCase& c, std::ostream* os) { *os << c.name; }

QList<QByteArray> linesOf(const QByteArray& file)
{
    QList<QByteArray> l = file.split('\n');
    for (QByteArray& x : l)
        x = x.trimmed();
    l.removeAll(QByteArray());
    return l;
}

QByteArray joined(const QList<QByteArray>& lines)
{
    QByteArray out;
    for (const QByteArray& l : lines)
        out += l + "\r\n";
    return out;
}

// The good file with line index changed by edit.
QByteArray edited(int index, const std::function<QByteArray(QByteArray)>& edit)
{
    QList<QByteArray> l = linesOf(flashcmd::s1File(kStart, kSize));
    l[index] = edit(l[index]);
    return joined(l);
}

const QByteArray kGood = flashcmd::s1File(kStart, kSize);
const QByteArray kOutsideWindows = flashcmd::s1File(0xC000, 256);
const QByteArray kS0AndS9 = joined({linesOf(kGood).first(), linesOf(kGood).last()});
const QByteArray kBadChecksum = edited(5, [](QByteArray l) { l[l.size() - 1] = l.endsWith('0') ? '1' : '0'; return l; });
const QByteArray kNonHex = edited(7, [](QByteArray l) { l[14] = 'Z'; return l; });
const QByteArray kOddLength = edited(30, [](QByteArray l) { return l.left(l.size() - 1); });
const QByteArray kOtherFamily = flashcmd::s2File(0xC08000, 256);
// A program for another bus baud rate, and one for part number T200 only.
const QByteArray kOtherProgramBaud = flashcmd::s1File(kStart, kSize, 7, "KIV-ProgData>>>250k");
const QByteArray kForT200 = flashcmd::s1File(kStart, kSize, 7, "KIV-Check>>>T200");

// Records in and out of the HCS08 windows; one address twice with other data; one record twice.
const QByteArray kHalfOutside = joined(linesOf(kGood).mid(0, linesOf(kGood).size() - 1)
                                       + linesOf(kOutsideWindows).mid(1, linesOf(kOutsideWindows).size() - 2)
                                       + QList<QByteArray>{linesOf(kGood).last()});
const QByteArray kAddressTwice = joined(linesOf(kGood).mid(0, linesOf(kGood).size() - 1)
                                        + QList<QByteArray>{linesOf(flashcmd::s1File(kStart, 16, 9))[1], linesOf(kGood).last()});
const QByteArray kRecordTwice = joined(linesOf(kGood).mid(0, 6) + linesOf(kGood).mid(5));
// A script of one line of 1 MiB digits, and an unknown command of 60000 characters.
const QByteArray kMebibyteLine = QByteArray(1 << 20, '1') + "\r\n";
const QByteArray kLongUnknownCommand = QByteArray(60000, '1') + "\r\n";

const char* const kFlashFailed = "Fehler beim Flashvorgang / abgebrochen";
const char* const kNotFound = "s19-Datei nicht gefunden: ";

class FlashHostile : public ::testing::TestWithParam<HostileCase> {
protected:
    void SetUp() override { ASSERT_TRUE(rig.ok()) << rig.error().toStdString(); }

    static std::string report(const RunResult& r)
    {
        return "exit " + std::to_string(r.exitCode) + (r.finished ? "" : " (killed)") + " after "
               + std::to_string(r.ms) + " ms\n" + r.standardError.toStdString();
    }

    // The file in place: contents, a pipe, a folder or a link to a device.
    void place(const QString& name, Place kind, const QByteArray& contents)
    {
        const QByteArray path = QFile::encodeName(rig.file(name));
        switch (kind) {
        case Place::None: break;
        case Place::Regular: rig.writeFile(name, contents); break;
        case Place::Fifo: ASSERT_EQ(::mkfifo(path.constData(), 0600), 0); break;
        case Place::Folder: ASSERT_TRUE(QDir(rig.programFolder()).mkdir(name)); break;
        case Place::Device: ASSERT_EQ(::symlink("/dev/null", path.constData()), 0); break;
        case Place::Socket: {
            m_socket = ::socket(AF_UNIX, SOCK_STREAM, 0);
            ASSERT_GE(m_socket, 0);
            sockaddr_un a{};
            a.sun_family = AF_UNIX;
            ASSERT_LT(size_t(path.size()), sizeof a.sun_path);
            std::memcpy(a.sun_path, path.constData(), size_t(path.size()));
            ASSERT_EQ(::bind(m_socket, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
            break;
        }
        }
    }

    RunResult runCase(const HostileCase& c)
    {
        const QStringList args = !c.args.isEmpty() ? c.args
                                 : c.flashCmd      ? QStringList{"/FLASH_CMD", "/S19_FILE", "@/app.s19"}
                                                   : QStringList{};
        const int limitMs = 10000;
        if (c.terminateAfterMs <= 0)
            return rig.run(args, limitMs);
        QElapsedTimer t;
        t.start();
        QProcess* p = rig.startRun(args);
        RunResult r;
        if (p->waitForFinished(c.terminateAfterMs)) {
            r.finished = true;
        } else {
            ::kill(pid_t(p->processId()), SIGTERM);
            r.finished = p->waitForFinished(limitMs);
            if (!r.finished) {
                p->kill();
                p->waitForFinished(2000);
            }
        }
        r.ms = t.elapsed();
        r.exitCode = p->exitStatus() == QProcess::NormalExit ? p->exitCode() : -1;
        r.standardError = QString::fromLocal8Bit(p->readAllStandardError());
        return r;
    }

    void TearDown() override
    {
        if (m_socket >= 0)
            ::close(m_socket);
    }

    Rig rig;
    int m_socket = -1;
};

TEST_P(FlashHostile, RunEndsInTimeAndSaysWhy)
{
    const HostileCase& c = GetParam();
    place("app.s19", c.s19, c.file);
    if (!c.scriptFile.isEmpty())
        rig.writeFile("s.txt", c.scriptFile);
    place("KIV_Tevarin.ini", c.ini, c.settings);
    if (c.withSim) {
        if (c.keepsProgram)
            rig.writeFile("state/" + kiv::sim::flashFileName(0), flashcmd::s1File(kStart, kOldSize, kOldSeed));
        ASSERT_TRUE(rig.startSim(c.sim)) << rig.error().toStdString();
    }
    for (const QString& line : c.controls)
        ASSERT_EQ(rig.simControl(line), "ok") << line.toStdString();
    const RunResult r = runCase(c);
    EXPECT_TRUE(r.finished) << report(r);
    EXPECT_EQ(r.exitCode, c.exitCode) << report(r);
    for (const QString& s : c.stderrHas)
        EXPECT_TRUE(r.standardError.contains(QString(s).replace("@", rig.programFolder()))) << s.toStdString() << "\n"
                                                                                            << report(r);
    if (c.once)
        EXPECT_EQ(r.standardError.count(QLatin1String(c.once)), 1) << report(r);
    if (c.thenExit >= 0) {
        rig.writeFile("good.s19", kGood);
        const RunResult again = rig.run({"/FLASH_CMD", "/S19_FILE", "@/good.s19"}, 10000);
        EXPECT_EQ(again.exitCode, c.thenExit) << report(again);
    }
    if (c.withSim && c.keepsProgram) {
        ASSERT_TRUE(rig.stopSim());
        EXPECT_EQ(rig.simFlash(), flashcmd::s1Image(kStart, kOldSize, kOldSeed));
    }
}

const QByteArray kTwoBoxes = "[Flasher]\r\nPeakBaudRate=XYZ\r\nCanInterface=5\r\nPcanBasicHandle=99999999999\r\n";

INSTANTIATE_TEST_SUITE_P(
    Cases, FlashHostile,
    ::testing::Values(
        HostileCase{"SettingsFifoWhileFlashing", true, {}, {}, Place::Regular, kGood, Place::Fifo, {}, true, 0, 0,
                    {"Fehler beim Schreiben der ini-Einstellung FlashCmdWatchdog"}, nullptr, false, -1},
        HostileCase{"SettingsSocketWhileFlashing", true, {}, {}, Place::Regular, kGood, Place::Socket, {}, true, 0, 0,
                    {"Fehler beim Schreiben der ini-Einstellung FlashCmdWatchdog"}, nullptr, false, -1},
        HostileCase{"SettingsFifoAtANormalStart", false, {}, {}, Place::None, {}, Place::Fifo, {}, false, 2500, 2, {},
                    nullptr, false, -1},
        HostileCase{"TerminatedWhileTwoBoxesWait", false, {}, {}, Place::None, {}, Place::Regular, kTwoBoxes, false,
                    2500, 2, {"PcanBasicHandle: \"99999999999\""}, nullptr, false, -1},
        HostileCase{"TerminatedWithTheSettingsPathAFolder", false, {}, {}, Place::None, {}, Place::Folder, {}, false,
                    2500, 2, {}, nullptr, false, -1},
        HostileCase{"EveryRestartAnsweredWithABaudChange", true, {}, {"fault 0 restart first-bytes 47 255 -1"},
                    Place::Regular, kGood, Place::None, {}, true, 0, 1,
                    {"restart answered 2F FF (baud change) a second time", kFlashFailed}, nullptr, true, -1},
        HostileCase{"OneBaudChangeThenTheRestartIsAnswered", true, {}, {"fault 0 restart first-bytes 47 255 1"},
                    Place::Regular, kGood, Place::None, {}, true, 0, 0, {}, nullptr, false, -1},
        HostileCase{"RecordsOutsideTheFlashWindows", true, {}, {}, Place::Regular, kOutsideWindows, Place::None, {},
                    true, 0, 1, {"Open_s19_File: Die s19-Datei @/app.s19 ist nicht kompatibel mit dem HCS08", kFlashFailed},
                    nullptr, true, -1},
        HostileCase{"OnlyS0AndS9", true, {}, {}, Place::Regular, kS0AndS9, Place::None, {}, true, 0, 1,
                    {"Open_s19_File: Die s19-Datei @/app.s19 ist nicht kompatibel mit dem HCS08", kFlashFailed},
                    nullptr, true, -1},
        HostileCase{"BadChecksumInARecord", true, {}, {}, Place::Regular, kBadChecksum, Place::None, {}, true, 0, 1,
                    {"@/app.s19:6: Checksumme stimmt nicht", kFlashFailed}, nullptr, true, -1},
        HostileCase{"NonHexDigitInARecord", true, {}, {}, Place::Regular, kNonHex, Place::None, {}, true, 0, 1,
                    {"@/app.s19:8: Ein ASCII-Wert ist ungültig", kFlashFailed}, nullptr, true, -1},
        HostileCase{"OddLengthRecord", true, {}, {}, Place::Regular, kOddLength, Place::None, {}, true, 0, 1,
                    {"@/app.s19:31: s19-Zeile ungültig da ungerade Anzahl Zeichen.", kFlashFailed}, nullptr, true, -1},
        HostileCase{"S19FileIsAFifo", true, {}, {}, Place::Fifo, {}, Place::None, {}, true, 0, 32,
                    {"s19-Datei nicht gefunden: @/app.s19"}, nullptr, true, -1},
        HostileCase{"S19FileIsADevice", true, {}, {}, Place::Device, {}, Place::None, {}, true, 0, 32,
                    {"s19-Datei nicht gefunden: @/app.s19"}, nullptr, true, -1},
        HostileCase{"S19FileIsAFolder", false, {}, {}, Place::Folder, {}, Place::None, {}, true, 0, 32,
                    {"s19-Datei nicht gefunden: @/app.s19"}, nullptr, false, -1},
        HostileCase{"RefusedDataReadInTheScan", true, {}, {"fault 0 eeprom-read refuse 0 6 -1"}, Place::Regular, kGood,
                    Place::None, {}, true, 0, 1, {"ERROR => SCAN-Timeout (Read Data)", kFlashFailed},
                    "ERROR => SCAN-Timeout (Read Data)", true, -1},
        HostileCase{"RefusalPrintedOnce", true, {}, {}, Place::Regular, kOtherFamily, Place::None, {}, true, 0, 1,
                    {kFlashFailed}, "Open_s19_File: ", true, -1},
        HostileCase{"ProgramBaudQuestionAnsweredNo", true, {}, {}, Place::Regular, kOtherProgramBaud, Place::None, {},
                    true, 0, 1, {"Die Baudrate wird nach dem Flashen von ", " => No", kFlashFailed}, nullptr, true, -1},
        HostileCase{"ModuleCheckAnsweredNo", true, {}, {}, Place::Regular, kForT200, Place::None, {}, true, 0, 1,
                    {"Die Teilenummer des Moduls passt nicht zur S19-Datei!", " => No", kFlashFailed}, nullptr, true, -1},
        HostileCase{"EraseRefused", true, {}, {"fault 0 erase refuse 0 41 1"}, Place::Regular, kGood, Place::None, {},
                    true, 0, 1, {"ERROR => ERASE-MCU", kFlashFailed}, nullptr, true, -1},
        HostileCase{"FlashDataRefused", true, {}, {"fault 0 flash-data refuse 0 4 1"}, Place::Regular, kGood,
                    Place::None, {}, true, 0, 1, {"ERROR => MCU :  CRC-Fehler", kFlashFailed}, nullptr, false, -1},
        HostileCase{"EraseStatusFromTheSimulatorsCommandLine", true, {"--erase-status", "41"}, {}, Place::Regular,
                    kGood, Place::None, {}, true, 0, 1, {"ERROR => ERASE-MCU", kFlashFailed}, nullptr, false, -1},
        HostileCase{"EraseFailsAfterTheFirstBlock", true, {"--late-erase-status", "41"}, {}, Place::Regular, kGood,
                    Place::None, {}, true, 0, 1, {"ERROR => ERASE-MCU :& ERR_HCS08(FLASH_ERROR)", kFlashFailed},
                    nullptr, false, -1},
        HostileCase{"AnswerJustAfterTheBlockLimit", true, {}, {"fault 0 flash-data delay 0 1100 1"}, Place::Regular,
                    kGood, Place::None, {}, true, 0, 1, {"ERROR => MCU : Download / TIMEOUT", kFlashFailed}, nullptr,
                    false, -1},
        HostileCase{"LockedModuleFlashedWithoutUnlock", true, {"--locked"}, {}, Place::Regular, kGood, Place::None, {},
                    true, 0, 1, {"ERROR => ERASE-MCU :& ERR_HCS08(FLASH_ERROR)", kFlashFailed}, nullptr, true, -1},
        HostileCase{"ScanAnswerOfTheOtherFrameType", true, {}, {"fault 0 scan other-type 0 0 1"}, Place::Regular,
                    kGood, Place::None, {}, true, 0, 16, {}, nullptr, false, 0},

        // ---- S19 records, bootloader answers and script lines -----------------------------
        // records outside the windows are flashed without, and said on standard error
        HostileCase{"RecordsHalfOutsideTheWindows", true, {}, {}, Place::Regular, kHalfOutside, Place::None, {}, true,
                    0, 0, {"Adresse in S19-Datei ignoriert: C000-C0FF [Erlaubt: 1080 - 13FF, 1900 - BDFF]"}, nullptr,
                    false, -1},
        // one address twice with other data: refused before the erase, both line numbers said
        HostileCase{"OneAddressTwiceWithOtherData", true, {}, {}, Place::Regular, kAddressTwice, Place::None, {}, true,
                    0, 1, {"Die s19-Datei @/app.s19 gibt der Adresse 1900 in Zeile 2 und in Zeile 34 verschiedene Daten",
                           kFlashFailed},
                    nullptr, true, -1},
        // the same record twice: its bytes go to the module once
        HostileCase{"OneRecordTwiceAlike", true, {}, {}, Place::Regular, kRecordTwice, Place::None, {}, true, 0, 0, {},
                    nullptr, false, -1},
        // a frame answer without its bytes is a wrong answer
        HostileCase{"FlashDataAnsweredWithoutBytes", true, {}, {"fault 0 flash-data dlc 0 0 1"}, Place::Regular, kGood,
                    Place::None, {}, true, 0, 1, {"ERROR => MCU : Antwort zu kurz (0 Bytes)", kFlashFailed}, nullptr,
                    false, -1},
        // a script line of 1 MiB is refused at once with its line number
        HostileCase{"ScriptLineOfOneMebibyte", true, {}, {}, Place::None, {}, Place::None, {}, true, 0, 65,
                    {"Zeile 1 ist zu lang (mehr als 65536 Zeichen)"}, nullptr, false, -1,
                    {"/FLASH_CMD", "/SCRIPT", "@/s.txt", "/NOLOG"}, kMebibyteLine},
        // an unknown command is quoted with its first 200 characters only
        HostileCase{"UnknownScriptCommandOf60000Characters", true, {}, {}, Place::None, {}, Place::None, {}, true, 0, 65,
                    {"Befehl unbekannt: " + QString(200, QLatin1Char('1')) + QChar(0x2026)},
                    nullptr, false, -1, {"/FLASH_CMD", "/SCRIPT", "@/s.txt", "/NOLOG"}, kLongUnknownCommand}),
    [](const ::testing::TestParamInfo<HostileCase>& i) { return std::string(i.param.name); });

// Two programs flash the one module of the bus at the same time: one of them sees the other
// one's scan answers as a second module and ends 18; the first one flashes the module, or,
// when the other's scan falls into its download, ends 1. Neither reports a flash it did not make.
TEST(FlashHostileTwoRuns, TwoProgramsOnOneBusEndWithZeroAndEighteen)
{
    // On a loaded machine the second program can start so late that the first one has
    // finished before it scans; both then flash in turn and end 0. That run proves
    // nothing, so it is made again (a few times at most).
    std::vector<int> codes;
    QByteArray errors;
    for (int attempt = 0; attempt < 3; ++attempt) {
        Rig rig;
        ASSERT_TRUE(rig.ok()) << rig.error().toStdString();
        rig.writeFile("app.s19", kGood);
        ASSERT_TRUE(rig.startSim({})) << rig.error().toStdString();
        // two adapters (channel handles) on the one bus
        QProcess* a = rig.startRun({"/FLASH_CMD", "/S19_FILE", "@/app.s19", "/NETHANDLE", "81"});
        QProcess* b = rig.startRun({"/FLASH_CMD", "/S19_FILE", "@/app.s19", "/NETHANDLE", "82"});
        ASSERT_TRUE(a->waitForFinished(15000));
        ASSERT_TRUE(b->waitForFinished(15000));
        codes = {a->exitCode(), b->exitCode()};
        std::sort(codes.begin(), codes.end());
        errors = a->readAllStandardError() + "\n" + b->readAllStandardError();
        if (codes != std::vector<int>{0, 0})
            break;
    }
    EXPECT_EQ(codes[1], 18) << errors.constData();
    EXPECT_TRUE(codes[0] == 0 || codes[0] == 1) << codes[0] << "\n" << errors.constData();
}

} // namespace

// ---- the command line, the bus address, signals, the update download and standard error ----

namespace {

// An HTTP server on 127.0.0.1 that answers every request with a header without a length and
// a body that never ends, until the client closes the connection.
class EndlessBodyServer {
public:
    EndlessBodyServer()
    {
        m_listen = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        if (m_listen < 0 || ::bind(m_listen, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0
            || ::listen(m_listen, 4) != 0 || ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&a), &len) != 0)
            return;
        m_port = ntohs(a.sin_port);
        m_thread = std::thread([this] { run(); });
    }
    ~EndlessBodyServer()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
        if (m_listen >= 0)
            ::close(m_listen);
    }
    uint16_t port() const { return m_port; }
    int requests() const { return m_requests; }
    bool clientClosed() const { return m_clientClosed; }
    long long bytesSent() const { return m_sent; }

private:
    void run()
    {
        while (!m_stop) {
            pollfd p{m_listen, POLLIN, 0};
            if (::poll(&p, 1, 50) <= 0)
                continue;
            const int c = ::accept(m_listen, nullptr, nullptr);
            if (c < 0)
                continue;
            serve(c);
            ::close(c);
        }
    }
    void serve(int c)
    {
        std::string request;
        char buf[4096];
        while (!m_stop && request.find("\r\n\r\n") == std::string::npos) {
            pollfd p{c, POLLIN, 0};
            if (::poll(&p, 1, 50) <= 0)
                continue;
            const ssize_t n = ::recv(c, buf, sizeof buf, 0);
            if (n <= 0)
                return;
            request.append(buf, size_t(n));
        }
        ++m_requests;
        const std::string header = "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\n\r\n";
        ::send(c, header.data(), header.size(), MSG_NOSIGNAL);
        const std::string chunk(64 * 1024, '1');
        while (!m_stop) {
            pollfd p{c, POLLOUT, 0};
            if (::poll(&p, 1, 50) <= 0)
                continue;
            const ssize_t n = ::send(c, chunk.data(), chunk.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
                continue;
            if (n <= 0) {
                m_clientClosed = true;
                return;
            }
            m_sent += n;
        }
    }

    int m_listen = -1;
    uint16_t m_port = 0;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_requests{0};
    std::atomic<bool> m_clientClosed{false};
    std::atomic<long long> m_sent{0};
    std::thread m_thread;
};

// Where the run finds its bus.
enum class Bus {
    Rig,            // the rig's hub
    Silent,         // a loopback port nothing listens on, no hub program beside the program
    SilentStartable // the same, with kiv-canhub beside the program
};

// When the run gets its terminate signal.
enum class Stop {
    Never,
    AfterMs,          // terminateMs after the start
    AtOnce,           // the moment the process can take the signal at all (before that,
                      // while the loader maps its libraries, no program can)
    AfterCaughtMs,    // terminateMs after that moment
    AfterMsOrCaught,  // terminateMs after the start, or that moment when it comes later
    AfterDownloadEnds // once the update server saw the program close the download
};

struct CommandLineCase {
    const char* name;
    QStringList args;          // "@" the program folder; "%" repeated: see expand()
    Bus bus;
    bool withSim;
    QStringList controls;      // simulator control lines before the run
    QByteArray settings;       // KIV_Tevarin.ini ("" none); "$PORT" the update server's port
    QByteArray script;         // s.txt ("" none)
    Stop stop;
    int terminateMs;
    int exitCode;
    QStringList stderrHas;     // "@" the program folder, "$HUB" the run's bus address
    QStringList stderrLacks;
    const char* once;          // on standard error exactly once
    QStringList filesLeft;     // files of the program folder that must not be there afterwards
    int signal = SIGTERM;      // the signal of a run that gets one
};

// Waits until the process has a handler for sig (its own signal mask in /proc): before
// that no program can take it. False when none is seen within limitMs.
bool waitUntilCaught(qint64 pid, int sig, int limitMs)
{
    QElapsedTimer t;
    t.start();
    const QString path = QStringLiteral("/proc/%1/status").arg(pid);
    while (t.elapsed() < limitMs) {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            return false;
        for (const QByteArray& line : f.readAll().split('\n'))
            if (line.startsWith("SigCgt:") && (line.mid(7).trimmed().toULongLong(nullptr, 16) >> (sig - 1)) & 1)
                return true;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return false;
}

void PrintTo(const CommandLineCase& c, std::ostream* os) { *os << c.name; }

// A flashing run with many arguments: the first 51 are read.
QStringList manyArguments(int total, const QString& last)
{
    QStringList a{"/FLASH_CMD", "/S19_FILE", "@/app.s19"};
    while (a.size() < total - 1)
        a << "/NOLOG";
    return a << last;
}

class CommandLineHostile : public ::testing::TestWithParam<CommandLineCase> {
protected:
    void SetUp() override { ASSERT_TRUE(rig.ok()) << rig.error().toStdString(); }

    static std::string report(const RunResult& r)
    {
        return "exit " + std::to_string(r.exitCode) + (r.finished ? "" : " (killed)") + " after "
               + std::to_string(r.ms) + " ms\n" + r.standardError.toStdString();
    }

    Rig rig;
    EndlessBodyServer server;
};

TEST_P(CommandLineHostile, RunEndsWithItsCodeAndSaysWhy)
{
    const CommandLineCase& c = GetParam();
    ASSERT_NE(server.port(), 0);
    rig.writeFile("app.s19", kGood);
    rig.writeFile("a\"b.s19", kGood);
    if (!c.settings.isEmpty())
        rig.writeFile("KIV_Tevarin.ini", QByteArray(c.settings).replace("$PORT", QByteArray::number(server.port())));
    if (!c.script.isEmpty())
        rig.writeFile("s.txt", c.script);
    QString hub;
    if (c.bus != Bus::Rig)
        hub = QStringLiteral("127.0.0.1:%1").arg(flashcmd::unusedPort());
    if (c.bus == Bus::SilentStartable) {
        const QString src = kivtest::binDir() + "/kiv-canhub";
        ASSERT_TRUE(QFile::copy(src, rig.file("kiv-canhub"))) << src.toStdString();
        QFile::setPermissions(rig.file("kiv-canhub"), QFile::permissions(src));
    }
    if (c.withSim)
        ASSERT_TRUE(rig.startSim({})) << rig.error().toStdString();
    for (const QString& line : c.controls)
        ASSERT_EQ(rig.simControl(line), "ok") << line.toStdString();

    const int limitMs = 20000;
    QElapsedTimer t;
    t.start();
    QProcess* p = rig.startRun(c.args, hub);
    RunResult r;
    if (c.stop == Stop::Never) {
        r.finished = p->waitForFinished(limitMs);
    } else {
        bool early = false;
        if (c.stop == Stop::AfterMs) {
            early = p->waitForFinished(c.terminateMs);
        } else if (c.stop == Stop::AtOnce || c.stop == Stop::AfterCaughtMs) {
            EXPECT_TRUE(waitUntilCaught(p->processId(), c.signal, 5000)) << "the process never took the signal";
            if (c.stop == Stop::AfterCaughtMs)
                early = p->waitForFinished(c.terminateMs);
        } else if (c.stop == Stop::AfterMsOrCaught) {
            early = p->waitForFinished(c.terminateMs);
            if (!early)
                EXPECT_TRUE(waitUntilCaught(p->processId(), c.signal, 5000)) << "the process never took the signal";
        } else {
            while (!server.clientClosed() && t.elapsed() < limitMs && !early)
                early = p->waitForFinished(50);
            EXPECT_TRUE(server.clientClosed()) << "the program never gave up the endless body";
            std::cout << "[ figures  ] update server sent " << server.bytesSent() << " body bytes before the program "
                      << "closed the download (version file limit 65536 bytes plus socket buffers)\n";
        }
        EXPECT_FALSE(early) << "the program ended before its terminate signal";
        if (!early)
            ::kill(pid_t(p->processId()), c.signal);
        r.finished = early || p->waitForFinished(limitMs);
    }
    if (!r.finished) {
        p->kill();
        p->waitForFinished(2000);
    }
    r.ms = t.elapsed();
    r.exitCode = p->exitStatus() == QProcess::NormalExit ? p->exitCode() : -1;
    r.standardError = QString::fromLocal8Bit(p->readAllStandardError());

    EXPECT_TRUE(r.finished) << report(r);
    EXPECT_EQ(r.exitCode, c.exitCode) << report(r);
    auto expand = [&](QString s) { return s.replace("@", rig.programFolder()).replace("$HUB", hub); };
    for (const QString& s : c.stderrHas)
        EXPECT_TRUE(r.standardError.contains(expand(s))) << expand(s).toStdString() << "\n" << report(r);
    for (const QString& s : c.stderrLacks)
        EXPECT_FALSE(r.standardError.contains(expand(s))) << expand(s).toStdString() << "\n" << report(r);
    if (c.once)
        EXPECT_EQ(r.standardError.count(expand(QString::fromUtf8(c.once))), 1) << report(r);
    for (const QString& f : c.filesLeft)
        EXPECT_FALSE(QFileInfo::exists(rig.file(f))) << f.toStdString();
}

const QByteArray kUpdateSettings = "[General]\r\nUpdateDownloadFolder=http://127.0.0.1:$PORT/kiv\r\n";
const char* const kNoHubAnswers = "no hub answers at $HUB";
const char* const kStartedABus = "no hub answered at $HUB; started an empty bus there";

INSTANTIATE_TEST_SUITE_P(
    Cases, CommandLineHostile,
    ::testing::Values(
        CommandLineCase{"EndlessVersionFileBodyIsCutAndLeavesNoFile", {}, Bus::Rig, false, {}, kUpdateSettings, {},
                        Stop::AfterDownloadEnds, 0, 2, {}, {"bad_alloc"}, nullptr,
                        {"KIV_Tevarin_Version.txt", "KIV_Tevarin_Version.txt.part"}},
        CommandLineCase{"TerminatedWhileIdle", {}, Bus::Rig, false, {}, "[General]\r\nLngIdSetting=1\r\n", {},
                        Stop::AfterMs, 2500, 2, {}, {}, nullptr, {}},
        CommandLineCase{"TerminatedDuringAFlashingRun", {"/FLASH_CMD", "/S19_FILE", "@/app.s19"}, Bus::Rig, true,
                        {"fault 0 flash-data delay 0 400 -1"}, {}, {}, Stop::AfterMs, 900, 2, {}, {}, nullptr, {}},
        CommandLineCase{"QuoteInTheS19FilePath", {"/FLASH_CMD", "/S19_FILE", "@/a\"b.s19"}, Bus::Rig, true, {}, {}, {},
                        Stop::Never, 0, 0, {}, {"s19-Datei nicht gefunden"}, nullptr, {}},
        CommandLineCase{"FiftyThreeArguments", manyArguments(53, "/IGNORE_MODULE_CHECK"), Bus::Rig, false, {}, {}, {},
                        Stop::Never, 0, 52, {"Zu viele Argumente (höchstens 51), nicht gelesen: 2"},
                        {"Befehl unbekannt"}, nullptr, {}},
        CommandLineCase{"FiftyOneArgumentsAreRead", manyArguments(51, "/IGNORE_MODULE_CHECK"), Bus::Rig, true, {}, {},
                        {}, Stop::Never, 0, 0, {}, {"Zu viele Argumente"}, nullptr, {}},
        CommandLineCase{"NoHubAndNoneCanBeStartedFlashing", {"/FLASH_CMD", "/S19_FILE", "@/app.s19"}, Bus::Silent,
                        false, {}, {}, {}, Stop::Never, 0, 21,
                        {"Fehler beim Initialisieren der CAN-Schnittstelle", kNoHubAnswers}, {}, nullptr, {}},
        CommandLineCase{"NoHubAndNoneCanBeStartedScript", {"/FLASH_CMD", "/SCRIPT", "@/s.txt", "/NOLOG"}, Bus::Silent,
                        false, {}, {}, "SCAN_ALL\r\n", Stop::Never, 0, 21,
                        {"Fehler beim Initialisieren der CAN-Schnittstelle", kNoHubAnswers}, {}, nullptr, {}},
        CommandLineCase{"HubStartedOnDemandFlashing", {"/FLASH_CMD", "/S19_FILE", "@/app.s19"}, Bus::SilentStartable,
                        false, {}, {}, {}, Stop::Never, 0, 16, {kStartedABus}, {}, kStartedABus, {}},
        CommandLineCase{"HubStartedOnDemandScript", {"/FLASH_CMD", "/SCRIPT", "@/s.txt", "/NOLOG"},
                        Bus::SilentStartable, false, {}, {}, "WAIT 10\r\n", Stop::Never, 0, 0, {kStartedABus}, {},
                        kStartedABus, {}},
        CommandLineCase{"ScriptParseErrorSaidOnce", {"/FLASH_CMD", "/SCRIPT", "@/s.txt", "/NOLOG"}, Bus::Rig, false,
                        {}, {}, "WAIT 10\r\nWAIT abc\r\n", Stop::Never, 0, 65, {"Zeitangabe in WAIT abc ungültig"}, {},
                        "Fehler beim Einlesen der Scriptdatei", {}},
        CommandLineCase{"HeadlessRunPrintsOnlyItsOwnLines", {"/FLASH_CMD", "/S19_FILE", "@/app.s19"}, Bus::Rig, true,
                        {}, {}, {}, Stop::Never, 0, 0, {},
                        {"propagateSizeHints", "Ereignisse der Produktion werden nicht aufgezeichnet", "This plugin does not support"},
                        nullptr, {}}),
    [](const ::testing::TestParamInfo<CommandLineCase>& i) { return std::string(i.param.name); });

// A terminate, interrupt or hang-up signal in the first moments of a start, before the main
// window exists, ends the run with 2 like a signal later on: for a normal start and a
// flashing run, sent at once and after a few tens of milliseconds.
const QByteArray kQuietStart = "[General]\r\nLngIdSetting=1\r\n";
const QStringList kFlashRun = {"/FLASH_CMD", "/S19_FILE", "@/app.s19"};

INSTANTIATE_TEST_SUITE_P(
    EarlySignals, CommandLineHostile,
    ::testing::Values(
        CommandLineCase{"TerminateAtOnceNormalStart", {}, Bus::Rig, false, {}, kQuietStart, {}, Stop::AtOnce, 0, 2,
                        {}, {}, nullptr, {}, SIGTERM},
        CommandLineCase{"InterruptAtOnceNormalStart", {}, Bus::Rig, false, {}, kQuietStart, {}, Stop::AtOnce, 0, 2,
                        {}, {}, nullptr, {}, SIGINT},
        CommandLineCase{"HangUpAtOnceFlashingRun", kFlashRun, Bus::Rig, true, {}, {}, {}, Stop::AtOnce, 0, 2, {},
                        {}, nullptr, {}, SIGHUP},
        CommandLineCase{"TerminateAtOnceFlashingRun", kFlashRun, Bus::Rig, true, {}, {}, {}, Stop::AtOnce, 0, 2, {},
                        {}, nullptr, {}, SIGTERM},
        CommandLineCase{"TerminateAfter20MsNormalStart", {}, Bus::Rig, false, {}, kQuietStart, {},
                        Stop::AfterCaughtMs, 20, 2, {}, {}, nullptr, {}, SIGTERM},
        CommandLineCase{"HangUpAfter50MsNormalStart", {}, Bus::Rig, false, {}, kQuietStart, {}, Stop::AfterCaughtMs,
                        50, 2, {}, {}, nullptr, {}, SIGHUP},
        CommandLineCase{"TerminateAfter20MsFlashingRun", kFlashRun, Bus::Rig, true, {}, {}, {}, Stop::AfterCaughtMs,
                        20, 2, {}, {}, nullptr, {}, SIGTERM},
        CommandLineCase{"InterruptAfter50MsFlashingRun", kFlashRun, Bus::Rig, true, {}, {}, {}, Stop::AfterCaughtMs,
                        50, 2, {}, {}, nullptr, {}, SIGINT},
        // counted from the start of the process (on a busy machine its libraries may take
        // longer to load): still before the main window exists
        CommandLineCase{"TerminateAfter60MsFromTheStartNormalStart", {}, Bus::Rig, false, {}, kQuietStart, {},
                        Stop::AfterMsOrCaught, 60, 2, {}, {}, nullptr, {}, SIGTERM},
        CommandLineCase{"InterruptAfter60MsFromTheStartFlashingRun", kFlashRun, Bus::Rig, true, {}, {}, {},
                        Stop::AfterMsOrCaught, 60, 2, {}, {}, nullptr, {}, SIGINT}),
    [](const ::testing::TestParamInfo<CommandLineCase>& i) { return std::string(i.param.name); });

} // namespace

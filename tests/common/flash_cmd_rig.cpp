// The processes of a command-line flashing run and the relay in front of the hub.
#include "tests/common/flash_cmd_rig.h"

#include "sim/sim_state.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <chrono>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

namespace flashcmd {

namespace {

QByteArray hex2(int v) { return QByteArray::number(v & 0xFF, 16).rightJustified(2, '0').toUpper(); }

// Builds one text line of an S19 file. The caller must pass the address width that belongs to the
// type, as it is not checked here. For type 9, address 0 and no data the count is 3, the sum 3 and
// its complement FC, which gives S9030000FC.
QByteArray record(char type, uint32_t address, int addressBytes, const QByteArray& data)
{
    QByteArray body;
    body.append(char(data.size() + addressBytes + 1));
    for (int i = addressBytes - 1; i >= 0; --i)
        body.append(char((address >> (8 * i)) & 0xFF));
    body.append(data);
    uint8_t sum = 0;
    for (char c : body)
        sum = uint8_t(sum + uint8_t(c));
    QByteArray line = QByteArray("S") + type;
    for (char c : body)
        line += hex2(uint8_t(c));
    line += hex2(uint8_t(~sum)) + "\r\n";
    return line;
}

// Test content that depends on the offset. Since 31 * 256 is a multiple of 256, the first term
// repeats every 256 bytes; the offset >> 8 term makes neighbouring pages differ, so data written
// one page off shows up. With seed 1, offset 0 gives 7 and offset 256 gives 8.
uint8_t byteAt(uint32_t offset, uint8_t seed) { return uint8_t((offset * 31u + seed * 7u + (offset >> 8)) & 0xFF); }

// Counts offsets from start, not from address 0, which is what makes the files agree with s1Image.
QByteArray dataOf(uint32_t from, int n, uint8_t seed, uint32_t start)
{
    QByteArray d;
    for (int i = 0; i < n; ++i)
        d.append(char(byteAt(from - start + uint32_t(i), seed)));
    return d;
}

// Lines that do not match are thrown away, so successive waits must follow the order in which the
// process prints.
bool waitLine(QProcess& p, const QByteArray& prefix, QByteArray& line, int ms)
{
    QDeadlineTimer t(ms);
    while (!t.hasExpired()) {
        while (p.canReadLine()) {
            line = p.readLine().trimmed();
            if (line.startsWith(prefix))
                return true;
        }
        // Checked after the lines at hand are read, so the output of a process that has already
        // ended is still searched.
        if (p.state() == QProcess::NotRunning)
            return false;
        p.waitForReadyRead(50);
    }
    return false;
}

// Takes a numeric IPv4 address with a port, as inet_pton resolves no names. The caller owns the
// returned socket; -1 means no connection.
int connectTo(const QString& address)
{
    const int colon = int(address.lastIndexOf(u':'));
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(uint16_t(address.mid(colon + 1).toUInt()));
    inet_pton(AF_INET, address.left(colon).toLatin1().constData(), &a.sin_addr);
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        return -1;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        ::close(fd);
        return -1;
    }
    // Without this the system may hold back small messages to join them, which would distort the
    // timing on the bus.
    int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    return fd;
}

} // namespace

// The addresses are 16 bits wide, so start + size must not exceed 0x10000. The last data record
// holds what is left: size 40 gives 16, 16 and 8 bytes.
QByteArray s1File(uint32_t start, int size, uint8_t seed, const QByteArray& s0Text)
{
    QByteArray out = record('0', 0, 2, s0Text);
    for (int off = 0; off < size; off += 16) {
        const int n = std::min(16, size - off);
        out += record('1', start + uint32_t(off), 2, dataOf(start + uint32_t(off), n, seed, start));
    }
    return out + record('9', 0, 2, {});
}

// The flash that s1File with the same arguments should leave, keyed by absolute address.
std::map<uint32_t, uint8_t> s1Image(uint32_t start, int size, uint8_t seed)
{
    std::map<uint32_t, uint8_t> m;
    for (int i = 0; i < size; ++i)
        m[start + uint32_t(i)] = byteAt(uint32_t(i), seed);
    return m;
}

// Writes full records of 16 bytes, so size is meant as a multiple of 16; the seed is fixed at 3.
QByteArray s2File(uint32_t start, int size)
{
    QByteArray out;
    for (int off = 0; off < size; off += 16)
        out += record('2', start + uint32_t(off), 3, dataOf(start + uint32_t(off), 16, 3, start));
    return out + record('8', 0, 3, {});
}

// Binding to port 0 lets the system choose. The socket is closed again before the return, so the
// number is free at that moment but not reserved.
uint16_t unusedPort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    ::close(fd);
    return ntohs(a.sin_port);
}

// ---- relay ------------------------------------------------------------------------------

HubRelay::HubRelay(QString hubAddress, int dropAfterFrames) : m_hub(std::move(hubAddress)), m_dropAfter(dropAfterFrames)
{
    m_listen = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    // The port is known only after bind, hence getsockname at the end. On a failure m_listen
    // becomes -1 and no thread is started, which the destructor allows for.
    if (m_listen < 0 || ::bind(m_listen, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(m_listen, 8) != 0
        || ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
        if (m_listen >= 0)
            ::close(m_listen);
        m_listen = -1;
        return;
    }
    m_port = ntohs(a.sin_port);
    // Started last, because run() uses the listening socket at once.
    m_thread = std::thread([this] { run(); });
}

HubRelay::~HubRelay()
{
    // The thread notices the flag after at most one poll period of 50 ms when idle. It must be
    // joined before the listening socket is closed, since it polls that socket.
    m_stop = true;
    if (m_thread.joinable())
        m_thread.join();
    if (m_listen >= 0)
        ::close(m_listen);
}

QString HubRelay::address() const { return QStringLiteral("127.0.0.1:%1").arg(m_port); }

// One thread serves all connections. Each accepted program gets its own connection to the hub, and
// bytes are cut into messages on the way so that single ones can be withheld.
void HubRelay::run()
{
    struct Pair {
        int client = -1, hub = -1;
        std::string in[2];   // bytes read per side (0 program, 1 hub) not yet forwarded
        int frames = 0;      // frames the program sent
    };
    std::vector<Pair> pairs;
    auto closePair = [](Pair& p) {
        if (p.client >= 0)
            ::close(p.client);
        if (p.hub >= 0)
            ::close(p.hub);
        p.client = p.hub = -1;
    };
    while (!m_stop) {
        // Rebuilt in each pass because pairs come and go. Entry 0 is the listener; pair i has its
        // program side at 1 + 2i and its hub side at 2 + 2i.
        std::vector<pollfd> fds{{m_listen, POLLIN, 0}};
        for (const Pair& p : pairs) {
            fds.push_back({p.client, POLLIN, 0});
            fds.push_back({p.hub, POLLIN, 0});
        }
        if (::poll(fds.data(), nfds_t(fds.size()), 50) <= 0)
            continue;
        if (fds[0].revents & POLLIN) {
            const int c = ::accept(m_listen, nullptr, nullptr);
            if (c >= 0) {
                // If the hub cannot be reached, the program's connection is closed too, so it does
                // not wait on a dead line.
                const int h = connectTo(m_hub);
                if (h < 0) {
                    ::close(c);
                } else {
                    int one = 1;
                    setsockopt(c, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
                    Pair p;
                    p.client = c;
                    p.hub = h;
                    pairs.push_back(std::move(p));
                }
            }
        }
        // A pair accepted in this pass has no poll entry yet. With one older pair fds has 3
        // entries, so i = 1 gives 3 < 3 and the loop stops before the new pair.
        for (size_t i = 0; i < pairs.size() && 1 + 2 * i < fds.size(); ++i) {
            Pair& p = pairs[i];
            char buf[4096];
            for (int side = 0; side < 2 && p.client >= 0; ++side) {
                // A hang-up or an error counts as readable: recv then returns 0 or less and the
                // pair is closed.
                if (!(fds[1 + 2 * i + size_t(side)].revents & (POLLIN | POLLHUP | POLLERR)))
                    continue;
                const int from = side == 0 ? p.client : p.hub;
                const int to = side == 0 ? p.hub : p.client;
                const ssize_t n = ::recv(from, buf, sizeof buf, 0);
                if (n <= 0) {
                    // Closes both sides, so the end of one is passed on to the other. The pair
                    // stays in the vector until the loop is over, as erasing it here would shift
                    // the indices against fds.
                    closePair(p);
                    break;
                }
                // TCP keeps no message borders: one recv may bring half a message or several. The
                // rest waits here for the next read.
                std::string& in = p.in[side];
                in.append(buf, size_t(n));
                std::string out;
                // whole messages: a 16-bit little-endian length, then the body (type first)
                while (in.size() >= 2) {
                    // The length leaves out its own two bytes: 05 01 means 0x105 = 261, so 263
                    // bytes are taken from the buffer.
                    const size_t len = uint8_t(in[0]) | (size_t(uint8_t(in[1])) << 8);
                    if (in.size() < 2 + len)
                        break;
                    const char type = len > 0 ? in[2] : 0;
                    bool pass = true;
                    if (side == 0 && type == 3)
                        ++p.frames;
                    // Once the program has sent m_dropAfter messages of type 3 on this connection,
                    // type 4 messages from the hub are withheld. Other types and the program's own
                    // messages still pass. A limit of 0 turns this off.
                    if (side == 1 && type == 4 && m_dropAfter > 0 && p.frames >= m_dropAfter) {
                        pass = false;
                        ++m_dropped;
                    }
                    if (pass)
                        out.append(in, 0, 2 + len);
                    // Withheld messages are removed as well, so that the next length stands at the
                    // front.
                    in.erase(0, 2 + len);
                }
                // MSG_NOSIGNAL makes a send to a closed connection return an error instead of
                // raising SIGPIPE, which would end the test program.
                if (!out.empty())
                    ::send(to, out.data(), out.size(), MSG_NOSIGNAL);
            }
        }
        std::erase_if(pairs, [](const Pair& p) { return p.client < 0; });
    }
    for (Pair& p : pairs)
        closePair(p);
}

// ---- rig --------------------------------------------------------------------------------

Rig::Rig(bool pace, bool simulatorHostsHub) : m_pace(pace), m_simHostsHub(simulatorHostsHub)
{
    m_bin = kivtest::binDir();
    if (m_bin.isEmpty())
        m_bin = QDir(QCoreApplication::applicationDirPath() + QStringLiteral("/../bin")).absolutePath();
    // The last candidate is taken without a further check; if it is wrong, the copy loop below
    // fails and names the file.
    if (m_bin.isEmpty() || !QFileInfo(m_bin + QStringLiteral("/KIV_Tevarin")).isExecutable())
        m_bin = QDir(QCoreApplication::applicationDirPath() + QStringLiteral("/../../bin")).absolutePath();
    // The program in a folder of its own: its settings file and driver libraries there,
    // no hub program beside it (the rig's hub is the only one).
    m_program = m_dir.file(QStringLiteral("KIV_Tevarin"));
    for (const char* f : {"KIV_Tevarin", "libpcan_usb.so", "libpcan_pci.so", "libpcanbasic.so", "libsieca132.so"}) {
        const QString src = m_bin + QLatin1Char('/') + QLatin1String(f);
        if (!QFile::copy(src, m_dir.file(QLatin1String(f)))) {
            m_error = QStringLiteral("cannot copy ") + src;
            return;
        }
        QFile::setPermissions(m_dir.file(QLatin1String(f)), QFile::permissions(src));
    }
    QDir(m_dir.path()).mkpath(QStringLiteral("runtime"));
    // The XDG base directory rules demand that the runtime folder is open to its owner alone.
    QFile::setPermissions(m_dir.file(QStringLiteral("runtime")), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QDir(m_dir.path()).mkpath(QStringLiteral("state"));
    m_env = QProcessEnvironment::systemEnvironment();
    m_env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    m_env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_dir.file(QStringLiteral("runtime")));
    m_env.insert(QStringLiteral("HOME"), m_dir.path());
    m_env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_dir.file(QStringLiteral("config")));
    // A hub address from the caller's environment must not reach these processes; startRun sets
    // the rig's own.
    m_env.remove(QStringLiteral("KIV_CANHUB"));
    // In this mode m_hubAddress is filled by startSim, so a run needs the simulator started first.
    if (m_simHostsHub)
        return;

    m_hub = std::make_unique<QProcess>();
    m_hub->setProcessEnvironment(m_env);
    // Port 0 lets the system pick a free port, so rigs can run side by side; the real address is
    // read from the hub's first matching line.
    QStringList hubArgs{QStringLiteral("--listen"), QStringLiteral("127.0.0.1:0"), QStringLiteral("--stay")};
    if (pace)
        hubArgs << QStringLiteral("--pace");
    m_hub->start(m_bin + QStringLiteral("/kiv-canhub"), hubArgs);
    QByteArray line;
    if (!waitLine(*m_hub, "listening on ", line, 5000)) {
        m_error = QStringLiteral("the hub did not start: ") + QString::fromLocal8Bit(m_hub->readAllStandardError());
        return;
    }
    m_hubAddress = QString::fromLatin1(line.mid(int(qstrlen("listening on "))));
}

Rig::~Rig()
{
    // The hub goes last, so the programs and the simulator do not lose it while they still run.
    // Killing gives the simulator no chance to finish its work; stopSim is the orderly way.
    for (auto& p : m_runs)
        if (p->state() != QProcess::NotRunning) {
            p->kill();
            p->waitForFinished(2000);
        }
    if (m_sim && m_sim->state() != QProcess::NotRunning) {
        m_sim->kill();
        m_sim->waitForFinished(2000);
    }
    if (m_hub && m_hub->state() != QProcess::NotRunning) {
        m_hub->kill();
        m_hub->waitForFinished(2000);
    }
}

bool Rig::startSim(const QStringList& options)
{
    m_sim = std::make_unique<QProcess>();
    m_sim->setProcessEnvironment(m_env);
    QStringList hub{QStringLiteral("--hub"), m_hubAddress};
    if (m_simHostsHub) {
        hub = QStringList{QStringLiteral("--serve-hub"), QStringLiteral("127.0.0.1:0")};
        if (m_pace)
            hub << QStringLiteral("--pace");
    }
    m_sim->start(m_bin + QStringLiteral("/kiv-modsim"), options + hub + QStringList{QStringLiteral("--state"), stateDir()});
    QByteArray line;
    if (m_simHostsHub) {
        // This line must be awaited before "ready", because waitLine discards whatever comes ahead
        // of its match.
        if (!waitLine(*m_sim, "listening on ", line, 5000)) {
            m_error = QStringLiteral("the simulator's hub did not start: ")
                      + QString::fromLocal8Bit(m_sim->readAllStandardError());
            return false;
        }
        m_hubAddress = QString::fromLatin1(line.mid(int(qstrlen("listening on "))));
    }
    if (!waitLine(*m_sim, "ready", line, 5000)) {
        m_error = QStringLiteral("the simulator did not start: ") + QString::fromLocal8Bit(m_sim->readAllStandardError());
        return false;
    }
    return true;
}

// Sends one command and takes the next output line as its reply, waiting up to 3 s. It relies on
// one reply line per command.
QString Rig::simControl(const QString& line)
{
    if (!m_sim)
        return QStringLiteral("error: no simulator");
    m_sim->write(line.toLatin1() + '\n');
    QByteArray reply;
    QDeadlineTimer t(3000);
    while (!t.hasExpired() && !m_sim->canReadLine())
        m_sim->waitForReadyRead(50);
    reply = m_sim->readLine().trimmed();
    return QString::fromLatin1(reply);
}

// True needs an end within 5 s and exit code 0; a simulator that was not started gives false.
bool Rig::stopSim()
{
    if (!m_sim)
        return false;
    m_sim->write("quit\n");
    m_sim->closeWriteChannel();
    return m_sim->waitForFinished(5000) && m_sim->exitCode() == 0;
}

// Reads the flash from the file in the state folder, not from the process. A file that cannot be
// opened gives an empty map, the same as an empty flash.
std::map<uint32_t, uint8_t> Rig::simFlash(int module)
{
    std::map<uint32_t, uint8_t> flash;
    QFile f(QDir(stateDir()).filePath(kiv::sim::flashFileName(module)));
    if (!f.open(QIODevice::ReadOnly))
        return flash;
    QString err;
    kiv::sim::s19ToFlash(f.readAll(), flash, err);
    return flash;
}

void Rig::writeFile(const QString& name, const QByteArray& bytes)
{
    QFile f(m_dir.file(name));
    if (f.open(QIODevice::WriteOnly))
        f.write(bytes);
}

// Replaces "@" wherever it stands in an argument: "@/image.s19" becomes the file in the rig's
// folder. The process belongs to m_runs, so the pointer is valid as long as the rig.
QProcess* Rig::startRun(const QStringList& args, const QString& hub)
{
    QStringList list;
    for (QString a : args)
        list << a.replace(QStringLiteral("@"), m_dir.path());
    auto p = std::make_unique<QProcess>();
    QProcessEnvironment env = m_env;
    // A given hub address, such as that of a HubRelay, takes the place of the rig's own.
    env.insert(QStringLiteral("KIV_CANHUB"), hub.isEmpty() ? m_hubAddress : hub);
    p->setProcessEnvironment(env);
    if (m_runInFolder)
        p->setWorkingDirectory(m_dir.path());
    // The function runs in the child after the fork and before the program is loaded, so it must
    // limit itself to what is allowed there.
    if (m_childSetup)
        p->setChildProcessModifier(m_childSetup);
    p->start(m_program, list);
    p->waitForStarted(5000);
    m_runs.push_back(std::move(p));
    return m_runs.back().get();
}

RunResult Rig::run(const QStringList& args, int limitMs, const QString& hub)
{
    QElapsedTimer t;
    t.start();
    QProcess* p = startRun(args, hub);
    RunResult r;
    r.finished = p->waitForFinished(limitMs);
    if (!r.finished) {
        p->kill();
        p->waitForFinished(2000);
    }
    r.ms = t.elapsed();
    // A crash or the kill above gives -1, which keeps it apart from the program's own exit codes.
    r.exitCode = p->exitStatus() == QProcess::NormalExit ? p->exitCode() : -1;
    r.standardError = QString::fromLocal8Bit(p->readAllStandardError());
    return r;
}

// ---- a timed run --------------------------------------------------------------------------

namespace {
// User and system time of the children that have ended and been waited for; a hub or simulator
// still running is not in it.
double childCpuSeconds()
{
    rusage ru{};
    getrusage(RUSAGE_CHILDREN, &ru);
    return double(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) + (ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e6;
}
} // namespace

// False means that the rig could not be set up. A flash that fails still returns true and shows in
// exitCode and same.
bool timedFlash(bool pace, bool simulatorHostsHub, const QStringList& simOptions, const QStringList& extraArgs,
                int size, TimedFlash& out, QString& error)
{
    Rig rig(pace, simulatorHostsHub);
    if (!rig.ok() || !rig.startSim(simOptions)) {
        error = rig.error();
        return false;
    }
    const uint32_t start = 0x1900;
    rig.writeFile(QStringLiteral("image.s19"), s1File(start, size));
    QuietWatch quiet;
    if (pace && !quiet.start(rig.hubAddress())) {
        error = QStringLiteral("cannot listen on the rig's bus");
        return false;
    }
    const double cpu0 = childCpuSeconds();
    const RunResult r = rig.run(QStringList{"/FLASH_CMD", "/S19_FILE", "@/image.s19"} + extraArgs, 600000);
    // Taken before stopSim, whose ended process would otherwise add its time to that of the
    // flashing program.
    out.cpuS = childCpuSeconds() - cpu0;
    out.quietS = quiet.stop();
    out.exitCode = r.finished ? r.exitCode : -1;
    out.wallS = r.ms / 1000.0;
    // The order matters: the simulator has to end before its file is read, and && skips the
    // comparison when it ended badly.
    out.same = rig.stopSim() && rig.simFlash() == s1Image(start, size);
    out.standardError = r.standardError;
    return true;
}

// ---- quiet on the bus --------------------------------------------------------------------

QuietWatch::~QuietWatch() { stop(); }

bool QuietWatch::start(const QString& hubAddress)
{
    m_client = std::make_unique<kiv::can::VirtualBusClient>();
    m_client->setTakesFramesAhead(false);
    if (!m_client->open("main", 0x001C, {}, hubAddress.toStdString()))
        return false;
    // It looks every millisecond rather than waking at each frame: the quiet it measures
    // lasts hundreds of milliseconds, and the bus is busy meanwhile.
    m_thread = std::thread([this] {
        auto last = std::chrono::steady_clock::now();
        bool any = false;
        while (!m_stop) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            kiv::can::CanFrame f;
            bool seen = false;
            // Empties the queue, so frames that arrived since the last look count as one sighting.
            while (m_client->receive(f))
                seen = true;
            if (!seen)
                continue;
            const auto now = std::chrono::steady_clock::now();
            // The first sighting only sets the start, so silence before the first frame and after
            // the last is not counted. Sightings at 10, 12 and 512 ms give 0.5 s.
            if (any)
                m_longestS = std::max(m_longestS.load(), std::chrono::duration<double>(now - last).count());
            any = true;
            last = now;
        }
    });
    return true;
}

// The thread uses the client, so it is joined before the client is released. A second call, as
// from the destructor, does no harm. m_stop stays set, so an object serves for one start.
double QuietWatch::stop()
{
    m_stop = true;
    if (m_thread.joinable())
        m_thread.join();
    m_client.reset();
    return m_longestS;
}

} // namespace flashcmd

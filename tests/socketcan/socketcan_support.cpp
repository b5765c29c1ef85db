// The peer, the recorder and the link helpers of the SocketCAN cases.
#include "tests/socketcan/socketcan_support.h"

#include "tests/common/test_paths.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QThread>

#include <linux/can.h>
#include <linux/can/raw.h>
#include <net/if.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace sctest {

namespace {
// A logged frame counts as the marker only when both this id and these bytes match, so a case can
// still use the id with other data.
constexpr uint32_t kMarkerId = 0x7EE;
const QByteArray kMarkerData = QByteArray::fromHex("4B49562D5354");
} // namespace

// Padding carries the frame type: three digits mean a standard id, eight an extended one. Id 0x12
// with bytes A5 5A and dlc 2 gives "012#A55A", or "00000012#A55A" when extended. A remote frame
// has no data, and its length is written only above zero, so "012#R" stands for dlc 0.
QString canText(uint32_t id, bool extended, bool remote, int dlc, const QByteArray& data)
{
    QString t = extended ? QStringLiteral("%1").arg(id, 8, 16, QLatin1Char('0')).toUpper()
                         : QStringLiteral("%1").arg(id, 3, 16, QLatin1Char('0')).toUpper();
    t += QLatin1Char('#');
    if (remote)
        return t + QLatin1Char('R') + (dlc > 0 ? QString::number(dlc) : QString());
    return t + QString::fromLatin1(data.left(dlc).toHex().toUpper());
}

// Reads one line of candump's log form, such as "(1.5) can0 012#A55A". The number of id digits
// decides standard or extended, the reverse of canText(). On a line of another shape it returns
// false and leaves out as it was.
bool parseLogged(const QString& line, Logged& out)
{
    static const QRegularExpression rx(QStringLiteral("^\\(\\d+\\.\\d+\\)\\s+(\\S+)\\s+([0-9A-Fa-f]{3}|[0-9A-Fa-f]{8})#(R(\\d?)|[0-9A-Fa-f]*)\\s*$"));
    const auto m = rx.match(line.trimmed());
    if (!m.hasMatch())
        return false;
    out = Logged{};
    out.iface = m.captured(1);
    out.extended = m.captured(2).size() == 8;
    out.id = m.captured(2).toUInt(nullptr, 16);
    // R is no hex digit, so it cannot be the start of data. "R4" gives dlc 4 and a bare "R" gives
    // 0.
    if (m.captured(3).startsWith(QLatin1Char('R'))) {
        out.remote = true;
        out.dlc = m.captured(4).isEmpty() ? 0 : m.captured(4).toInt();
    } else {
        out.data = QByteArray::fromHex(m.captured(3).toLatin1());
        out.dlc = int(out.data.size());
    }
    return true;
}

// ---- raw peer ---------------------------------------------------------------------------

RawPeer::RawPeer(const QString& iface)
{
    m_fd = ::socket(PF_CAN, SOCK_RAW | SOCK_CLOEXEC, CAN_RAW);
    if (m_fd < 0) {
        m_error = QStringLiteral("no CAN socket: ") + QString::fromLocal8Bit(std::strerror(errno));
        return;
    }
    // A raw CAN socket delivers no error frames by default. With every class enabled they reach
    // receive() like other frames, marked by the error flag in the id.
    const can_err_mask_t all = CAN_ERR_MASK;
    ::setsockopt(m_fd, SOL_CAN_RAW, CAN_RAW_ERR_FILTER, &all, sizeof all);
    sockaddr_can addr{};
    addr.can_family = AF_CAN;
    addr.can_ifindex = int(if_nametoindex(iface.toLocal8Bit().constData()));
    // Index 0 would bind to every CAN interface, so an unknown name has to be stopped before
    // bind().
    if (addr.can_ifindex == 0 || ::bind(m_fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        m_error = QStringLiteral("cannot bind to ") + iface + QStringLiteral(": ") +
                  QString::fromLocal8Bit(std::strerror(errno));
        ::close(m_fd);
        // The destructor closes any descriptor that is not negative, so this prevents a second
        // close.
        m_fd = -1;
    }
}

RawPeer::~RawPeer()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

// canId goes into the frame unchanged, so the caller sets the extended or remote flag bits in it.
// A negative dlc means the size of data. An explicit one allows a remote frame with a length and
// no bytes, or a length beyond data, where the rest stays zero.
bool RawPeer::send(uint32_t canId, const QByteArray& data, int dlc)
{
    can_frame f{};
    f.can_id = canId;
    f.len = uint8_t(dlc < 0 ? data.size() : dlc);
    std::memcpy(f.data, data.constData(), size_t(std::min<qsizetype>(data.size(), 8)));
    // A full transmit queue is temporary, so it is retried for about 400 ms (200 tries, 2 ms
    // apart). Other errors end the call at once.
    for (int tries = 0; tries < 200; ++tries) {
        if (::write(m_fd, &f, sizeof f) == ssize_t(sizeof f))
            return true;
        if (errno != ENOBUFS && errno != EAGAIN)
            return false;
        QThread::msleep(2);
    }
    return false;
}

// Waits up to ms for one frame. On a timeout or a failed read both outputs keep their old values.
// The id still carries its flag bits, so mask them before comparing with a plain id.
bool RawPeer::receive(uint32_t& canId, QByteArray& data, int ms)
{
    pollfd p{m_fd, POLLIN, 0};
    if (::poll(&p, 1, ms) != 1)
        return false;
    can_frame f{};
    if (::read(m_fd, &f, sizeof f) != ssize_t(sizeof f))
        return false;
    canId = f.can_id;
    data = QByteArray(reinterpret_cast<const char*>(f.data), std::min<int>(f.len, 8));
    return true;
}

// ---- candump ----------------------------------------------------------------------------

Candump::~Candump() { stop(); }

// A started process does not yet mean that candump is listening, and frames sent before that would
// be lost. A marker is therefore sent again and again until it shows up in the log, and only then
// does the call succeed.
bool Candump::start(QString* why)
{
    m_proc = std::make_unique<QProcess>();
    m_proc->setProcessChannelMode(QProcess::MergedChannels);
    m_proc->start(QStringLiteral("candump"), {QStringLiteral("-L"), m_iface});
    if (!m_proc->waitForStarted(5000)) {
        *why = QStringLiteral("candump did not start: ") + m_proc->errorString();
        return false;
    }
    RawPeer marker(m_iface);
    if (!marker.ok()) {
        *why = marker.error();
        return false;
    }
    QDeadlineTimer t(15000);
    while (!t.hasExpired()) {
        marker.send(kMarkerId, kMarkerData);
        // Each marker gets up to 300 ms to appear, read in slices of at most 50 ms, before the
        // next is sent.
        QDeadlineTimer round(300);
        while (!round.hasExpired()) {
            m_proc->waitForReadyRead(50);
            take();
            for (const Logged& f : m_frames)
                if (f.id == kMarkerId && f.data == kMarkerData) {
                    // Recording starts empty from here. Markers from earlier rounds may still
                    // arrive later, and frames() filters those out.
                    m_frames.clear();
                    return true;
                }
        }
        if (m_proc->state() != QProcess::Running)
            break;
    }
    *why = QStringLiteral("candump on ") + m_iface + QStringLiteral(" logged no frame: ") +
           QString::fromLocal8Bit(m_buffer);
    return false;
}

// Moves complete lines from the buffer into m_frames. A line cut off by the read stays in m_buffer
// until a later call brings its end, and lines that parseLogged() rejects are dropped.
void Candump::take()
{
    if (!m_proc)
        return;
    m_buffer += m_proc->readAll();
    int nl;
    while ((nl = int(m_buffer.indexOf('\n'))) >= 0) {
        Logged f;
        if (parseLogged(QString::fromLatin1(m_buffer.left(nl)), f))
            m_frames.push_back(f);
        m_buffer.remove(0, nl + 1);
    }
}

// Returns everything recorded since start(), not just what is new. It waits at most 20 ms for
// output, so a caller expecting a frame has to ask repeatedly. After stop() it still returns the
// stored frames.
std::vector<Logged> Candump::frames()
{
    if (m_proc) {
        m_proc->waitForReadyRead(20);
        take();
    }
    std::vector<Logged> out;
    for (const Logged& f : m_frames)
        if (!(f.id == kMarkerId && f.data == kMarkerData))
            out.push_back(f);
    return out;
}

void Candump::stop()
{
    if (!m_proc)
        return;
    take();
    m_proc->terminate();
    if (!m_proc->waitForFinished(3000)) {
        m_proc->kill();
        m_proc->waitForFinished(2000);
    }
    // Output written while candump was ending is collected here, which must happen before the
    // process object goes away.
    take();
    m_proc.reset();
}

// ---- commands ---------------------------------------------------------------------------

Cmd runCmd(const QString& program, const QStringList& args, int limitMs)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    Cmd c;
    if (!p.waitForStarted(5000)) {
        c.output = program + QStringLiteral(" did not start: ") + p.errorString();
        return c;
    }
    if (!p.waitForFinished(limitMs)) {
        p.kill();
        p.waitForFinished(2000);
        // The output is appended below, so this notice stands in front of whatever the program had
        // printed.
        c.output = program + QStringLiteral(" did not end within the limit: ");
    }
    c.output += QString::fromLocal8Bit(p.readAll());
    // A program that crashed or was killed at the limit has no meaningful exit code, so it is
    // reported as -1.
    c.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    return c;
}

bool ip(const QStringList& args, QString* out)
{
    const Cmd c = runCmd(QStringLiteral("ip"), args);
    if (out)
        *out = c.output;
    return c.exitCode == 0;
}

bool bringUp(const QString& iface, int bitrate, QString* why)
{
    QString out;
    // The kernel refuses a new bit rate while the link is up, so it goes down first. The chain
    // stops at the first failure, which leaves that step's message in out.
    if (!ip({"link", "set", iface, "down"}, &out) ||
        !ip({"link", "set", iface, "type", "can", "bitrate", QString::number(bitrate)}, &out) ||
        !ip({"link", "set", iface, "up"}, &out)) {
        *why = QStringLiteral("cannot bring ") + iface + QStringLiteral(" up: ") + out;
        return false;
    }
    return true;
}

bool makeVcan(const QString& iface, QString* why)
{
    // A link of the same name left from an earlier run would make the add fail.
    removeLink(iface);
    QString out;
    if (!ip({"link", "add", "dev", iface, "type", "vcan"}, &out) || !ip({"link", "set", iface, "up"}, &out)) {
        *why = QStringLiteral("cannot make ") + iface + QStringLiteral(": ") + out;
        return false;
    }
    return true;
}

void removeLink(const QString& iface)
{
    if (QFileInfo::exists(QStringLiteral("/sys/class/net/") + iface))
        ip({"link", "del", "dev", iface});
}

// If ip fails, for instance on an unknown interface, the result keeps its defaults and present is
// not set.
Timing timingOf(const QString& iface)
{
    Timing t;
    QString out;
    if (!ip({"-details", "link", "show", iface}, &out))
        return t;
    t.present = true;
    // The flags read like <NOARP,UP,LOWER_UP>. Requiring a delimiter on both sides keeps LOWER_UP
    // from counting as UP.
    t.up = out.section(QLatin1Char('\n'), 0, 0).contains(QRegularExpression(QStringLiteral("[<,]UP[,>]")));
    // Takes the first match of the key followed by a number, or 0 if there is none, as on a link
    // without bit timing.
    auto number = [&](const char* key) {
        const QRegularExpression rx(QStringLiteral("\\b%1 (\\d+)").arg(QLatin1String(key)));
        const auto m = rx.match(out);
        return m.hasMatch() ? m.captured(1).toInt() : 0;
    };
    t.bitrate = number("bitrate");
    t.tq = number("tq");
    // tseg1 covers both segments before the sample point: prop-seg 6 and phase-seg1 7 give 13.
    t.tseg1 = number("prop-seg") + number("phase-seg1");
    t.tseg2 = number("phase-seg2");
    t.sjw = number("sjw");
    t.brp = number("brp");
    return t;
}

// ---- rate monitor -----------------------------------------------------------------------

RateMonitor::~RateMonitor() { stop(); }

bool RateMonitor::start(QString* why)
{
    m_proc = std::make_unique<QProcess>();
    m_proc->setProcessChannelMode(QProcess::MergedChannels);
    m_proc->start(QStringLiteral("ip"), {"-details", "monitor", "link"});
    if (!m_proc->waitForStarted(5000)) {
        *why = QStringLiteral("ip monitor did not start: ") + m_proc->errorString();
        return false;
    }
    // ip monitor gives no sign of being ready; its netlink socket is open well within this.
    QThread::msleep(500);
    return true;
}

// A header line names the interface, and the indented lines after it belong to that interface.
// m_current is a member because a block can be split between two calls.
std::vector<int> RateMonitor::rates()
{
    if (!m_proc)
        return m_rates;
    m_proc->waitForReadyRead(20);
    m_buffer += m_proc->readAll();
    static const QRegularExpression head(QStringLiteral("^(Deleted )?\\d+: ([^:@ ]+)[:@]"));
    static const QRegularExpression rate(QStringLiteral("^\\s+bitrate (\\d+)"));
    int nl;
    while ((nl = int(m_buffer.indexOf('\n'))) >= 0) {
        const QString line = QString::fromLatin1(m_buffer.left(nl));
        m_buffer.remove(0, nl + 1);
        const auto h = head.match(line);
        if (h.hasMatch()) {
            m_current = h.captured(2);
            continue;
        }
        const auto r = rate.match(line);
        if (r.hasMatch() && m_current == m_iface) {
            const int v = r.captured(1).toInt();
            // Link events repeat the current rate, so only changes are kept: 500000, 500000,
            // 250000, 500000 is stored as 500000, 250000, 500000.
            if (m_rates.empty() || m_rates.back() != v)
                m_rates.push_back(v);
        }
    }
    return m_rates;
}

void RateMonitor::stop()
{
    if (!m_proc)
        return;
    // Reads what is pending while the process still exists; later calls of rates() return only the
    // stored list.
    rates();
    m_proc->terminate();
    if (!m_proc->waitForFinished(3000)) {
        m_proc->kill();
        m_proc->waitForFinished(2000);
    }
    m_proc.reset();
}

QString binDir()
{
    QString bin = kivtest::binDir();
    // The configured directory counts only if it holds the executable program. Otherwise the bin
    // directory beside the test's own directory is used, without a further check.
    if (bin.isEmpty() || !QFileInfo(bin + QStringLiteral("/KIV_Tevarin")).isExecutable())
        bin = QDir(QCoreApplication::applicationDirPath() + QStringLiteral("/../bin")).absolutePath();
    return bin;
}

// ---- simulator and settings -----------------------------------------------------------

Modsim::~Modsim()
{
    if (m_proc && m_proc->state() != QProcess::NotRunning) {
        m_proc->kill();
        m_proc->waitForFinished(3000);
    }
}

bool Modsim::start(const QString& iface, const QString& stateDir, const QStringList& options, QString* why)
{
    QDir().mkpath(stateDir);
    m_proc = std::make_unique<QProcess>();
    m_proc->start(binDir() + QStringLiteral("/kiv-modsim"),
                  options + QStringList{"--socketcan", iface, "--state", stateDir});
    // Output is collected across reads, since "ready" may arrive in pieces. The wait ends after 20
    // s or as soon as the simulator exits.
    QDeadlineTimer t(20000);
    QByteArray out;
    while (!t.hasExpired() && m_proc->state() != QProcess::NotRunning) {
        m_proc->waitForReadyRead(50);
        out += m_proc->readAllStandardOutput();
        if (out.contains("ready\n"))
            return true;
    }
    *why = QStringLiteral("kiv-modsim on ") + iface + QStringLiteral(" did not report ready: ") +
           QString::fromLocal8Bit(out + m_proc->readAllStandardError());
    return false;
}

// True only if the simulator ends by itself within 15 s with exit code 0. One that is still
// running is left for the destructor to kill.
bool Modsim::quit()
{
    if (!m_proc)
        return false;
    m_proc->write("quit\n");
    m_proc->closeWriteChannel();
    const bool ended = m_proc->waitForFinished(15000);
    return ended && m_proc->exitStatus() == QProcess::NormalExit && m_proc->exitCode() == 0;
}

bool writeChannelSettings(const QString& configHome, const QString& channel0)
{
    return writeChannelSettings(configHome, channel0, {});
}

// Opening for writing truncates, so each call replaces the whole settings file. The Flasher
// section is written only if there are lines for it.
bool writeChannelSettings(const QString& configHome, const QString& channel0, const QStringList& flasherLines)
{
    QDir().mkpath(configHome + QStringLiteral("/kiv-tevarin"));
    QFile f(configHome + QStringLiteral("/kiv-tevarin/KIV_Tevarin.ini"));
    if (!f.open(QIODevice::WriteOnly))
        return false;
    f.write("[CanTransport]\r\nChannel0=" + channel0.toLatin1() + "\r\n");
    if (!flasherLines.isEmpty())
        f.write("[Flasher]\r\n" + flasherLines.join(QStringLiteral("\r\n")).toLatin1() + "\r\n");
    return true;
}

// Overlapping matches count too: "aa" occurs twice in "aaa".
int occurrences(const QString& output, const QString& text) { return int(output.count(text)); }

} // namespace sctest

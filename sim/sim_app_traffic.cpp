/*
 * Turns a text description of cyclic CAN frames into a schedule and hands out the frames that are
 * due. The parser fills a list of frames, which SimAppTraffic then owns together with a due time
 * and a send counter for each frame, held under the same index. The caller passes in the clock and
 * the run state with takeDue(), which returns queued burst frames first and cyclic ones after
 * them.
 */
#include "sim/sim_app_traffic.h"

#include <QFile>
#include <QStringList>

namespace kiv::sim {

bool parseAppFrames(const QString& text, std::vector<AppFrame>& frames, QString& error)
{
    // After a failure the list still holds the frames of the lines before the bad one.
    frames.clear();
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (int ln = 0; ln < lines.size(); ++ln) {
        QString line = lines[ln];
        const int hash = line.indexOf(QLatin1Char('#'));
        if (hash >= 0)
            line.truncate(hash);
        const QStringList w = line.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (w.isEmpty())
            continue;
        auto fail = [&](const QString& what) {
            error = QStringLiteral("line %1: %2").arg(ln + 1).arg(what);
            return false;
        };
        if (w.size() < 4)
            return fail(QStringLiteral("ID TYPE DLC PERIOD_MS [BYTE...] expected"));
        AppFrame f;
        bool ok = false;
        f.id = int32_t(w[0].toUInt(&ok, 16));
        // The comparison is unsigned so that FFFFFFFF, which the cast above turns into -1, is
        // refused as well.
        if (!ok || uint32_t(f.id) > 0x1FFFFFFF)
            return fail(QStringLiteral("bad identifier ") + w[0]);
        const int type = w[1].toInt(&ok);
        if (!ok || (type != 0 && type != 1))
            return fail(QStringLiteral("type must be 0 or 1"));
        f.extended = type == 1;
        if (!f.extended && f.id > 0x7FF)
            return fail(QStringLiteral("a standard identifier is at most 7FF"));
        f.dlc = w[2].toInt(&ok);
        if (!ok || f.dlc < 0 || f.dlc > 8)
            return fail(QStringLiteral("DLC must be 0 to 8"));
        f.periodMs = w[3].toInt(&ok);
        if (!ok || f.periodMs < 0)
            return fail(QStringLiteral("bad period ") + w[3]);
        if (w.size() - 4 > 8)
            return fail(QStringLiteral("at most 8 bytes"));
        for (int i = 4; i < w.size(); ++i) {
            AppByte b;
            const QString t = w[i];
            if (t == QLatin1String("c")) {
                b.kind = AppByte::Kind::Counter;
            } else if (t.startsWith(QLatin1Char('r'))) {
                b.kind = AppByte::Kind::Ramp;
                b.value = t.mid(1).toInt(&ok);
                if (!ok)
                    return fail(QStringLiteral("bad ramp ") + t);
            } else {
                b.value = int(t.toUInt(&ok, 16));
                if (!ok || b.value > 255)
                    return fail(QStringLiteral("bad byte ") + t);
            }
            f.bytes.push_back(b);
        }
        frames.push_back(f);
    }
    return true;
}

bool loadAppFrames(const QString& path, std::vector<AppFrame>& frames, QString& error)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        error = f.errorString() + QStringLiteral(": ") + path;
        return false;
    }
    if (!parseAppFrames(QString::fromUtf8(f.readAll()), frames, error)) {
        error = path + QStringLiteral(", ") + error;
        return false;
    }
    return true;
}

// m_frames is declared first and so initialised first; the other two take their size from it
// because the parameter has already been moved from.
SimAppTraffic::SimAppTraffic(std::vector<AppFrame> frames)
    : m_frames(std::move(frames)), m_next(m_frames.size(), 0), m_count(m_frames.size(), 0)
{
}

CAN_Message SimAppTraffic::build(size_t i)
{
    const AppFrame& f = m_frames[i];
    CAN_Message m;
    m.ID = f.id;
    m.MSGTYPE = f.extended ? MSGTYPE_EXTENDED : MSGTYPE_STANDARD;
    m.LEN = uint8_t(f.dlc);
    // The first frame carries counter 0. Only the low byte of a ramp is kept: step 3 at count 100
    // gives 300, sent as 44.
    const uint32_t n = m_count[i]++;
    for (size_t k = 0; k < f.bytes.size() && k < 8; ++k) {
        const AppByte& b = f.bytes[k];
        m.DATA[k] = b.kind == AppByte::Kind::Counter ? uint8_t(n)
                    : b.kind == AppByte::Kind::Ramp  ? uint8_t(n * uint32_t(b.value))
                                                     : uint8_t(b.value);
    }
    ++m_sent;
    return m;
}

std::vector<Outgoing> SimAppTraffic::takeDue(uint64_t nowMs, bool running, int baud)
{
    std::vector<Outgoing> out;
    // The swap empties the queue, so a burst is handed out or dropped by the first call after it.
    out.swap(m_burst);
    if (!running) {
        // a stopped module sends nothing, a burst neither
        out.clear();
        // Due times are pushed ahead while stopped, so a restarted module begins within one period
        // instead of catching up.
        for (size_t i = 0; i < m_frames.size(); ++i)
            m_next[i] = nowMs + uint64_t(m_frames[i].periodMs);
        m_started = true;
        return out;
    }
    if (!m_started) {
        // Without an earlier stopped pass, every cyclic frame is due at once.
        for (uint64_t& n : m_next)
            n = nowMs;
        m_started = true;
    }
    for (size_t i = 0; i < m_frames.size(); ++i) {
        const int period = m_frames[i].periodMs;
        if (period <= 0)
            continue;
        // a late pass sends the frame once and takes up the cycle from now
        if (m_next[i] <= nowMs) {
            out.push_back({build(i), baud, nowMs});
            // With period 100 and due time 1000, a pass at 1030 keeps the grid (next 1100), while
            // one at 1250 moves it to 1350.
            m_next[i] += uint64_t(period);
            if (m_next[i] <= nowMs)
                m_next[i] = nowMs + uint64_t(period);
        }
    }
    return out;
}

bool SimAppTraffic::burst(int32_t id, int n, uint64_t nowMs, int baud)
{
    // The first frame with that number is taken, standard or extended. Frames are built as they
    // are queued, so their counters advance here.
    for (size_t i = 0; i < m_frames.size(); ++i) {
        if (m_frames[i].id != id)
            continue;
        for (int k = 0; k < n; ++k)
            m_burst.push_back({build(i), baud, nowMs});
        return true;
    }
    return false;
}

} // namespace kiv::sim

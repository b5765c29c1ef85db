/*
 * Converts trace records between raw bytes and TraFrame, and trace times between numbers and text.
 * Opening a reader settles the record size and how many records it will deliver; next() then walks
 * forward to that limit, and progress() works from the same counters. The writer uses the same
 * offsets as the reader, so its files read back through TraReader. Numbers are put together byte
 * by byte, which keeps the file little-endian on any host.
 */
#include "windows/service/monitor/monitor_tra.h"

#include <QSaveFile>
#include <cmath>
#include <cstring>

namespace kiv::monitor {
namespace {

uint32_t u32le(const char* p)
{
    const auto* b = reinterpret_cast<const uint8_t*>(p);
    return uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
}

void putU32(char* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = char((v >> (8 * i)) & 0xFF);
}

double f64le(const char* p)
{
    uint64_t u = 0;
    for (int i = 7; i >= 0; --i)
        u = (u << 8) | uint8_t(p[i]);
    double d;
    std::memcpy(&d, &u, 8);
    return d;
}

void putF64(char* p, double d)
{
    uint64_t u;
    std::memcpy(&u, &d, 8);
    for (int i = 0; i < 8; ++i)
        p[i] = char((u >> (8 * i)) & 0xFF);
}

} // namespace

bool TraReader::open(const QString& path, QString& errText)
{
    m_file.setFileName(path);
    if (!m_file.open(QIODevice::ReadOnly)) {
        errText = m_file.errorString() + QStringLiteral(": ") + path;
        return false;
    }
    char head[4];
    if (m_file.read(head, 4) != 4) {
        errText = QStringLiteral("the file holds no record count: ") + path;
        return false;
    }
    m_count = int32_t(u32le(head));
    const int64_t body = m_file.size() - 4;
    // Packed records are assumed only when 36 does not divide the body and 35 does: 70 bytes give
    // two packed records, while 1260 bytes fit both sizes and count as 36. A cut file that fits
    // neither also stays at 36, and the division below drops its partial record.
    m_recordSize = (body % kTraRecord != 0 && body % kTraRecordPacked == 0) ? kTraRecordPacked : kTraRecord;
    m_records = body / m_recordSize;
    // The count acts as the last index, so N = 5 delivers six records, 0 to 5. A count that is
    // zero, negative or too large for the file gives way to the number of whole records. The sum
    // is made in 64 bits so that the largest N cannot overflow.
    m_limit = (m_count > 0 && int64_t(m_count) + 1 <= m_records) ? int64_t(m_count) + 1 : m_records;
    m_index = 0;
    return true;
}

bool TraReader::next(TraFrame& frame)
{
    if (m_index >= m_limit)
        return false;
    char rec[kTraRecord];
    if (m_file.read(rec, m_recordSize) != m_recordSize)
        return false;
    frame = TraFrame{};
    frame.msg.ID = int32_t(u32le(rec + 4));
    frame.msg.MSGTYPE = uint8_t(rec[8]);
    frame.msg.LEN = uint8_t(rec[9]);
    std::memcpy(frame.msg.DATA, rec + 10, 9);
    // Without the pad byte the time moves forward by one; its 8 bytes end the record in both
    // layouts (28 + 8 = 36, 27 + 8 = 35).
    const int timeAt = m_recordSize == kTraRecord ? 28 : 27;
    frame.timeUs = f64le(rec + timeAt);
    ++m_index;
    return true;
}

int TraReader::progress() const
{
    // Since N + 1 records are read, the last one would give more than 100 (N = 5: 6 x 100 / 5 =
    // 120), hence the cap.
    if (m_count > 0 && int64_t(m_count) + 1 <= m_records)
        return int(std::min<int64_t>(100, m_index * 100 / m_count));
    const int64_t size = m_file.size();
    return size > 0 ? int(std::min<int64_t>(100, m_file.pos() * 100 / size)) : 100;
}

int64_t traSeconds(double timeUs)
{
    // In the default rounding mode 2500000 gives 2 and 3500000 gives 4.
    return int64_t(std::nearbyint(timeUs / 1000000.0));
}

QString traTimeText(const QDateTime& start, double timeUs)
{
    return start.addSecs(traSeconds(timeUs)).toString(QStringLiteral("dd.MM.yyyy HH:mm:ss"));
}

std::optional<QDateTime> parseStartDate(const QString& text)
{
    const QString t = text.trimmed();
    // The first format that fits the whole text wins; a date without a time gives the start of
    // that day.
    for (const char* f : {"dd.MM.yyyy HH:mm:ss", "dd.MM.yyyy HH:mm", "d.M.yyyy H:mm:ss", "d.M.yyyy H:mm",
                          "dd.MM.yyyy", "d.M.yyyy", "yyyy-MM-dd HH:mm:ss", "yyyy-MM-dd HH:mm", "yyyy-MM-dd"}) {
        const QDateTime d = QDateTime::fromString(t, QString::fromLatin1(f));
        if (d.isValid())
            return d;
    }
    return std::nullopt;
}

bool writeTraFile(const QString& path, int32_t count, const std::vector<TraFrame>& frames, int recordSize, int cutLast)
{
    // The zero fill supplies the unused bytes and the pad byte, which the loop never sets.
    QByteArray out(4 + qsizetype(frames.size()) * recordSize, '\0');
    putU32(out.data(), uint32_t(count));
    for (size_t i = 0; i < frames.size(); ++i) {
        char* r = out.data() + 4 + qsizetype(i) * recordSize;
        putU32(r + 4, uint32_t(frames[i].msg.ID));
        r[8] = char(frames[i].msg.MSGTYPE);
        r[9] = char(frames[i].msg.LEN);
        std::memcpy(r + 10, frames[i].msg.DATA, 9);
        putF64(r + (recordSize == kTraRecord ? 28 : 27), frames[i].timeUs);
    }
    if (cutLast > 0)
        out.chop(std::min<qsizetype>(cutLast, out.size()));
    // QSaveFile replaces the target only at commit, so a failed write leaves an existing file as
    // it was.
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(out) != out.size())
        return false;
    return f.commit();
}

} // namespace kiv::monitor

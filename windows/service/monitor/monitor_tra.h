// Trace files (.tra): a 32-bit little-endian count N, then one record per frame: 4 bytes not
// used, identifier (u32 LE), message type, length, nine data bytes, a pad byte, 8 bytes not
// used and the time as a little-endian double of microseconds (36 bytes). A file whose body
// fits 35-byte records and not 36-byte ones holds them packed (no pad byte).
#pragma once

#include "can/can_message.h"

#include <QDateTime>
#include <QFile>
#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

namespace kiv::monitor {

inline constexpr int kTraRecord = 36;
inline constexpr int kTraRecordPacked = 35;

struct TraFrame {
    CAN_Message msg;
    double timeUs = 0;
};

class TraReader {
public:
    // False with errText when the file cannot be read or holds no count.
    bool open(const QString& path, QString& errText);
    int32_t count() const { return m_count; }
    int recordSize() const { return m_recordSize; }
    // The next record; false at the end: past index N (when N > 0 and within the file) or at
    // the end of the file (a cut last record is not read).
    bool next(TraFrame& frame);
    // Records read so far.
    int64_t index() const { return m_index; }
    // Progress 0..100: index x 100 / N, or by file position when N <= 0 or past the file.
    int progress() const;

private:
    QFile m_file;
    int32_t m_count = 0;
    int m_recordSize = kTraRecord;
    int64_t m_records = 0;   // whole records in the file
    int64_t m_limit = 0;     // records to read
    int64_t m_index = 0;
};

// Whole seconds of a trace time (halves to even).
int64_t traSeconds(double timeUs);
// The time text of a converted frame: start plus the seconds.
QString traTimeText(const QDateTime& start, double timeUs);
// The start date as typed ("dd.mm.yyyy hh:mm", with or without seconds or time); none when
// the text is no date.
std::optional<QDateTime> parseStartDate(const QString& text);

// Writes a trace file (fixtures, benchmarks): count N, the frames, records of recordSize
// (36 or 35) bytes; cutLast drops that many bytes from the end.
bool writeTraFile(const QString& path, int32_t count, const std::vector<TraFrame>& frames, int recordSize = kTraRecord,
                  int cutLast = 0);

} // namespace kiv::monitor

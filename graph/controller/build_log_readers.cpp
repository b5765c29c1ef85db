/*
 * Turns the text files that a build leaves behind into numbers and messages. The map and parameter
 * readers work on lists of lines, and the three Get_ functions at the end wrap them for a path.
 * The log scans pull lines through a block reader, remember the three lines before the current one
 * and stop at the first finding. A scan result can carry both a line index and a byte offset, so
 * either form of logWithExplanation can insert the explanation into the log that was scanned.
 */
#include "graph/controller/build_log_readers.h"

#include "graph/toolchain/text_lines.h"
#include "platform/codepage/codepage.h"

#include <QBuffer>
#include <QByteArrayView>
#include <QFileInfo>
#include <cstring>

namespace kiv::graphwin {

namespace {

const QString kCrLf = QStringLiteral("\r\n");

// Empty text counts as no number, which sends bracketNumber on to its second search.
bool allDigits(const QString& s)
{
    if (s.isEmpty())
        return false;
    for (QChar c : s)
        if (!c.isDigit())
            return false;
    return true;
}

// The number before the line's closing bracket: the last width characters less the final
// one, trimmed; when that is not a number, the digits right before the bracket.
QString bracketNumber(const QString& line, int width)
{
    // With width 7, " 12345)" loses the bracket and the blank and gives "12345". A trailing blank
    // as in "12345) " leaves "12345)", which is no number, so the backward search below has to
    // find the digits.
    QString cut = line.right(width);
    cut.chop(1);
    cut = cut.trimmed();
    if (allDigits(cut))
        return cut;
    int end = line.size();
    while (end > 0 && (line[end - 1].isSpace() || line[end - 1] == u')'))
        --end;
    int start = end;
    while (start > 0 && line[start - 1].isDigit())
        --start;
    // Without digits before the bracket the trimmed cut goes back as it is, so the result can be
    // empty or not a number.
    return start < end ? line.mid(start, end - start) : cut;
}

// Leading hexadecimal digits of text; false when there are none.
bool leadingHex(const QString& text, int64_t& value)
{
    int n = 0;
    // Fifteen hexadecimal digits are 60 bits, so the conversion below cannot overflow; further
    // digits are ignored.
    while (n < text.size() && n < 15 && isxdigit(text[n].toLatin1()))
        ++n;
    if (n == 0)
        return false;
    bool ok = false;
    value = text.left(n).toLongLong(&ok, 16);
    return ok;
}

QString txt(const ErrorScanContext& c, int16_t id) { return c.text ? c.text(id) : QString(); }

// The lines of a device read in blocks, each without its line break.
class BlockLines {
public:
    explicit BlockLines(QIODevice& device) : m_device(device) {}

    // The next line (valid until the next call); end is the byte offset just past its break.
    bool next(QByteArrayView& line, qint64& end, bool& ended)
    {
        // Hands out one line per call and reads another block only when the buffer holds no
        // complete line. For "ab\r\ncd" the calls give "ab" with end 4 and ended true, then "cd"
        // with end 6 and ended false, then the result false.
        for (;;) {
            const char* data = m_buf.constData();
            const qsizetype size = m_buf.size();
            const void* nl = m_pos < size ? std::memchr(data + m_pos, '\n', size_t(size - m_pos)) : nullptr;
            if (nl || (m_eof && m_pos < size)) {
                const qsizetype stop = nl ? static_cast<const char*>(nl) - data : size;
                qsizetype len = stop - m_pos;
                if (len > 0 && data[m_pos + len - 1] == '\r')
                    --len;
                line = QByteArrayView(data + m_pos, len);
                ended = nl != nullptr;
                m_pos = nl ? stop + 1 : size;
                end = m_base + m_pos;
                return true;
            }
            if (m_eof)
                return false;
            // Dropping the consumed bytes is what makes earlier views invalid. m_base grows by the
            // same count, so end stays an offset from where reading began. An unfinished line
            // moves to the front and is searched again once the next block is added.
            m_buf.remove(0, m_pos);
            m_base += m_pos;
            m_pos = 0;
            const QByteArray block = m_device.read(kBlock);
            // An empty block ends the input, also when the read failed. The loop then runs once
            // more to hand out a last line that has no break.
            if (block.isEmpty())
                m_eof = true;
            else
                m_buf += block;
        }
    }

private:
    static constexpr qint64 kBlock = 1 << 20;
    QIODevice& m_device;
    QByteArray m_buf;
    qsizetype m_pos = 0;
    // Offset of the first byte of m_buf, counted from where reading began.
    qint64 m_base = 0;
    bool m_eof = false;
};

// The three lines before the current one, the oldest first.
struct LastLines {
    QByteArray line[3];
    int count = 0;
    void push(QByteArrayView l)
    {
        line[0] = std::move(line[1]);
        line[1] = std::move(line[2]);
        // Has to be a copy, because the view points into the reader's buffer and ends with the
        // next call of next().
        line[2] = l.toByteArray();
        if (count < 3)
            ++count;
    }
};

QString text1252(QByteArrayView bytes) { return kiv::codepage::fromCp1252(bytes.toByteArray()); }

// ">>" three lines before the message and "^" on the line before it: the position line, the
// source line and the message.
QString withContext(const LastLines& before, QByteArrayView line)
{
    // The line with "^" only serves the test and is left out of the result. The count keeps a log
    // with fewer than three earlier lines from matching.
    if (before.count == 3 && before.line[0].startsWith(">>") && before.line[2].contains('^'))
        return text1252(before.line[0]) + kCrLf + text1252(before.line[1]) + kCrLf + text1252(line);
    return text1252(line);
}

QByteArray asLog(const QStringList& lines)
{
    // Each list item becomes one CR LF line, so the line index found by the scan is also the index
    // in the list.
    QByteArray bytes;
    for (const QString& l : lines) {
        bytes += kiv::codepage::toCp1252(l);
        bytes += "\r\n";
    }
    return bytes;
}

} // namespace

MapFileData mapFileData(const QStringList& lines)
{
    MapFileData d;
    for (const QString& line : lines) {
        // The scan goes on after this line, so a later READ_ONLY line replaces the value until the
        // READ_WRITE line ends the search.
        if (line.contains(QStringLiteral("READ_ONLY (R):")))
            d.rom = bracketNumber(line, 7);
        if (line.contains(QStringLiteral("READ_WRITE (R/W):"))) {
            d.ram = bracketNumber(line, 6);
            break;
        }
    }
    return d;
}

int32_t mapFileRomLack(const QStringList& lines)
{
    int64_t sum = 0;
    const QString marker = QStringLiteral("0'Error");
    for (const QString& line : lines) {
        const int at = line.indexOf(marker);
        if (at >= 0) {
            const QString rest = line.mid(at + marker.size()).trimmed();
            // The whole rest of the line must be hexadecimal: "0'Error 1A" adds 26, while "0'Error
            // 1A bytes" adds nothing unless the line also names *toCopyDownBeg.
            bool ok = !rest.isEmpty();
            for (QChar ch : rest)
                ok = ok && isxdigit(ch.toLatin1());
            if (ok)
                sum += rest.toLongLong(nullptr, 16);
            else if (line.contains(QStringLiteral("*toCopyDownBeg")))
                sum += 61;
        }
        if (line.startsWith(QStringLiteral("MODULE STATISTIC")))
            break;
    }
    return int32_t(sum);
}

int32_t prmStackSize(const QStringList& lines)
{
    int32_t stack = 512;
    const QString key = QStringLiteral("STACKSIZE ");
    for (const QString& line : lines) {
        const int at = line.indexOf(key);
        if (at < 0)
            continue;
        const QString value = line.mid(at + key.size()).trimmed().toUpper();
        // The upper-case copy lets one search find both "0x" and "0X". "STACKSIZE 0x200" gives 512
        // and "STACKSIZE 300" gives 300; text after the digits is ignored.
        int64_t v = 0;
        bool ok = false;
        const int hex = value.indexOf(QStringLiteral("0X"));
        if (hex >= 0) {
            ok = leadingHex(value.mid(hex + 2), v);
        } else {
            int n = 0;
            while (n < value.size() && value[n].isDigit())
                ++n;
            v = value.left(n).toLongLong(&ok);
        }
        // Zero, unreadable or too large values leave the last good one in place, or 512 when there
        // was none.
        if (ok && v > 0 && v <= INT32_MAX)
            stack = int32_t(v);
    }
    return stack;
}

int32_t ramLack(int32_t value, int32_t stack, int16_t family)
{
    // Value 4000 with stack 512 and family 2 leaves room for 4224 - 512 = 3712 and lacks 288. The
    // 64-bit type keeps the subtraction from overflowing.
    const int64_t room = (family == 4 || family == 5) ? 8192 : 4224;
    const int64_t lack = int64_t(value) - (room - stack);
    return lack < 0 ? 0 : int32_t(lack);
}

int32_t romLack(int32_t used, int32_t missing, int16_t family, int16_t libraryVersion)
{
    int64_t limit = 0;
    // familyMemory uses the same two limits for family 2 in the memory line.
    if (family == 2)
        limit = libraryVersion >= 59 ? 42237 : 39933;
    else if (family == 6)
        limit = 98208;
    else
        return 0;
    // For family 2 with library version 58, 40000 used and 500 missing give 40500 - 39933 = 567.
    const int64_t lack = int64_t(used) + missing - limit;
    return lack < 0 ? 0 : int32_t(lack);
}

LogScan scanLogError(QIODevice& log, const ErrorScanContext& c)
{
    LogScan s;
    const QString twice = kCrLf + kCrLf;
    BlockLines lines(log);
    LastLines before;
    QByteArrayView bytes;
    qint64 end = 0;
    bool ended = true;
    for (int i = 0; lines.next(bytes, end, ended); ++i) {
        const bool msgBox = bytes.contains(QByteArrayView("ERROR MSGBOX"));
        // "ERROR MSGBOX" also contains "ERROR ", so it is tested first. Such a line sets the
        // result to 4 but does not end the search, and it stays available as context. The tests
        // run on the raw bytes, so only the matching line is decoded.
        if (msgBox || (!bytes.contains(QByteArrayView("FATAL ")) && !bytes.contains(QByteArrayView("ERROR ")))) {
            if (msgBox)
                s.result = 4;
            before.push(bytes);
            continue;
        }
        const QString line = text1252(bytes);
        s.found = line;
        if (line.contains(QStringLiteral("L1102"))) {
            const int hexAt = line.indexOf(QStringLiteral("0x"));
            // Without an address there is nothing to calculate: found is set, but the explanation
            // and its position stay empty.
            if (hexAt < 0)
                break;
            QString x;
            if (line.contains(QStringLiteral("RAM"))) {
                x = twice + txt(c, 1126);
                const int32_t stack = c.stackSize ? c.stackSize() : 512;
                int64_t v = 0;
                // The address 0x1000 is 4096; with stack 512 and family 2 the lack is 4096 - 3712
                // = 384.
                leadingHex(line.mid(hexAt + 2).trimmed(), v);
                x += twice + txt(c, 1127) + QString::number(ramLack(int32_t(v), stack, c.family)) + txt(c, 1128);
            } else {
                x = twice + txt(c, 1132);
                QString used;
                int32_t missing = 0;
                // The lack is added only when both map readers are set and succeed; otherwise the
                // explanation ends after its first text.
                if (c.projectMapRom && c.projectMapLack && c.projectMapRom(used) && c.projectMapLack(missing))
                    x += twice + txt(c, 1133)
                         + QString::number(romLack(used.toInt(), missing, c.family, c.libraryVersion)) + txt(c, 1134);
            }
            s.explanation = x;
        } else if (line.contains(QStringLiteral("L4025"))) {
            QString x = twice + txt(c, 1129);
            QString used;
            // A used ROM of 40000 is reported as 40000 - 32768 = 7232; 32768 is also the flash
            // size that Show_Memory_Usage takes without a licence file.
            if (c.projectMapRom && c.projectMapRom(used))
                x += twice + txt(c, 1130) + QString::number(used.toLongLong() - 32768) + txt(c, 1131);
            s.explanation = x;
        } else {
            // Only this branch adds context lines and sets the result to 4. The two explained
            // errors leave it as it was, which is 0 unless an "ERROR MSGBOX" line came first.
            s.found = withContext(before, bytes);
            s.result = 4;
            break;
        }
        // These three describe the same line: the index serves lists, the offset and lineEnded
        // serve raw bytes. They are set only together with an explanation.
        s.explanationAfter = i;
        s.explanationAt = end;
        s.lineEnded = ended;
        break;
    }
    return s;
}

LogScan scanLogWarning(QIODevice& log)
{
    LogScan s;
    BlockLines lines(log);
    LastLines before;
    QByteArrayView bytes;
    qint64 end = 0;
    bool ended = true;
    while (lines.next(bytes, end, ended)) {
        if (bytes.contains(QByteArrayView("WARNING "))) {
            s.found = withContext(before, bytes);
            s.result = 4;
            break;
        }
        before.push(bytes);
    }
    return s;
}

LogScan scanLogError(const QStringList& log, const ErrorScanContext& c)
{
    // The buffer works on this array through a pointer, so the array must be declared first and
    // outlive it.
    QByteArray bytes = asLog(log);
    QBuffer b(&bytes);
    b.open(QIODevice::ReadOnly);
    return scanLogError(b, c);
}

LogScan scanLogWarning(const QStringList& log)
{
    QByteArray bytes = asLog(log);
    QBuffer b(&bytes);
    b.open(QIODevice::ReadOnly);
    return scanLogWarning(b);
}

QByteArray logWithExplanation(const QByteArray& log, const LogScan& scan)
{
    // An offset equal to the log's size is valid and appends at the end. The range check also
    // protects first() and sliced(), which require an offset within the array.
    if (scan.explanation.isEmpty() || scan.explanationAt < 0 || scan.explanationAt > log.size())
        return log;
    QByteArray out;
    out.reserve(log.size() + scan.explanation.size() + 8);
    out += QByteArrayView(log).first(scan.explanationAt);
    // A last line without a break gets one first, or the explanation would run on in the same
    // line.
    if (!scan.lineEnded)
        out += "\r\n";
    out += kiv::codepage::toCp1252(scan.explanation + kCrLf + kCrLf);
    out += "\r\n";
    out += QByteArrayView(log).sliced(scan.explanationAt);
    return out;
}

QStringList logWithExplanation(const QStringList& log, const LogScan& scan)
{
    if (scan.explanation.isEmpty() || scan.explanationAfter < 0 || scan.explanationAfter >= log.size())
        return log;
    QStringList out = log;
    // Goes in as a single item that holds its own line breaks, so the list grows by one however
    // long the text is.
    out.insert(scan.explanationAfter + 1, scan.explanation + kCrLf + kCrLf);
    return out;
}

} // namespace kiv::graphwin

void Get_Map_File_Data(const QString& path, QString& usedRom, QString& usedRam, int16_t& status)
{
    // The defaults are stored before the file test, so a missing file gives "0" and "0" with
    // status 4.
    usedRom = QStringLiteral("0");
    usedRam = QStringLiteral("0");
    status = 4;
    if (!QFileInfo(path).isFile())
        return;
    const kiv::graphwin::MapFileData d = kiv::graphwin::mapFileData(kiv::graph::textLines(path));
    usedRom = d.rom;
    usedRam = d.ram;
    status = 0;
}

void Get_Map_File_ROM_Lack(const QString& path, int32_t& missingRom, int16_t& status)
{
    missingRom = 0;
    status = 4;
    if (!QFileInfo(path).isFile())
        return;
    missingRom = kiv::graphwin::mapFileRomLack(kiv::graph::textLines(path));
    status = 0;
}

void Get_Prm_File_Data(const QString& path, int32_t& stackSize, int16_t& status)
{
    stackSize = 512;
    status = 4;
    if (!QFileInfo(path).isFile())
        return;
    stackSize = kiv::graphwin::prmStackSize(kiv::graph::textLines(path));
    status = 0;
}

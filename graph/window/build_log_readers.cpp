/*
 * Takes memory figures from map and parameter files and finds the first error or warning in a
 * build log. The functions in kiv::graphwin work on lines already read; the Get_ functions at the
 * end read a file and give status 0, or 4 with default values when it is missing. scanLogError()
 * gets map and stack figures through callbacks in its context, so they are fetched only for
 * messages that need them. logWithExplanation() then puts the resulting text into a copy of the
 * same log.
 */
#include "graph/window/build_log_readers.h"

#include "graph/build/text_lines.h"

#include <QFileInfo>

namespace kiv::graphwin {

namespace {

const QString kCrLf = QStringLiteral("\r\n");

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
    // Width 7 on a line ending in "(dec: 12345)" cuts out " 12345". With "(dec: 1234)" the cut is
    // ": 1234", which is not a number, so the digits are searched backwards from the bracket.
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
    return start < end ? line.mid(start, end - start) : cut;
}

// Leading hexadecimal digits of text; false when there are none.
bool leadingHex(const QString& text, int64_t& value)
{
    int n = 0;
    // Fifteen hexadecimal digits are at most 60 bits, so the value fits int64_t.
    while (n < text.size() && n < 15 && isxdigit(text[n].toLatin1()))
        ++n;
    if (n == 0)
        return false;
    bool ok = false;
    value = text.left(n).toLongLong(&ok, 16);
    return ok;
}

QString txt(const ErrorScanContext& c, int16_t id) { return c.text ? c.text(id) : QString(); }

// ">>" three lines before the message and "^" on the line before it: the position line, the
// source line and the message.
QString withContext(const QStringList& list, int n, const QString& line)
{
    // n counts from 1, so the message itself is list[n - 1]; n >= 4 keeps the index of the ">>"
    // line from going negative.
    if (n >= 4 && list[n - 4].startsWith(QStringLiteral(">>")) && list[n - 2].contains(u'^'))
        return list[n - 4] + kCrLf + list[n - 3] + kCrLf + line;
    return line;
}

} // namespace

MapFileData mapFileData(const QStringList& lines)
{
    MapFileData d;
    for (const QString& line : lines) {
        if (line.contains(QStringLiteral("READ_ONLY (R):")))
            d.rom = bracketNumber(line, 7);
        // The RAM line ends the reading, so a ROM line has to come before it to be seen.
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
        // The rest of the line after the marker is added as a hexadecimal number: "1A" adds 26. A
        // rest that is not hexadecimal adds 61 on a *toCopyDownBeg line and nothing elsewhere.
        const int at = line.indexOf(marker);
        if (at >= 0) {
            const QString rest = line.mid(at + marker.size()).trimmed();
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
    // 512 stands until a line gives a positive number that fits int32_t; the last such line wins.
    // "STACKSIZE 0x300" gives 768, and the upper-casing below lets "0x" and "0X" both match.
    int32_t stack = 512;
    const QString key = QStringLiteral("STACKSIZE ");
    for (const QString& line : lines) {
        const int at = line.indexOf(key);
        if (at < 0)
            continue;
        const QString value = line.mid(at + key.size()).trimmed().toUpper();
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
        if (ok && v > 0 && v <= INT32_MAX)
            stack = int32_t(v);
    }
    return stack;
}

int32_t ramLack(int32_t value, int32_t stack, int16_t family)
{
    // The stack is taken off the room first: family 4 with value 8000 and stack 512 leaves 7680,
    // so 320 are lacking. 64-bit arithmetic avoids an overflow.
    const int64_t room = (family == 4 || family == 5) ? 8192 : 4224;
    const int64_t lack = int64_t(value) - (room - stack);
    return lack < 0 ? 0 : int32_t(lack);
}

int32_t romLack(int32_t used, int32_t missing, int16_t family, int16_t libraryVersion)
{
    int64_t limit = 0;
    if (family == 2)
        limit = libraryVersion >= 59 ? 42237 : 39933;
    else if (family == 6)
        limit = 98208;
    else
        return 0;
    // Family 2 with library version 59, 42000 used and 500 missing gives 42500 - 42237 = 263. A
    // total within the limit gives 0.
    const int64_t lack = int64_t(used) + missing - limit;
    return lack < 0 ? 0 : int32_t(lack);
}

LogScan scanLogError(const QStringList& log, const ErrorScanContext& c)
{
    LogScan s;
    const QString twice = kCrLf + kCrLf;
    for (int i = 0; i < log.size(); ++i) {
        const QString& line = log[i];
        const int n = i + 1;
        const bool msgBox = line.contains(QStringLiteral("ERROR MSGBOX"));
        // An "ERROR MSGBOX" line sets result 4 but does not end the search, so a later real error
        // can still be found and explained.
        if (msgBox || (!line.contains(QStringLiteral("FATAL ")) && !line.contains(QStringLiteral("ERROR ")))) {
            if (msgBox)
                s.result = 4;
            continue;
        }
        s.found = line;
        if (line.contains(QStringLiteral("L1102"))) {
            const int hexAt = line.indexOf(QStringLiteral("0x"));
            // Without a hexadecimal number there is nothing to calculate; the line stays in found
            // and no explanation is given.
            if (hexAt < 0)
                break;
            QString x;
            if (line.contains(QStringLiteral("RAM"))) {
                x = twice + txt(c, 1126);
                const int32_t stack = c.stackSize ? c.stackSize() : 512;
                int64_t v = 0;
                leadingHex(line.mid(hexAt + 2).trimmed(), v);
                x += twice + txt(c, 1127) + QString::number(ramLack(int32_t(v), stack, c.family)) + txt(c, 1128);
            } else {
                x = twice + txt(c, 1132);
                QString used;
                int32_t missing = 0;
                // Each callback is tested before use, and the lack is asked for only after the
                // used ROM was read. If either fails, the general text stands without a figure.
                if (c.projectMapRom && c.projectMapLack && c.projectMapRom(used) && c.projectMapLack(missing))
                    x += twice + txt(c, 1133)
                         + QString::number(romLack(used.toInt(), missing, c.family, c.libraryVersion)) + txt(c, 1134);
            }
            s.explanation = x;
            s.explanationAfter = i;
            break;
        }
        if (line.contains(QStringLiteral("L4025"))) {
            QString x = twice + txt(c, 1129);
            QString used;
            if (c.projectMapRom && c.projectMapRom(used))
                x += twice + txt(c, 1130) + QString::number(used.toLongLong() - 32768) + txt(c, 1131);
            s.explanation = x;
            s.explanationAfter = i;
            break;
        }
        // Other errors get no explanation, but found may grow by the position and source lines
        // before the message.
        s.found = withContext(log, n, line);
        s.result = 4;
        break;
    }
    return s;
}

LogScan scanLogWarning(const QStringList& log)
{
    LogScan s;
    for (int i = 0; i < log.size(); ++i) {
        if (!log[i].contains(QStringLiteral("WARNING ")))
            continue;
        s.found = withContext(log, i + 1, log[i]);
        s.result = 4;
        break;
    }
    return s;
}

QStringList logWithExplanation(const QStringList& log, const LogScan& scan)
{
    // The index belongs to the log that was scanned, so the same log must be passed here. The text
    // goes in right after the message line.
    if (scan.explanation.isEmpty() || scan.explanationAfter < 0 || scan.explanationAfter >= log.size())
        return log;
    QStringList out = log;
    out.insert(scan.explanationAfter + 1, scan.explanation + kCrLf + kCrLf);
    return out;
}

} // namespace kiv::graphwin

void Get_Map_File_Data(const QString& path, QString& usedRom, QString& usedRam, int16_t& status)
{
    // The outputs are set to the failure case first, so the early return leaves defined values.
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

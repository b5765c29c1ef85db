// One S-record line: checksum and check.
#include "flasher/s19/s19_line.h"

#include "platform/codepage/codepage.h"
#include "shell/texts/lng.h"

namespace kiv::s19 {

// Judges one S-record line at a time and keeps no state between calls. Helpers trim a line and
// class it by its first two characters; validation then has two routes. recordLineValid answers
// yes or no straight from bytes or UTF-16 units without building a text, while s19_Check_Line
// works on a QString and also yields the message, the decoded characters or the repaired line.
// Both compare the count with the line's length and the checksum with one computed over count,
// address and data, so a change to that rule belongs in both.
static int hexDigit(QChar c)
{
    const ushort u = c.unicode();
    if (u >= '0' && u <= '9') return u - '0';
    if (u >= 'A' && u <= 'F') return u - 'A' + 10;
    if (u >= 'a' && u <= 'f') return u - 'a' + 10;
    return -1;
}

int hexByteAt(const QString& text, int pos)
{
    if (pos < 0 || pos + 1 >= text.size())
        return -1;
    const int hi = hexDigit(text[pos]);
    const int lo = hexDigit(text[pos + 1]);
    if (hi < 0 || lo < 0)
        return -1;
    return hi * 16 + lo;
}

namespace {

int nibble(unsigned c)
{
    if (c >= '0' && c <= '9') return int(c - '0');
    if (c >= 'A' && c <= 'F') return int(c - 'A' + 10);
    if (c >= 'a' && c <= 'f') return int(c - 'a' + 10);
    return -1;
}

template <class Ch>
int pairAt(const Ch* d, qsizetype pos)
{
    // No bounds check here: lineValid calls it only with pos + 1 below n.
    const int hi = nibble(unsigned(d[pos])), lo = nibble(unsigned(d[pos + 1]));
    return hi < 0 || lo < 0 ? -1 : hi * 16 + lo;
}

template <class Ch>
bool lineValid(const Ch* d, qsizetype n)
{
    if (n < 6 || n % 2 != 0 || unsigned(d[1]) < '0' || unsigned(d[1]) > '9' || unsigned(d[0]) >= 0x80)
        return false;
    const int count = pairAt(d, 2);
    // n / 2 pairs less the type and the count itself: S9030000FC has 10 characters, so the count
    // must be 10 / 2 - 2 = 3. The sum is then 03 and its complement FC, which the last pair holds.
    if (count < 0 || count != n / 2 - 2)
        return false;
    unsigned sum = unsigned(count);
    for (qsizetype pos = 4; pos < n - 2; pos += 2) {
        const int b = pairAt(d, pos);
        if (b < 0)
            return false;
        sum += unsigned(b);
    }
    // A checksum pair that is not hex gives -1, which no value from 0 to 255 equals, so it is
    // refused too.
    return pairAt(d, n - 2) == int(~sum & 0xFF);
}

} // namespace

bool recordLineValid(const char* line, qsizetype n) { return lineValid(reinterpret_cast<const unsigned char*>(line), n); }
bool recordLineValid(QStringView line) { return lineValid(line.utf16(), line.size()); }

bool isLineBlank(unsigned c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

// The result is a view into the caller's text, so that text must outlive it; a line of blanks
// alone gives an empty view.
QStringView trimmedLine(QStringView line)
{
    qsizetype from = 0, to = line.size();
    while (from < to && isLineBlank(line[from].unicode()))
        ++from;
    while (to > from && isLineBlank(line[to - 1].unicode()))
        --to;
    return line.mid(from, to - from);
}

namespace {
template <class Ch>
LineKind kindOf(const Ch* d, qsizetype n)
{
    if (n == 0)
        return LineKind::Empty;
    if (n >= 2 && (unsigned(d[0]) == 'S' || unsigned(d[0]) == 's') && unsigned(d[1]) >= '0' && unsigned(d[1]) <= '9')
        return LineKind::Record;
    return LineKind::Other;
}
} // namespace

LineKind lineKind(QStringView trimmed) { return kindOf(trimmed.utf16(), trimmed.size()); }
LineKind lineKind(const char* trimmed, qsizetype n) { return kindOf(reinterpret_cast<const unsigned char*>(trimmed), n); }

QString noRecordText(QStringView line)
{
    constexpr qsizetype kShown = 60;
    QString shown = line.left(kShown).toString();
    for (QChar& c : shown)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            c = u'?';
    if (line.size() > kShown)
        shown += QStringLiteral("...");
    return LNG_Get_Text(4243).arg(shown);
}

static QString hex2(int value)
{
    return QStringLiteral("%1").arg(value & 0xFF, 2, 16, QLatin1Char('0')).toUpper();
}

} // namespace kiv::s19

using kiv::s19::hexByteAt;

QString s19_Checksum(const QString& hex)
{
    uint32_t sum = 0;
    for (int i = 0; i + 1 < hex.size(); i += 2) {
        // A pair that is not hex adds nothing, like 00; s19_Check_Line has refused such pairs
        // before it relies on the sum.
        const int b = hexByteAt(hex, i);
        if (b > 0)
            sum += uint32_t(b);
    }
    return kiv::s19::hex2(int(~sum & 0xFF));
}

int s19_Check_Line(QString& line, QString& outText, const QString& recordType, int repair)
{
    const int len = int(line.size());
    if (len < 6) {
        outText = LNG_Get_Text(2646);
        return 6;
    }
    const int countByte = hexByteAt(line, 2);
    // An unreadable count stands as 0 for now, so that a wrong record type is reported first.
    int stated = countByte < 0 ? 0 : countByte;
    const bool even = len % 2 == 0;
    int actual = len / 2 - 2;
    bool marked = false;
    // One pair fewer than stated means the checksum is missing: S9030000 has 2 pairs after the
    // count where 3 are stated. It then passes as complete and the computed FC is appended below,
    // result 7.
    if (repair == 1 && even && actual == stated - 1) {
        actual = stated;
        marked = true;
    }
    const QString type = line.left(2);
    if ((!recordType.isEmpty() && type != recordType) || !line[1].isDigit() || line[1].unicode() > '9') {
        outText = QStringLiteral("Record_Type ") + type + LNG_Get_Text(2644);
        return 6;
    }
    if (!even) {
        outText = LNG_Get_Text(2645);
        return 6;
    }
    if (countByte < 0) {
        outText = LNG_Get_Text(2533) + QStringLiteral("&H") + line.mid(2, 2);
        return 6;
    }
    if (actual != stated) {
        outText = LNG_Get_Text(2534) + QString::number(stated) + QStringLiteral(", Ist=")
            + QString::number(actual);
        return 6;
    }
    for (int i = 0; i < stated - 1; ++i) {
        if (hexByteAt(line, 4 + 2 * i) < 0) {
            outText = LNG_Get_Text(2536) + QStringLiteral("&H") + line.mid(4 + 2 * i, 2)
                + QStringLiteral(", i=") + QString::number(i);
            return 6;
        }
    }
    // stated * 2 digits from the count on cover count, address and data but not the checksum.
    const QString computed = s19_Checksum(line.mid(2, stated * 2));
    if (repair == 1) {
        if (!marked && line.right(2) != computed) {
            line.chop(2);
            marked = true;
        }
        if (marked)
            line += computed;
    }
    // A checking read takes the checksum's digits in either case, as the data digits; the
    // repair above compares the text, so that it writes the upper-case digits.
    if (hexByteAt(line, int(line.size()) - 2) != hexByteAt(computed, 0)) {
        outText = LNG_Get_Text(2535) + computed + QStringLiteral(", Ist=") + line.right(2);
        return 6;
    }
    if (repair == 1) {
        outText = line;
        return marked ? 7 : 0;
    }
    // Zero bytes are dropped, so a 0000 address in an S0 record leaves no characters:
    // S0050000414277 decodes to AB.
    QByteArray bytes;
    bytes.reserve(stated);
    for (int i = 0; i < stated - 1; ++i) {
        const int b = hexByteAt(line, 4 + 2 * i);
        if (b > 0)
            bytes.append(char(b));
    }
    outText = kiv::codepage::fromCp1252(bytes);
    return 0;
}

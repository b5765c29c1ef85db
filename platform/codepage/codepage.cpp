// Own tables for the upper halves of Windows-1252 and CP850.
#include "platform/codepage/codepage.h"
#include "platform/codepage/codepage_bytes.h"

#include <array>

namespace kiv::codepage {
namespace {

// 0x80..0x9F of Windows-1252; the rest of the upper half equals Latin-1.
constexpr char16_t kCp1252C1[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// 0x80..0xFF of CP850.
constexpr char16_t kCp850High[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00F8, 0x00A3, 0x00D8, 0x00D7, 0x0192,
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,
    0x00BF, 0x00AE, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x00C1, 0x00C2, 0x00C0,
    0x00A9, 0x2563, 0x2551, 0x2557, 0x255D, 0x00A2, 0x00A5, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x00E3, 0x00C3,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x00A4,
    0x00F0, 0x00D0, 0x00CA, 0x00CB, 0x00C8, 0x0131, 0x00CD, 0x00CE,
    0x00CF, 0x2518, 0x250C, 0x2588, 0x2584, 0x00A6, 0x00CC, 0x2580,
    0x00D3, 0x00DF, 0x00D4, 0x00D2, 0x00F5, 0x00D5, 0x00B5, 0x00FE,
    0x00DE, 0x00DA, 0x00DB, 0x00D9, 0x00FD, 0x00DD, 0x00AF, 0x00B4,
    0x00AD, 0x00B1, 0x2017, 0x00BE, 0x00B6, 0x00A7, 0x00F7, 0x00B8,
    0x00B0, 0x00A8, 0x00B7, 0x00B9, 0x00B3, 0x00B2, 0x25A0, 0x00A0};

// Bytes outside 0x80 to 0x9F are their own code point. Positions without a printable character,
// such as 0x81, map to the control character of the same number, so each byte survives decoding
// and encoding.
char16_t cp1252Char(unsigned char b)
{
    return (b >= 0x80 && b < 0xA0) ? kCp1252C1[b - 0x80] : char16_t(b);
}

char16_t cp850Char(unsigned char b)
{
    // The table starts at 0x80: byte 0x84 reads index 4 and gives 0x00E4.
    return b < 0x80 ? char16_t(b) : kCp850High[b - 0x80];
}

// Unicode code unit to byte, built once per code page.
struct Reverse {
    // One entry for each 16-bit code unit, so a lookup needs no range check. The entries are wider
    // than a byte to leave room for -1, meaning that the code page lacks the character.
    std::array<int16_t, 0x10000> map;
    explicit Reverse(char16_t (*forward)(unsigned char))
    {
        map.fill(-1);
        // Runs downward so that the lowest byte would win if two bytes decoded to the same
        // character.
        for (int b = 0xFF; b >= 0; --b)
            map[forward(static_cast<unsigned char>(b))] = int16_t(b);
    }
};

const Reverse& rev1252()
{
    // Built on the first call and then shared; C++ guarantees that a local static is initialized
    // once, even with several threads.
    static const Reverse r(cp1252Char);
    return r;
}

const Reverse& rev850()
{
    static const Reverse r(cp850Char);
    return r;
}

bool ascii(const char* bytes, qsizetype n)
{
    // OR keeps any high bit that occurs, so one comparison at the end covers all bytes. An empty
    // input counts as ASCII.
    unsigned char any = 0;
    for (qsizetype i = 0; i < n; ++i)
        any |= static_cast<unsigned char>(bytes[i]);
    return any < 0x80;
}

QString decode(const char* bytes, qsizetype n, char16_t (*forward)(unsigned char))
{
    if (ascii(bytes, n))
        return QString::fromLatin1(bytes, n);   // the same characters in both code pages
    // The characters may stay uninitialized because the loop writes each one: a byte always gives
    // exactly one code unit.
    QString out(n, Qt::Uninitialized);
    char16_t* d = reinterpret_cast<char16_t*>(out.data());
    for (qsizetype i = 0; i < n; ++i) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        d[i] = b < 0x80 ? char16_t(b) : forward(b);
    }
    return out;
}

QString decode(const QByteArray& bytes, char16_t (*forward)(unsigned char))
{
    return decode(bytes.constData(), bytes.size(), forward);
}

void encodeInto(QByteArray& out, QStringView text, const Reverse& r)
{
    const qsizetype at = out.size();
    // Grown to the largest possible size, one byte per code unit, behind the bytes already in out;
    // the end of the function cuts off what was not used.
    out.resize(at + text.size());
    char* d = out.data() + at;
    char16_t any = 0;
    for (const QChar c : text)
        any |= c.unicode();
    // Pure ASCII needs no table and fills the reserved space exactly, so nothing has to be cut.
    if (any < 0x80) {
        for (qsizetype i = 0; i < text.size(); ++i)
            d[i] = char(text[i].unicode());
        return;
    }
    qsizetype k = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c.unicode() < 0x80) {
            d[k++] = char(c.unicode());
            continue;
        }
        // A surrogate pair becomes a single question mark, not two: "a", a pair and "b" are 4 code
        // units but give 3 bytes.
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            ++i; // one character outside the code page
            d[k++] = '?';
            continue;
        }
        // A character the code page lacks, including a lone surrogate, is replaced without any
        // report; the fits functions tell beforehand whether that would happen.
        const int16_t b = r.map[c.unicode()];
        d[k++] = b >= 0 ? char(b) : '?';
    }
    out.resize(at + k);
}

QByteArray encode(const QString& text, const Reverse& r)
{
    QByteArray out;
    encodeInto(out, text, r);
    return out;
}

bool fits(const QString& text, const Reverse& r)
{
    // Surrogates have no entry in the map, so text with characters beyond 16 bits does not fit;
    // empty text does.
    for (const QChar c : text)
        if (r.map[c.unicode()] < 0)
            return false;
    return true;
}

} // namespace

QString fromCp1252(const QByteArray& bytes) { return decode(bytes, cp1252Char); }
QByteArray toCp1252(const QString& text) { return encode(text, rev1252()); }
QString fromCp1252(const char* bytes, qsizetype n) { return decode(bytes, n, cp1252Char); }
// Appends to out and keeps its contents, whereas toCp1252 returns a new array.
void appendCp1252(QByteArray& out, QStringView text) { encodeInto(out, text, rev1252()); }
QString fromCp850(const QByteArray& bytes) { return decode(bytes, cp850Char); }
QByteArray toCp850(const QString& text) { return encode(text, rev850()); }
bool fitsCp1252(const QString& text) { return fits(text, rev1252()); }
bool fitsCp850(const QString& text) { return fits(text, rev850()); }

} // namespace kiv::codepage

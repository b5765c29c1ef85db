/*
 * Converts between EEPROM element values and the text a user types, pastes or reads. Input is
 * parsed as a double, checked against the range of the element size and then kept as a 32-bit
 * pattern in an int32_t; the formatting functions turn that pattern back into decimal or hex. The
 * same separators tie the listing lines to the parsers that read them back, so both sides have to
 * change together. Failures come back as a result plus a message, and no state is kept between
 * calls.
 */
#include "windows/service/eeprom/eeprom_rules.h"

#include "shell/texts/lng.h"

#include <QDir>
#include <QFileInfo>
#include <cmath>

namespace kiv::eeprom {

namespace {

// The integer cast avoids exponent notation: 4294967295 is printed in full, where a plain double
// would give 4.29497e+09.
QString num(double v) { return QString::number(int64_t(v)); }

bool hexDigits(const QString& digits, double& out)
{
    // Eight hex digits are the most that fit into 32 bits.
    if (digits.isEmpty() || digits.size() > 8)
        return false;
    bool ok = false;
    const uint32_t v = digits.toUInt(&ok, 16);
    if (!ok)
        return false;
    // toUInt also accepts forms such as a leading sign or a 0x prefix, so each character is
    // checked to be a hex digit.
    for (QChar c : digits)
        if (!isxdigit(c.toLatin1()))
            return false;
    out = double(v);
    return true;
}

bool decimalNumber(const QString& text, double& out)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return false;
    bool ok = false;
    const double d = t.toDouble(&ok);
    if (!ok || !std::isfinite(d))
        return false;
    out = d;
    return true;
}

// Hex marker forms of the number input; false when the text carries none.
bool hexInput(const QString& text, QString& digits)
{
    // The prefix is tested first: "0x1F" and "1FH" both yield "1F", but "0x1FH" yields "1FH",
    // which hexDigits then refuses.
    if (text.left(2).compare(QLatin1String("0x"), Qt::CaseInsensitive) == 0) {
        digits = text.mid(2);
        return true;
    }
    if (text.endsWith(QLatin1Char('H'), Qt::CaseInsensitive)) {
        digits = text.left(text.size() - 1);
        return true;
    }
    return false;
}

// The width is a minimum: 7 with three digits gives "007", while 1234 stays "1234".
QString padded(int64_t v, int digits) { return QStringLiteral("%1").arg(v, digits, 10, QLatin1Char('0')); }

} // namespace

// Returns 0 with value set, or 6 with err set and value untouched. Hex input is a plain magnitude,
// not a bit pattern: "0xFF" for a signed single byte is 255 and is refused against -128 to 127.
int16_t Check_Textboxes(const QString& text, int32_t& value, int16_t size, int16_t isSigned, QString& err)
{
    double d = 0;
    QString digits;
    const bool ok = hexInput(text, digits) ? hexDigits(digits, d) : decimalNumber(text, d);
    if (!ok) {
        err = LNG_Get_Text(980) + text;
        return 6;
    }
    const ValueRange r = valueRange(size, isSigned != 0);
    // The check precedes the rounding, so 127.4 is refused for a signed byte although it would
    // round to 127.
    if (d < r.minimum || d > r.maximum) {
        err = LNG_Get_Text(978) + text + LNG_Get_Text(979) + rangeText(r);
        return 6;
    }
    const double rounded = std::nearbyint(d);
    // Unsigned four-byte values can exceed int32_t, so they go through uint32_t and keep their
    // bits: 4294967295 is stored as -1.
    if (size == 4 && isSigned == 0)
        value = int32_t(uint32_t(rounded));
    else
        value = int32_t(rounded);
    return 0;
}

// Signed output of one or two bytes looks only at the low bits and restores the sign: 0xFF gives
// 255 - 256 = -1. Unsigned output of these sizes prints v as it stands, so v must not be negative
// there.
QString EEPROM_Format_Value(int32_t v, int16_t size, int16_t signedValues)
{
    if (signedValues != 0) {
        if (size == 1) {
            const int32_t b = v & 0xFF;
            return QString::number(b <= 127 ? b : b - 256);
        }
        if (size == 2) {
            const int32_t w = v & 0xFFFF;
            return QString::number(w <= 32767 ? w : w - 65536);
        }
        return QString::number(v);
    }
    if (size == 4)
        return QString::number(uint32_t(v));
    return QString::number(v);
}

QString hexOf(int32_t v, int digits)
{
    // digits is a minimum width, not a mask: 10 with four digits gives "000A", but -1 gives
    // "FFFFFFFF" whatever the width.
    return QStringLiteral("%1").arg(uint32_t(v), digits, 16, QLatin1Char('0')).toUpper();
}

// Combines size bytes, 1 to 4, without sign extension: 0x12 0x34 is 4660 in big-endian order and
// 13330 in little-endian, and a single 0xFF is 255. EEPROM_Format_Value applies the sign later.
int32_t elementValue(const uint8_t* bytes, int size, bool littleEndian)
{
    uint32_t v = 0;
    for (int j = 0; j < size; ++j) {
        const uint32_t b = bytes[j];
        v |= littleEndian ? b << (8 * j) : b << (8 * (size - 1 - j));
    }
    return int32_t(v);
}

void elementBytes(int32_t v, int size, bool littleEndian, uint8_t* out)
{
    // The inverse of elementValue. Shifting the unsigned form avoids sign bits moving in, and bits
    // above the element size are dropped; out needs room for size bytes.
    const uint32_t u = uint32_t(v);
    for (int j = 0; j < size; ++j)
        out[j] = uint8_t((littleEndian ? u >> (8 * j) : u >> (8 * (size - 1 - j))) & 0xFF);
}

ValueRange valueRange(int size, bool isSigned)
{
    // 2 to the power of the bit count; a double holds it exactly even for four bytes. Size 1 gives
    // 256, hence 0 to 255 or -128 to 127.
    const double span = std::ldexp(1.0, 8 * size);
    if (isSigned)
        return {-span / 2, span / 2 - 1};
    return {0, span - 1};
}

QString rangeText(const ValueRange& r) { return num(r.minimum) + QStringLiteral(" - ") + num(r.maximum); }

int32_t eepromLimit(int16_t controller) { return controller == 3 ? 3072 : 2048; }

QString normalListingLine(int i, int64_t address, const QString& shown, int32_t v, int size)
{
    // boxValues finds the value between "=> " and the single tab before the bracket, so these
    // separators must stay. The hex part gets two digits per byte.
    return padded(i, 3) + LNG_Get_Text(929) + padded(address, 3) + QStringLiteral(" => ") + shown +
           QStringLiteral("\t(0x") + hexOf(v, 2 * size) + QLatin1Char(')') + kCrLf;
}

QString userListingLine(int i, const QString& shown, int32_t v)
{
    return padded(i, 2) + QStringLiteral(": ") + shown + QStringLiteral("\t(0x") + hexOf(v) + QLatin1Char(')') + kCrLf;
}

QString reportLine(int i, int64_t address, const QString& shown, int32_t v)
{
    // The index is counted from 0 but shown from 1, so i = 0 prints "001".
    return padded(i + 1, 3) + QStringLiteral(": Addr ") + QString::number(address) + QStringLiteral(": ") + shown +
           QStringLiteral(" (0x") + hexOf(v) + QLatin1Char(')') + kCrLf;
}

QString singleReadLine(int64_t a, const QString& shown, int32_t v, int size)
{
    return LNG_Get_Text(933) + padded(a, 3) + QStringLiteral(" => ") + shown + QStringLiteral("\t(0x") +
           hexOf(v, 2 * size) + QLatin1Char(')') + kCrLf;
}

QString readLimitMessage(int64_t start, int64_t end, int32_t limit, int size, int64_t length)
{
    // Bytes left before the limit: 2048 - 2000 = 48, shown as 12 elements of four bytes. The
    // division drops an incomplete element.
    const int64_t room = limit - start;
    return LNG_Get_Text(968) + QString::number(limit) + LNG_Get_Text(969) + QString::number(room / size) +
           QStringLiteral(" (=") + QString::number(room) + QStringLiteral("b).") + kCrLf + QStringLiteral("0x") +
           QString::number(start, 16).toUpper() + QLatin1Char('(') + QString::number(start) + QStringLiteral(") + ") +
           QString::number(int64_t(size) * length) + QStringLiteral("b = ") + QString::number(end) + kCrLf +
           LNG_Get_Text(989) + QString::number(end) + LNG_Get_Text(990) + QString::number(limit) + QLatin1Char('.');
}

QString writeLimitMessage(int64_t start, int32_t limit, int size)
{
    const int64_t room = limit - start;
    return LNG_Get_Text(970) + QString::number(limit) + LNG_Get_Text(971) + QString::number(room / size) +
           QStringLiteral(" (=") + QString::number(room) + QStringLiteral("b)");
}

QString dumpFileName(const QString& typed, bool binary)
{
    if (binary && !typed.contains(QLatin1Char('.')))
        return typed + QStringLiteral(".txt");
    return typed;
}

QString dumpFilePath(const QString& name, const QString& folder)
{
    // Backslashes are turned first so that QFileInfo and QDir see the folder parts. An absolute
    // name ignores folder, and a relative one is placed under it.
    QString n = name;
    n.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (QFileInfo(n).isAbsolute() || folder.isEmpty())
        return n;
    return QDir(folder).filePath(n);
}

QByteArray textDump(int64_t start, const std::vector<uint8_t>& bytes)
{
    QByteArray out;
    // One row per 32 bytes; the last row may be shorter, and empty input gives empty output.
    for (size_t off = 0; off < bytes.size(); off += 32) {
        // The address is cut to four hex digits: start 16 gives "0010" and the next row "0030".
        // Beyond FFFF only the low four digits remain.
        const QString head = (QStringLiteral("000") + QString::number(start + int64_t(off), 16).toUpper()).right(4);
        out += head.toLatin1();
        for (size_t k = off; k < bytes.size() && k < off + 32; ++k)
            out += ' ' + QByteArray::number(bytes[k], 16).rightJustified(2, '0').toUpper();
        out += "\r\n";
    }
    return out;
}

// Reads an optional sign, digits and one decimal point, and ignores what follows: "-3.5x" gives
// -3.5 and "1e3" gives 1. Text without digits gives 0, which callers cannot tell from a typed
// zero.
double leadingNumber(const QString& text)
{
    int k = 0;
    while (k < text.size() && text[k].isSpace())
        ++k;
    QString n;
    if (k < text.size() && (text[k] == QLatin1Char('-') || text[k] == QLatin1Char('+')))
        n += text[k++];
    bool digits = false;
    while (k < text.size() && text[k].isDigit()) {
        n += text[k++];
        digits = true;
    }
    if (k < text.size() && text[k] == QLatin1Char('.')) {
        n += text[k++];
        while (k < text.size() && text[k].isDigit()) {
            n += text[k++];
            digits = true;
        }
    }
    return digits ? n.toDouble() : 0.0;
}

WriteSource writeSource(const QString& value)
{
    // RND may stand anywhere in the text, while BOX must be the whole text.
    if (value.contains(QLatin1String("RND"), Qt::CaseInsensitive))
        return WriteSource::Random;
    if (value.compare(QLatin1String("BOX"), Qt::CaseInsensitive) == 0)
        return WriteSource::Box;
    return WriteSource::Fixed;
}

bool randomLimit(const QString& value, int size, bool isSigned, double& n, QString& err)
{
    // The three letters are skipped, so "RND100" gives 100. No number or zero selects the largest
    // unsigned value of the size, 255 for one byte, before the signed range is looked at.
    n = leadingNumber(value.mid(3));
    if (n == 0) {
        n = valueRange(size, false).maximum;
        return true;
    }
    const ValueRange r = valueRange(size, isSigned);
    if (n < r.minimum || n > r.maximum) {
        err = LNG_Get_Text(946) + value + LNG_Get_Text(955) + rangeText(r) + LNG_Get_Text(947);
        return false;
    }
    return true;
}

// Positive values go through uint32_t so that 4294967295 keeps its bits as -1; negative ones
// convert directly. The input must already lie between the signed minimum and the unsigned maximum
// of 32 bits.
int32_t keptValue(double v)
{
    const double r = std::nearbyint(v);
    if (r > 0)
        return int32_t(uint32_t(r));
    return int32_t(r);
}

QStringList splitLines(const QString& text)
{
    // Both CR LF and LF end a line. Empty text gives one empty entry, and a final line break adds
    // another.
    QString t = text;
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return t.split(QLatin1Char('\n'));
}

// On failure values keeps the entries of the lines before the bad one, so it is usable only when
// the result is true.
bool boxValues(const QString& text, const ValueRange& range, std::vector<int32_t>& values, QString& err)
{
    values.clear();
    for (const QString& line : splitLines(text)) {
        if (line.isEmpty())
            continue;
        QString item;
        double d = 0;
        bool ok = false;
        const int arrow = line.indexOf(QLatin1String("=> "));
        const int bracket = arrow >= 0 ? line.indexOf(QLatin1Char('('), arrow + 3) : -1;
        // Listing lines are recognised first, because their bracket also contains "0x" and would
        // otherwise send them to the hex branch.
        if (arrow >= 0 && bracket >= 0) {
            // The length stops one character before the bracket, which leaves out the tab: "=>
            // 255\t(0xFF)" gives "255". One more trailing non-digit is cut below.
            item = line.mid(arrow + 3, bracket - (arrow + 3) - 1);
            if (!item.isEmpty() && !item.back().isDigit())
                item.chop(1);
            ok = decimalNumber(item, d);
        } else if (line.contains(QLatin1Char('H'), Qt::CaseInsensitive) ||
                   line.contains(QLatin1String("0X"), Qt::CaseInsensitive)) {
            item = line.toUpper();
            item.remove(QLatin1String("0X"));
            item.remove(QLatin1Char('H'));
            ok = hexDigits(item.trimmed(), d);
        } else {
            item = line;
            ok = decimalNumber(item, d);
        }
        if (!ok) {
            err = LNG_Get_Text(950) + line + LNG_Get_Text(949);
            return false;
        }
        if (d < range.minimum || d > range.maximum) {
            err = LNG_Get_Text(948) + item + LNG_Get_Text(956) + rangeText(range);
            return false;
        }
        values.push_back(keptValue(d));
    }
    return true;
}

namespace {

bool wholeNumber(const QString& part, int& out)
{
    const QString t = part.trimmed();
    if (t.isEmpty())
        return false;
    // toInt would accept a sign, so anything but digits is refused beforehand. Leading zeros are
    // harmless in base 10: "032" is 32.
    for (QChar c : t)
        if (!c.isDigit())
            return false;
    bool ok = false;
    const int v = t.toInt(&ok);
    if (!ok || v > 32767)
        return false;
    out = v;
    return true;
}

// Index and address of a listing line; false when it is not one.
bool listingParts(const QString& line, int& index, int& address)
{
    // The three marks must follow in this order. In "001: Addr 16 => 5" the index is 1 and the
    // address 16; the length leaves out the character before the arrow.
    const int colon = line.indexOf(QLatin1Char(':'));
    if (colon < 0)
        return false;
    const int addr = line.indexOf(QLatin1String("ADDR "), colon + 1, Qt::CaseInsensitive);
    if (addr < 0)
        return false;
    const int arrow = line.indexOf(QLatin1String("=>"), addr + 5);
    if (arrow < 0)
        return false;
    const int from = addr + 5;
    const int len = arrow - from - 1;
    if (len <= 0)
        return false;
    return wholeNumber(line.left(colon), index) && wholeNumber(line.mid(from, len), address);
}

} // namespace

// Fills s from a plain number list or from a listing with indexes and addresses. s is changed
// while lines are still being checked, so after a failure it may hold part of the new settings.
PasteResult Auto_Settings_Paste(const QString& text, PasteSettings& s)
{
    PasteResult out;
    if (text.isEmpty()) {
        out.message = LNG_Get_Text(967);
        return out;
    }
    const QStringList raw = splitLines(text);
    QStringList lines;
    for (int i = 0; i < raw.size(); ++i) {
        const QString t = raw[i].trimmed();
        // From the third line on, blanks are dropped so that they count neither in the length nor
        // in the index sequence. The first entry stays even when blank, so lines.front() exists.
        if (i >= 2 && t.isEmpty())
            continue;
        lines << t;
    }
    const QString& first = lines.front();
    // The first line alone decides the form; all following lines must then match it.
    const bool numberList = !first.contains(QLatin1Char(':')) &&
                            !first.contains(QLatin1String("ADDR "), Qt::CaseInsensitive) &&
                            !first.contains(QLatin1String("=>"));
    bool hadMinus = false;
    if (numberList) {
        s.value = QStringLiteral("box");
        out.result = 0;
        for (int i = 0; i < lines.size(); ++i) {
            int32_t v = 0;
            QString err;
            // Checked as unsigned four bytes, so negative numbers are refused in a plain list.
            if (Check_Textboxes(lines[i], v, 4, 0, err) != 0) {
                out.result = 6;
                out.message = LNG_Get_Text(976) + QString::number(i) + QLatin1Char(' ') + lines[i] + LNG_Get_Text(977);
                return out;
            }
            const uint32_t u = uint32_t(v);
            // The type only grows: 300 selects 1, a later 70000 selects 2, and another 300 leaves
            // it there. Values up to 255 keep the type s came with.
            if (u > 0xFFFF)
                s.typeIndex = 2;
            else if (u > 0xFF && s.typeIndex != 2)
                s.typeIndex = 1;
        }
    } else {
        int prevIndex = 0, prevAddress = 0, firstAddress = 0, step = 0;
        for (int i = 0; i < lines.size(); ++i) {
            const QString& line = lines[i];
            int index = 0, address = 0;
            // The first index may be any number, but each further one must be the previous plus 1.
            if (!listingParts(line, index, address) || (i > 0 && index != prevIndex + 1)) {
                out.result = 6;
                out.message = LNG_Get_Text(966) + line + LNG_Get_Text(975);
                if (line.contains(QLatin1Char(':')))
                    out.message += kCrLf + kCrLf + LNG_Get_Text(965);
                return out;
            }
            if (i == 0) {
                firstAddress = address;
            } else if (i == 1) {
                // The address distance gives the element size: 16 followed by 20 is a step of 4,
                // type index 2. Later lines must keep the same step.
                step = address - prevAddress;
                s.typeIndex = step == 4 ? 2 : step == 2 ? 1 : 0;
                s.mode = 0;
                s.address = QStringLiteral("0x") + QString::number(firstAddress, 16).toUpper();
                s.value = QStringLiteral("box");
                out.result = 0;
            } else if (address - prevAddress != step) {
                out.result = 6;
                out.message = LNG_Get_Text(961) + QString::number(i) + LNG_Get_Text(962) + QString::number(prevAddress) +
                              LNG_Get_Text(963) + QString::number(address) + LNG_Get_Text(964);
                return out;
            }
            // A minus anywhere in a line marks the whole listing as signed.
            if (line.contains(QLatin1Char('-')))
                hadMinus = true;
            prevIndex = index;
            prevAddress = address;
        }
    }
    // The failures above return directly, so the else branch is left to a one-line listing, which
    // has no second address to derive a step from.
    if (out.result == 0) {
        s.length = QString::number(lines.size());
        s.signedBox = hadMinus;
    } else {
        s.signedBox = false;
        out.message = LNG_Get_Text(967);
    }
    return out;
}

} // namespace kiv::eeprom

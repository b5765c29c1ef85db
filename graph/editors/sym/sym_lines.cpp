// The line functions of the symbol-file reader.
#include "graph/editors/sym/sym_lines.h"

#include "graph/editors/sym/sym_globals.h"
#include "graph/editors/sym/sym_number.h"
#include "shell/prompt/prompt.h"
#include "shell/texts/lng.h"

#include <QRegularExpression>
#include <algorithm>

namespace P = kiv::prompt;

namespace kiv::sym {

// Strips only the blank character, at both ends; tabs and other white space stay. Text of nothing
// but blanks comes back empty, because both indexes meet.
QString trimBlanks(const QString& text)
{
    int b = 0;
    int e = int(text.size());
    while (b < e && text[b] == u' ')
        ++b;
    while (e > b && text[e - 1] == u' ')
        --e;
    return text.mid(b, e - b);
}

namespace {

// Tests ASCII ranges instead of asking Qt for letters, so umlauts and accented letters count as
// not allowed.
bool nameCharAllowed(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'0' && u <= u'9') || (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z') || u == u'_';
}

// A quoted name: the text up to the next double quote, blanks turned into "_".
QString quotedName(const QString& value, int& after)
{
    // The search starts at 1 because index 0 holds the opening quote. Without a closing quote the
    // whole rest is the name and after points past the end, which callers must check before they
    // index with it.
    const int q = int(value.indexOf(u'"', 1));
    const QString name = q < 0 ? value.mid(1) : value.mid(1, q - 1);
    after = q < 0 ? int(value.size()) : q + 1;
    return QString(name).replace(u' ', u'_');
}

void enumFault(int16_t textId, const QString& members)
{
    P::msgBox(LNG_Get_Text(textId) + QStringLiteral("\r\n") + members, P::OkOnly | P::Critical,
              QStringLiteral("getSymEnum"));
}

// The member value: decimal as the reader takes numbers, "0x" + hexadecimal digits too.
int32_t memberValue(const QString& text)
{
    // The sign is taken off before the "0x" test, so "-0x10" is also read as hexadecimal, giving
    // -16. Decimal text goes to symVal with its sign still on.
    QString t = text.trimmed();
    bool negative = false;
    if (t.startsWith(u'-') || t.startsWith(u'+')) {
        negative = t.startsWith(u'-');
        t = t.mid(1).trimmed();
    }
    if (t.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) {
        const int64_t v = int64_t(leadingHexValue(t.mid(2)));
        return roundToInt32(double(negative ? -v : v));
    }
    return roundToInt32(symVal(text));
}

} // namespace

QString symEnumMemberName(const QString& raw, const QString& enumName, int16_t prefix)
{
    // The order matters: blanks and "-" have become "_" before "=_" is removed, so "a= b" ends as
    // "ab" and not as "a_b".
    QString n = raw;
    n.replace(u' ', u'_')
        .replace(u'/', u'_')
        .remove(u'&')
        .remove(u'.')
        .remove(u',')
        .replace(u'-', u'_')
        .remove(u'(')
        .remove(u')')
        .remove(u'\'')
        .remove(QChar(0x00B4))
        .remove(QStringLiteral("=_"))
        .remove(u'=')
        .replace(u'@', u'a')
        .replace(u'$', u'S');
    if (!n.isEmpty() && n[0].unicode() >= u'0' && n[0].unicode() <= u'9')
        n.prepend(QStringLiteral("nr"));
    // The prefix is what follows the last "_" of the enumeration name, or the whole name without
    // one. It goes on after the digit rule: "3 Gang" in Drive_Mode becomes "Mode_nr3_Gang".
    if (prefix > 0) {
        const int u = int(enumName.lastIndexOf(u'_'));
        n.prepend((u < 0 ? enumName : enumName.mid(u + 1)) + u'_');
    }
    // Looks for a name not yet in gSymEnumNames, the list shared by all enumerations, so the order
    // of calls decides who gets a number. With "Off" taken, k = 0 fails and "Off_1" is used. A
    // free name keeps its form only when its "_0" variant is free as well.
    int k = 0;
    for (; k < 100; ++k) {
        const QString candidate = n + u'_' + QString::number(k);
        if (gSymEnumNames.contains(candidate))
            continue;
        if (k == 0 && gSymEnumNames.contains(n))
            continue;
        break;
    }
    if (k > 0)
        n += u'_' + QString::number(k);
    gSymEnumNames.append(n);
    // The count is 16 bits wide, so it stops at 32767 while the list itself may go on growing.
    gSymEnumNameCount = int16_t(std::min<qsizetype>(gSymEnumNames.size(), 32767));
    return n;
}

} // namespace kiv::sym

using kiv::sym::trimBlanks;

// Character 0 is dropped unseen, so the caller must pass a line that begins with the opening
// brace. Without a closing brace the result is empty.
QString getSymSection(const QString& line)
{
    const int e = int(line.indexOf(u'}'));
    return e < 0 ? QString() : line.mid(1, e - 1);
}

QString getSymBlockName(const QString& line)
{
    const int e = int(line.indexOf(u']'));
    const QString name = e < 0 ? QString() : line.mid(1, e - 1);
    // A forbidden character only raises a box, one for each such character; the name is still
    // returned unchanged.
    for (QChar c : name)
        if (!kiv::sym::nameCharAllowed(c))
            P::msgBox(LNG_Get_Text(3105) + line + LNG_Get_Text(3106) + c + LNG_Get_Text(3107),
                      P::OkOnly | P::Critical, LNG_Get_Text(3108));
    return name;
}

QString getSymKey(const QString& line)
{
    // An enum line has its first "=" inside the member list, so it must be recognised before the
    // split at "=".
    if (line.startsWith(QLatin1String("enum ")))
        return QStringLiteral("enum");
    const int e = int(line.indexOf(u'='));
    return e < 0 ? QString() : line.left(e);
}

QString getSymValue(const QString& line)
{
    const int e = int(line.indexOf(u'='));
    return e < 0 ? QString() : line.mid(e + 1);
}

QString getSymComment(const QString& line)
{
    const int c = int(line.indexOf(QLatin1String("//")));
    return c < 0 ? QString() : trimBlanks(line.mid(c + 2));
}

QString getSymCanBus(const QStringList& entries)
{
    QString bus = QStringLiteral("CAN_BUS_0");
    if (entries.isEmpty() || entries.first().isEmpty())
        return bus;
    // The break leaves only the inner loop, so the last entry that names a bus decides: "CAN1"
    // followed by "CAN3" gives CAN_BUS_3. Within one entry the lowest number wins.
    for (const QString& e : entries)
        for (int n = 1; n <= 4; ++n)
            if (e.contains(QStringLiteral("CAN") + QString::number(n))) {
                bus = QStringLiteral("CAN_BUS_") + QString::number(n);
                break;
            }
    return bus;
}

// Tokens count from 0: name, type, start bit, length. "Speed unsigned 16,8 /u:rpm" gives "Speed",
// "unsigned", "16" and "8". A name with no blank behind it yields "not_found" for token 0 and an
// empty string for the others.
QString getSymVarToken(const QString& value, int token)
{
    QString name;
    QString rest;
    if (value.startsWith(u'"')) {
        int after = 0;
        name = kiv::sym::quotedName(value, after);
        if (after >= value.size() || value[after] != u' ')
            return token == 0 ? QStringLiteral("not_found") : QString();
        rest = value.mid(after + 1);
    } else {
        const int b = int(value.indexOf(u' '));
        if (b < 0)
            return token == 0 ? QStringLiteral("not_found") : QString();
        name = value.left(b);
        rest = value.mid(b + 1);
    }
    if (token == 0)
        return name;
    const int t = int(rest.indexOf(u' '));
    if (token == 1)
        return QString(t < 0 ? rest : rest.left(t)).remove(u' ');
    const QString startPart = t < 0 ? QString() : rest.mid(t + 1);
    const int comma = int(startPart.indexOf(u','));
    if (comma < 0)
        return QStringLiteral("0");
    if (token == 2)
        return QString::number(kiv::sym::roundToInt32(kiv::sym::symVal(startPart.left(comma))));
    // Two characters are enough for a length up to 64 and keep most of the following text away
    // from the number reader.
    if (token == 3)
        return QString::number(kiv::sym::roundToInt32(kiv::sym::symVal(startPart.mid(comma + 1, 2))));
    return QString();
}

// Tokens count from 1 here, unlike in getSymVarToken. For "Page 1" in quotes followed by 0,8 0Ah
// they are "Page_1", "0", "8" and "0Ah". A number out of range gives an empty string.
QString getSymMuxToken(const QString& value, int token)
{
    QString v = value;
    const int c = int(v.indexOf(QLatin1String("//")));
    if (c >= 0)
        v = v.left(c);
    QStringList tokens;
    if (v.startsWith(u'"')) {
        int after = 0;
        tokens << kiv::sym::quotedName(v, after);
        v = v.mid(after);
        // The split keeps empty parts, so a blank left in front would add an empty token and shift
        // all later numbers by one.
        if (v.startsWith(u' '))
            v = v.mid(1);
        if (v.isEmpty())
            return token == 1 ? tokens[0] : QString();
    }
    for (const QString& part : v.split(u' ')) {
        int at = int(part.indexOf(u','));
        if (at < 0)
            at = int(part.indexOf(u'\t'));
        if (at < 0)
            tokens << part;
        else
            tokens << part.left(at) << part.mid(at + 1);
    }
    return token >= 1 && token <= tokens.size() ? tokens[token - 1] : QString();
}

namespace kiv::sym {

// Returns only the stretch where flags may stand: behind the name for Var, behind the first tab
// for other keys, and before the first "/". That way a "-m" inside a quoted name, an option or a
// comment is not taken for a flag.
QString symFlagPart(const QString& line)
{
    const QString value = getSymValue(line);
    QString rest;
    if (getSymKey(line) == QLatin1String("Var")) {
        if (value.startsWith(u'"')) {
            const int q = int(value.indexOf(u'"', 1));
            rest = q < 0 ? QString() : value.mid(q + 1);
        } else {
            const int b = int(value.indexOf(u' '));
            rest = b < 0 ? QString() : value.mid(b + 1);
        }
    } else {
        const int tab = int(value.indexOf(u'\t'));
        rest = tab < 0 ? QString() : value.mid(tab + 1);
    }
    const int slash = int(rest.indexOf(u'/'));
    return slash < 0 ? rest : rest.left(slash);
}

namespace {
bool hasFlagWord(const QString& line, QChar letter)
{
    const QString flag = QStringLiteral("-") + letter;
    const QStringList words = symFlagPart(line).split(QRegularExpression(QStringLiteral("[ \t]+")), Qt::SkipEmptyParts);
    // Compares whole words with case, so "-hm" sets neither h nor m.
    return words.contains(flag);
}
} // namespace

} // namespace kiv::sym

int16_t getSymFlag(const QString& line, QChar letter) { return kiv::sym::hasFlagWord(line, letter) ? 1 : 0; }

QString getSymOutputFormat(const QString& line)
{
    return kiv::sym::hasFlagWord(line, u'h') ? QStringLiteral("HEX") : QStringLiteral("DEC");
}

QString getSymOption(const QString& line, QChar letter)
{
    const QString tag = QStringLiteral("/") + letter + u':';
    const int at = int(line.indexOf(tag));
    // A missing factor counts as "1", and missing decimal places are derived from the factor. The
    // call to itself ends there, since the f case never asks further.
    if (at < 0) {
        if (letter == u'f')
            return QStringLiteral("1");
        if (letter == u'p')
            return QString::number(kiv::sym::decimalPlaces(kiv::sym::symVal(getSymOption(line, u'f'))));
        return QString();
    }
    const int from = at + int(tag.size());
    // A value ends at the next "/" or the end of the line: "/f:0.1 /u:V" gives "0.1" for f.
    const int next = int(line.indexOf(u'/', from));
    return trimBlanks(next < 0 ? line.mid(from) : line.mid(from, next - from));
}

QString getSymPictureBits(const QString& picture)
{
    const QString p = trimBlanks(picture);
    // Each byte takes eight characters plus a separating blank, the last one without it: 17
    // characters give (17 + 8) / 9 = 2 bytes. Empty text gives none.
    const int groups = (int(p.size()) + 8) / 9;
    QString bits(groups * 8, u'-');
    for (int i = 0; i < p.size(); ++i) {
        const int g = i / 9;
        const int j = i % 9;
        if (j == 8 || p[i] == u' ')
            continue;
        // The leftmost character of a byte is its highest bit: position 0 goes to bit 7, position
        // 7 to bit 0 and position 9 to bit 15.
        bits[8 * g + 7 - j] = p[i];
    }
    return bits;
}

// Each unbroken run of one character becomes a record: "aaaa----bbbbbbbb" gives a at 0 with length
// 4 and b at 8 with length 8. A letter that returns after a gap gets a second record under the
// same name.
std::vector<CAN_DP_STR> getSymPictureSignals(const QString& bits, int16_t& count)
{
    std::vector<CAN_DP_STR> runs;
    for (int i = 0; i < bits.size();) {
        const QChar c = bits[i];
        int j = i + 1;
        while (j < bits.size() && bits[j] == c)
            ++j;
        if (c != u'-') {
            CAN_DP_STR r;
            r.variable_Name = QString(c);
            r.bit_start = QString::number(i);
            r.bit_length = QString::number(j - i);
            runs.push_back(r);
        }
        i = j;
    }
    count = int16_t(runs.size());
    return runs;
}

bool getSymEnum(const QString& text, ENUM_STR& record, int16_t prefix)
{
    QString t = text;
    // The closing bracket must survive the cut, because the list is later taken as everything up
    // to the last character.
    const int cut = int(t.indexOf(QLatin1String(")//")));
    if (cut >= 0)
        t = t.left(cut + 1);
    const int open = int(t.indexOf(u'('));
    record.enum_name = open < 0 ? t.mid(5) : t.mid(5, open - 5);
    record.member_names.clear();
    record.member_values.clear();
    const QString list = open < 0 ? QString() : t.mid(open + 1, t.size() - open - 2);
    const int last = int(list.size()) - 1;
    int pos = 0;
    while (pos <= last) {
        const int eq = int(list.indexOf(u'=', pos));
        // On a fault the record keeps the members read so far, and their names stay in
        // gSymEnumNames, so the caller must go by the return value.
        if (eq < 0)
            return kiv::sym::enumFault(3119, list), false;
        const int32_t value = kiv::sym::memberValue(list.mid(pos, eq - pos));
        // Steps over "=" and the opening quote. In 0="Off", 1="On" the first name starts at 3, its
        // closing quote is at 6, and pos moves on to 8.
        const int nameStart = eq + 2;
        const int q = nameStart <= list.size() ? int(list.indexOf(u'"', nameStart)) : -1;
        if (q < 0)
            return kiv::sym::enumFault(3120, list), false;
        record.member_names.push_back(
            kiv::sym::symEnumMemberName(list.mid(nameStart, q - nameStart), record.enum_name, prefix));
        record.member_values.push_back(value);
        pos = q + 2;
        if (pos >= last)
            break;
        // Skips commas and blanks to the next digit, then steps back over a minus sign so that a
        // negative value keeps it.
        while (pos < list.size() && !(list[pos].unicode() >= u'0' && list[pos].unicode() <= u'9'))
            ++pos;
        if (pos >= list.size())
            return kiv::sym::enumFault(3121, list), false;
        if (pos > 0 && list[pos - 1] == u'-')
            --pos;
    }
    return true;
}

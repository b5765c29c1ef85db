/*
 * Turns a label value into text by a user-defined pattern. varFormat is the entry: it splits the
 * pattern into sections, tries the value as a number, then as a date, and otherwise treats it as
 * text. The symbol checks and the three formatters read the pattern through tokens(), which marks
 * quoted and escaped characters as literals. No state is kept between calls; the locale is passed
 * along for number parsing, separators and names.
 */
#include "factorydb/operators/var_format.h"

#include <QDateTime>
#include <QStringList>
#include <cmath>

namespace kiv::factorydb::operators {
namespace {

// Sections of a pattern, split at ";" outside quotes and escapes.
QStringList sections(const QString& p)
{
    // Quotes and backslashes stay in the sections because tokens() parses them again later. An
    // escaped quote does not toggle the quoted state, and a backslash inside quotes is an ordinary
    // character. The last section is appended even when empty, so the list has at least one entry
    // and callers may use secs[0].
    QStringList out;
    QString cur;
    bool quoted = false;
    for (qsizetype i = 0; i < p.size(); ++i) {
        const QChar c = p[i];
        if (c == QLatin1Char('"'))
            quoted = !quoted;
        if (!quoted && c == QLatin1Char('\\') && i + 1 < p.size()) {
            cur += c;
            cur += p[++i];
            continue;
        }
        if (!quoted && c == QLatin1Char(';')) {
            out << cur;
            cur.clear();
            continue;
        }
        cur += c;
    }
    out << cur;
    return out;
}

// A pattern token: a symbol character or a literal text.
struct Token {
    bool literal = false;
    QString text;
};

// A quoted stretch becomes one literal without its quotes; an unclosed quote runs to the end of
// the pattern. A non-literal token holds exactly one character, which is why the formatters may
// read text[0] after skipping literals, while a literal may be empty.
std::vector<Token> tokens(const QString& p)
{
    std::vector<Token> out;
    for (qsizetype i = 0; i < p.size(); ++i) {
        const QChar c = p[i];
        if (c == QLatin1Char('"')) {
            const qsizetype end = p.indexOf(QLatin1Char('"'), i + 1);
            const qsizetype stop = end < 0 ? p.size() : end;
            out.push_back({true, p.mid(i + 1, stop - i - 1)});
            i = stop;
        } else if (c == QLatin1Char('\\') && i + 1 < p.size()) {
            out.push_back({true, QString(p[++i])});
        } else {
            out.push_back({false, QString(c)});
        }
    }
    return out;
}

bool hasNumberSymbols(const QString& p)
{
    for (const Token& t : tokens(p))
        if (!t.literal && (t.text == QLatin1String("0") || t.text == QLatin1String("#")))
            return true;
    return false;
}

// Letter case is ignored, so any of these letters left unquoted makes the pattern a date
// candidate.
bool hasDateSymbols(const QString& p)
{
    for (const Token& t : tokens(p))
        if (!t.literal && QStringLiteral("dmyhnswq").contains(t.text, Qt::CaseInsensitive))
            return true;
    return false;
}

// Half away from zero, as the pattern language rounds.
double roundAway(double v, int decimals)
{
    const double f = std::pow(10.0, decimals);
    return std::round(v * f) / f;
}

QString formatNumber(double v, const QString& section, bool withSign, const QLocale& loc)
{
    const std::vector<Token> tk = tokens(section);
    int intZeros = 0, intPlaces = 0, fracZeros = 0, fracPlaces = 0, percents = 0, scale = 0;
    bool point = false, grouping = false;
    for (size_t i = 0; i < tk.size(); ++i) {
        const Token& t = tk[i];
        if (t.literal)
            continue;
        const QChar c = t.text[0];
        if (c == QLatin1Char('0') || c == QLatin1Char('#')) {
            (point ? fracPlaces : intPlaces)++;
            if (c == QLatin1Char('0'))
                (point ? fracZeros : intZeros)++;
        } else if (c == QLatin1Char('.')) {
            point = true;
        } else if (c == QLatin1Char('%')) {
            ++percents;
        } else if (c == QLatin1Char(',') && !point) {
            // between digit symbols: grouping; before the point or at the end: thousands scale
            bool digitAfter = false;
            // The search stops at the point, so a comma directly before it scales rather than
            // groups: "0,.0" shows 12345 as 12.3 and "0," as 12.
            for (size_t j = i + 1; j < tk.size() && !digitAfter; ++j) {
                if (tk[j].literal)
                    continue;
                if (tk[j].text == QLatin1String("."))
                    break;
                digitAfter = tk[j].text == QLatin1String("0") || tk[j].text == QLatin1String("#");
            }
            if (digitAfter && intPlaces > 0)
                grouping = true;
            else if (!digitAfter)
                ++scale;
        }
    }
    // Scaling comes before rounding, so the places apply to the number as shown: 0.256 with "0%"
    // becomes 25.6, then 26%. The sign is left out here and put in front at the end.
    double x = std::fabs(v) * std::pow(100.0, percents) / std::pow(1000.0, scale);
    x = roundAway(x, fracPlaces);
    const bool negative = v < 0 && withSign;
    // QString::number writes "." whatever the locale, so the split below can rely on it; the
    // locale's point is added in the second pass.
    QString digits = QString::number(x, 'f', fracPlaces);
    QString intPart = digits.section(QLatin1Char('.'), 0, 0);
    QString fracPart = fracPlaces > 0 ? digits.section(QLatin1Char('.'), 1, 1) : QString();
    // Without a "0" before the point a zero integer part disappears: 0.5 with "#.00" gives .50.
    if (intPart == QLatin1String("0") && intZeros == 0)
        intPart.clear();
    while (intPart.size() < intZeros)
        intPart.prepend(QLatin1Char('0'));
    // Only places marked "#" may lose their trailing zeros: 1.5 with "0.0#" keeps one fraction
    // digit, 1 with "0.0#" still shows 1.0.
    while (fracPart.size() > fracZeros && fracPart.endsWith(QLatin1Char('0')))
        fracPart.chop(1);
    if (grouping && intPart.size() > 3) {
        const QString g = loc.groupSeparator();
        // Inserting from the right keeps the positions still to come valid: 1234567 gets
        // separators at 4 and then at 1.
        for (qsizetype pos = intPart.size() - 3; pos > 0; pos -= 3)
            intPart.insert(pos, g);
    }
    QString out;
    bool intDone = false, inFrac = false;
    qsizetype fracIndex = 0;
    for (const Token& t : tk) {
        if (t.literal) {
            out += t.text;
            continue;
        }
        const QChar c = t.text[0];
        if (c == QLatin1Char('0') || c == QLatin1Char('#')) {
            if (!inFrac) {
                // The whole integer part goes out at the first integer symbol, so a number with
                // more digits than the pattern has places is not cut: 123 with "0" stays 123.
                if (!intDone) {
                    out += intPart;
                    intDone = true;
                }
            } else if (fracIndex < fracPart.size()) {
                out += fracPart[fracIndex++];
            }
        } else if (c == QLatin1Char('.')) {
            if (!intDone) {
                out += intPart;
                intDone = true;
            }
            out += loc.decimalPoint();
            inFrac = true;
        } else if (c == QLatin1Char('%')) {
            out += QLatin1Char('%');
        } else if (c == QLatin1Char(',')) {
            // consumed as grouping or scale
        } else {
            out += c;
        }
    }
    return negative ? QStringLiteral("-") + out : out;
}

// Collects the placeholders and switches first, because "<", ">" and "!" affect the whole value
// wherever they stand. If both case switches occur, lower case wins.
QString formatText(const QString& value, const QString& section)
{
    const std::vector<Token> tk = tokens(section);
    int places = 0;
    bool lower = false, upper = false, leftToRight = false;
    for (const Token& t : tk) {
        if (t.literal)
            continue;
        if (t.text == QLatin1String("@") || t.text == QLatin1String("&"))
            ++places;
        else if (t.text == QLatin1String("<"))
            lower = true;
        else if (t.text == QLatin1String(">"))
            upper = true;
        else if (t.text == QLatin1String("!"))
            leftToRight = true;
    }
    QString v = lower ? value.toLower() : upper ? value.toUpper() : value;
    QString out;
    // Without placeholders the pattern acts as a prefix: its text without the switches, then the
    // value.
    if (places == 0) {
        for (const Token& t : tk)
            if (t.literal || !QStringLiteral("<>!").contains(t.text))
                out += t.text;
        return out + v;
    }
    // right to left by default: missing characters leave "@" as a blank, "&" as nothing; extra
    // characters go with the first placeholder (with "!": filled from the left, extra ones last)
    std::vector<QString> fill(static_cast<size_t>(places));
    std::vector<bool> blank;
    for (const Token& t : tk)
        if (!t.literal && (t.text == QLatin1String("@") || t.text == QLatin1String("&")))
            blank.push_back(t.text == QLatin1String("@"));
    // With "@@@@" the value AB becomes two blanks and AB, or with "!" AB and two blanks. With "@@"
    // the value ABC stays complete either way: A joins the first place, or C the last.
    if (!leftToRight) {
        qsizetype k = v.size() - 1;
        for (int p = places - 1; p >= 0; --p)
            fill[size_t(p)] = k >= 0 ? QString(v[k--]) : blank[size_t(p)] ? QStringLiteral(" ") : QString();
        if (k >= 0)
            fill[0] = v.left(k + 1) + fill[0];
    } else {
        qsizetype k = 0;
        for (int p = 0; p < places; ++p)
            fill[size_t(p)] = k < v.size() ? QString(v[k++]) : blank[size_t(p)] ? QStringLiteral(" ") : QString();
        if (k < v.size())
            fill[size_t(places - 1)] += v.mid(k);
    }
    size_t next = 0;
    for (const Token& t : tk) {
        if (t.literal)
            out += t.text;
        else if (t.text == QLatin1String("@") || t.text == QLatin1String("&"))
            out += fill[next++];
        else if (!QStringLiteral("<>!").contains(t.text))
            out += t.text;
    }
    return out;
}

// The first format that fits wins, so the locale's own short formats take precedence over the
// fixed ones. t is set only on success.
bool labelDate(const QString& text, const QLocale& loc, QDateTime& t)
{
    const QString s = text.trimmed();
    for (const QString& f : {loc.dateTimeFormat(QLocale::ShortFormat), loc.dateFormat(QLocale::ShortFormat),
                             QStringLiteral("dd.MM.yyyy HH:mm:ss"), QStringLiteral("dd.MM.yyyy HH:mm"),
                             QStringLiteral("dd.MM.yyyy"), QStringLiteral("yyyy-MM-dd HH:mm:ss"),
                             QStringLiteral("yyyy-MM-dd"), QStringLiteral("HH:mm:ss")}) {
        QDateTime d = loc.toDateTime(s, f);
        if (!d.isValid())
            d = QDateTime::fromString(s, f);
        if (d.isValid()) {
            // A text with only a time has no day of its own; this one is set in case the pattern
            // asks for date parts too.
            if (f == QLatin1String("HH:mm:ss"))
                d.setDate(QDate(1899, 12, 30));
            t = d;
            return true;
        }
    }
    return false;
}

// Takes runs of the same letter, ignoring case, and lets the run length n choose the form: "d" 5,
// "dd" 05, "ddd" and "dddd" the short and long day name. Literals end a run.
QString formatDate(const QDateTime& t, const QString& section, const QLocale& loc)
{
    const std::vector<Token> tk = tokens(section);
    QString out;
    bool afterHour = false;
    const bool twelve = section.contains(QLatin1String("AM/PM"), Qt::CaseInsensitive) ||
                        section.contains(QLatin1String("A/P"), Qt::CaseInsensitive);
    for (size_t i = 0; i < tk.size(); ++i) {
        if (tk[i].literal) {
            out += tk[i].text;
            continue;
        }
        const QChar c = tk[i].text[0].toLower();
        size_t n = 1;
        while (i + n < tk.size() && !tk[i + n].literal && tk[i + n].text[0].toLower() == c)
            ++n;
        const QDate d = t.date();
        const QTime tm = t.time();
        auto two = [](int v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); };
        if (c == QLatin1Char('d')) {
            out += n == 1   ? QString::number(d.day())
                   : n == 2 ? two(d.day())
                   : n == 3 ? loc.dayName(d.dayOfWeek(), QLocale::ShortFormat)
                   : n == 4 ? loc.dayName(d.dayOfWeek(), QLocale::LongFormat)
                   : n == 5 ? loc.toString(d, QLocale::ShortFormat)
                            : loc.toString(d, QLocale::LongFormat);
        } else if (c == QLatin1Char('m')) {
            // after an hour (or before seconds) "m" is the minute
            bool minute = afterHour;
            // "mm:ss" meets the seconds and becomes minutes; "mm.yyyy" meets the year first and
            // stays the month. Three or more letters mean the month name in any case.
            for (size_t j = i + n; j < tk.size() && !minute; ++j)
                if (!tk[j].literal && tk[j].text[0].toLower() == QLatin1Char('s'))
                    minute = true;
                else if (!tk[j].literal && QStringLiteral("dmyhn").contains(tk[j].text[0].toLower()))
                    break;
            if (minute && n <= 2)
                out += n == 1 ? QString::number(tm.minute()) : two(tm.minute());
            else
                out += n == 1   ? QString::number(d.month())
                       : n == 2 ? two(d.month())
                       : n == 3 ? loc.monthName(d.month(), QLocale::ShortFormat)
                                : loc.monthName(d.month(), QLocale::LongFormat);
            afterHour = false;
        } else if (c == QLatin1Char('y')) {
            out += n <= 2 ? two(d.year() % 100) : QString::number(d.year());
            // A single "y" is the day of the year, so the two year digits just added are taken off
            // again.
            if (n == 1)
                out = out.left(out.size() - 2) + QString::number(d.dayOfYear());
        } else if (c == QLatin1Char('h')) {
            int h = tm.hour();
            // With an AM/PM or A/P mark hour 0 becomes 12 and 13 becomes 1.
            if (twelve) {
                h %= 12;
                if (h == 0)
                    h = 12;
            }
            out += n == 1 ? QString::number(h) : two(h);
        } else if (c == QLatin1Char('n')) {
            out += n == 1 ? QString::number(tm.minute()) : two(tm.minute());
        } else if (c == QLatin1Char('s')) {
            out += n == 1 ? QString::number(tm.second()) : two(tm.second());
        } else if (c == QLatin1Char('w')) {
            // Qt counts Monday as 1 to Sunday as 7; this turns it into Sunday 1 to Saturday 7.
            // "ww" gives the ISO week number.
            out += n == 1 ? QString::number(d.dayOfWeek() % 7 + 1) : QString::number(d.weekNumber());
        } else if (c == QLatin1Char('q')) {
            out += QString::number((d.month() - 1) / 3 + 1);
        } else if (c == QLatin1Char('a')) {
            const QString rest = section.mid(0);  // AM/PM or A/P, upper or lower case as written
            QString sym;
            // The mark spans different letters, so it is gathered from the tokens here; n is then
            // set to its length so that the rest of it is not read as symbols, such as the M as a
            // month.
            for (size_t j = i; j < tk.size() && !tk[j].literal && sym.size() < 5; ++j)
                sym += tk[j].text;
            const bool pm = tm.hour() >= 12;
            if (sym.startsWith(QLatin1String("AM/PM"), Qt::CaseInsensitive)) {
                const bool up = sym[0].isUpper();
                out += pm ? (up ? QStringLiteral("PM") : QStringLiteral("pm")) : (up ? QStringLiteral("AM") : QStringLiteral("am"));
                n = 5;
            } else if (sym.startsWith(QLatin1String("A/P"), Qt::CaseInsensitive)) {
                const bool up = sym[0].isUpper();
                out += pm ? (up ? QStringLiteral("P") : QStringLiteral("p")) : (up ? QStringLiteral("A") : QStringLiteral("a"));
                n = 3;
            } else {
                out += tk[i].text;
                n = 1;
            }
            Q_UNUSED(rest)
        } else if (c == QLatin1Char('/')) {
            // The slash stands for the locale's date separator: "dd/mm/yyyy" gives dots where the
            // short date format has them.
            out += loc.dateFormat(QLocale::ShortFormat).contains(QLatin1Char('.')) ? QStringLiteral(".") : QStringLiteral("/");
        } else if (c == QLatin1Char(':')) {
            out += QLatin1Char(':');
        } else {
            out += tk[i].text;
            n = 1;
        }
        // A colon leaves the flag alone, so in "hh:mm" the "mm" still counts as following the
        // hour.
        if (c == QLatin1Char('h'))
            afterHour = true;
        else if (c != QLatin1Char(':'))
            afterHour = false;
        i += n - 1;
    }
    return out;
}

} // namespace

// The locale's reading goes first: in a German locale "1.234" is 1234, and "." is the decimal
// point only when that reading fails. Infinity and NaN are refused. Use value only after a true
// result, since a failed parse may have overwritten it.
bool labelNumber(const QString& text, const QLocale& locale, double& value)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return false;
    bool ok = false;
    value = locale.toDouble(t, &ok);
    if (!ok)
        value = t.toDouble(&ok);
    return ok && std::isfinite(value);
}

// The number check comes before the date check, but counts only if the pattern has number symbols.
// An empty pattern has no symbols at all and returns the value unchanged through formatText.
QString varFormat(const QString& value, const QString& pattern, const QLocale& locale)
{
    if (value.isEmpty())
        return QString();
    const QStringList secs = sections(pattern);
    double number = 0;
    if (labelNumber(value, locale, number) && hasNumberSymbols(pattern)) {
        QString section = secs[0];
        bool sign = true;
        // A negative section brings its own marking, so the minus is dropped: -5 with
        // "0.00;(0.00)" gives (5.00). If that section is missing or empty, the first one is used
        // with the minus.
        if (number < 0 && secs.size() > 1 && !secs[1].isEmpty()) {
            section = secs[1];
            sign = false;
        } else if (number == 0 && secs.size() > 2 && !secs[2].isEmpty()) {
            section = secs[2];
        }
        return formatNumber(number, section, sign, locale);
    }
    QDateTime t;
    if (hasDateSymbols(pattern) && labelDate(value, locale, t))
        return formatDate(t, secs[0], locale);
    if (hasNumberSymbols(pattern))
        return value;  // a text is not a number: it stays as it is
    return formatText(value, secs[0]);
}

} // namespace kiv::factorydb::operators

/*
 * Converts label texts, hexadecimal CAN masks and two-letter week codes. The week functions count
 * Sunday-started weeks from kBase, and weekCodeOf and mondayOfWeekCode must keep the same offsets
 * of 12 and 14 to stay inverse to each other. KW_Code_Convert picks the direction by text length
 * and takes today from a replaceable clock, which a reset clears.
 */
#include "codegen/shared_conversions.h"
#include "platform/state/reset_registry.h"

#include <QDateTime>
#include <cmath>

namespace kiv::graph {
namespace {

// A static inside the function is created on first use, so code running during static
// initialisation can already reach it.
std::function<QDate()>& clock()
{
    static std::function<QDate()> c;
    return c;
}

QDate today() { return clock() ? clock()() : QDate::currentDate(); }

const QDate kBase(2009, 1, 1);

// The Sunday-started week of a day, counted on the Julian day line.
qint64 weekIndex(const QDate& d) { return (d.toJulianDay() - d.dayOfWeek() % 7) / 7; }

} // namespace

void setConversionClock(std::function<QDate()> t) { clock() = std::move(t); }

namespace {
void resetConversionClock() { setConversionClock(nullptr); }
} // namespace
KIV_REGISTER_RESET(Stores, resetConversionClock)

QString weekDateFormat() { return QStringLiteral("dd.MM.yyyy"); }

QDate parseWeekDate(const QString& raw)
{
    const QString text = raw.trimmed();
    // The first format that gives a valid date wins.
    static const char* const formats[] = {"d.M.yyyy", "d.M.yy", "yyyy-M-d", "d/M/yyyy", "d.M.yyyy H:m",
                                          "d.M.yyyy H:m:s"};
    for (const char* f : formats) {
        const QString fmt = QString::fromLatin1(f);
        QDate d = fmt.contains(u'H') ? QDateTime::fromString(text, fmt).date() : QDate::fromString(text, fmt);
        if (!d.isValid())
            continue;
        // Qt reads a two-digit year as 19xx: "5.3.09" becomes 1909 and is moved to 2009, while
        // "5.3.85" stays 1985.
        if (!fmt.contains(QStringLiteral("yyyy")) && d.year() < 1930)
            d = d.addYears(100);
        return d;
    }
    return {};
}

QString weekCodeOf(const QDate& day)
{
    // In the week of kBase w is 14, which gives 'A'+12 and 'A'+14, "MO". Twelve weeks later w is
    // 26, the second letter starts again and the code is "NA".
    const qint64 w = 14 + weekIndex(day) - weekIndex(kBase);
    // Truncating division and remainder: dates long before 2009 leave the letters.
    const auto first = char16_t(u'A' + ((w / 26) + 12) % 26);
    const auto second = char16_t(u'A' + w % 26);
    return QString(QChar(first)) + QChar(second);
}

// The code must hold at least two characters, as both are read without a length test.
QDate mondayOfWeekCode(const QString& code, const QDate& today)
{
    int f = code[0].unicode() - u'A' - 12;
    int s = code[1].unicode() - u'A' - 14;
    // Letters before "MO" belong to a later round and borrow like digits of base 26. "NA" starts
    // as f = 1, s = -14 and becomes f = 0, s = 12, so 12 weeks.
    if (!(f == 0 && s >= 0)) {
        if (f < 1)
            f += 26;
        if (s < 0) {
            s += 26;
            f -= 1;
        }
    }
    const qint64 weeks = qint64(f) * 26 + s;
    // 1 January 2009 was a Thursday; three days back is the Monday of its week.
    const QDate first = kBase.addDays(weeks * 7 - 3);
    // the code repeats every 676 weeks: the latest week of that code that has begun by today
    // (weeks begin on the Sunday before their Monday)
    constexpr qint64 kCycleDays = 26 * 26 * 7;
    const qint64 since = first.addDays(-1).daysTo(today);
    // Rounds down for negative values too: one day before the week begins, since is -1 and cycles
    // -1. Plain division would give 0 and a week still to come.
    const qint64 cycles = since >= 0 ? since / kCycleDays : -((-since + kCycleDays - 1) / kCycleDays);
    return first.addDays(cycles * kCycleDays);
}

} // namespace kiv::graph

int16_t Check_Klischee_Text(QString& text, QString& message)
{
    message.clear();
    const QString original = text;
    QString t = text.trimmed();
    const auto numeric = [](const QString& s) {
        bool ok = false;
        s.toDouble(&ok);
        return ok;
    };
    // Drops one leading character at a time until the first six read as a number: "Nr 123456-A"
    // ends as "123456-A". The length condition ends the loop when no number is found.
    while (t.size() >= 8 && !numeric(t.left(6)))
        t = t.mid(1).trimmed();
    if (t.size() < 8) {
        message = QStringLiteral("Länge des Klischeetextes ") + t + QStringLiteral(" ist ") + QString::number(t.size())
                  + QStringLiteral("). Es muss aber mindestens 8 Zeichen lang sein.");
    } else {
        const qsizetype dash = t.indexOf(u'-');
        if (dash < 0)
            message = QStringLiteral("Bindestrich im Klischeetext nicht gefunden: ") + t;
        else if (dash == t.size() - 1)
            message = QStringLiteral("Revisionsangabe am Ende des Klischeetexts fehlt: ") + t;
    }
    if (!message.isEmpty()) {
        // A failed check empties the caller's text, so the message carries the original copied at
        // the start.
        text.clear();
        message += QStringLiteral("\r\n Originaltext = ") + original;
        return 5;
    }
    text = t;
    return 0;
}

double Hex_To_Double(const QString& hex, bool* ok)
{
    QString t = hex;
    t.remove(u' ');
    double sum = 0;
    double weight = 1;
    for (qsizetype i = t.size() - 1; i >= 0; --i) {
        // isDigit also accepts digits of other scripts, hence the limit to codes below 128.
        const int digit = QChar(t[i]).isDigit() && t[i].unicode() < 128 ? t[i].unicode() - u'0'
                          : (t[i].toLower() >= u'a' && t[i].toLower() <= u'f') ? t[i].toLower().unicode() - u'a' + 10
                                                                                 : -1;
        if (digit < 0) {
            if (ok)
                *ok = false;
            return 0;
        }
        // Works from the last digit with growing weight: "1F" gives 15 + 1 * 16 = 31.
        sum += digit * weight;
        weight *= 16;
    }
    if (ok)
        *ok = true;
    return sum;
}

QString Invert_CAN_Mask_Hex(const QString& mask, bool* ok)
{
    const int n = mask.size() < 8 ? 11 : 29;
    bool good = false;
    const double value = Hex_To_Double(mask, &good);
    if (!good || std::llround(value) > 2147483647LL) {
        if (ok)
            *ok = false;
        return {};
    }
    const uint32_t v = uint32_t(std::llround(value));
    // For 11 bits this is 7FF, so mask "7F0" gives "F". The AND below also drops inverted bits
    // above the identifier's width.
    const uint32_t all = (uint32_t(1) << n) - 1;
    if (ok)
        *ok = true;
    return QString::number(all & ~v, 16).toUpper();
}

QString KW_Code_Convert(QString& value)
{
    using namespace kiv::graph;
    // The filled-in date is ten characters long, so it continues into the branch below and yields
    // the current week's code.
    if (value.isEmpty())
        value = today().toString(weekDateFormat());
    if (value.size() != 2) {
        const QDate d = parseWeekDate(value);
        return d.isValid() ? weekCodeOf(d) : QString();
    }
    return mondayOfWeekCode(value, today()).toString(weekDateFormat());
}

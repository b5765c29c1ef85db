/*
 * Turns the text of a send entry into the raw value of a data point's field, or into a refusal
 * with its box text, title and style. checkSendInput first asks readDecimal; a text that is no
 * decimal goes down the hexadecimal path and is taken as the raw value unscaled. A decimal is
 * checked in physical units against the range the field can express, then scaled back through
 * offset and factor.
 */
#include "service/monitor/monitor_send_input.h"

#include "projectdb/FKT_DB/fkt_db.h"
#include "shell/prompt/prompt.h"
#include "shell/texts/lng.h"

#include <QRegularExpression>
#include <algorithm>
#include <cmath>

namespace kiv::monitor {
namespace {

namespace P = kiv::prompt;

bool hexDigits(const QString& t)
{
    if (t.isEmpty())
        return false;
    for (QChar c : t)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')))
            return false;
    return true;
}

// A length that is no integer gives 0: the hexadecimal path then accepts only the value 0, while
// the decimal path raises it to 1 bit.
int32_t fieldLength(const CAN_DP_STR& dp)
{
    bool ok = false;
    const int n = dp.bit_length.trimmed().toInt(&ok);
    return ok ? n : 0;
}

QString hexMax(int32_t n)
{
    // The shift is done in 64 bits and lengths from 32 on are capped: 12 gives FFF, 40 still gives
    // FFFFFFFF.
    const uint64_t m = n >= 32 ? 0xFFFFFFFFull : n <= 0 ? 0 : (uint64_t(1) << n) - 1;
    return QString::number(m, 16).toUpper();
}

SendInput refuse(const QString& text, const char* title, int style)
{
    SendInput r;
    r.message = text;
    r.title = QString::fromLatin1(title);
    r.style = style;
    return r;
}

} // namespace

bool readDecimal(const QString& text, double& value)
{
    // A digit is needed on at least one side of the comma: "1,", ",5" and "1,5e3" match, "," and
    // "1,2,3" do not.
    static const QRegularExpression re(QStringLiteral("^[+-]?(\\d+(,\\d*)?|,\\d+)([eE][+-]?\\d+)?$"));
    QString t = text.trimmed();
    t.replace(QLatin1Char('.'), QLatin1Char(','));
    if (!re.match(t).hasMatch())
        return false;
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    value = t.toDouble(&ok);
    return ok && std::isfinite(value);
}

QString commaNumber(double v)
{
    QString t = QString::number(v, 'g', 15);
    t.replace(QLatin1Char('.'), QLatin1Char(','));
    return t;
}

SendInput checkSendInput(const QString& text, const CAN_DP_STR& dp)
{
    const int32_t n = fieldLength(dp);
    double dec = 0;
    // Decimal wins where both readings are possible: "10" is ten and "1e3" is 1000, not the
    // hexadecimal digits 1E3.
    const bool isDecimal = readDecimal(text, dec) && !text.contains(QLatin1Char('d'), Qt::CaseInsensitive);
    if (!isDecimal) {
        const QString upper = text.trimmed().toUpper();
        QString formA = upper;
        formA.remove(QStringLiteral("0X"));
        QString formB = text.trimmed();
        formB.remove(QLatin1Char('h'));
        if (!hexDigits(formA) && !hexDigits(formB))
            return refuse(LNG_Get_Text(1531), "Check_DP_isnumeric", P::OkOnly | P::Critical);
        const QString digits = upper.contains(QStringLiteral("0X")) ? formA : formB;
        if (!hexDigits(digits))
            return refuse(LNG_Get_Text(1531), "Check_DP_isnumeric", P::OkOnly | P::Critical);
        // Counts digits before converting, so nine digits are refused even when the leading ones
        // are zeros.
        if (digits.size() > 8)
            return refuse(LNG_Get_Text(1527) + hexMax(n) + LNG_Get_Text(1528), "Verify number",
                          P::OkOnly | P::Critical);
        const uint64_t v = digits.toULongLong(nullptr, 16);
        const uint64_t max = n >= 32 ? 0xFFFFFFFFull : n <= 0 ? 0 : (uint64_t(1) << n) - 1;
        if (v > max)
            return refuse(LNG_Get_Text(1529) + hexMax(n) + LNG_Get_Text(1530), "Verify number",
                          P::OkOnly | P::Critical);
        SendInput r;
        r.ok = true;
        r.hex = true;
        // Keeps the bit pattern: FFFFFFFF is stored as -1.
        r.raw = int32_t(uint32_t(v));
        return r;
    }
    if (dp.factor == 0)
        return refuse(LNG_Get_Text(1539) + dp.variable_Name + LNG_Get_Text(1540), "Check_Modultest_Send",
                      P::OkOnly | P::Critical);
    const int32_t bits = std::clamp(n, 1, 32);
    double rawLo, rawHi;
    if (dp.is_signed == 1) {
        rawLo = -std::ldexp(1.0, bits - 1);
        rawHi = std::ldexp(1.0, bits - 1) - 1;
    } else {
        rawLo = 0;
        rawHi = std::ldexp(1.0, bits) - 1;
    }
    // A negative factor swaps the two ends, hence min and max. Unsigned 8 bits with factor 0.5 and
    // offset -40 give -40 to 87.5.
    const double a = rawLo * dp.factor + dp.offset, b = rawHi * dp.factor + dp.offset;
    const double lo = std::min(a, b), hi = std::max(a, b);
    if (dec < lo || dec > hi)
        return refuse(LNG_Get_Text(1524) + commaNumber(lo) + LNG_Get_Text(1525) + commaNumber(hi) + LNG_Get_Text(1526),
                      "Verify number", P::OkOnly | P::Critical);
    // With those numbers an entry of 10 gives (10 + 40) / 0.5 = 100. The clamp keeps a rounding
    // error at the edge inside the field.
    double raw = std::nearbyint((dec - dp.offset) / dp.factor);
    raw = std::clamp(raw, rawLo, rawHi);
    SendInput r;
    r.ok = true;
    // Unsigned values above 2147483647 do not fit int32_t directly, so they pass through the
    // unsigned types and keep their pattern.
    r.raw = raw < 0 ? int32_t(int64_t(raw)) : int32_t(uint32_t(uint64_t(raw)));
    return r;
}

} // namespace kiv::monitor

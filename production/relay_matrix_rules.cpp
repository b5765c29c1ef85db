/*
 * Turns texts into CAN type numbers and label lists into integers, with 0 for success and 3 for a
 * text that does not fit. Both parsers share one strict number reader, so blanks around a number
 * are accepted and an empty element is not.
 */
#include "production/relay_matrix_rules.h"

#include <cmath>
#include <limits>
#include <optional>

namespace {

// A text that reads as a number (blanks around it allowed, "." as the point).
std::optional<double> numberOf(const QString& text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    bool ok = false;
    const double v = t.toDouble(&ok);
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    return v;
}

} // namespace

int16_t RelaisMatrix_Get_CAN_Type(const QString& text, int16_t& number)
{
    if (text.isEmpty()) {
        number = -1;
        return 0;
    }
    static const QStringList names = {QStringLiteral("CAN_HS"), QStringLiteral("CAN_LS"), QStringLiteral("CAN_SW")};
    const qsizetype byName = names.indexOf(text);
    if (byName >= 0) {
        number = int16_t(byName);
        return 0;
    }
    const auto v = numberOf(text);
    // Compared as doubles before the cast, so "1.0" gives 1 while "1.5" is refused instead of
    // being cut to 1.
    if (v && (*v == 0.0 || *v == 1.0 || *v == 2.0)) {
        number = int16_t(*v);
        return 0;
    }
    return 3;
}

QStringList canTypeEntries()
{
    return {QString(), QStringLiteral("CAN_HS"), QStringLiteral("CAN_LS"), QStringLiteral("CAN_SW")};
}

int16_t Get_Label_Arr(const QString& text, const QString& separator, std::vector<int32_t>& values, QString& errText)
{
    QString rest = text;
    // Only one trailing separator is dropped: "1;2;" gives two values, but "1;;" keeps an empty
    // second element and fails.
    if (!separator.isEmpty() && rest.endsWith(separator))
        rest.chop(separator.size());
    if (rest.isEmpty()) {
        errText = QStringLiteral("Keine Angabe im Label-String für 'Get_Label_Arr()'");
        return 3;
    }
    const QStringList parts = separator.isEmpty() ? QStringList{rest} : rest.split(separator);
    // The old contents go before parsing starts, so a failure at a later element leaves the values
    // read so far, followed by zeros.
    values.assign(size_t(parts.size()), 0);
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const auto v = numberOf(parts[i]);
        // a Long: rounded half to even, and it must fit
        const double r = v ? std::nearbyint(*v) : 0.0;
        // The range is tested on the rounded value before the cast, since converting a double that
        // does not fit is undefined. 2.5 becomes 2, 3.5 becomes 4, and 2147483647.4 still fits.
        if (!v || r < double(std::numeric_limits<int32_t>::min()) || r > double(std::numeric_limits<int32_t>::max())) {
            errText = QStringLiteral("Kein numerischer Wert im Label-String ") + text + QStringLiteral(" bei ") + parts[i];
            return 3;
        }
        values[size_t(i)] = int32_t(r);
    }
    return 0;
}

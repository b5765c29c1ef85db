/*
 * Cleans up what a user types into one box of an identifier, both per key and when the box is
 * left.
 */
#include "flasher/selection/digit_box.h"

namespace kiv::flasher {

QString digitBoxText(const QString& text, int box, bool extended)
{
    QString t = text.toUpper();
    if (t == QStringLiteral("X"))
        return t;
    bool ok = false;
    uint32_t v = t.toUInt(&ok, 16);
    if (!ok)
        v = 0;
    // Identifiers have 11 or 29 bits, leaving 3 bits or 1 for the top digit: "F" becomes "7" in
    // box 2.
    if (!extended && box == 2 && v > 7)
        v = 7;
    if (extended && box == 7 && v > 1)
        v = 1;
    return QString::number(v, 16).toUpper();
}

std::optional<QChar> digitBoxKey(const QString& keyText)
{
    if (keyText.size() != 1)
        return std::nullopt;
    const QChar c = keyText.at(0).toUpper();
    const bool hex = (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('A') && c <= QLatin1Char('F'));
    if (!hex && c != QLatin1Char('X'))
        return std::nullopt;
    return c;
}

} // namespace kiv::flasher

/*
 * Cleans a text down to the part starting with six digits and checks its length, hyphen and
 * revision. On success text holds the cleaned form; on failure it is emptied and the message
 * carries the original.
 */
#include "factorydb/orders/check_klischee_text.h"

namespace {

bool sixDigits(const QString& t)
{
    if (t.size() < 6)
        return false;
    for (int i = 0; i < 6; ++i)
        if (t[i] < QLatin1Char('0') || t[i] > QLatin1Char('9'))
            return false;
    return true;
}

} // namespace

int16_t Check_Klischee_Text(QString& text, QString& message)
{
    const QString original = text;
    message.clear();
    QString t = text.trimmed();
    // Drops leading characters until six ASCII digits lead or fewer than 8 characters remain: "AB
    // 123456-01" becomes "123456-01" after two rounds, as trimming takes the blank along.
    while (t.size() >= 8 && !sixDigits(t))
        t = t.mid(1).trimmed();
    const qsizetype hyphen = t.indexOf(QLatin1Char('-'));
    if (t.size() < 8)
        message = QStringLiteral("Länge des Klischeetextes ") + t + QStringLiteral(" ist ") + QString::number(t.size()) +
                  QStringLiteral("). Es muss aber mindestens 8 Zeichen lang sein.");
    else if (sixDigits(t) && hyphen < 0)
        message = QStringLiteral("Bindestrich im Klischeetext nicht gefunden: ") + t;
    else if (hyphen >= 0 && hyphen == t.size() - 1)
        message = QStringLiteral("Revisionsangabe am Ende des Klischeetexts fehlt: ") + t;
    else if (!sixDigits(t))
        message = QStringLiteral("Keine numerische 6-stellige Infornummer im Klischee gefunden.");
    if (message.isEmpty()) {
        text = t;
        return 0;
    }
    text.clear();
    message += QStringLiteral("\r\n Originaltext = ") + original;
    return 5;
}

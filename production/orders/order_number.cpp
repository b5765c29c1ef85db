/*
 * Puts an order number into its normal form, checks it and keeps the recent orders as one
 * comma-separated string. The check expects a prefix, so a number of digits only has to be
 * normalized before it. It may switch the window's mode through the environment it is given, and
 * the rules that follow use the mode then in force.
 */
#include "production/orders/order_number.h"

using kiv::production::OrderCheckEnv;

namespace {
// Accepts ASCII 0 to 9 only, so other Unicode digits are refused; an empty text counts as not
// numeric.
bool allDigits(const QString& s)
{
    if (s.isEmpty())
        return false;
    for (QChar c : s)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}
} // namespace

QString Normalize_Auftragsnummer(const QString& order, int16_t faMode)
{
    QString o = order.toUpper();
    // A text with a prefix or a blank in it, or an empty one, is only put in upper case.
    if (allDigits(o))
        o = (faMode == 1 ? QStringLiteral("FA") : QStringLiteral("VA")) + o;
    return o;
}

int16_t Check_Auftragsnummer(const QString& order, QString& message, OrderCheckEnv& env)
{
    message.clear();
    auto fail = [&](const char* text) {
        message = QString::fromUtf8(text);
        return int16_t(4);
    };
    if (order.size() < 6)
        return fail("Die eingegebene Auftragsnummer ist zu kurz");
    const QString head = order.left(3).toUpper();
    // REP has to be tried before the two-letter prefixes: "REP240123" would otherwise split into
    // "RE" and "P240123" and fail as not numeric.
    const QString prefix = head == QLatin1String("REP") ? head : order.left(2).toUpper();
    const QString digits = order.mid(prefix.size());

    const bool aeAsFa = env.aeAsFaOrder == 1;
    // The prefix pulls the mode along, except for an AE order handled as FA. The switch stays in
    // force even when a later rule refuses the number.
    if (env.faMode == 1 && (prefix == QLatin1String("VA") || (prefix == QLatin1String("AE") && !aeAsFa))) {
        env.faMode = env.selectMode ? env.selectMode(0) : int16_t(0);
    } else if (env.faMode != 1 && env.werksdatenOnly != 1
               && (prefix == QLatin1String("FA") || prefix == QLatin1String("NA"))) {
        env.faMode = env.selectMode ? env.selectMode(1) : int16_t(1);
    }

    if (env.faMode == 1 || env.werksdatenOnly == 1) {
        const bool ok = prefix == QLatin1String("FA") || prefix == QLatin1String("NA") || prefix == QLatin1String("RE")
                        || prefix == QLatin1String("REP") || (prefix == QLatin1String("AE") && aeAsFa);
        if (!ok)
            return fail("Die eingegebene Auftragsnummer ist falsch. Geben Sie eine Auftragsnummer mit vorangestelltem "
                        "FA oder NA ein.");
        if (digits.size() != 6 && digits.size() != 7)
            return fail("Die Auftragsnummer muss 6 oder 7 Zahlen enthalten.");
    } else {
        const bool ok = prefix == QLatin1String("AE") || prefix == QLatin1String("VA") || prefix == QLatin1String("RE")
                        || prefix == QLatin1String("REP");
        if (!ok)
            return fail("Die eingegebene Auftragsnummer ist falsch. Geben Sie eine Auftragsnummer mit vorangestelltem "
                        "VA oder AE ein.");
        if (digits.size() != 6)
            return fail("Die Auftragsnummer muss 6 Zahlen enthalten.");
    }
    if (!allDigits(digits))
        return fail("Die eingegebene Auftragsnummer ist falsch, da sie nicht numerisch ist.");
    // Level 4 skips only the year rule; prefix, length and digits have been checked by now.
    if (env.level == 4)
        return 0;
    const QString yy = env.today.toString(QStringLiteral("yy"));
    const int year = yy.toInt();
    const QString first = digits.left(2);
    // In 2025 the digits may start with 25 or 24. The previous year is compared as a number, so in
    // 2010 "09" passes as 9.
    if (first == yy || first.toInt() == year - 1)
        return 0;
    return fail("Die eingegebene Auftragsnummer ist falsch, die ersten zwei Ziffern entsprechen nicht der aktuellen "
                "oder der vorhergehenden Jahreszahl.");
}

QStringList Update_Recent_Orders(QString& list, const QString& order, int max)
{
    const QString o = order.trimmed();
    // A blank order leaves the list as it is and only returns its entries.
    if (o.isEmpty())
        return list.isEmpty() ? QStringList{} : list.split(QLatin1Char(','), Qt::SkipEmptyParts);
    QStringList entries;
    if (list.isEmpty()) {
        entries << o;
    } else {
        QString l = list;
        // Without this, a trailing comma would give an empty last entry.
        if (l.endsWith(QLatin1Char(',')))
            l.chop(1);
        entries = l.split(QLatin1Char(','));
        int found = -1;
        for (int i = 0; i < entries.size(); ++i)
            if (entries[i].trimmed() == o)
                found = i;
        if (found >= 0)
            entries.removeAt(found);
        // With "A,B,C" and order B the list becomes "B,A,C"; with max 2 the loop below then keeps
        // "B,A".
        entries.prepend(o);
    }
    QStringList kept;
    for (const QString& e : entries)
        if (kept.size() < max)
            kept << e.trimmed();
    list = kept.join(QLatin1Char(','));
    return kept;
}

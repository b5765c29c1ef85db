/*
 * Pads, trims and fills short texts without any shared state. Fit_Args builds on fillArgs and
 * fills the pattern again after each shortened argument, so its length test always sees the real
 * result.
 */
#include "shell/helpers/text_trim.h"

#include <algorithm>

QString Hex8(const QString& text, int16_t width)
{
    const QString padded = QStringLiteral("00000000") + text;
    if (width <= 0)
        return {};
    // "1F" with width 4 gives "001F"; a longer text loses its leading characters.
    return padded.right(width);
}

QString Trim_Ctrl(const QString& text)
{
    qsizetype b = 0, e = text.size();
    while (b < e && text[b].unicode() <= 32)
        ++b;
    while (e > b && text[e - 1].unicode() <= 32)
        --e;
    return text.mid(b, e - b);
}

QString Trim_Nul(const QString& text)
{
    const qsizetype pos = text.indexOf(QChar(0));
    return pos < 0 ? text : text.left(pos);
}

namespace {
// Only one digit counts, so "%12" is argument 1 followed by "2". Inserted text is not scanned
// again, and a placeholder without an argument stays as it is.
QString fillArgs(const QString& pattern, const QStringList& args)
{
    QString out;
    out.reserve(pattern.size());
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern[i];
        if (c == QLatin1Char('%') && i + 1 < pattern.size() && pattern[i + 1] >= QLatin1Char('1') &&
            pattern[i + 1] <= QLatin1Char('9')) {
            const qsizetype n = pattern[i + 1].unicode() - '1';
            if (n < args.size()) {
                out += args[n];
                ++i;
                continue;
            }
        }
        out += c;
    }
    return out;
}
} // namespace

QString Fit_Args(const QString& pattern, const QStringList& args, qsizetype max)
{
    QStringList a = args;
    QString out = fillArgs(pattern, a);
    for (qsizetype k = a.size() - 1; k >= 0 && out.size() > max; --k) {
        const qsizetype over = out.size() - max;
        const qsizetype uses = pattern.count(QStringLiteral("%") + QString::number(k + 1));
        if (uses == 0 || a[k].size() <= 3)
            continue;
        // The excess is shared among the uses, rounded up, with three characters set aside for the
        // dots. "%1: %2" with "ab" and "abcdefghij" has 14 characters; for max 10, keep is 10 - 3
        // - 4 = 3, giving "ab: abc...".
        const qsizetype keep = std::max<qsizetype>(0, a[k].size() - 3 - (over + uses - 1) / uses);
        a[k] = a[k].left(keep) + QStringLiteral("...");
        out = fillArgs(pattern, a);
    }
    return out;
}

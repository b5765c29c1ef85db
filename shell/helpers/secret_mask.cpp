#include "shell/helpers/secret_mask.h"

#include <QRegularExpression>

namespace kiv::helpers {
namespace {

bool endsLine(QChar c) { return c == QLatin1Char('\r') || c == QLatin1Char('\n'); }

// The end of a value that opens with a brace or quote at `i`: after its closing mark, where
// "}}" (or a doubled quote) stands for one mark; the line's end when it does not close before.
qsizetype quotedEnd(const QString& t, qsizetype i)
{
    const QChar open = t[i];
    const QChar close = open == QLatin1Char('{') ? QLatin1Char('}') : open;
    for (qsizetype j = i + 1; j < t.size(); ++j) {
        if (endsLine(t[j]))
            return j;
        if (t[j] != close)
            continue;
        if (j + 1 < t.size() && t[j + 1] == close) {
            ++j;
            continue;
        }
        return j + 1;
    }
    return t.size();
}

// The end of the value that starts at `i`: up to the next ";" or line end outside braces
// or quotes, blanks before it left out.
qsizetype valueEnd(const QString& t, qsizetype i)
{
    qsizetype j = i;
    if (j < t.size() && (t[j] == QLatin1Char('{') || t[j] == QLatin1Char('"') || t[j] == QLatin1Char('\'')))
        j = quotedEnd(t, j);
    while (j < t.size() && t[j] != QLatin1Char(';') && !endsLine(t[j]))
        ++j;
    while (j > i && t[j - 1].isSpace())
        --j;
    return j;
}

} // namespace

QString maskSecrets(const QString& text)
{
    static const QRegularExpression key(QStringLiteral(R"((?:\bPWD|PASSWORD)\s*=[ \t]*)"),
                                        QRegularExpression::CaseInsensitiveOption);
    QString out;
    qsizetype from = 0;
    for (;;) {
        const QRegularExpressionMatch m = key.match(text, from);
        if (!m.hasMatch())
            break;
        const qsizetype start = m.capturedEnd();
        const qsizetype end = valueEnd(text, start);
        out += QStringView(text).mid(from, start - from);
        if (end > start)
            out += QStringLiteral("***");
        from = end;
    }
    out += QStringView(text).mid(from);
    return out;
}

} // namespace kiv::helpers

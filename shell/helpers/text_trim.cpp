#include "shell/helpers/text_trim.h"

QString Hex8(const QString& text, int16_t width)
{
    const QString padded = QStringLiteral("00000000") + text;
    if (width <= 0)
        return {};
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

#include "shell/helpers/secret_mask.h"

#include <QRegularExpression>

namespace kiv::helpers {

QString maskSecrets(const QString& text)
{
    // key = value up to the next ";", or a braced value that may hold ";".
    static const QRegularExpression rx(
        QStringLiteral(R"(((?:\bPWD|PASSWORD)\s*=\s*)(\{[^}]*\}?|[^;"'\r\n]*))"),
        QRegularExpression::CaseInsensitiveOption);
    QString out = text;
    QRegularExpressionMatchIterator it = rx.globalMatch(text);
    qsizetype shift = 0;
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        if (m.capturedLength(2) == 0)
            continue;
        out.replace(m.capturedStart(2) + shift, m.capturedLength(2), QStringLiteral("***"));
        shift += 3 - m.capturedLength(2);
    }
    return out;
}

} // namespace kiv::helpers

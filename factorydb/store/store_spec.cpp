#include "factorydb/store/store_spec.h"

#include "shell/helpers/file_helpers.h"

#include <QRegularExpression>

namespace kiv::factorydb::store {

StoreSpec StoreSpec::fromSetting(const QString& setting)
{
    const QString s = setting.trimmed();
    StoreSpec spec;
    if (s.startsWith(QLatin1String("odbc:"), Qt::CaseInsensitive)) {
        spec.kind = StoreKind::Odbc;
        spec.target = s.mid(5).trimmed();
    } else if (s.startsWith(QLatin1String("sqlite:"), Qt::CaseInsensitive)) {
        spec.target = s.mid(7).trimmed();
    } else {
        spec.target = s;
    }
    return spec;
}

QString StoreSpec::displayText() const
{
    return kind == StoreKind::Odbc ? QStringLiteral("odbc:") + maskSecrets(target) : target;
}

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

bool storeExists(const StoreSpec& spec)
{
    if (spec.kind == StoreKind::Odbc)
        return !spec.target.isEmpty();
    return File_Exists(spec.target);
}

bool storeExists(const QString& setting) { return storeExists(StoreSpec::fromSetting(setting)); }

} // namespace kiv::factorydb::store

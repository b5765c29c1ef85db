/*
 * Splits a setting into the kind of store and its target, which the existence check and the
 * display text then go by.
 */
#include "factorydb/store/store_spec.h"

#include "shell/helpers/file_helpers.h"
#include "shell/helpers/secret_mask.h"

namespace kiv::factorydb::store {

StoreSpec StoreSpec::fromSetting(const QString& setting)
{
    const QString s = setting.trimmed();
    StoreSpec spec;
    // The prefix counts in upper or lower case and is cut by its length: " ODBC: DSN=a" gives Odbc
    // with the target "DSN=a".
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
    // A file target is shown without its prefix, so "sqlite:a.db" reads "a.db".
    return kind == StoreKind::Odbc ? QStringLiteral("odbc:") + maskSecrets(target) : target;
}

QString maskSecrets(const QString& text) { return kiv::helpers::maskSecrets(text); }

bool storeExists(const StoreSpec& spec)
{
    if (spec.kind == StoreKind::Odbc)
        return !spec.target.isEmpty();
    return File_Exists(spec.target);
}

bool storeExists(const QString& setting) { return storeExists(StoreSpec::fromSetting(setting)); }

} // namespace kiv::factorydb::store

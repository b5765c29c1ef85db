/*
 * Shows the failure boxes of the stores. The caller's text is masked before it is joined to the
 * fixed words around it.
 */
#include "factorydb/store/store_reports.h"

#include "factorydb/store/store_spec.h"
#include "shell/prompt/prompt.h"
#include "shell/shell_globals.h"

namespace kiv::factorydb::store {

void showFactoryStoreMissing(const QString& setting, const QString& title)
{
    kiv::prompt::msgBox(QStringLiteral("Werksdatenbank nicht gefunden: ") + maskSecrets(setting) +
                            QStringLiteral("\r\nGehen Sie auf 'Extras' -> 'Pfad Werksdaten'"),
                        kiv::prompt::Information, title);
}

void showOpenFailure(const QString& reason)
{
    kiv::prompt::msgBox(QStringLiteral("ERROR: \"") + maskSecrets(reason) + QLatin1Char('"'),
                        kiv::prompt::Critical, QStringLiteral("DB_ADO_Open_Universal"));
}

void reportCaught(const QString& title, const QString& description, QString* errText)
{
    // Masked once, so that errText and the box carry the same text. errText is filled first
    // because it must hold the reason even while gErrorHandlersOn is off; a null errText is
    // allowed.
    const QString d = maskSecrets(description);
    if (errText)
        *errText = d;
    if (gErrorHandlersOn)
        kiv::prompt::msgBox(QStringLiteral("ERROR: \"") + d + QLatin1Char('"'), kiv::prompt::Critical, title);
}

} // namespace kiv::factorydb::store

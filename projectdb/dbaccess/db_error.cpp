/*
 * Passes errors of database procedures to an optional watch and then, if gErrorHandlersOn is set,
 * to a message box. showStop() uses neither the watch nor the switch.
 */
#include "projectdb/dbaccess/db_error.h"

#include "shell/prompt/prompt.h"
#include "shell/shell_globals.h"

namespace kiv::db {
namespace {
std::function<void(const QString&, const QString&)>& watch()
{
    static std::function<void(const QString&, const QString&)> w;
    return w;
}
void tellWatch(const QString& procedure, const QString& errorText)
{
    if (watch())
        watch()(procedure, errorText);
}
} // namespace

QString commonErrorText(const QString& errorText)
{
    return QStringLiteral("ERROR: \"") + errorText + u'"';
}

// The extra text follows the closing quote directly, so it must bring its own line break.
void reportProcedureError(const QString& procedure, const QString& errorText, const QString& extra)
{
    tellWatch(procedure, errorText);
    if (gErrorHandlersOn)
        kiv::prompt::msgBox(commonErrorText(errorText) + extra, kiv::prompt::Critical, procedure);
}

// errorText reaches only the watch, message only the box.
void reportProcedureMessage(const QString& procedure, const QString& message, const QString& errorText)
{
    tellWatch(procedure, errorText);
    if (gErrorHandlersOn)
        kiv::prompt::msgBox(message, kiv::prompt::Critical, procedure);
}

void showStop(const QString& text, const QString& title)
{
    kiv::prompt::msgBox(text, kiv::prompt::Critical, title);
}

// An empty function removes the watch.
void setProcedureErrorWatch(std::function<void(const QString&, const QString&)> w) { watch() = std::move(w); }

} // namespace kiv::db

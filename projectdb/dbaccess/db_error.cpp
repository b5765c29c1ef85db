#include "projectdb/dbaccess/db_error.h"

#include "shell/prompt/prompt.h"
#include "shell/shell_globals.h"

namespace kiv::db {
namespace {
QString& lastText()
{
    static QString s;
    return s;
}
QString& lastName()
{
    static QString s;
    return s;
}
} // namespace

QString commonErrorText(const QString& errorText)
{
    return QStringLiteral("ERROR: \"") + errorText + u'"';
}

void reportProcedureError(const QString& procedure, const QString& errorText, const QString& extra)
{
    lastText() = errorText;
    lastName() = procedure;
    if (gErrorHandlersOn)
        kiv::prompt::msgBox(commonErrorText(errorText) + extra, kiv::prompt::Critical, procedure);
}

void reportProcedureMessage(const QString& procedure, const QString& message, const QString& errorText)
{
    lastText() = errorText;
    lastName() = procedure;
    if (gErrorHandlersOn)
        kiv::prompt::msgBox(message, kiv::prompt::Critical, procedure);
}

void showStop(const QString& text, const QString& title)
{
    kiv::prompt::msgBox(text, kiv::prompt::Critical, title);
}

QString lastProcedureError() { return lastText(); }
QString lastProcedureName() { return lastName(); }
void clearProcedureError()
{
    lastText().clear();
    lastName().clear();
}

} // namespace kiv::db

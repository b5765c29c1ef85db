#include "graph/s0_check.h"

#include "codegen/codegen_globals.h"
#include "graph/graph_globals.h"
#include "shell/shell_globals.h"

QStringList S19_Get_S0_Line_Check(const QString& extraText)
{
    QString check = gDrawingNumber + QStringLiteral(" Lib-") + QString::fromLatin1(kProgramVersion) +
                    QStringLiteral("-v") + QString::number(gProjectLibVersion);
    if (!extraText.isEmpty())
        check += QLatin1Char(' ') + extraText;
    QStringList out;
    for (qsizetype i = 0; i < check.size(); i += 240)
        out << QStringLiteral("KIV-Check>>>") + check.mid(i, 240);
    return out;
}

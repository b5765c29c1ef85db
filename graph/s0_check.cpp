/*
 * Builds the check text of an S19 header from the project globals and cuts it into record texts.
 * S19_Get_S0_Line_Check chains both steps, and an empty text from the first ends the chain without
 * a record. The globals must be filled before the call.
 */
#include "graph/s0_check.h"

#include "flasher/s19/s0_header.h"
#include "graph/graph_globals.h"
#include "projectdb/FKT_DB/fkt_db.h"
#include "shell/shell_globals.h"

namespace kiv::graph {

QStringList s0CheckSlices(const QString& checkText)
{
    const QString marker = QString::fromLatin1(kS0MarkerCheck);
    QStringList out;
    // Rounds up: 240 characters give (240 - 1) / 240 + 1 = 1 slice, 241 give 2.
    const qsizetype count = checkText.isEmpty() ? 1 : (checkText.size() - 1) / kS0CheckSlice + 1;
    for (qsizetype i = 0; i < count; ++i)
        out << marker + checkText.mid(i * kS0CheckSlice, kS0CheckSlice);
    return out;
}

} // namespace kiv::graph

QString S19_Get_S0_Check_Text(const QString& extraText)
{
    // The range test comes first, since a negative index would turn into a huge one as size_t.
    if (gMcuFamilyIndex < 0 || gMcuFamilyIndex >= kMcuFamilyCount || gMcuFamilyNames[size_t(gMcuFamilyIndex)].isEmpty())
        return {};
    QString check;
    if (!gDrawingNumber.isEmpty())
        check = gDrawingNumber + QLatin1Char(';');
    check += gMCU_HW_DEF.Infor_Teilenummer + QStringLiteral("<<<") + gMCU_HW_DEF.HW_Version;
    check += QStringLiteral(" // ") + QString::fromLatin1(kProgramVersion) + QStringLiteral(" Lib-")
             + gMcuFamilyNames[size_t(gMcuFamilyIndex)] + QStringLiteral("-v") + QString::number(gProjectLibVersion);
    if (!extraText.isEmpty())
        check += QLatin1Char(' ') + extraText;
    return check;
}

QStringList S19_Get_S0_Line_Check(const QString& extraText)
{
    const QString check = S19_Get_S0_Check_Text(extraText);
    if (check.isEmpty())
        return {};
    return kiv::graph::s0CheckSlices(check);
}

#include "graph/s0_check.h"

#include <vector>

QString gDrawingNumber;
int16_t gLibraryVersion = 0;

namespace kiv::graph {

namespace {

std::vector<S0CheckCall>& calls()
{
    static std::vector<S0CheckCall> c;
    return c;
}

UpdateS0Check recording()
{
    return [](const QString& path, const QString& part, const QString& hw) {
        calls().push_back({path, part, hw});
        return int16_t(0);
    };
}

} // namespace

UpdateS0Check& updateS0CheckImpl()
{
    static UpdateS0Check impl = recording();
    return impl;
}

const std::vector<S0CheckCall>& s0CheckCalls() { return calls(); }

void resetS0Check()
{
    calls().clear();
    updateS0CheckImpl() = recording();
    gDrawingNumber.clear();
    gLibraryVersion = 0;
}

} // namespace kiv::graph

QStringList S19_Get_S0_Line_Check(const QString& extra)
{
    QString text = gDrawingNumber + QStringLiteral(" // Lib-v") + QString::number(gLibraryVersion);
    if (!extra.isEmpty())
        text += QLatin1Char(' ') + extra;
    QStringList out;
    for (qsizetype at = 0; at < text.size(); at += 240)
        out << QStringLiteral("KIV-Check>>>") + text.mid(at, 240);
    return out;
}

int16_t Update_S0_Check_Teilenummer(const QString& s19Path, const QString& partNumber, const QString& hwVersion)
{
    return kiv::graph::updateS0CheckImpl()(s19Path, partNumber, hwVersion);
}

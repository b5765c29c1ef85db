/*
 * Decides without window or module access whether the module may be reached, how its layout word
 * is shown and which parameter texts are accepted.
 */
#include "windows/service/velk/velk_rules.h"

#include "shell/texts/lng.h"

#include <cmath>

namespace kiv::velk {

int16_t gateRefusal(const Gate& g)
{
    if (!g.systemWindowLoaded)
        return 705;
    if (!g.channelOpen)
        return 706;
    if (!g.entrySelected)
        return 707;
    return 0;
}

QString layoutText(int32_t word)
{
    if (word == 4664)
        return QStringLiteral("V0");
    if (word == 4665)
        return QStringLiteral("V1");
    return QStringLiteral("n/a [") + QString::number(word) + QStringLiteral("]");
}

bool lastParameterEditable(int32_t word) { return word == 4665; }

ValueCheck checkValue(const QString& text)
{
    ValueCheck c;
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(v)) {
        c.message = LNG_Get_Text(708) + text + LNG_Get_Text(709);
        return c;
    }
    if (v < 0 || v > 65535) {
        c.message = LNG_Get_Text(710) + text + LNG_Get_Text(711);
        return c;
    }
    c.ok = true;
    // Fractions are rounded after the range check: "1.5" gives 2, while "65535.4" is already
    // refused.
    c.value = int32_t(std::lround(v));
    return c;
}

} // namespace kiv::velk

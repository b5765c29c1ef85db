/*
 * Stateless decisions that work from their arguments alone; the close guard is split into whether
 * to ask, what to ask and what the pressed button means.
 */
#include "windows/production/produktion_rules.h"

#include "shell/prompt/prompt.h"

namespace kiv::production {

QColor windowsColour(int32_t bgr)
{
    const uint32_t v = uint32_t(bgr);
    // Red sits in the lowest byte: 0x00FF8000 gives red 0, green 128, blue 255. The top byte is
    // ignored.
    return QColor(int(v & 0xFF), int((v >> 8) & 0xFF), int((v >> 16) & 0xFF));
}

bool clearAllowed(int16_t automatState) { return automatState == 0 || automatState == 72; }

bool closingForRestart(const QString& autoLoginOrder, const QString& autoLoginUser)
{
    return !autoLoginOrder.isEmpty() && !autoLoginUser.isEmpty();
}

bool closeAsksNothing(const QString& autoLoginOrder, const QString& autoLoginUser, int16_t idleMinutes)
{
    return closingForRestart(autoLoginOrder, autoLoginUser) || idleMinutes >= 5;
}

std::optional<QString> closeGuardQuestion(const CloseGuardOrder& order)
{
    if (order.text.isEmpty() && order.planned < 1)
        return std::nullopt;
    // An order with text but nothing planned also ends here, since 0 done is not below 0 planned.
    if (order.done >= order.planned)
        return std::nullopt;
    return QStringLiteral("Der Auftrag ist noch nicht beendet: ") + QString::number(order.done) +
           QStringLiteral(" / ") + QString::number(order.planned) + QStringLiteral(". Wollen Sie wirklich abrechen?");
}

int16_t closeGuardAnswer(int button) { return button == kiv::prompt::Yes ? 0 : int16_t(button); }

// Adding 7 rounds to the nearest pixel: 22 twips give 29 / 15 = 1, 23 give 30 / 15 = 2.
int twipsToPixels(int twips) { return (twips + 7) / 15; }

} // namespace kiv::production

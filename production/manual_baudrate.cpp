/*
 * Asks for a bit-timing register value in hex, with or without a closing H, and accepts it only if
 * its rate is usable.
 */
#include "production/manual_baudrate.h"

#include "can/transport/can_frame.h"
#include "shell/prompt/prompt.h"
#include "shell/texts/lng.h"

int16_t Get_Manual_Baudrate(int32_t& code, int32_t proposal)
{
    // The mask drops the sign extension of a negative proposal.
    QString text = QString::number(uint32_t(proposal) & 0xFFFFu, 16).toUpper().rightJustified(4, QLatin1Char('0'));
    const auto answer = kiv::prompt::inputBox(LNG_Get_Text(2897), QStringLiteral("Get_Manual_Baudrate"), text);
    if (!answer)
        return 1;
    text = answer->trimmed().toUpper();
    QString digits = text;
    if (digits.endsWith(QLatin1Char('H')))
        digits.chop(1);
    bool ok = false;
    const uint32_t value = digits.toUInt(&ok, 16);
    // The limit is tested before the cast, which would cut 1001C to 001C.
    const uint32_t rate = ok && value <= 0xFFFFu ? kiv::can::bitRateOfCode(uint16_t(value)) : 0;
    if (rate < 1000 || rate > 1000000) {
        // a value without a usable rate counts as cancelled
        kiv::prompt::msgBox(LNG_Get_Text(2898) + text, kiv::prompt::Exclamation, QStringLiteral("Get_Manual_Baudrate"));
        return 1;
    }
    // Sign-extended from 16 bits: C014 becomes -16364.
    code = int32_t(int16_t(uint16_t(value)));
    return 0;
}

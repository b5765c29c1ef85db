/*
 * Computes the values and decisions behind the window's blinking, baud list, row hints and reflash
 * group, holding no control itself. A baud choice runs through one routine that reaches the window
 * and adapter through a port of callbacks. That routine shares the current rate and the user's own
 * rate as globals, and the row and text helpers turn those codes back into what the list shows.
 * Settings are saved last, once nothing has refused the choice.
 */
#include "windows/system/frm_system_rules.h"

#include "can/can_bittiming.h"
#include "can/can_baud_table.h"
#include "can/can_socketcan_words.h"
#include "can/transport/can_frame.h"
#include "shell/settings/settings_flasher.h"
#include "shell/texts/lng.h"

#include <QStringList>
#include <QVariant>
#include <cstdlib>

namespace kiv::flasher {

// Steps from 10 to 510 and wraps to 10, so a level of 0 occurs only as a start value.
int nextBlinkLevel(int level)
{
    level += 10;
    return level > 510 ? 10 : level;
}

// Folds the level into a fall and a rise: 10 gives 246, 260 gives 4, 510 gives 254. Level 0 would
// give 256, hence the cap at 255.
int blinkRed(int level)
{
    return std::min(255, std::abs(level - 256));
}

QString userBaudRowText(int32_t code)
{
    CAN_Baud_Table_Init();
    // The mask keeps a negative code to its low 16 bits, so the text stays at four digits; 0x1C
    // shows as [001Ch].
    return gCanBaudTable[size_t(kCanBaudUserRow)].Name + QStringLiteral(" [")
           + QString::number(uint32_t(code) & 0xFFFFu, 16).toUpper().rightJustified(4, QLatin1Char('0'))
           + QStringLiteral("h]");
}

int baudRowOfCode(int32_t code)
{
    // Codes without a row of their own land on the user row and skip the table lookup.
    if (!CAN_Baud_Reg_Known(code))
        return kCanBaudUserRow;
    QVariant v = QVariant(int(code));
    QString err = QStringLiteral(" ");
    int16_t user = 0;
    return Combobox_CAN_Get(CAN_BAUD_REG_TO_NR_INTERN, v, err, user).toInt();
}

QString userBaudToolTip(int32_t code)
{
    return kiv::can::kBaudText(CAN_Reg_To_kBaud(int16_t(code))) + QStringLiteral("k");
}

int rowUnderMouse(int topIndex, int y, int rowHeight)
{
    // The floor of 1 prevents a division by zero. Top row 5, y 40 and height 16 give row 7; the
    // result isn't limited to the list's length.
    return topIndex + y / std::max(1, rowHeight);
}

bool rowNeedsToolTip(int textWidth, int listWidth)
{
    return textWidth * 0.83 > listWidth;
}

bool reflashGroupEnabled(bool enable, const QString& reflashPath, int16_t flasherOld)
{
    return enable && !reflashPath.isEmpty() && flasherOld != 1;
}

QString oldGenerationInstructions()
{
    const QString dashes = QStringLiteral("   --------------------------------------------------------------------");
    const QStringList lines{QString(),
                            QStringLiteral("       *****************************"),
                            QStringLiteral("       *  HCS08_FLASHER    *"),
                            QStringLiteral("       *****************************"),
                            dashes, QString(), LNG_Get_Text(1796), QString(), dashes, QString(),
                            LNG_Get_Text(1797), LNG_Get_Text(1798), LNG_Get_Text(1794), LNG_Get_Text(1795),
                            QString(), dashes};
    QString t;
    for (const QString& l : lines)
        t += l + QStringLiteral("\r\n");
    return t;
}

void baudListClick(const BaudClickPort& port)
{
    const QString tag = port.tag();
    if (tag == QStringLiteral("X"))
        return;
    // Both rates are kept before anything changes, because a refusal further down restores them.
    const int32_t old = gPeakBaudRate;
    const int32_t oldUser = gPeakBaudRateUser;
    int32_t code = port.selectedCode();
    const bool userRow = code == kCanBaudUserMarker;
    if (userRow) {
        // A numeric tag supplies the word directly; any other tag, an empty one included, asks the
        // user.
        bool isNumber = false;
        const int32_t tagged = int32_t(tag.toLongLong(&isNumber));
        if (isNumber) {
            // the user's own word chosen by the program (a script, a module, the bootloader):
            // no bit timing, nothing changes
            if (!kiv::can::validBitTimingWord(tagged)) {
                port.showError(kiv::can::userBaudWordRefusal());
                port.selectRowQuietly(baudRowOfCode(old));
                gPeakBaudRate = old;
                return;
            }
            code = tagged;
        } else if (!port.askManualCode(code)) {
            port.selectRowQuietly(baudRowOfCode(old));
            gPeakBaudRate = old;
            return;
        }
        gPeakBaudRateUser = code;
        port.setUserRowText(userBaudRowText(code));
        port.setToolTip(userBaudToolTip(code));
    } else {
        port.setToolTip(QString());
    }
    gPeakBaudRate = code;
    // With the adapter closed, the choice is simply stored and saved.
    if (port.adapterOpen()) {
        QString errText;
        if (port.changeBaud(gPeakBaudRate, errText) != 0) {
            port.showError(errText);
            gPeakBaudRateUser = oldUser;
            port.setUserRowText(userBaudRowText(oldUser));
            port.setToolTip(QString());
            port.selectRowQuietly(baudRowOfCode(old));
            gPeakBaudRate = old;
            return;
        }
    }
    // Reached only when no step refused, so a rejected rate never gets into the settings.
    if (userRow)
        port.save(QStringLiteral("PeakBaudRateUser"));
    port.save(QStringLiteral("PeakBaudRate"));
}

} // namespace kiv::flasher

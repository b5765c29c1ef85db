/*
 * Asks the user what to do when the bus runs at a bit timing the baud table does not know. It
 * reads the module's stored baud number, shows it beside the present bus rate and turns the reply
 * into a result and newBaud. A known timing or a failed read lets the caller go on without a
 * question.
 */
#include "flasher/protocol/module_commands.h"

#include "can/can_baud_table.h"
#include "can/transport/can_frame.h"
#include "flasher/protocol/eeprom_access.h"
#include "flasher/protocol/module_messages.h"
#include "flasher/protocol/protocol_globals.h"
#include "shell/prompt/prompt.h"
#include "shell/settings/settings_flasher.h"
#include "shell/texts/lng.h"

namespace {

// Name of a bit-timing code: its table row, else its rate at 8 MHz and "k".
QString baudCodeText(int32_t code)
{
    QVariant v(code);
    QString err = " ";
    int16_t user = 0;
    if (CAN_Baud_Reg_Known(code))
        return Combobox_CAN_Get(CAN_BAUD_REG_TO_TXT, v, err, user).toString();
    return QString::number(kiv::can::bitRateOfCode(uint16_t(code)) / 1000) + "k";
}

} // namespace

int16_t Modul_Cmd_Stop_Check_Baudrate(int16_t& newBaud)
{
    newBaud = 0;
    if (CAN_Baud_Reg_Known(gPeakBaudRate))
        return 0;
    int32_t word = 0;
    QString errText;
    if (read_Modul_Value(91, word, "integer", 1, 0, errText, 0) != 0)
        return 0;
    // The baud number is the low byte of the value read, so 0x0105 gives 5.
    const int16_t number = int16_t(word & 0xFF);
    const QString busText = baudCodeText(gPeakBaudRate);
    QVariant nr = QVariant::fromValue(int(number));
    QString convErr = " ";
    int16_t user = 0;
    const QString blText = Combobox_CAN_Get(CAN_BAUD_NR_TO_TXT, nr, convErr, user).toString();
    const QString text = LNG_Get_Text(2766) + blText + LNG_Get_Text(2767) + busText + LNG_Get_Text(2768)
                         + busText + LNG_Get_Text(2769) + "\r\n" + LNG_Get_Text(2770);
    const int answer = kiv::prompt::msgBox(
        text, kiv::prompt::YesNoCancel | kiv::prompt::Critical, "Modul_Cmd_Stop_Check_Baudrate");
    // No and Cancel count alike as declining.
    if (answer != kiv::prompt::Yes)
        return 6;
    // Without the system window the result is still 0, but newBaud stays 0.
    if (gFlasherVisible != 0)
        newBaud = number;
    return 0;
}

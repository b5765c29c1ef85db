/*
 * Translates a module error code into a fixed English text by using the code as index into a
 * table. The order of the table is therefore part of the protocol: entry 20 has to stay the CRC
 * text and entry 22 the protection text, matching kErrCrc and kErrProtect.
 */
#include "flasher/protocol/module_commands.h"

QString Modul_Err_Text(int32_t code)
{
    // A new text goes at the end, and the array size and the upper bound below change with it; a
    // size without its text would leave a null entry.
    static const char* const texts[27] = {
        "ERR_OK - OK",
        "ERR_SPEED - This device does not work in the active speed mode.",
        "ERR_RANGE - Parameter out of range.",
        "ERR_VALUE - Parameter of incorrect value.",
        "ERR_OVERFLOW - Timer overflow.",
        "ERR_MATH - Overflow during evaluation.",
        "ERR_ENABLED - Device is enabled.",
        "ERR_DISABLED - Device is disabled.",
        "ERR_BUSY - Device is busy.",
        "ERR_NOTAVAIL - Requested value or method not available.",
        "ERR_RXEMPTY - No data in receiver.",
        "ERR_TXFULL - Transmitter is full. */",
        "ERR_BUSOFF - Bus not available.",
        "ERR_OVERRUN  - Overrun error is detected.",
        "ERR_FRAMING - Framing error is detected.",
        "ERR_PARITY - Parity error is detected.",
        "ERR_NOISE - Noise error is detected.",
        "ERR_IDLE - Idle error is detected.",
        "ERR_FAULT - Fault error is detected.",
        "ERR_BREAK - Break char is received during communication.",
        "ERR_CRC - CRC error is detected.",
        "ERR_ARBITR - A node losts arbitration. This error occurs if two nodes start transmission at the same time.",
        "ERR_PROTECT - Protection error is detected.",
        "ERR_UNDERFLOW - Underflow error is detected.",
        "ERR_UNDERRUN - Underrun error is detected.",
        "ERR_COMMON - Common error of a device.",
        "ERR_LINSYNC - LIN synchronization error is detected.",
    };
    // Codes come from outside, so the range is tested before the index is used.
    if (code < 0 || code > 26)
        return "Error Text not found.";
    return texts[code];
}

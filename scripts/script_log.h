// The run log of scripts: every parser and automaton message goes through Script_Write_Log.
#pragma once

#include <QString>
#include <cstdint>

// Log colours as 24-bit values (red in the low byte).
inline constexpr int32_t kScriptBlack = 0;
inline constexpr int32_t kScriptGreen = 192 << 8;
inline constexpr int32_t kScriptRed = 255;
inline constexpr int32_t kScriptOrange = 255 | (153 << 8);

// Shows the text in the script window (coloured) when it is loaded, else in the system
// window's log box when that is loaded; then appends it to accumulator and gScript_Log_Text.
void Script_Write_Log(const QString& text, int32_t colour, bool bold, QString& accumulator);
// Appends the run log to the file: two empty lines, date and time, the log. 0, or 6 when
// the file cannot be written (the file then keeps none of this record).
int16_t Script_Write_Log_File(const QString& path);

namespace kiv::scripts {
// Input quoted in a message: its first 200 characters, followed by "…" when it is longer.
QString quoted(const QString& input);
}

// Small text functions used across the program.
#pragma once

#include <QString>
#include <cstdint>

// The last width characters of "00000000" followed by text.
QString Hex8(const QString& text, int16_t width);
// The text without characters of code 32 or less at its start and end.
QString Trim_Ctrl(const QString& text);
// The text before its first NUL character.
QString Trim_Nul(const QString& text);

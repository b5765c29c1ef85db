// Right padding of a text to a column width.
#pragma once

#include <QString>
#include <cstdint>

// The text with blanks after it up to width characters (excess 0); a text of width or
// more characters unchanged, excess = its length minus width.
QString Pad_Text_Right(const QString& text, int16_t width, int16_t& excess);

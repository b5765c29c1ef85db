// Sets a text to a column width by appending blanks.
#pragma once

#include <QString>
#include <cstdint>

// The text followed by blanks up to width characters (overflow 0); a text of width or more
// characters unchanged, overflow = its length minus width. The text is never cut.
QString Left_Align_Text(const QString& text, int16_t width, int16_t& overflow);

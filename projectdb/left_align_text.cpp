/*
 * Pads by width minus length: 8 and 5 append three blanks, 8 and 10 report overflow 2.
 */
#include "projectdb/left_align_text.h"

QString Left_Align_Text(const QString& text, int16_t width, int16_t& overflow)
{
    overflow = 0;
    const int d = int(width) - int(text.size());
    if (d >= 1)
        return text + QString(d, u' ');
    overflow = int16_t(-d);
    return text;
}

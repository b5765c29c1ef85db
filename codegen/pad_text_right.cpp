/*
 * Fills a text with blanks to a column width or reports its excess.
 */
#include "codegen/pad_text_right.h"

QString Pad_Text_Right(const QString& text, int16_t width, int16_t& excess)
{
    if (width > text.size()) {
        excess = 0;
        return text + QString(width - text.size(), u' ');
    }
    excess = int16_t(text.size() - width);
    return text;
}

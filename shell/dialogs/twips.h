// Twips (1/1440 inch) to pixels and back, at the one scale of every window: the 15 twips a
// pixel its Designer form is drawn in, whatever the screen's resolution (a larger font at a
// higher resolution makes the controls grow to their contents, window_fit.h).
#pragma once

#include <QFontMetrics>
#include <QString>
#include <QWidget>
#include <cmath>

namespace kiv::dialogs {

inline double pixelsPerTwip(const QWidget*)
{
    return 1.0 / 15.0;
}
inline int twipsToPx(int twips, const QWidget* w)
{
    return int(std::lround(twips * pixelsPerTwip(w)));
}
inline int pxToTwips(int px, const QWidget* w)
{
    return int(std::lround(px / pixelsPerTwip(w)));
}
// Width in twips of the widest line of text in the widget's font.
inline int textWidthTwips(const QString& text, const QWidget* w)
{
    QFontMetrics fm(w->font());
    int widest = 0;
    for (const QString& line : text.split('\n'))
        widest = std::max(widest, fm.horizontalAdvance(line));
    return pxToTwips(widest, w);
}

} // namespace kiv::dialogs

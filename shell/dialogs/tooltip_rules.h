// Rules of the self-drawn tooltip: its lines, colours, line placement, the box kept inside
// the window and the screen, and what a timer tick does (no widget).
#pragma once

#include <QColor>
#include <QPalette>
#include <QRect>
#include <QString>
#include <QStringList>
#include <cstdint>

namespace kiv::tooltip {

// The tip's lines: the text split at every delimiter, each with two blanks before and after.
QStringList tipLines(const QString& text, const QString& delimiter);

// A 32-bit OLE colour: RGB with red in the low byte, or with the top bit set a system
// colour index in the low byte (8 window text, 24 tooltip background).
QColor oleColor(uint32_t ole, const QPalette& palette);

// Left edge of a line: 0 left (after the icon room), 1 right, 2 centred right of the icon;
// any other alignment starts at 0.
int lineLeft(int32_t alignment, int boxWidth, int lineWidth, int iconRoom);

// The box moved inside the window's inner size and the screen: right and bottom edges
// first, then the left screen edge, then the right screen edge (with 4 pixels to spare).
QRect keepInside(QRect box, QSize inner, int windowScreenLeft, int screenWidth);

// What a tick does: start, delay, show and now in seconds since midnight (a now before
// the start is on the next day).
enum class Tick { Nothing, Show, Hide };
Tick tickAction(double start, double delay, double show, double now, bool visible);

} // namespace kiv::tooltip

// Rules of the self-drawn tooltip.
#include "shell/dialogs/tooltip_rules.h"

namespace kiv::tooltip {

// Decides a tooltip's lines, colours, position and timing from the arguments alone. Nothing is
// remembered between calls, so the caller must keep the start time and whether the tip is visible,
// and pass both to tickAction() at each tick.
QStringList tipLines(const QString& text, const QString& delimiter)
{
    const QStringList parts = delimiter.isEmpty() ? QStringList{text} : text.split(delimiter, Qt::KeepEmptyParts, Qt::CaseSensitive);
    QStringList lines;
    for (const QString& p : parts)
        lines << QStringLiteral("  ") + p + QStringLiteral("  ");
    return lines;
}

QColor oleColor(uint32_t ole, const QPalette& palette)
{
    // Example: 0x000000FF is pure red, while 0x80000018 is system colour 24. Indexes not listed
    // take the window text colour.
    if (ole & 0x80000000u) {
        switch (ole & 0xFF) {
        case 5: return palette.color(QPalette::Base);
        case 8: return palette.color(QPalette::WindowText);
        case 15: return palette.color(QPalette::Button);
        case 23: return palette.color(QPalette::ToolTipText);
        case 24: return palette.color(QPalette::ToolTipBase);
        default: return palette.color(QPalette::WindowText);
        }
    }
    return QColor(int(ole & 0xFF), int((ole >> 8) & 0xFF), int((ole >> 16) & 0xFF));
}

int lineLeft(int32_t alignment, int boxWidth, int lineWidth, int iconRoom)
{
    switch (alignment) {
    case 0: return iconRoom;
    case 1: return boxWidth - lineWidth;
    case 2: return (boxWidth - lineWidth + iconRoom) / 2;
    default: return 0;
    }
}

QRect keepInside(QRect box, QSize inner, int windowScreenLeft, int screenWidth)
{
    // Later steps override earlier ones, so the right screen edge wins when a box cannot meet
    // every limit.
    if (box.left() + box.width() > inner.width())
        box.moveLeft(inner.width() - box.width());
    if (box.top() + box.height() > inner.height())
        box.moveTop(inner.height() - box.height());
    if (windowScreenLeft + box.left() < 0)
        box.moveLeft(-windowScreenLeft);
    const int excess = windowScreenLeft + box.left() + box.width() + 4 - screenWidth;
    if (excess > 0)
        box.moveLeft(box.left() - excess);
    return box;
}

Tick tickAction(double start, double delay, double show, double now, bool visible)
{
    // Example: start 86390, delay 1, show 5. A tick at 3 counts as 86403, past the end at 86396,
    // so the tip hides.
    if (now < start)
        now += 86400;
    if (start + delay + show >= now) {
        if (!visible && start + delay < now)
            return Tick::Show;
        return Tick::Nothing;
    }
    return Tick::Hide;
}

} // namespace kiv::tooltip

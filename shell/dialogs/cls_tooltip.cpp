// The self-drawn tooltip.
#include "shell/dialogs/cls_tooltip.h"

#include "shell/dialogs/tooltip_rules.h"
#include "shell/dialogs/twips.h"

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QScreen>
#include <QStyle>
#include <QTime>
#include <QTimer>
#include <QWidget>

namespace {

QIcon systemIcon(int32_t id, const QWidget* w)
{
    QStyle* s = w->style();
    switch (id) {
    case 32513: return s->standardIcon(QStyle::SP_MessageBoxCritical);
    case 32514: return s->standardIcon(QStyle::SP_MessageBoxQuestion);
    case 32515: return s->standardIcon(QStyle::SP_MessageBoxWarning);
    case 32516: return s->standardIcon(QStyle::SP_MessageBoxInformation);
    default: return QApplication::windowIcon().isNull() ? s->standardIcon(QStyle::SP_DesktopIcon) : QApplication::windowIcon();
    }
}

// n is a reference, so the next search goes on from the number found: a second tip on the same
// host finds 4711 taken and uses 4712 for both its box and its timer.
QString freeName(QWidget* host, const QString& prefix, int& n)
{
    while (host->findChild<QObject*>(prefix + QString::number(n)))
        ++n;
    return prefix + QString::number(n);
}

} // namespace

// Needs an existing QApplication: the filter on it sees the mouse events of the whole program, so
// a press outside the control is noticed too.
clsToolTip::clsToolTip()
{
    m_clock = [] { return QTime::currentTime().msecsSinceStartOfDay() / 1000.0; };
    qApp->installEventFilter(this);
    buttonPressed();
}

// The box and the timer are children of the host, not of this object. If the host went first, it
// deleted them and the guarded pointers are null; otherwise they go here.
clsToolTip::~clsToolTip()
{
    if (qApp)
        qApp->removeEventFilter(this);
    delete m_box.data();
    delete m_timer.data();
}

void clsToolTip::setClock(std::function<double()> secondsSinceMidnight)
{
    m_clock = std::move(secondsSinceMidnight);
}

bool clsToolTip::eventFilter(QObject* watched, QEvent* e)
{
    // Remembers the press until buttonPressed() is asked, so a click shorter than the 100 ms
    // between two ticks still hides the tip.
    if (e->type() == QEvent::MouseButtonPress || e->type() == QEvent::MouseButtonDblClick)
        m_pressed = true;
    // the tip ends when the mouse leaves its control (the mouse itself stays free)
    if (e->type() == QEvent::Leave && m_capture && watched == m_capture.data())
        QTimer::singleShot(0, this, [this, left = QPointer<QWidget>(m_capture)] {
            // Runs after the Leave event is handled. By then another control may hold the tip or
            // the mouse may be back, and in both cases the tip stays.
            if (m_capture && m_capture == left && !m_capture->underMouse())
                ReleaseToolTip();
        });
    return QObject::eventFilter(watched, e);
}

// Whether a mouse button is down or was pressed since the last query; clears the latter.
bool clsToolTip::buttonPressed()
{
    const bool pressed = m_pressed || QGuiApplication::mouseButtons() != Qt::NoButton;
    m_pressed = false;
    return pressed;
}

void clsToolTip::Init(QWidget* host, const std::vector<QPixmap>* imageList)
{
    if (m_host || !host)
        return;
    m_host = host;
    int n = 4711;
    m_box = new QLabel(host);
    m_box->setObjectName(freeName(host, QStringLiteral("ToolTipPicBox"), n));
    m_box->setFrameShape(QFrame::NoFrame);
    m_box->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_box->hide();
    m_timer = new QTimer(host);
    m_timer->setObjectName(freeName(host, QStringLiteral("ToolTipTimer"), n));
    m_timer->setInterval(100);
    connect(m_timer, &QTimer::timeout, this, &clsToolTip::tick);
    m_images = imageList;
    // Comes after the box is made, because applying the defaults also sets the box's font.
    DefaultsSet(0x80000008, 0x80000018, 0x80000008, 1, 10, 0.3f, QStringLiteral("|"), QStringLiteral("MS Sans Serif"),
                8.25f, false, false, false, false);
}

void clsToolTip::DefaultsSet(uint32_t foreColor, uint32_t backColor, uint32_t borderColor, int32_t borderWidth,
                             float timeShow, float timeDelay, const QString& delimiter, const QString& fontName,
                             float fontSize, bool bold, bool italic, bool underline, bool strikethrough)
{
    m_defaults.fore = foreColor;
    m_defaults.back = backColor;
    m_defaults.border = borderColor;
    m_defaults.borderWidth = borderWidth;
    m_defaults.show = timeShow;
    m_defaults.delay = timeDelay;
    m_defaults.delimiter = delimiter;
    QFont f(fontName);
    f.setPointSizeF(fontSize > 0 ? fontSize : 8.25);
    f.setBold(bold);
    f.setItalic(italic);
    f.setUnderline(underline);
    f.setStrikeOut(strikethrough);
    m_defaults.font = f;
    applyDefaults();
}

// Overwrites properties set one by one, and runs at each hiding: a caller's own colours or times
// last for one tip and must be set again for the next.
void clsToolTip::applyDefaults()
{
    m_foreColor = m_defaults.fore;
    m_backColor = m_defaults.back;
    m_borderColor = m_defaults.border;
    m_borderWidth = m_defaults.borderWidth;
    m_timeShow = m_defaults.show;
    m_timeDelay = m_defaults.delay;
    m_delimiter = m_defaults.delimiter;
    if (m_box)
        m_box->setFont(m_defaults.font);
}

void clsToolTip::hideBox()
{
    if (m_timer)
        m_timer->stop();
    if (m_box)
        m_box->hide();
    applyDefaults();
}

void clsToolTip::ReleaseToolTip()
{
    // Cleared first, so a leave check still queued finds no control and does nothing.
    m_capture = nullptr;
    hideBox();
}

// Paints the whole box into a pixmap and starts the timer; tick() shows it later. Each call takes
// a new start time, so the delay counts from the last mouse move. A box already visible stays and
// gets the new picture.
void clsToolTip::ShowToolTip(QWidget* control, const QString& text, float X, float Y, std::optional<int> top,
                             std::optional<int> left, int32_t alignment, int32_t systemIconId, int32_t imageIndex)
{
    if (!m_enabled || !m_host || !m_box || !control)
        return;
    // Drops a press from before this call, which would otherwise hide the tip at the first tick.
    buttonPressed();
    // Outside the control, or nothing to show.
    if (X <= 0 || Y <= 0 || X >= control->width() || Y >= control->height() || text.isEmpty()) {
        ReleaseToolTip();
        return;
    }
    // The control the tip belongs to; leaving it ends the tip. The mouse is never grabbed:
    // a grab would send every later click of the program to this control.
    if (control->isVisible())
        m_capture = control;

    const QStringList lines = kiv::tooltip::tipLines(text, m_delimiter);
    const QFontMetrics fm(m_box->font());
    int widest = 0;
    for (const QString& l : lines)
        widest = std::max(widest, fm.horizontalAdvance(l));
    // Space kept beside the text. A system icon drawn at 10 and 32 wide ends at 42, so 45 leaves 3
    // pixels; an image drawn at 5 ends at its width + 5. The first image's width stands for the
    // whole list.
    int room = 0;
    if (systemIconId >= 1)
        room = 45;
    else if (imageIndex >= 1 && m_images && !m_images->empty())
        room = m_images->front().width() + 5;
    const int h = fm.height();
    const int boxWidth = widest + room;
    // Half a line is spare, a quarter above and a quarter below: two lines of 16 pixels make 40,
    // with text from 4 to 36.
    const int boxHeight = int(lines.size()) * h + h / 2;
    const int gap = kiv::dialogs::twipsToPx(90, control);
    int boxTop = top ? *top : control->y() + control->height() + gap;
    int boxLeft = left ? *left : control->x() + gap;
    // The position so far is in the container's coordinates. The box is a child of the host, so a
    // container deeper inside the host needs the mapping; the host itself does not.
    QWidget* container = control->parentWidget();
    QPoint at(boxLeft, boxTop);
    if (container && container != m_host && m_host->isAncestorOf(container))
        at = container->mapTo(m_host, at);

    const QScreen* screen = m_host->screen();
    const QRect box = kiv::tooltip::keepInside(QRect(at, QSize(boxWidth, boxHeight)), m_host->size(),
                                               m_host->mapToGlobal(QPoint(0, 0)).x(),
                                               screen ? screen->geometry().width() : 1 << 20);

    const QPalette pal = m_host->palette();
    QPixmap pm(std::max(1, boxWidth), std::max(1, boxHeight));
    pm.fill(kiv::tooltip::oleColor(m_backColor, pal));
    {
        // The inner block ends the painter before the pixmap is handed to the label.
        QPainter p(&pm);
        p.setFont(m_box->font());
        if (systemIconId >= 1)
            systemIcon(systemIconId, m_host).paint(&p, QRect(10, 10, 32, 32));
        else if (imageIndex >= 1 && m_images && imageIndex <= int(m_images->size()))
            p.drawPixmap(5, 5, (*m_images)[size_t(imageIndex - 1)]);
        p.setPen(kiv::tooltip::oleColor(m_foreColor, pal));
        int y = h / 4;
        for (const QString& l : lines) {
            const int x = kiv::tooltip::lineLeft(alignment, boxWidth, fm.horizontalAdvance(l), room);
            p.drawText(QPoint(x, y + fm.ascent()), l);
            y += h;
        }
        p.setPen(kiv::tooltip::oleColor(m_borderColor, pal));
        p.setBrush(Qt::NoBrush);
        // Each pass draws one pixel further in. The outline covers one pixel more than the
        // rectangle's size, hence the - 1: at width 100, pass 1 spans pixels 1 to 98.
        for (int i = 0; i < m_borderWidth; ++i)
            p.drawRect(QRect(i, i, boxWidth - 1 - 2 * i, boxHeight - 1 - 2 * i));
    }
    m_box->setPixmap(pm);
    m_box->setGeometry(box);
    m_start = m_clock();
    m_timer->setInterval(100);
    m_timer->start();
}

void clsToolTip::tick()
{
    if (!m_box || !m_timer)
        return;
    switch (kiv::tooltip::tickAction(m_start, m_timeDelay, m_timeShow, m_clock(), m_box->isVisible())) {
    case kiv::tooltip::Tick::Show:
        m_box->show();
        m_box->raise();
        break;
    case kiv::tooltip::Tick::Hide:
        hideBox();
        break;
    case kiv::tooltip::Tick::Nothing:
        break;
    }
    // Comes last so that a press also hides a box shown in this very tick. The timer stops with
    // it, and the tip stays away until the next ShowToolTip().
    if (buttonPressed())
        hideBox();
}

/*
 * Walks a shown window's widget tree and measures it with the same fonts and style metrics Qt
 * draws with. collect() gathers the visible controls; geometryFaults() checks each one's place,
 * size and caption, then compares siblings, and clickableButtons() filters the same list.
 * cutColumns() works on a table's model instead, so it also measures cells that are scrolled away.
 * clickAtCentre() scrolls the button into view, sends a native press and learns through an
 * application event filter which widget got it. Nothing is kept between calls, but the click
 * functions run the event loop, so widgets may change or vanish during them.
 */
#include "tests/common/window_checks.h"

#include "shell/windows/window_fit.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScreen>
#include <QScrollBar>
#include <QSplitter>
#include <QStatusBar>
#include <QStyle>
#include <QStyleOption>
#include <QTableView>
#include <QTabBar>
#include <QTest>
#include <QTextDocument>
#include <QToolBar>
#include <QToolButton>
#include <QWindow>
#include <algorithm>

namespace kivtest {
namespace {

// Depth first, a parent before its children. The widget passed in is not added itself: the caller
// lists it, so the window under test never appears in its own list.
void collect(QWidget* w, std::vector<QWidget*>& out)
{
    if (auto* sa = qobject_cast<QScrollArea*>(w)) {
        // Only the page is followed, so the viewport and the scroll bars stay out of the list. An
        // area with no page, or a hidden one, adds nothing.
        if (QWidget* page = sa->widget(); page && page->isVisible()) {
            out.push_back(page);
            collect(page, out);
        }
        return;
    }
    // Such a widget has been listed by the caller, but its inside is not entered.
    if (kiv::windows::isComposite(w) || qobject_cast<QMdiArea*>(w))
        return;
    for (QObject* o : w->children()) {
        auto* c = qobject_cast<QWidget*>(o);
        // A dialog or popup can be a child object and still be a window of its own, with its own
        // coordinates, so it is left out.
        if (!c || c->isWindow() || !c->isVisible())
            continue;
        out.push_back(c);
        collect(c, out);
    }
}

// The page a scroll area scrolls.
bool isScrollPage(const QWidget* w)
{
    // QScrollArea reparents its page to the viewport, so the area is the grandparent. The
    // comparison with widget() rules out other children of the viewport.
    const QWidget* viewport = w->parentWidget();
    auto* area = viewport ? qobject_cast<const QScrollArea*>(viewport->parentWidget()) : nullptr;
    return area && area->widget() == w;
}

// The client area a control must lie in: the window, or the scrolled page it is on (a page
// itself scrolls and lies where it is scrolled to: null).
QWidget* clientOf(QWidget* c, QWidget* window)
{
    if (isScrollPage(c))
        return nullptr;
    // The walk goes upwards, so with nested scroll areas the innermost page is the client area.
    // The window applies only when no page lies between.
    for (QWidget* p = c->parentWidget(); p && p != window; p = p->parentWidget())
        if (isScrollPage(p))
            return p;
    return window;
}

QString plain(QString text)
{
    // a mnemonic marker is not shown ("&&" shows one ampersand)
    text.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    // The double ampersands are parked as \x01 by now, or this would remove them too: "A&&B &Go"
    // becomes "A\x01B &Go", then "A\x01B Go", and at last "A&B Go".
    text.remove(QLatin1Char('&'));
    text.replace(QLatin1Char('\x01'), QLatin1Char('&'));
    return text;
}

// Lines stand below each other, so the widest one decides, not their sum. Empty text gives 0.
int widestLine(const QFontMetrics& fm, const QString& text)
{
    int widest = 0;
    for (const QString& line : text.split(QLatin1Char('\n')))
        widest = std::max(widest, fm.horizontalAdvance(line));
    return widest;
}

// Why the control's caption does not show whole, or empty when it does.
QString captionFault(QWidget* c)
{
    // The first matching class decides and returns; a widget of any other kind gives an empty
    // string, which callers read as no fault.
    const QFontMetrics fm(c->font());
    QStyle* st = c->style();
    if (auto* l = qobject_cast<QLabel*>(c)) {
        if (l->text().isEmpty() || !l->pixmap().isNull())
            return {};
        QString text = l->text();
        // Tags take no room on screen, so rich text is measured by what is left after rendering. A
        // label set to PlainText shows its tags literally and is measured with them.
        if (Qt::mightBeRichText(text) && l->textFormat() != Qt::PlainText) {
            QTextDocument doc;
            doc.setDefaultFont(l->font());
            doc.setHtml(text);
            text = doc.toPlainText();
        }
        // QLabel treats an ampersand as a mnemonic marker only when it has a buddy; without one it
        // is drawn and counts.
        if (l->buddy())
            text = plain(text);
        // A negative indent is QLabel's "not set" and must not add room. With contents 100 px
        // wide, margin 2 and indent -1, the room is 100 - 4 - 0 = 96.
        const int room = l->contentsRect().width() - 2 * l->margin() - std::max(0, l->indent());
        if (l->wordWrap()) {
            // Wrapped text breaks to fit the width, so here the height it needs at the present
            // width is what counts.
            const int need = l->heightForWidth(l->width());
            if (need > l->height())
                return QStringLiteral("wrapped text needs %1 px high, has %2").arg(need).arg(l->height());
            return {};
        }
        const int need = widestLine(fm, text);
        if (need > room)
            return QStringLiteral("text needs %1 px, has %2").arg(need).arg(room);
        const int lines = int(text.count(QLatin1Char('\n'))) + 1;
        // Two pixels of tolerance: two lines of 15 px need 30 and still pass in a contents height
        // of 28, but not in 27.
        if (fm.height() * lines > l->contentsRect().height() + 2)
            return QStringLiteral("text needs %1 px high, has %2").arg(fm.height() * lines).arg(l->contentsRect().height());
        return {};
    }
    if (auto* b = qobject_cast<QAbstractButton*>(c)) {
        const QString text = plain(b->text());
        if (text.isEmpty())
            return {};
        int need = widestLine(fm, text);
        if (!b->icon().isNull())
            need += b->iconSize().width() + 4;
        // Each kind spends its width differently: check boxes and radio buttons on the indicator
        // and its gap, others on the button margin and a frame on both sides. With text 60, margin
        // 6 and frame 2, a push button needs 60 + 6 + 4 = 70 px.
        if (qobject_cast<QCheckBox*>(b))
            need += st->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, b)
                + st->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, nullptr, b);
        else if (qobject_cast<QRadioButton*>(b))
            need += st->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth, nullptr, b)
                + st->pixelMetric(QStyle::PM_RadioButtonLabelSpacing, nullptr, b);
        else
            need += st->pixelMetric(QStyle::PM_ButtonMargin, nullptr, b)
                + 2 * st->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, b);
        if (need > b->width())
            return QStringLiteral("caption needs %1 px, has %2").arg(need).arg(b->width());
        return {};
    }
    if (auto* box = qobject_cast<QComboBox*>(c)) {
        // the entry shown (a chosen item or a message in its place)
        const QString text = box->currentText();
        if (text.isEmpty())
            return {};
        QStyleOptionComboBox opt;
        opt.initFrom(box);
        opt.editable = box->isEditable();
        opt.currentText = text;
        // The style is asked for the edit field because the arrow and the frame take part of the
        // box; the full width would let cut entries pass.
        const QRect field = st->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, box);
        int need = fm.horizontalAdvance(text);
        if (!box->itemIcon(box->currentIndex()).isNull())
            need += box->iconSize().width() + 4;
        if (box->isEditable())
            need += 4;   // the editor's own margins
        if (need > field.width())
            return QStringLiteral("entry \"%1\" needs %2 px, has %3").arg(text).arg(need).arg(field.width());
        return {};
    }
    if (auto* g = qobject_cast<QGroupBox*>(c)) {
        if (g->title().isEmpty())
            return {};
        QStyleOptionGroupBox opt;
        opt.initFrom(g);
        opt.text = g->title();
        opt.lineWidth = 1;
        opt.subControls = QStyle::SC_GroupBoxLabel | QStyle::SC_GroupBoxFrame;
        opt.textAlignment = g->alignment();
        const QRect label = st->subControlRect(QStyle::CC_GroupBox, &opt, QStyle::SC_GroupBoxLabel, g);
        const int need = widestLine(fm, plain(g->title()));
        // The title starts where the style puts the label, so that offset counts: a label at x 8
        // with a 95 px title needs 103 px and is a fault in a box 100 px wide.
        if (label.x() + need > g->width())
            return QStringLiteral("title needs %1 px, has %2").arg(label.x() + need).arg(g->width());
        return {};
    }
    if (auto* v = qobject_cast<QAbstractItemView*>(c)) {
        // column captions of a visible horizontal header
        QHeaderView* h = nullptr;
        if (auto* hv = v->findChild<QHeaderView*>(QString(), Qt::FindDirectChildrenOnly); hv && hv->orientation() == Qt::Horizontal)
            h = hv;
        // A table view has a vertical header as well, and a search for one child may return that,
        // so all direct header children are looked at for a horizontal one.
        for (QHeaderView* hv : v->findChildren<QHeaderView*>(QString(), Qt::FindDirectChildrenOnly))
            if (hv->orientation() == Qt::Horizontal)
                h = hv;
        if (!h || !h->isVisible() || !h->model())
            return {};
        const QFontMetrics hfm(h->font());
        const int margin = 2 * h->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, h);
        QStringList cut;
        for (int s = 0; s < h->count(); ++s) {
            // A section that is hidden or has no width shows no caption, so there is nothing to
            // cut.
            if (h->isSectionHidden(s) || h->sectionSize(s) == 0)
                continue;
            const QString text = h->model()->headerData(s, Qt::Horizontal, Qt::DisplayRole).toString();
            if (text.isEmpty())
                continue;
            const int need = widestLine(hfm, text) + margin;
            if (need > h->sectionSize(s))
                cut << QStringLiteral("column \"%1\" needs %2 px, has %3").arg(text).arg(need).arg(h->sectionSize(s));
        }
        // Joining an empty list gives an empty string, so a header with no cut column reports no
        // fault.
        return cut.join(QStringLiteral("; "));
    }
    return {};
}

// Names must match exactly, and an entry excuses every pair of siblings bearing its two names, not
// one particular pair.
bool intended(const std::vector<IntendedOverlap>& list, const QWidget* a, const QWidget* b)
{
    for (const IntendedOverlap& o : list) {
        const QString f = QString::fromLatin1(o.first), s = QString::fromLatin1(o.second);
        if ((a->objectName() == f && b->objectName() == s) || (a->objectName() == s && b->objectName() == f))
            return true;
    }
    return false;
}

// Access to a sender's connection count.
struct Receivers : QObject {
    // QObject::receivers() is protected. Naming it through a derived class is allowed and yields a
    // pointer to a QObject member, which can then be called on any object, so no Receivers is ever
    // created.
    static int of(const QObject* o, const char* signal) { return (o->*(&Receivers::receivers))(signal); }
};

} // namespace

std::vector<QWidget*> visibleControls(QWidget* window)
{
    std::vector<QWidget*> out;
    if (window)
        collect(window, out);
    return out;
}

// Built from the control upwards, so each part is prepended; the window itself gives an empty
// path. Names starting with "qt_" are Qt's internal ones and are replaced like missing ones: the
// second QPushButton of Frame4 becomes "Frame4/QPushButton#1".
QString controlPath(const QWidget* w, const QWidget* window)
{
    QStringList parts;
    for (const QWidget* p = w; p && p != window; p = p->parentWidget()) {
        QString n = p->objectName();
        if (n.isEmpty() || n.startsWith(QLatin1String("qt_"))) {
            int index = 0;
            if (const QWidget* parent = p->parentWidget())
                for (QObject* o : parent->children()) {
                    if (o == p)
                        break;
                    // Counts earlier siblings of exactly the same class, named or hidden ones
                    // included, so the index depends on the order of creation or stacking.
                    if (o->metaObject() == p->metaObject())
                        ++index;
                }
            n = QStringLiteral("%1#%2").arg(QString::fromLatin1(p->metaObject()->className())).arg(index);
        }
        parts.prepend(n);
    }
    return parts.join(QLatin1Char('/'));
}

QStringList cutColumns(QTableView* view)
{
    QStringList faults;
    const QAbstractItemModel* m = view ? view->model() : nullptr;
    if (!m)
        return faults;
    const QHeaderView* h = view->horizontalHeader();
    const int headerMargin = h->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, h);
    // Qt's styles draw item text with the focus frame margin plus one pixel on each side.
    const int cellMargin = view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1;
    const bool wraps = h->defaultAlignment() & Qt::TextWordWrap;
    for (int c = 0; c < m->columnCount(); ++c) {
        if (view->isColumnHidden(c))
            continue;
        const int width = view->columnWidth(c);
        const QString caption = m->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
        const QFontMetrics hf(h->font());
        // A wrapping header can break "Serial number" between the words, so each word must fit
        // alone; without wrapping the whole line must.
        for (const QString& line : caption.split(QLatin1Char('\n')))
            for (const QString& part : wraps ? line.split(QLatin1Char(' '), Qt::SkipEmptyParts) : QStringList{line})
                if (hf.horizontalAdvance(part) + 2 * headerMargin > width)
                    faults << QStringLiteral("column %1 (%2 px): caption \"%3\" needs %4 px")
                                  .arg(c).arg(width).arg(part).arg(hf.horizontalAdvance(part) + 2 * headerMargin);
        for (int r = 0; r < m->rowCount(); ++r) {
            const QModelIndex i = m->index(r, c);
            const QString text = m->data(i, Qt::DisplayRole).toString();
            if (text.isEmpty())
                continue;
            // A font given by the model replaces the view's font for that cell, so a bold cell is
            // measured in bold.
            const QVariant font = m->data(i, Qt::FontRole);
            const QFontMetrics cf(font.isValid() ? font.value<QFont>() : view->font());
            int need = 2 * cellMargin;
            for (const QString& line : text.split(QLatin1Char('\n')))
                need = std::max(need, cf.horizontalAdvance(line) + 2 * cellMargin);
            // The check box comes before the text with margins of its own: text 50 with margin 3
            // needs 56, and a 13 px indicator makes it 56 + 13 + 6 = 75.
            if (m->data(i, Qt::CheckStateRole).isValid())
                need += view->style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, view) + 2 * cellMargin;
            if (need > width)
                faults << QStringLiteral("column %1 (%2 px), row %3: \"%4\" needs %5 px")
                              .arg(c).arg(width).arg(r).arg(text).arg(need);
        }
    }
    return faults;
}

QStringList geometryFaults(QWidget* window, const std::vector<IntendedOverlap>& intendedOverlaps)
{
    QStringList faults;
    const std::vector<QWidget*> controls = visibleControls(window);
    auto name = [window](const QWidget* w) { return controlPath(w, window); };
    for (QWidget* c : controls) {
        // Null for a scrolled page, which may rightly be larger than its viewport; its size and
        // caption are still checked below.
        QWidget* client = clientOf(c, window);
        const QRect inClient(client ? c->mapTo(client, QPoint(0, 0)) : QPoint(), c->size());
        if (client && !client->rect().contains(inClient))
            faults << QStringLiteral("%1: lies at %2,%3 %4x%5 outside the client area %6x%7")
                          .arg(name(c)).arg(inClient.x()).arg(inClient.y()).arg(inClient.width())
                          .arg(inClient.height()).arg(client->width()).arg(client->height());
        // A widget without a hint reports -1 x -1 and so passes. A policy of Ignored tells layouts
        // to disregard the hint, so that direction is not held against it.
        const QSize hint = c->minimumSizeHint();
        const QSizePolicy sp = c->sizePolicy();
        const bool wideEnough = sp.horizontalPolicy() == QSizePolicy::Ignored || c->width() >= hint.width();
        const bool highEnough = sp.verticalPolicy() == QSizePolicy::Ignored || c->height() >= hint.height();
        if (!wideEnough || !highEnough)
            faults << QStringLiteral("%1: %2x%3 is smaller than its minimum size hint %4x%5")
                          .arg(name(c)).arg(c->width()).arg(c->height()).arg(hint.width()).arg(hint.height());
        if (const QString why = captionFault(c); !why.isEmpty())
            faults << QStringLiteral("%1: %2").arg(name(c), why);
    }
    // siblings
    for (size_t i = 0; i < controls.size(); ++i)
        for (size_t j = i + 1; j < controls.size(); ++j) {
            QWidget* a = controls[i];
            QWidget* b = controls[j];
            // Geometry is relative to the parent, so only rectangles of the same parent compare.
            // Neighbours that touch do not intersect: 10 px wide at x 0 covers 0 to 9, and the
            // next may start at 10.
            if (a->parentWidget() != b->parentWidget() || !a->geometry().intersects(b->geometry()))
                continue;
            if (intended(intendedOverlaps, a, b))
                continue;
            const QRect both = a->geometry() & b->geometry();
            faults << QStringLiteral("%1 and %2 overlap in %3x%4")
                          .arg(name(a), name(b)).arg(both.width()).arg(both.height());
        }
    return faults;
}

// Check boxes are left out although they are buttons too. A button inside a composite control is
// not offered, since visibleControls() does not enter those.
std::vector<QAbstractButton*> clickableButtons(QWidget* window)
{
    std::vector<QAbstractButton*> out;
    for (QWidget* c : visibleControls(window)) {
        auto* b = qobject_cast<QAbstractButton*>(c);
        if (!b || !b->isEnabled() || qobject_cast<QCheckBox*>(b))
            continue;
        if (qobject_cast<QPushButton*>(b) || qobject_cast<QRadioButton*>(b) || qobject_cast<QToolButton*>(b))
            out.push_back(b);
    }
    return out;
}

// This counts connections, not distinct receivers: one slot connected to both clicked and toggled
// adds two.
int clickHandlers(QAbstractButton* b)
{
    return Receivers::of(b, SIGNAL(clicked(bool))) + Receivers::of(b, SIGNAL(toggled(bool)))
        + Receivers::of(b, SIGNAL(pressed())) + Receivers::of(b, SIGNAL(released()));
}

namespace {
// Notes the first widget a mouse press is delivered to.
class PressWatch : public QObject {
public:
    // Turns null if the press handler deletes the widget, so that clickAtCentre() never follows a
    // dangling pointer.
    QPointer<QWidget> reached;
    bool eventFilter(QObject* o, QEvent* e) override
    {
        // Installed on the application, the filter also sees the press arrive at the native
        // window, which is no QWidget and is passed over. A press that a widget ignores travels on
        // to its parents, so only the first is kept.
        if (e->type() == QEvent::MouseButtonPress && !reached)
            if (auto* w = qobject_cast<QWidget*>(o))
                reached = w;
        // The event must go on to its target, or the watched click would have no effect.
        return false;
    }
};
} // namespace

// Sub-windows are raised first, then the areas are scrolled from the innermost outwards, so each
// outer one works with the position the inner scrolling has left.
void bringIntoView(QWidget* w)
{
    // the window in front, as a user brings it there when another one lies over it
    for (QWidget* p = w->parentWidget(); p; p = p->parentWidget())
        if (auto* frame = qobject_cast<QMdiSubWindow*>(p)) {
            frame->raise();
            if (QMdiArea* mdi = frame->mdiArea(); mdi && mdi->activeSubWindow() != frame)
                mdi->setActiveSubWindow(frame);
        }
    for (QWidget* p = w->parentWidget(); p; p = p->parentWidget()) {
        if (auto* sa = qobject_cast<QScrollArea*>(p)) {
            sa->ensureWidgetVisible(w, 4, 4);
        } else if (auto* mdi = qobject_cast<QMdiArea*>(p)) {
            // as a user scrolls the client area until the control shows (the scroll range
            // follows the window's last move or resize once its events are done)
            for (int round = 0; round < 3; ++round) {
                QApplication::processEvents();
                QWidget* view = mdi->viewport();
                const QRect r(w->mapTo(view, QPoint(0, 0)), w->size());
                const QRect room = view->rect().adjusted(4, 4, -4, -4);
                int dx = 0, dy = 0;
                if (r.right() > room.right())
                    dx = r.right() - room.right();
                // Checked after the right edge, so the left edge wins when the control is too
                // wide. In a room from 4 to 195, a control at 150 to 249 gives dx 54; one at 10 to
                // 309 first gives 114, which would put its left at -104, so dx becomes 6. The
                // vertical part works alike.
                if (r.left() - dx < room.left())
                    dx = r.left() - room.left();
                if (r.bottom() > room.bottom())
                    dy = r.bottom() - room.bottom();
                if (r.top() - dy < room.top())
                    dy = r.top() - room.top();
                if (dx)
                    mdi->horizontalScrollBar()->setValue(mdi->horizontalScrollBar()->value() + dx);
                if (dy)
                    mdi->verticalScrollBar()->setValue(mdi->verticalScrollBar()->value() + dy);
                // Scroll bars clamp to their range, so one round may fall short and the next tries
                // again with the updated range. After three rounds the control is left where it
                // is.
                if (!dx && !dy)
                    break;
            }
        }
    }
    QApplication::processEvents();
}

QRect visiblePart(QWidget* w)
{
    if (!w || !w->isVisible())
        return {};
    QRect seen(w->mapToGlobal(QPoint(0, 0)), w->size());
    // Only ancestors cut the rectangle; a sibling or another window lying over w is not taken into
    // account.
    for (QWidget* p = w->parentWidget(); p; p = p->parentWidget())
        seen &= QRect(p->mapToGlobal(QPoint(0, 0)), p->size());
    if (QScreen* s = w->screen())
        seen &= s->geometry();
    if (seen.isEmpty())
        return {};
    // Back to w's own coordinates: w at 100,50 sized 80x20, cut on the left at x 120, leaves
    // 120,50 60x20 and returns 20,0 60x20.
    return seen.translated(-w->mapToGlobal(QPoint(0, 0)));
}

PressReach clickAtCentre(QAbstractButton* b)
{
    // what the window still had to do (a fit after the last click, the window system's
    // answers) is done before the mouse goes down, as it is for a user
    QPointer<QAbstractButton> guard(b);
    // The wait runs the event loop, in which the button may be deleted; the guard notices, and the
    // result then says that nothing was reached.
    QTest::qWait(20);
    if (!guard)
        return {};
    bringIntoView(b);
    QWidget* top = b->window();
    QWindow* native = top->windowHandle();
    if (!native)
        return {};
    const QPoint global = b->mapToGlobal(b->rect().center());
    // The native window has its own coordinates, so the point goes through global ones. It is
    // computed after bringIntoView(), since scrolling moves the button.
    const QPoint at = native->mapFromGlobal(global);
    PressWatch watch;
    qApp->installEventFilter(&watch);
    QTest::mouseMove(native, at);
    QTest::mousePress(native, Qt::LeftButton, {}, at);
    PressReach r;
    // Read before the release, because the release is what fires clicked, and its handler may
    // delete the button or close the window.
    if (QWidget* w = watch.reached.data()) {
        r.onButton = w == b;
        r.reached = controlPath(w, top);
        // The path is empty when the press landed on the top-level window itself; its class name
        // keeps that apart from no widget at all.
        if (r.reached.isEmpty())
            r.reached = QString::fromLatin1(w->metaObject()->className());
    }
    qApp->removeEventFilter(&watch);
    QTest::mouseRelease(native, Qt::LeftButton, {}, at);
    return r;
}

} // namespace kivtest

#include "shell/windows/window_fit.h"

#include "shell/windows/child_frame.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QPointer>
#include <QProgressBar>
#include <QRadioButton>
#include <QScrollArea>
#include <QSplitter>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QVariant>
#include <QToolBar>
#include <algorithm>
#include <vector>

namespace kiv::windows {

bool isComposite(const QWidget* w)
{
    return qobject_cast<const QComboBox*>(w) || qobject_cast<const QAbstractSpinBox*>(w)
        || qobject_cast<const QAbstractButton*>(w) || qobject_cast<const QLabel*>(w)
        || qobject_cast<const QLineEdit*>(w) || qobject_cast<const QTabBar*>(w)
        || qobject_cast<const QAbstractScrollArea*>(w) || qobject_cast<const QMenuBar*>(w)
        || qobject_cast<const QToolBar*>(w) || qobject_cast<const QProgressBar*>(w)
        || qobject_cast<const QStatusBar*>(w);
}

namespace {

QList<QWidget*> childWidgets(const QWidget* w)
{
    QList<QWidget*> out;
    for (QObject* o : w->children())
        if (auto* c = qobject_cast<QWidget*>(o); c && !c->isWindow())
            out << c;
    return out;
}

// Containers that place their children themselves, as a layout would.
bool placesItsChildren(const QWidget* w)
{
    return qobject_cast<const QSplitter*>(w) || qobject_cast<const QMdiSubWindow*>(w)
        || qobject_cast<const QTabWidget*>(w);
}

// Placed by hand: a child of a container without a layout that places its children itself.
bool placedByHand(const QWidget* c)
{
    const QWidget* p = c->parentWidget();
    return p && !c->isWindow() && !p->layout() && !isComposite(p) && !placesItsChildren(p);
}

// The size the widget's own contents need (its children placed by hand aside).
QSize ownNeed(QWidget* w)
{
    QSize need = w->minimumSizeHint();
    need = QSize(std::max(0, need.width()), std::max(0, need.height()));
    // a wrapped text placed by hand keeps its width and grows down (a layout does that itself)
    if (auto* l = qobject_cast<QLabel*>(w); l && l->wordWrap() && !l->text().isEmpty() && placedByHand(l))
        need.setHeight(std::max(need.height(), l->heightForWidth(std::max(w->width(), need.width()))));
    // a combo box shows its longest entry whole (its minimum hint holds only a few letters)
    if (auto* box = qobject_cast<QComboBox*>(w); box && box->count() > 0)
        need.setWidth(std::max(need.width(), box->sizeHint().width()));
    const QSizePolicy sp = w->sizePolicy();
    if (sp.horizontalPolicy() == QSizePolicy::Ignored)
        need.setWidth(0);
    if (sp.verticalPolicy() == QSizePolicy::Ignored)
        need.setHeight(0);
    return need;
}

// Raises an explicit minimum or maximum that is smaller than need; a widget nobody lays out
// grows to it.
void applyNeed(QWidget* w, QSize need, bool top)
{
    if (w->maximumWidth() < need.width())
        w->setMaximumWidth(need.width());
    if (w->maximumHeight() < need.height())
        w->setMaximumHeight(need.height());
    // the window itself gets no minimum of its own: its mode may show less later
    const bool inLayout = !top && !w->isWindow() && w->parentWidget() && !placedByHand(w);
    const QSize hinted = w->minimumSizeHint();
    if ((w->minimumWidth() > 0 || (inLayout && hinted.width() < need.width())) && w->minimumWidth() < need.width())
        w->setMinimumWidth(need.width());
    if ((w->minimumHeight() > 0 || (inLayout && hinted.height() < need.height())) && w->minimumHeight() < need.height())
        w->setMinimumHeight(need.height());
    if (!inLayout && !(top && !w->isWindow()) && (w->width() < need.width() || w->height() < need.height()))
        w->resize(w->size().expandedTo(need));
}

// An option button or check box answers a click on its mark and caption only: it is no
// wider than they are, so that a click anywhere on it lands there.
void clickableWhereShown(QWidget* w)
{
    if (!qobject_cast<QRadioButton*>(w) && !qobject_cast<QCheckBox*>(w))
        return;
    const int wide = w->sizeHint().width();
    if (placedByHand(w)) {
        if (w->width() > wide && w->minimumWidth() <= wide)
            w->resize(wide, w->height());
    } else if (w->sizePolicy().horizontalPolicy() != QSizePolicy::Maximum
               && w->sizePolicy().horizontalPolicy() != QSizePolicy::Fixed) {
        QSizePolicy sp = w->sizePolicy();
        sp.setHorizontalPolicy(QSizePolicy::Maximum);
        w->setSizePolicy(sp);
    }
}

bool overlaps(int a0, int a1, int b0, int b1) { return a0 < b1 && b0 < a1; }

// Twips turned to pixels may let neighbours share a pixel or two.
constexpr int kRounding = 2;

struct Placed {
    QWidget* w;
    QRect old;
};

// Moves the siblings right of (below) a grown control along so that each keeps its gap.
void pushAlong(std::vector<Placed>& placed, bool horizontal)
{
    auto start = [horizontal](const QRect& r) { return horizontal ? r.x() : r.y(); };
    auto end = [horizontal](const QRect& r) { return horizontal ? r.x() + r.width() : r.y() + r.height(); };
    auto across0 = [horizontal](const QRect& r) { return horizontal ? r.y() : r.x(); };
    auto across1 = [horizontal](const QRect& r) { return horizontal ? r.y() + r.height() : r.x() + r.width(); };
    std::stable_sort(placed.begin(), placed.end(),
                     [&](const Placed& a, const Placed& b) { return start(a.old) < start(b.old); });
    for (size_t i = 0; i < placed.size(); ++i) {
        const QRect now = placed[i].w->geometry();
        const QRect was = placed[i].old;
        if (end(now) <= end(was))
            continue;
        for (size_t j = i + 1; j < placed.size(); ++j) {
            const QRect other = placed[j].w->geometry();
            const QRect otherWas = placed[j].old;
            // only what lay beyond the control (a pixel or two of rounding aside), side by side with
            // it where the window placed them or where the fit has put them (a control grown wide
            // reaches under its neighbour's column)
            if (start(otherWas) < end(was) - kRounding
                || (!overlaps(across0(was), across1(was), across0(otherWas), across1(otherWas))
                    && !overlaps(across0(now), across1(now), across0(other), across1(other))))
                continue;
            const int wanted = end(now) + std::max(0, start(otherWas) - end(was));
            if (start(other) < wanted)
                placed[j].w->move(horizontal ? QPoint(wanted, other.y()) : QPoint(other.x(), wanted));
        }
    }
}

QSize fit(QWidget* w, bool top = false);

// Where the window placed a control and where the last fit left it: a fit starts again from
// the window's place, so that fitting twice moves nothing twice. A control the window has
// moved since keeps its new place; one the window only resized (stretched to its width, say)
// goes back to its place and keeps the window's size.
const char* const kPlacedAt = "kivFitPlacedAt";
const char* const kFittedTo = "kivFitFittedTo";

void backToWindowsPlace(QWidget* c)
{
    const QVariant placedAt = c->property(kPlacedAt);
    if (!placedAt.isValid())
        return;
    const QRect fitted = c->property(kFittedTo).toRect();
    const QRect placed = placedAt.toRect();
    if (c->pos() == fitted.topLeft()) {
        const int w = c->width() == fitted.width() ? placed.width() : c->width();
        const int h = c->height() == fitted.height() ? placed.height() : c->height();
        c->setGeometry(QRect(placed.topLeft(), QSize(w, h)));
    }
    c->setProperty(kPlacedAt, QVariant());
    c->setProperty(kFittedTo, QVariant());
}

void noteFitted(const Placed& p)
{
    if (p.w->geometry() == p.old)
        return;
    p.w->setProperty(kPlacedAt, p.old);
    p.w->setProperty(kFittedTo, p.w->geometry());
}

// Fits the hand-placed children of w and returns the size they need of it.
QSize fitPlacedChildren(QWidget* w, const QList<QWidget*>& children)
{
    std::vector<Placed> placed;
    QRect oldBound;
    for (QWidget* c : children)
        if (!c->isHidden()) {
            backToWindowsPlace(c);
            placed.push_back({c, c->geometry()});
            oldBound |= c->geometry();
        }
    for (QWidget* c : children)
        fit(c);
    if (placed.empty())
        return {};
    pushAlong(placed, true);
    pushAlong(placed, false);
    for (const Placed& p : placed)
        noteFitted(p);
    QRect bound;
    for (const Placed& p : placed)
        bound |= p.w->geometry();
    auto margin = [](int size, int oldEnd, int first) {
        const int kept = size - oldEnd;
        return kept >= 0 ? std::min(kept, 16) : std::clamp(first, 0, 8);
    };
    const int right = margin(w->width(), oldBound.x() + oldBound.width(), oldBound.x());
    const int bottom = margin(w->height(), oldBound.y() + oldBound.height(), std::min(oldBound.x(), 8));
    return {bound.x() + bound.width() + right, bound.y() + bound.height() + bottom};
}

QSize fit(QWidget* w, bool top)
{
    if (!w)
        return {};
    QSize need = ownNeed(w);
    if (auto* sa = qobject_cast<QScrollArea*>(w)) {
        // the scrolled page keeps its own size; the area scrolls
        if (QWidget* page = sa->widget())
            fit(page);
    } else if (!isComposite(w) && !qobject_cast<QMdiArea*>(w)) {
        const QList<QWidget*> children = childWidgets(w);
        const bool byHand = !w->layout() && !placesItsChildren(w);
        if (byHand)
            need = need.expandedTo(fitPlacedChildren(w, children));
        else
            for (QWidget* c : children)
                fit(c);
        if (w->layout()) {
            w->layout()->invalidate();
            need = need.expandedTo(ownNeed(w));
            // a wrapped text in the layout needs more height at the width it gets than the
            // layout's minimum holds; a parent's layout sees that itself, the window does not
            if ((top || placedByHand(w)) && w->layout()->hasHeightForWidth())
                need.setHeight(std::max(need.height(), w->heightForWidth(std::max(w->width(), need.width()))));
        }
    }
    applyNeed(w, need, top);
    clickableWhereShown(w);
    return need;
}

// Fits the window again once its layout changed (a mode shows more, a caption grew), after
// the change is done.
class FitAgain : public QObject {
public:
    explicit FitAgain(QWidget* window) : QObject(window), m_window(window)
    {
        setObjectName(QStringLiteral("kivFitAgain"));
        window->installEventFilter(this);
    }

    // The layout requests a fit posts itself come before the event posted here: until it
    // arrives they are the fit's own and ask for no fit again (else a shown window would be
    // fitted at every pass of the event loop).
    void fitted()
    {
        m_ownRequests = true;
        QMetaObject::invokeMethod(this, [this] { m_ownRequests = false; }, Qt::QueuedConnection);
    }

    bool eventFilter(QObject* watched, QEvent* e) override
    {
        if (watched == m_window && e->type() == QEvent::LayoutRequest && m_ownRequests)
            return false;
        if (watched == m_window && (e->type() == QEvent::LayoutRequest || e->type() == QEvent::Show) && !m_pending) {
            m_pending = true;
            QTimer::singleShot(0, this, [this] {
                m_pending = false;
                if (m_window && m_window->isVisible()) {
                    fitToContents(m_window);
                    // the first fit after the show, in the final fonts: the window still opens
                    if (m_window->property("kivOpening").toBool()) {
                        m_window->setProperty("kivOpening", QVariant());
                        if (QMdiSubWindow* frame = childFrame(m_window)) {
                            growToShowScrolledPages(frame, m_window);
                            keepFrameInView(frame);
                        }
                    }
                }
            });
        }
        return false;
    }

private:
    QPointer<QWidget> m_window;
    bool m_pending = false;
    bool m_ownRequests = false;
};

} // namespace

void fitToContents(QWidget* window)
{
    if (!window)
        return;
    QObject* found = window->findChild<QObject*>(QStringLiteral("kivFitAgain"), Qt::FindDirectChildrenOnly);
    FitAgain* again = found ? static_cast<FitAgain*>(found) : new FitAgain(window);
    window->ensurePolished();
    const QSize need = fit(window, true);
    if (QMdiSubWindow* frame = childFrame(window)) {
        const QSize want =
            window->size().expandedTo(window->minimumSize()).expandedTo(need).boundedTo(window->maximumSize());
        if (want != frame->contentsRect().size()) {
            const bool grows = want.width() > frame->contentsRect().width() || want.height() > frame->contentsRect().height();
            resizeChildWindow(window, want);
            // a shown window that grows stays whole in view where the client area has room
            if (grows && frame->isVisible())
                keepFrameInView(frame);
        }
    }
    again->fitted();
}

} // namespace kiv::windows

/*
 * Fills a viewer window with an article's pictures and switches between a grid and one large
 * picture on a click. A new set of paths rebuilds the boxes, lays them out and queues their
 * indexes; a zero-delay timer then takes one index at a time from the queue, decodes that picture
 * and shows its box. Layout has to come before drawing, because the decode size is taken from the
 * box. m_loading holds off clicks and resize handling until the first pass through the queue is
 * done. Unloading stops the timer, empties the queue and reports to the opener once.
 */
#include "windows/production/articles/frm_picture.h"

#include "platform/state/port.h"

#include "production/articles/article_pictures.h"
#include "windows/production/produktion_rules.h"
#include "shell/prompt/prompt.h"
#include "shell/windows/child_frame.h"
#include "shell/windows/single_window.h"

#include <QCloseEvent>
#include <QFileInfo>
#include <QImageReader>
#include <QLabel>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QPixmap>
#include <QTimer>

using namespace kiv::production;

namespace {
using TheWindow = kiv::windows::SingleWindow<frmPicture>;
using SourceSlot = kiv::state::PortSlot<PictureViewerSource, kiv::state::emptyPort<PictureViewerSource>>;
PictureViewerSource& source() { return SourceSlot::get(); }
const QString kToLarge = QStringLiteral("Klicken, um das Bild groß anzuzeigen");
const QString kToGrid = QStringLiteral("Klicken, um wieder alle Bilder anzuzeigen");
} // namespace

void kiv::production::setPictureViewerSource(PictureViewerSource s) { SourceSlot::set(std::move(s)); }

frmPicture::frmPicture(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("frmPicture"));
    setupUi(this);
    pbMain_0->installEventFilter(this);
    pbMain.push_back(pbMain_0);
    tiUpdate = new QTimer(this);
    tiUpdate->setObjectName(QStringLiteral("tiUpdate"));
    tiUpdate->setInterval(500);
    connect(tiUpdate, &QTimer::timeout, this, [this] { tiUpdate_Timer(); });
    tiUpdate->start();
}

frmPicture::~frmPicture() { Form_Unload(); }

QLabel* frmPicture::box(int index) const
{
    return index >= 0 && index < int(pbMain.size()) ? pbMain[size_t(index)] : nullptr;
}

// Takes the space right of and below the production window's top right corner, less a margin. A
// result of zero or less keeps the present size on that axis: a default QSize is -1 by -1, so with
// production at 0,0 both differences are negative and nothing changes. m_loading is set before
// resize so that resizeEvent does not start a redraw.
void frmPicture::Form_Load(const QRect& production, const QSize& mainClient)
{
    m_loading = true;
    const int left = production.left() + production.width();
    const int top = production.top();
    int w = mainClient.width() - left - twipsToPixels(400);
    int h = mainClient.height() - top - twipsToPixels(1500);
    if (w <= 0)
        w = width();
    if (h <= 0)
        h = height();
    resize(w, h);
    gPictureVisible = 1;
}

QSize frmPicture::usableSize() const { return {std::max(width(), 0), std::max(height(), 0)}; }

// Box 0 belongs to the form and is only cleared; the others are deleted, and the vector is cut to
// one entry so no dangling pointer stays. With four paths, three labels are added and box index
// equals path index. An empty list sets the count to 0, which makes layout, clicks and the timer
// return early.
void frmPicture::Picture_Initialize_New(const QStringList& paths)
{
    m_queue.clear();
    for (size_t i = 1; i < pbMain.size(); ++i)
        delete pbMain[i];
    pbMain.resize(1);
    pbMain[0]->clear();
    if (paths.isEmpty()) {
        m_count = 0;
        pbMain[0]->unsetCursor();
        setWindowTitle(QStringLiteral("Kein Bild vorhanden"));
        m_loading = false;
        return;
    }
    m_loading = true;
    m_current = 0;
    m_fullView = false;
    m_count = int(paths.size());
    m_paths = paths;
    for (int i = 1; i < m_count; ++i) {
        auto* b = new QLabel(this);
        b->setObjectName(QStringLiteral("pbMain_%1").arg(i));
        b->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        b->installEventFilter(this);
        b->show();
        pbMain.push_back(b);
    }
    pbMain[0]->show();
    Picture_Layout_Thumbnails();
    std::vector<int> all;
    for (int i = 0; i < m_count; ++i)
        all.push_back(i);
    queueDraw(all, false);
}

void frmPicture::Picture_Layout_Thumbnails()
{
    if (m_count < 1)
        return;
    const QSize u = usableSize();
    const auto rects = pictureLayout(m_count, u.width(), u.height(), m_fullView, m_current);
    // In full view a box with an empty rectangle keeps its old geometry; in the grid every
    // rectangle is applied.
    for (int i = 0; i < m_count; ++i)
        if (!rects[size_t(i)].isEmpty() || !m_fullView)
            pbMain[size_t(i)]->setGeometry(rects[size_t(i)]);
}

void frmPicture::Picture_Update_Caption() { setWindowTitle(pictureCaption(m_fullView, m_current, m_count)); }

bool frmPicture::Insert_Picture(int index, const QString& path, QSize& pictureSize)
{
    QLabel* b = box(index);
    if (!b)
        return false;
    if (!QFileInfo(path).isFile()) {
        kiv::prompt::msgBox(QStringLiteral("Bild nicht gefunden:\r\n") + path, kiv::prompt::Critical,
                            QStringLiteral("Insert_Picture"));
        return false;
    }
    QImageReader reader(path);
    reader.setAutoTransform(true);
    pictureSize = reader.size();
    b->clear();
    // The scaled size must be set before read(), so the picture is decoded directly at the drawn
    // size. pictureSize keeps the unscaled size, which drawNext needs to fit the window to a
    // single picture.
    const QSize drawn = pictureDrawnSize(pictureSize, b->size());
    if (drawn.isEmpty()) {
        kiv::prompt::msgBox(QStringLiteral("Bild nicht lesbar:\r\n") + path + QStringLiteral("\r\n") +
                                reader.errorString(),
                            kiv::prompt::Critical, QStringLiteral("Insert_Picture"));
        return false;
    }
    if (drawn != pictureSize)
        reader.setScaledSize(drawn);
    const QImage image = reader.read();
    ++m_decodes;
    if (image.isNull()) {
        kiv::prompt::msgBox(QStringLiteral("Bild nicht lesbar:\r\n") + path + QStringLiteral("\r\n") +
                                reader.errorString(),
                            kiv::prompt::Critical, QStringLiteral("Insert_Picture"));
        return false;
    }
    b->setPixmap(QPixmap::fromImage(image));
    return true;
}

void frmPicture::queueDraw(const std::vector<int>& indexes, bool redraw)
{
    for (int i : indexes)
        m_queue.emplace_back(i, redraw);
    // At most one shot is pending. Entries added while it waits are picked up by the same chain,
    // since drawNext schedules itself again until the queue is empty.
    if (!m_drawScheduled) {
        m_drawScheduled = true;
        QTimer::singleShot(0, this, [this] { drawNext(); });
    }
}

// One picture per turn of the event loop, so the windows stay responsive while it fills.
void frmPicture::drawNext()
{
    m_drawScheduled = false;
    if (m_queue.empty())
        return;
    const auto [index, redraw] = m_queue.front();
    m_queue.pop_front();
    if (index < m_count) {
        QSize own;
        const bool drawn = Insert_Picture(index, m_paths[index], own);
        if (redraw)
            ++m_redraws;
        if (m_loading && m_count == 1 && drawn) {
            // a single picture narrows the viewer to it, never widens it
            const int w = own.width() + twipsToPixels(250);
            const int h = own.height() + twipsToPixels(550);
            QSize size = this->size();
            if (size.width() > w)
                size.setWidth(w);
            if (size.height() > h)
                size.setHeight(h);
            // m_loading is still true here, so a resize event sent by this call does not arm
            // another redraw.
            if (size != this->size())
                kiv::windows::resizeChildWindow(this, size);
        } else if (m_count > 1) {
            pbMain[size_t(index)]->setCursor(Qt::PointingHandCursor);
            pbMain[size_t(index)]->setToolTip(m_fullView ? kToGrid : kToLarge);
        }
        pbMain[size_t(index)]->show();
    }
    if (m_queue.empty()) {
        // The first pass ends with the last queued picture, even if some could not be read; from
        // here clicks and resizes count.
        if (m_loading) {
            Picture_Update_Caption();
            m_loading = false;
        }
        return;
    }
    m_drawScheduled = true;
    QTimer::singleShot(0, this, [this] { drawNext(); });
}

// A click flips the view, so clicking the large picture leads back to the grid. All boxes are
// hidden and come back one by one as drawNext fills them. Draws left over from the previous view
// are dropped, as their sizes no longer fit.
void frmPicture::pbMain_Click(int index)
{
    if (m_count < 2 || index < 0 || index >= m_count || m_loading)
        return;
    m_current = index;
    m_fullView = !m_fullView;
    pbMain[size_t(index)]->setToolTip(m_fullView ? kToGrid : kToLarge);
    Picture_Layout_Thumbnails();
    for (QLabel* b : pbMain)
        b->hide();
    Picture_Update_Caption();
    m_queue.clear();
    std::vector<int> shown;
    if (m_fullView)
        shown.push_back(index);
    else
        for (int i = 0; i < m_count; ++i)
            shown.push_back(i);
    queueDraw(shown, false);
}

// Waits for a full interval without a resize. Resized at 0.3 s, the tick at 0.5 s only marks the
// redraw as pending and the tick at 1.0 s queues it; another resize at 0.8 s makes the 1.0 s tick
// start the wait again, and the draw follows at 1.5 s.
void frmPicture::tiUpdate_Timer()
{
    if (m_count < 1)
        return;
    if (m_resized) {
        m_resized = false;
        m_redrawPending = true;
    } else if (m_redrawPending) {
        m_redrawPending = false;
        std::vector<int> shown;
        for (int i = 0; i < m_count; ++i)
            if (!m_fullView || i == m_current)
                shown.push_back(i);
        queueDraw(shown, true);
    }
}

void frmPicture::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    if (isMinimized() || m_loading)
        return;
    // The boxes move at once with their old pixmaps; decoding at the new size is left to
    // tiUpdate_Timer.
    Picture_Layout_Thumbnails();
    m_resized = true;
}

bool frmPicture::eventFilter(QObject* watched, QEvent* e)
{
    if (e->type() == QEvent::MouseButtonRelease) {
        for (size_t i = 0; i < pbMain.size(); ++i)
            if (watched == pbMain[i]) {
                pbMain_Click(int(i));
                return true;
            }
    }
    return QWidget::eventFilter(watched, e);
}

void frmPicture::closeEvent(QCloseEvent* e)
{
    Form_Unload();
    e->accept();
    // Deletion waits for the event loop because this object is still handling its close event. The
    // destructor calls Form_Unload again, which then returns at once.
    deleteLater();
}

// Reached from closing, from frmPicture_Unload and from the destructor, so m_unloaded keeps the
// callback to a single call. A callback set on the viewer takes the place of the source's.
void frmPicture::Form_Unload()
{
    if (m_unloaded)
        return;
    m_unloaded = true;
    tiUpdate->stop();
    m_queue.clear();
    gPictureVisible = 0;
    if (m_onUnload)
        m_onUnload();
    else if (source().onUnload)
        source().onUnload();
}

frmPicture* frmPicture_Instance() { return TheWindow::instance(); }

void frmPicture_Show()
{
    // Shared by the two callbacks below: the first fills it, the second reads it for the position.
    // Without a geometry callback it stays empty and the position is 0,0.
    QRect prod;
    TheWindow::show(
        [] { return new frmPicture; },
        [&prod](frmPicture* w) {
            const auto& s = source();
            prod = s.productionGeometry ? s.productionGeometry() : QRect();
            const QSize client = s.mainClientSize ? s.mainClientSize() : QSize();
            w->Form_Load(prod, client);
        },
        // a new one beside the production window
        [&prod](frmPicture*) { return QPoint(prod.left() + prod.width(), prod.top()); });
}

void frmPicture_Unload()
{
    TheWindow::unload([](frmPicture* p) {
        p->Form_Unload();
        if (QWidget* frame = kiv::windows::childFrame(p))
            frame->hide();
        p->hide();
    });
}

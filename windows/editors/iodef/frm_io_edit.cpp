/*
 * Runs an editor window with five database grids on tabs, three pin grids (0 to 2) and two index
 * grids (3 and 4), over one IO_DEF_ database in the project folder. Form_Load reads the database
 * version, which decides the layouts and the tabs offered, and setUpGrid then binds each grid to
 * its own model and connection. Model signals keep the shared flags up to date: a written table,
 * an added row, a refused write. The close button commits open cell editors and starts a check
 * that a timer drives on, while a close without a passed check goes through reportClose to the
 * graph window.
 */
#include "windows/editors/iodef/frm_io_edit.h"

#include "graph/editors/grid/grid_column_widths.h"
#include "graph/editors/grid/grid_model.h"
#include "graph/editors/grid/grid_row_delete.h"
#include "graph/editors/grid/grid_tab_wrap.h"
#include "graph/editors/iodef/iodef_globals.h"
#include "graph/graph_globals.h"
#include "graph/controller/graph_window_controller.h"
#include "projectdb/FKT_DB/fkt_db.h"
#include "projectdb/project_db.h"
#include "shell/dialogs/cls_tooltip.h"
#include "shell/dialogs/twips.h"
#include "shell/prompt/prompt.h"
#include "shell/texts/lng.h"
#include "shell/windows/single_window.h"

#include <QCloseEvent>
#include <QFileInfo>
#include <QFontMetrics>
#include <cstdlib>
#include <QHeaderView>
#include <QMouseEvent>
#include <QPushButton>
#include <QRegularExpression>
#include <QSortFilterProxyModel>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>

using kiv::dialogs::twipsToPx;
using kiv::iodef::IoGrid;

namespace {

using TheWindow = kiv::windows::SingleWindow<frmIO_Edit>;

// The rows a pin grid's query gives: visible ones only and never the PWM separator row.
class IoRowFilter : public QSortFilterProxyModel {
public:
    IoRowFilter(QObject* parent, kiv::grid::GridModel* source, bool visibleOnly, bool withoutPwmMax)
        : QSortFilterProxyModel(parent), m_source(source), m_visibleOnly(visibleOnly), m_withoutPwmMax(withoutPwmMax)
    {
        setSourceModel(source);
        // With dynamic filtering off, a changed cell does not run the filter again, so a row whose
        // visible value is edited to 0 stays in place under the cursor.
        setDynamicSortFilter(false);
    }

protected:
    bool filterAcceptsRow(int row, const QModelIndex&) const override
    {
        if (m_visibleOnly) {
            // A table without the visible column shows no rows at all here. An empty value
            // converts to 0 and hides its row too.
            const int c = m_source->fieldColumn(QStringLiteral("visible"));
            if (c < 0 || m_source->value(row, c).toDouble() == 0)
                return false;
        }
        if (m_withoutPwmMax) {
            // Unlike the visible test, a missing name column lets the row through.
            const int c = m_source->fieldColumn(QStringLiteral("name"));
            if (c >= 0 && m_source->value(row, c).toString() == QStringLiteral("OS_PWM_PIN_MAX"))
                return false;
        }
        return true;
    }

private:
    kiv::grid::GridModel* m_source;
    bool m_visibleOnly;
    bool m_withoutPwmMax;
};

// Tells the window when a cell starts being edited.
class IoDelegate : public QStyledItemDelegate {
public:
    IoDelegate(QObject* parent, std::function<void(int)> started) : QStyledItemDelegate(parent), m_started(std::move(started)) {}
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QWidget* e = QStyledItemDelegate::createEditor(parent, option, index);
        // The column passed on also fits the grid's layout, because IoRowFilter drops rows but
        // leaves the columns as they are.
        if (m_started)
            m_started(index.column());
        return e;
    }

private:
    std::function<void(int)> m_started;
};

// Takes the whole number at the start of the text: "9.2" gives 9. Text that starts with anything
// else, or a number too large for int, gives 0, which the version tests treat as the oldest
// database.
int leadingVersion(const QString& text)
{
    static const QRegularExpression number(QStringLiteral("^\\s*[-+]?\\d+"));
    const auto m = number.match(text);
    return m.hasMatch() ? m.captured(0).trimmed().toInt() : 0;
}

// A caption wider than its column breaks at the blank nearest its middle (two header lines).
QString twoLineCaption(const QString& caption, const QFontMetrics& fm, int width)
{
    if (fm.horizontalAdvance(caption) <= width)
        return caption;
    int best = -1;
    // The comparison is strict, so of two blanks equally far from the middle the left one wins.
    // Example: "Pin of the port" has 15 characters and its middle at 7; the blanks at 3, 6 and 10
    // are 4, 1 and 3 away, so the break goes to 6.
    for (int i = 0; i < caption.size(); ++i)
        if (caption[i] == u' ' && (best < 0 || std::abs(i - caption.size() / 2) < std::abs(best - caption.size() / 2)))
            best = i;
    // A single long word cannot be broken and keeps its one line; setUpGrid widens the columns
    // afterwards.
    if (best < 0)
        return caption;
    QString out = caption;
    out[best] = u'\n';
    return out;
}

// Builds the path anew on each call from the current product and project folder. With an index
// outside the product list the name part stays empty and the file name becomes IO_DEF_.MDB. The
// sign is tested before the cast, since a negative index would turn into a huge size_t.
QString ioDefPath()
{
    QString product;
    if (gProduct_Index >= 0 && size_t(gProduct_Index) < gProduct_List.size())
        product = gProduct_List[size_t(gProduct_Index)].Product_Name;
    return kiv::projectdb::joinStoredPath(gProjectFolder, QStringLiteral("IO_DEF_") + product + QStringLiteral(".MDB"));
}

} // namespace

// Builds the controls, models and still closed connections; no database is touched before
// Form_Load. The window deletes itself once it is closed.
frmIO_Edit::frmIO_Edit(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("frmIO_Edit"));
    setAttribute(Qt::WA_DeleteOnClose);
    setupUi(this);
    Frame = {Frame1, Frame2, Frame3, Frame4, Frame5};
    DataGrid = {DataGrid1, DataGrid2, DataGrid3, DataGrid4, DataGrid5};
    for (int g = 0; g < kiv::iodef::kIoGridCount; ++g) {
        QTableView* view = DataGrid[size_t(g)];
        auto* model = new kiv::grid::GridModel(this);
        m_models[size_t(g)] = model;
        m_conn[size_t(g)] = std::make_unique<kiv::db::DbConnection>();
        view->setItemDelegate(new IoDelegate(view, [this, g](int c) { gridStartEdit(g, c); }));
        // A committed edit reaches the model before closeEditor is emitted, so editFinished
        // already sees the mark that rowAdded has set.
        connect(view->itemDelegate(), &QAbstractItemDelegate::closeEditor, this, [this, g] { editFinished(g); });
        // Without tracking, move events arrive only while a mouse button is held, and the hover
        // tips would not follow the pointer.
        view->setMouseTracking(true);
        view->viewport()->setMouseTracking(true);
        view->horizontalHeader()->setMouseTracking(true);
        view->verticalHeader()->setMouseTracking(true);
        for (QWidget* w : {static_cast<QWidget*>(view), view->viewport(), static_cast<QWidget*>(view->horizontalHeader()),
                           static_cast<QWidget*>(view->verticalHeader())})
            w->installEventFilter(this);
    }
    m_dotsTimer = new QTimer(this);
    m_dotsTimer->setInterval(100);
    connect(m_dotsTimer, &QTimer::timeout, this, [this] { checkCloseTick(); });
    connect(cbClose, &QPushButton::clicked, this, [this] { cbClose_Click(); });
    connect(SSTab1, &QTabWidget::currentChanged, this, [this] { SSTab1_Click(); });
}

// Form_Unload does nothing if closeEvent has already run it. The models are closed before the
// connections they were opened on.
frmIO_Edit::~frmIO_Edit()
{
    Form_Unload();
    for (auto* m : m_models)
        m->close();
    for (auto& c : m_conn)
        c->close();
}

void frmIO_Edit::Form_Load()
{
    cbClose->setText(LNG_Get_Text(1285));
    Frame[1]->setTitle(LNG_Get_Text(1284));
    Frame[2]->setTitle(LNG_Get_Text(1283));
    Frame[3]->setTitle(LNG_Get_Text(1282));
    Frame[4]->setTitle(LNG_Get_Text(1281));
    for (int t = 4; t >= 0; --t)
        SSTab1->setTabText(t, LNG_Get_Text(int16_t(1276 + t)));
    Frame[0]->setTitle(LNG_Get_Text(1275));
    setWindowTitle(LNG_Get_Text(1274));

    // Must come before the grids are set up: setUpGrid picks each layout by this version.
    m_version = leadingVersion(gMCU_HW_DEF.DB_Version);
    m_unloaded = false;
    // Lets a failed open be reported again, once for this load.
    m_openReported = false;
    Init_DataGrid_PORT_PIN_DEF();
    Init_DataGrid_ANALOG_PIN_DEF();
    // Below version 6 the PWM grid gets no layout and no model; storePendingEdits skips it by the
    // same limit.
    if (m_version >= 6)
        Init_DataGrid_PWM_PIN_DEF();
    Init_DataGrid_EEPROM_INDEX_DEF();
    Init_DataGrid_USERVAR_INDEX_DEF();
    // Starts at 1, so the first tab stays available for every version.
    for (int t = 1; t < kiv::iodef::kIoGridCount; ++t)
        SSTab1->setTabEnabled(t, kiv::iodef::ioTabAvailable(t, m_version));
    Init_ToolTips_Tab();
    Label1->setText(kiv::iodef::ioHelpLine(m_version));
    if (m_version < 9)
        SSTab1->setToolTip(LNG_Get_Text(1260));
    gIOEditOpen = 1;
}

// Opens grid g on its table and shapes the view after the layout for this version. It returns
// early, leaving the grid without data, when the layout is not connected or when the database or
// the table cannot be opened.
void frmIO_Edit::setUpGrid(int g, IoGrid which, const char* procedure)
{
    kiv::grid::GridModel* model = m_models[size_t(g)];
    QTableView* view = DataGrid[size_t(g)];
    model->close();
    m_layouts[size_t(g)] = kiv::iodef::ioGridLayout(which, m_version);
    const kiv::iodef::IoGridLayout& l = m_layouts[size_t(g)];
    if (!l.connected)
        return;
    kiv::db::DbConnection& conn = *m_conn[size_t(g)];
    const QString path = ioDefPath();
    const QString title = QString::fromLatin1(procedure);
    if (!conn.isOpen() && !conn.open(path)) {
        // one message per load; every grid of that file stays empty
        if (!m_openReported)
            kiv::prompt::msgBox(path + QStringLiteral(": ") + conn.lastError().text, kiv::prompt::OkOnly | kiv::prompt::Critical,
                                title);
        m_openReported = true;
        return;
    }
    kiv::grid::GridSpec spec;
    spec.table = l.table;
    bool hasVisible = false;
    for (const auto& c : l.columns) {
        spec.columns.push_back(kiv::grid::GridColumn{c.field, c.locked});
        hasVisible = hasVisible || c.field == QStringLiteral("visible");
    }
    // the filter reads visible also where the grid does not list it
    if (l.visibleFilter && !hasVisible)
        spec.columns.push_back(kiv::grid::GridColumn{QStringLiteral("visible"), true});
    // New rows can be entered only in the two index grids.
    spec.allowAdd = l.indexGrid;
    if (!model->open(conn, spec)) {
        kiv::prompt::msgBox(path + QStringLiteral(": ") + model->lastError().text, kiv::prompt::OkOnly | kiv::prompt::Critical, title);
        return;
    }
    // Index grids are bound to the model itself. The code that moves their cursor passes model
    // indexes straight to the view, which a proxy in between would make invalid.
    if (!l.indexGrid && (l.visibleFilter || l.withoutPwmMax)) {
        delete m_proxies[size_t(g)];
        m_proxies[size_t(g)] = new IoRowFilter(this, model, l.visibleFilter, l.withoutPwmMax);
        view->setModel(m_proxies[size_t(g)]);
    } else {
        view->setModel(model);
    }
    // Columns past the layout's own, such as visible added for the filter alone, are loaded but
    // not shown.
    for (int i = int(l.columns.size()); i < model->columnCount(); ++i)
        view->setColumnHidden(i, true);
    for (int i = 0; i < int(l.columns.size()); ++i) {
        const auto& c = l.columns[size_t(i)];
        model->setCaption(i, twoLineCaption(c.caption.isEmpty() ? c.field : c.caption, view->fontMetrics(),
                                            twipsToPx(c.width, view) - 8));
        view->setColumnHidden(i, c.hidden);
        if (!c.hidden)
            view->setColumnWidth(i, twipsToPx(c.width, view));
    }
    QHeaderView* hh = view->horizontalHeader();
    hh->setDefaultAlignment(Qt::AlignCenter);
    // Leaves room for two text lines, the most twoLineCaption produces.
    hh->setFixedHeight(2 * hh->fontMetrics().height() + 8);
    // no caption or value cut ("DONT_CARE")
    kiv::grid::keepColumnsWideEnough(view);
    if (l.indexGrid) {
        view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        new kiv::grid::GridTabWrap(view, [] { return 0; });
        new kiv::grid::GridRowDelete(view, model);
        // Grids 3 and 4 use entries 0 and 1 of m_requery. The reload waits for editFinished, when
        // the cell editor is closing.
        connect(model, &kiv::grid::GridModel::rowAdded, this, [this, g] { m_requery[size_t(g - 3)] = 1; });
    }
    // Read by reportClose: a written table means the database may have moved ahead of the last
    // check.
    connect(model, &kiv::grid::GridModel::tableWritten, this, [this] { m_changedUnchecked = true; });
    connect(model, &kiv::grid::GridModel::writeRefused, this, [this, g, view, model](const QString& message) {
        if (!m_capturing && m_layouts[size_t(g)].indexGrid) {
            // a refused name: the change is cancelled and the cursor goes to the last record
            if (model->storedRowCount() > 0)
                QTimer::singleShot(0, view, [view, model] { view->setCurrentIndex(model->index(model->storedRowCount() - 1, 0)); });
            return;
        }
        // While commitOpenEditor is at work the message is kept for its caller instead of being
        // shown, so the close check can handle the refusal itself.
        if (m_capturing) {
            m_refused = message;
            return;
        }
        kiv::prompt::msgBox(message, kiv::prompt::OkOnly | kiv::prompt::Critical, QStringLiteral("Adodc%1").arg(g + 1));
    });
}

void frmIO_Edit::Init_DataGrid_PORT_PIN_DEF() { setUpGrid(0, IoGrid::Port, "Init_DataGrid_PORT_PIN_DEF"); }
void frmIO_Edit::Init_DataGrid_ANALOG_PIN_DEF() { setUpGrid(1, IoGrid::Analog, "Init_DataGrid_ANALOG_PIN_DEF"); }
void frmIO_Edit::Init_DataGrid_PWM_PIN_DEF() { setUpGrid(2, IoGrid::Pwm, "Init_DataGrid_PWM_PIN_DEF"); }
void frmIO_Edit::Init_DataGrid_EEPROM_INDEX_DEF() { setUpGrid(3, IoGrid::Eeprom, "Init_DataGrid_EEPROM_INDEX_DEF"); }
void frmIO_Edit::Init_DataGrid_USERVAR_INDEX_DEF() { setUpGrid(4, IoGrid::Uservar, "Init_DataGrid_USERVAR_INDEX_DEF"); }

// Only the current tab owns a tip object; the entries of the other tabs stay null, which
// gridMouseMove and gridStartEdit test for. The index is -1 when there is no current tab.
void frmIO_Edit::Init_ToolTips_Tab()
{
    const int t = SSTab1->currentIndex();
    if (t < 0 || t > 4)
        return;
    m_tips[size_t(t)] = std::make_unique<clsToolTip>();
    m_tips[size_t(t)]->Init(this);
}

// Runs on every show but picks the first tab only once, so hiding and showing the window keeps the
// user's tab. Form_Unload clears the mark again.
void frmIO_Edit::Form_Activate()
{
    if (m_activated)
        return;
    SSTab1->setCurrentIndex(0);
    m_activated = true;
}

void frmIO_Edit::SSTab1_Click()
{
    // Drops the tips of all tabs first, so none of the tab just left remains.
    for (auto& t : m_tips)
        t.reset();
    Init_ToolTips_Tab();
}

void frmIO_Edit::Form_Unload()
{
    // Both closeEvent and the destructor come here, and the destructor may run later, when a new
    // window is already open. The guard keeps the old window from then clearing gIOEditOpen under
    // the new one.
    if (m_unloaded)
        return;
    m_unloaded = true;
    for (auto& t : m_tips)
        t.reset();
    m_activated = false;
    gIOEditOpen = 0;
}

QPoint frmIO_Edit::gridTopLeft(int g) const { return DataGrid[size_t(g)]->pos(); }

// Shows the tip of the column under the pointer. The position is in the view's coordinates, so
// frame, row header and column header are part of it. A repeated position is ignored, which keeps
// the tip from being set up again without a real move.
void frmIO_Edit::gridMouseMove(int g, QPoint pos)
{
    const double x = pos.x();
    const int16_t y = int16_t(pos.y());
    const bool same = x == m_lastX && y == m_lastY;
    m_lastX = x;
    m_lastY = y;
    clsToolTip* tip = m_tips[size_t(g)].get();
    if (same || !tip)
        return;
    QTableView* view = DataGrid[size_t(g)];
    QHeaderView* hh = view->horizontalHeader();
    const int selector = view->frameWidth() + view->verticalHeader()->width();
    const int headerHeight = view->frameWidth() + hh->height();
    std::vector<int> widths;
    std::vector<bool> hidden;
    for (int c = 0; c < hh->count(); ++c) {
        widths.push_back(hh->sectionSize(c));
        hidden.push_back(hh->isSectionHidden(c));
    }
    std::optional<int> col;
    // Adding the scroll offset counts x along the unscrolled columns: with an offset of 50, a
    // pointer at 100 is looked up at 150. Over the row header no column is set and the tip is
    // released below.
    if (x > selector)
        col = kiv::iodef::ioHoverColumn(x + hh->offset(), y, widths, hidden, selector, headerHeight);
    const auto& l = m_layouts[size_t(g)];
    // The header also counts columns added past the layout; they have no tip text and must not
    // index into l.columns.
    if (!col || *col >= int(l.columns.size())) {
        tip->ReleaseToolTip();
        return;
    }
    // Takes the scroll offset off again, which turns the column's left edge back into a position
    // in the view.
    const int left = kiv::iodef::ioColumnLeft(*col, widths, hidden, selector) - hh->offset();
    const QPoint at = gridTopLeft(g);
    tip->ShowToolTip(view, l.columns[size_t(*col)].tooltip, float(x), float(y), at.y() + twipsToPx(kiv::iodef::kHoverTipOffset, view),
                     at.x() + left + twipsToPx(kiv::iodef::kTipOffsetRight, view));
}

// Called by IoDelegate once a cell's editor exists. It shows the column's hint with the same
// column geometry as the hover tip, but the vertical offset is subtracted from the grid's top
// instead of added.
void frmIO_Edit::gridStartEdit(int g, int c)
{
    clsToolTip* tip = m_tips[size_t(g)].get();
    const auto& l = m_layouts[size_t(g)];
    if (!tip || c < 0 || c >= int(l.columns.size()))
        return;
    QTableView* view = DataGrid[size_t(g)];
    QHeaderView* hh = view->horizontalHeader();
    std::vector<int> widths;
    std::vector<bool> hidden;
    for (int i = 0; i < hh->count(); ++i) {
        widths.push_back(hh->sectionSize(i));
        hidden.push_back(hh->isSectionHidden(i));
    }
    const int selector = view->frameWidth() + view->verticalHeader()->width();
    const int left = kiv::iodef::ioColumnLeft(c, widths, hidden, selector) - hh->offset();
    tip->BackColor(65535);
    tip->BorderWidth(2);
    tip->TimeShow(20000);
    tip->TimeDelay(0);
    const QPoint at = gridTopLeft(g);
    tip->ShowToolTip(view, l.columns[size_t(c)].hint, 1, 1, at.y() - twipsToPx(kiv::iodef::kHintTipOffset, view),
                     at.x() + left + twipsToPx(kiv::iodef::kTipOffsetRight, view));
}

// Follows up a newly added row of an index grid once its editor closes; any other end of an edit
// returns at once. The test for g below 3 must stand first, because g - 3 would otherwise be a
// negative index.
void frmIO_Edit::editFinished(int g)
{
    if (g < 3 || m_requery[size_t(g - 3)] != 1)
        return;
    // Cleared before the reloads, so an editor closing during them does not start this again.
    m_requery[size_t(g - 3)] = 0;
    kiv::grid::GridModel* model = m_models[size_t(g)];
    // the database filled in the new row's own values
    for (int i = 0; i < 2; ++i)
        model->reload();
    QTableView* view = DataGrid[size_t(g)];
    view->viewport()->update();
    // Reloading can lose the cursor, so it is put on the last stored row: with 12 rows that is row
    // 11. An empty table has no such row.
    if (model->storedRowCount() > 0)
        view->setCurrentIndex(model->index(model->storedRowCount() - 1, 0));
}

// Writes the cell still being edited in grid g, if there is one, and hands back the message of a
// refused write. No open editor counts as success.
bool frmIO_Edit::commitOpenEditor(int g, QString& refused)
{
    QTableView* view = DataGrid[size_t(g)];
    const QModelIndex cur = view->currentIndex();
    QWidget* editor = cur.isValid() ? view->indexWidget(cur) : nullptr;
    if (!editor)
        return true;
    m_refused.clear();
    // The signals below are handled before emit returns, so a refusal arrives in m_refused while
    // this flag is set. The commit must precede closeEditor, which gives up the editor and its
    // text.
    m_capturing = true;
    QAbstractItemDelegate* d = view->itemDelegateForIndex(cur);
    emit d->commitData(editor);
    emit d->closeEditor(editor, QAbstractItemDelegate::NoHint);
    m_capturing = false;
    refused = m_refused;
    return refused.isEmpty();
}

// Stops at the first refusal and passes its message on. Grids the version does not offer are
// skipped: version 7 goes through grids 0, 1 and 2 and leaves out the index grids, which need 9.
bool frmIO_Edit::storePendingEdits(QString& error)
{
    for (int g = 0; g < kiv::iodef::kIoGridCount; ++g) {
        if ((g == 1 || g == 2) && m_version < 6)
            continue;
        if (g >= 3 && m_version < 9)
            continue;
        if (!commitOpenEditor(g, error))
            return false;
    }
    return true;
}

bool frmIO_Edit::checkRunning() const { return m_check && m_check->running(); }

void frmIO_Edit::cbClose_Click()
{
    // A further click during a running check must not replace m_check while the timer is still
    // driving it.
    if (checkRunning())
        return;
    kiv::iodef::IoCheckClosePort h;
    h.storePendingEdits = [this](QString& error) { return storePendingEdits(error); };
    h.setButton = [this](bool enabled, const QString& caption) {
        cbClose->setEnabled(enabled);
        cbClose->setText(caption);
    };
    h.unloadEditor = [this] {
        // Set before close(), because closeEvent runs inside that call and reportClose reads the
        // flag to stay silent.
        m_closingChecked = true;
        close();
    };
    // Tells the graph window whether the check is still open. Once the project is closed, nothing
    // is reported.
    h.report = [](bool checkOpen, const QString& line) {
        if (!gProjectOpen)
            return;
        kiv::graphwin::GraphWindowController& g = kiv::graphwin::graphWindow();
        g.setCheckOpen(kiv::graphwin::ProjectDb::Io, checkOpen);
        if (!line.isEmpty())
            g.appendStatus(line);
    };
    // Replaces the check of an earlier click, so reportClose sees the findings of the latest one
    // only.
    m_check = std::make_unique<kiv::iodef::IoCheckClose>(h);
    if (m_check->start())
        m_dotsTimer->start();
}

void frmIO_Edit::checkCloseTick()
{
    // A tick may close the window through unloadEditor. Deletion on close is deferred to the event
    // loop, so the timer can still be stopped here afterwards.
    if (!m_check || !m_check->tick())
        m_dotsTimer->stop();
}

void frmIO_Edit::closeEvent(QCloseEvent* e)
{
    // Form_Unload sets m_unloaded, so the report must come first, and a second close event does
    // not report again.
    if (!m_unloaded)
        reportClose();
    Form_Unload();
    e->accept();
}

// A close without a check that ran to its end leaves the database ahead of its C tables:
// the status line says so and the compile will ask. A closed project is told nothing.
void frmIO_Edit::reportClose()
{
    // Findings of the last check are reported even if nothing was written since, and their text
    // takes precedence over the one for unchecked changes.
    const bool findings = m_check && m_check->findingsOpen();
    if (m_closingChecked || !gProjectOpen || (!findings && !m_changedUnchecked))
        return;
    kiv::graphwin::GraphWindowController& g = kiv::graphwin::graphWindow();
    g.setCheckOpen(kiv::graphwin::ProjectDb::Io, true);
    g.appendStatus(findings ? LNG_Get_Text(kiv::iodef::kIoClosedWithFindingsText)
                            : LNG_Get_Text(kiv::iodef::kIoClosedUncheckedText).arg(QFileInfo(ioDefPath()).fileName()));
}

void frmIO_Edit::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    Form_Activate();
}

bool frmIO_Edit::eventFilter(QObject* watched, QEvent* e)
{
    if (e->type() == QEvent::MouseMove)
        for (int g = 0; g < kiv::iodef::kIoGridCount; ++g) {
            QTableView* view = DataGrid[size_t(g)];
            auto* w = qobject_cast<QWidget*>(watched);
            if (w && (w == view || view->isAncestorOf(w))) {
                // The watched widget may be the viewport or a header, each with its own origin;
                // gridMouseMove expects the view's coordinates.
                const QPoint p = w->mapTo(view, static_cast<QMouseEvent*>(e)->position().toPoint());
                gridMouseMove(g, p);
                break;
            }
        }
    // The move is only observed and goes on to the widget, so selecting and resizing columns keep
    // working.
    return QWidget::eventFilter(watched, e);
}

// Hands SingleWindow the ways to create, load and place the window. The offset is 200 twips in
// both directions, about 13 pixels at 96 dpi.
frmIO_Edit* frmIO_Edit_Show()
{
    return TheWindow::show([] { return new frmIO_Edit; }, &TheWindow::formLoad,
                           [](frmIO_Edit* w) { return QPoint(twipsToPx(200, w), twipsToPx(200, w)); });
}

frmIO_Edit* frmIO_Edit_Instance() { return TheWindow::instance(); }

void frmIO_Edit_Unload() { TheWindow::unload(); }

// The CAN database editor window: controls, loading, the views and check and close.
#include "windows/editors/candb/frm_db_edit.h"

#include "platform/state/port.h"

#include "windows/editors/candb/candb_check_close.h"
#include "graph/editors/candb/candb_globals.h"
#include "windows/editors/candb/candb_rules.h"
#include "graph/editors/grid/grid_column_widths.h"
#include "graph/editors/grid/grid_hints.h"
#include "graph/editors/grid/grid_model.h"
#include "graph/editors/grid/grid_row_delete.h"
#include "graph/editors/grid/grid_tab_wrap.h"
#include "flasher/protocol/protocol_globals.h"
#include "windows/system/frm_system.h"
#include "flasher/selection/selection_globals.h"
#include "windows/system/frm_system_show.h"
#include "graph/graph_globals.h"
#include "graph/controller/graph_window_controller.h"
#include "projectdb/FKT_DB/fkt_db.h"
#include "projectdb/dbaccess/db_fields.h"
#include "projectdb/project_db.h"
#include "records/service_window_flags.h"
#include "shell/dialogs/cls_tooltip.h"
#include "shell/dialogs/file_dialogs.h"
#include "shell/dialogs/twips.h"
#include "shell/helpers/general_helpers.h"
#include "shell/prompt/prompt.h"
#include "shell/shell_globals.h"
#include "shell/texts/lng.h"
#include "shell/windows/child_windows.h"
#include "shell/windows/single_window.h"
#include "shell/windows/window_list.h"
#include "shell/windows/window_registry.h"
#include "platform/state/reset_registry.h"

#include <QAbstractItemDelegate>
#include <QApplication>
#include <QCloseEvent>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileDialog>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTableView>
#include <QTimer>

using kiv::dialogs::twipsToPx;
using kiv::grid::GridModel;

namespace {

// Length of one of the eight pauses in Close_Delay, so a close takes about 800 ms at this value.
int gCheckingPauseMs = 100;

// Waits without blocking the window: a local event loop runs until the timer ends it, so painting
// and input go on meanwhile. Callers must expect other slots to run before it returns.
void pause(int ms)
{
    // With no time to wait, pending events are still handled once, so a changed button text can be
    // painted.
    if (ms <= 0) {
        QApplication::processEvents();
        return;
    }
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// The grid's headers: two header lines, rows a line high.
void setUpHeaders(QTableView* v)
{
    v->horizontalHeader()->setDefaultAlignment(Qt::Alignment(int(Qt::AlignCenter) | int(Qt::TextWordWrap)));
    v->horizontalHeader()->setFixedHeight(v->fontMetrics().height() * 2 + 8);
    v->verticalHeader()->setDefaultSectionSize(v->fontMetrics().height() + 6);
    v->verticalHeader()->setFixedWidth(twipsToPx(285, v));
}

// Twips geometry.
void place(QWidget* w, int left, int top, int width, int height)
{
    // The twips are converted with the widget itself as reference, each value on its own.
    w->setGeometry(twipsToPx(left, w), twipsToPx(top, w), twipsToPx(width, w), twipsToPx(height, w));
}

// The file choice behind the default dialogs. Cancelling a save, or accepting without a file,
// gives nullopt, which is different from an empty name.
std::optional<QString> realDialog(const kiv::candb::SymFileChoice& c, bool save)
{
    QWidget* owner = kiv::windows::ownerWindow();
    if (!save)
        return kiv::dialogs::chooseOpenFile(owner, c.title, c.filter, c.defaultExt, c.startFolder, c.fileName);
    QFileDialog d(owner, c.title, kiv::dialogs::existingStartFolder(c.startFolder));
    d.setAcceptMode(QFileDialog::AcceptSave);
    d.setOption(QFileDialog::DontUseNativeDialog);
    d.setNameFilter(kiv::dialogs::qtNameFilter(c.filter));
    d.setDefaultSuffix(c.defaultExt);
    d.selectFile(c.fileName);
    if (d.exec() != QDialog::Accepted || d.selectedFiles().isEmpty())
        return std::nullopt;
    return d.selectedFiles().front();
}

} // namespace

// Builds what lasts as long as the window: models, signal connections and grid helpers. No
// database is opened here; Form_Load does that and can run again on the same objects after
// Form_Unload.
frmDB_Edit::frmDB_Edit(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("frmDB_Edit"));
    setupUi(this);
    // The scroll bars belong to the scroll area; these members only point to them, and the object
    // names let them be found by name.
    HScroll1 = scrollArea->horizontalScrollBar();
    HScroll1->setObjectName(QStringLiteral("HScroll1"));
    VScroll1 = scrollArea->verticalScrollBar();
    VScroll1->setObjectName(QStringLiteral("VScroll1"));
    for (QTableView* v : {DataGrid1, DataGrid2, DataGrid3})
        setUpHeaders(v);
    opVisual[0] = opVisual_0;
    opVisual[1] = opVisual_1;
    // Both buttons share one handler, which reads the checked state itself instead of being told
    // which button was clicked.
    for (QRadioButton* b : opVisual)
        connect(b, &QRadioButton::clicked, this, [this] { opVisual_Click(); });
    connect(cbClose, &QPushButton::clicked, this, [this] { cbClose_Click(); });
    connect(cdSymExport, &QPushButton::clicked, this, [this] { cdSymExport_Click(); });
    connect(cdSymImport, &QPushButton::clicked, this, [this] { cdSymImport_Click(); });

    Adodc1 = new GridModel(this);
    Adodc1->setObjectName(QStringLiteral("Adodc1"));
    Adodc2 = new GridModel(this);
    Adodc2->setObjectName(QStringLiteral("Adodc2"));
    Adodc3 = new GridModel(this);
    Adodc3->setObjectName(QStringLiteral("Adodc3"));
    // Models, views, hints and ranges are parallel arrays: 0 blocks, 1 data points, 2 gateways.
    // The loop below relies on the same order in all of them.
    GridModel* models[3] = {Adodc1, Adodc2, Adodc3};
    QTableView* views[3] = {DataGrid1, DataGrid2, DataGrid3};
    const QStringList hints[3] = {kiv::candb::blockHeaderHints(), kiv::candb::dataPointHeaderHints(),
                                  kiv::candb::gatewayHeaderHints()};
    const QStringList ranges[3] = {kiv::candb::blockInputRanges(), kiv::candb::dataPointInputRanges(),
                                   kiv::candb::gatewayInputRanges()};
    for (int i = 0; i < 3; ++i) {
        views[i]->setModel(models[i]);
        connect(models[i], &GridModel::writeRefused, this, [this](const QString& m) { showRefusal(m); });
        // Remembers that the tables changed since the window was made; reportClose uses it when
        // the window closes without a passed check.
        connect(models[i], &GridModel::tableWritten, this, [this] { m_changedUnchecked = true; });
        new kiv::grid::GridRowDelete(views[i], models[i]);
        // Created without a tooltip, which exists only between Form_Load and Form_Unload; both
        // pass the current pointer on with setTip.
        m_hints[i] = new kiv::grid::GridHints(views[i], nullptr, hints[i], ranges[i]);
    }
    // The wrap columns are handed over as functions because version and view are not known yet
    // here and the view changes later. Each lambda reads the current value when it is called.
    new kiv::grid::GridTabWrap(DataGrid1, [this] { return m_blockWrap; });
    new kiv::grid::GridTabWrap(DataGrid2, [this] { return dataPointWrapColumn(); });
    new kiv::grid::GridTabWrap(DataGrid3, [] { return kiv::candb::gatewayGridRules().wrapColumn; });
}

// Covers a window destroyed without a close event. After a normal close m_loaded is false, so the
// unloading does not run twice.
frmDB_Edit::~frmDB_Edit()
{
    if (m_loaded)
        Form_Unload();
}

int frmDB_Edit::dataPointWrapColumn() const { return kiv::candb::dataPointTabWrapColumn(m_dpWrap, m_dpStandard); }

void frmDB_Edit::showRefusal(const QString& message)
{
    // Counted as well as shown: Close_Delay compares the count before and after its work to learn
    // whether something was refused.
    ++m_refusals;
    kiv::prompt::msgBox(message, kiv::prompt::OkOnly | kiv::prompt::Critical, windowTitle());
}

// Connects one grid to its table with the fields in column order. It must run before captions and
// widths are applied, since those steps ask the model which columns are present.
void frmDB_Edit::bindGrid(QTableView* view, GridModel* model, const QString& table, const QStringList& fields, bool hide)
{
    kiv::grid::GridSpec spec;
    spec.table = table;
    for (const QString& f : fields)
        spec.columns.push_back({f, false});
    if (hide)
        spec.hideField = QStringLiteral("hide");
    // Factor 1 and offset 0 leave a value unscaled, so a new data point starts neutral.
    if (table == QLatin1String("CAN_DP"))
        spec.newRowValues = {{QStringLiteral("factor"), 1.0}, {QStringLiteral("offset"), 0.0}};
    if (table == QLatin1String("CAN_BLOCK"))
        spec.newRowValues = kiv::candb::newBlockValues();
    // With a closed connection the model is not opened at all. In either failure it is closed, so
    // the grid stays empty and the window remains usable.
    if (!m_conn.isOpen() || !model->open(m_conn, spec)) {
        model->close();
        return;
    }
    // A database may lack some of the fields; their columns are hidden but keep their number, so
    // the column rules still fit.
    for (int c = 0; c < model->columnCount(); ++c)
        if (!model->columnPresent(c))
            view->setColumnHidden(c, true);
}

void frmDB_Edit::applyBlockRules()
{
    const kiv::candb::GridRules r = kiv::candb::blockGridRules(m_version, m_family);
    for (int c = 0; c < int(r.columns.size()); ++c) {
        const auto& col = r.columns[size_t(c)];
        Adodc1->setCaption(c, col.caption);
        // A rule without a width gets 1300 twips, as for the gateway column before version 9.
        DataGrid1->setColumnWidth(c, twipsToPx(col.width > 0 ? col.width : 1300, DataGrid1));
        // A column is shown only when the rule allows it and the table has it. The later view
        // rules for data points test the same two things.
        DataGrid1->setColumnHidden(c, col.hidden || !Adodc1->columnPresent(c));
    }
    m_blockWrap = r.wrapColumn;
}

// Fills the window in a fixed order: version and family first, because the column rules, layout
// and gateway grid depend on them, then the connection, the grids, the sizes and at the end the
// loaded mark. Needs the project globals to be set.
void frmDB_Edit::Form_Load()
{
    using kiv::candb::dataPointGridHeight;
    // 1. captions
    frVisualisierung->setTitle(LNG_Get_Text(896));
    cdSymImport->setText(LNG_Get_Text(895));
    cdSymExport->setToolTip(LNG_Get_Text(894));
    cdSymExport->setText(LNG_Get_Text(893));
    opVisual[0]->setText(LNG_Get_Text(892));
    opVisual[1]->setText(LNG_Get_Text(891));
    Frame3->setTitle(LNG_Get_Text(890));
    cbClose->setText(LNG_Get_Text(889));
    Frame1->setTitle(LNG_Get_Text(888));
    Frame2->setTitle(LNG_Get_Text(887));
    setWindowTitle(LNG_Get_Text(884));

    // 2. the module test window and the system window's module-test button
    if (gModtestActive == 1)
        kiv::windows::unloadWindow(kiv::windows::Window::frmModultestEdit);
    if (gFlasherVisible == 1)
        if (frmSystem* s = kiv::flasher::systemWindow())
            s->cbModultest->setEnabled(false);

    // 3.-4. one connection for the three grids
    Adodc1->close();
    // The models are closed before the connection they work on, here as in Form_Unload.
    Adodc2->close();
    Adodc3->close();
    m_conn.close();
    m_version = int(kiv::db::leadingNumber(gCANDP_DB_Version));
    m_family = gMcuFamilyIndex;
    const QString path = kiv::projectdb::joinStoredPath(gProjectFolder, QStringLiteral("CAN_DP.mdb"));
    // A failed open is reported but does not stop the loading: bindGrid sees the closed connection
    // and leaves each grid empty.
    if (!m_conn.open(path))
        kiv::prompt::msgBox(LNG_Get_Text(897) + m_conn.lastError().text, kiv::prompt::OkOnly | kiv::prompt::Critical,
                            QStringLiteral("Form_Load"));
    const bool hide = kiv::candb::hideFilter(m_version);

    // 5.-7. block grid
    bindGrid(DataGrid1, Adodc1, QStringLiteral("CAN_BLOCK"), kiv::candb::blockFields(), hide);
    applyBlockRules();

    // 8. data point grid, standard view
    bindGrid(DataGrid2, Adodc2, QStringLiteral("CAN_DP"), kiv::candb::dataPointFields(), hide);
    // setChecked does not emit clicked, so the handler has to be called explicitly to apply the
    // standard view.
    opVisual[0]->setChecked(true);
    opVisual_Click();

    // 9. layout by version
    place(Frame2, 120, 3680, 8880, dataPointGridHeight(m_version) + 400);
    place(DataGrid2, 120, 240, 8640, dataPointGridHeight(m_version));
    pbnew->setVisible(kiv::candb::viewPanelShown(m_version));

    // 10. gateway grid
    if (kiv::candb::hasGatewayGrid(m_version, m_family)) {
        Frame3->setVisible(true);
        place(Label1, 9120, 7020, 4200, 900);
        // Gateway rows have no hide field in their list, so the filter is off here whatever the
        // version.
        bindGrid(DataGrid3, Adodc3, QStringLiteral("CAN_GATEWAY"), kiv::candb::gatewayFields(), false);
        const kiv::candb::GridRules g = kiv::candb::gatewayGridRules();
        for (int c = 0; c < int(g.columns.size()); ++c) {
            Adodc3->setCaption(c, g.columns[size_t(c)].caption);
            if (g.columns[size_t(c)].width > 0)
                DataGrid3->setColumnWidth(c, twipsToPx(g.columns[size_t(c)].width, DataGrid3));
            DataGrid3->setColumnHidden(c, g.columns[size_t(c)].hidden || !Adodc3->columnPresent(c));
        }
    } else {
        // Without the gateway frame the help text moves up from 7020 to 3720 twips. The model was
        // closed above and stays unbound.
        Frame3->setVisible(false);
        place(Label1, 9120, 3720, 4200, 900);
    }

    // 12.-14. hints, help line, tooltip
    Label1->setText(LNG_Get_Text(844));
    // Deleting is harmless when the pointer is null, as it is after Form_Unload. The hints get the
    // new object right after, so none keeps the old one.
    delete toolTip;
    toolTip = new clsToolTip();
    toolTip->Init(this);
    for (auto* h : m_hints)
        h->setTip(toolTip);

    // 15.-16. content, screen fit, place
    Picture1->setFixedSize(twipsToPx(13455, this), twipsToPx(8895, this));
    QSize size = Picture1->size() + QSize(4, 4);
    // Without a screen the size of the content is used as it is.
    if (const QScreen* s = screen())
        size = kiv::candb::fitToScreen(size, s->size());
    resize(size);
    cbClose->setEnabled(true);

    // no caption or value cut in the grids
    for (QTableView* v : {DataGrid1, DataGrid2, DataGrid3})
        if (!v->isHidden())
            kiv::grid::keepColumnsWideEnough(v);

    // 17.
    gDBEditOpen = 1;
    // Set last, because closeEvent and the destructor take it as the sign that there is something
    // to unload.
    m_loaded = true;
}

void frmDB_Edit::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    scrollArea->setGeometry(rect());
    // the visible extent is the large step, a fifth of it the small one
    const QSize visible = scrollArea->viewport()->size();
    HScroll1->setPageStep(std::max(1, visible.width()));
    // A viewport 1000 pixels wide gives steps of 200. Below 5 pixels the division gives 0, and the
    // lower limit of 1 keeps the arrows working.
    HScroll1->setSingleStep(std::max(1, visible.width() / 5));
    VScroll1->setPageStep(std::max(1, visible.height()));
    VScroll1->setSingleStep(std::max(1, visible.height() / 5));
}

// Undoes Form_Load but keeps the widgets, models and helpers, so that reload can load again. The
// flags about unchecked changes and findings are not reset, so they survive a reload.
void frmDB_Edit::Form_Unload()
{
    delete toolTip;
    toolTip = nullptr;
    // The hint objects outlive the tooltip and would otherwise keep a pointer to the deleted one.
    for (auto* h : m_hints)
        h->setTip(nullptr);
    if (gFlasherVisible == 1)
        if (frmSystem* s = kiv::flasher::systemWindow()) {
            // back as the system window has it: a window not built yet keeps its button disabled
            s->cbModultest->setEnabled(!(gModController == 2 && gFlasherOld == 1));
            s->disableNotBuiltButtons();
        }
    Adodc1->close();
    Adodc2->close();
    Adodc3->close();
    m_conn.close();
    gDBEditOpen = 0;
    m_loaded = false;
}

void frmDB_Edit::closeEvent(QCloseEvent* event)
{
    // Guards against a second close event, which would otherwise report again and unload what is
    // already gone.
    if (m_loaded) {
        reportClose();
        Form_Unload();
    }
    QWidget::closeEvent(event);
}

// A close without a check that passed leaves the database ahead of its C tables: the status
// line says so and the compile will ask. A closed project is told nothing.
void frmDB_Edit::reportClose()
{
    // Silent after a passed check, without an open project, or when nothing was changed and no
    // findings are open. One of the two flags is enough to report.
    if (m_closingChecked || !gProjectOpen || (!m_findingsOpen && !m_changedUnchecked))
        return;
    kiv::graphwin::GraphWindowController& g = kiv::graphwin::graphWindow();
    g.setCheckOpen(kiv::graphwin::ProjectDb::Can, true);
    // Findings take precedence: when both flags are set, the text about findings is shown.
    g.appendStatus(LNG_Get_Text(m_findingsOpen ? kiv::candb::kClosedWithFindingsText : kiv::candb::kClosedUncheckedText));
}

void frmDB_Edit::opVisual_Click()
{
    // Not being standard means the module-test view; there is no third state.
    m_dpStandard = opVisual[0]->isChecked();
    const int level = Get_Lib_Feature_Level(int16_t(gMcuFamilyIndex), gProjectLibVersion);
    const kiv::candb::DataPointView v = kiv::candb::dataPointView(m_dpStandard, m_version, level);
    // The module-test view gives no wrap column, so the last one stays. A kept 3 is then turned
    // into 12 by dataPointWrapColumn.
    if (v.wrapColumn)
        m_dpWrap = *v.wrapColumn;
    for (int c = 0; c < int(v.columns.size()); ++c) {
        const auto& col = v.columns[size_t(c)];
        if (!col.caption.isEmpty())
            Adodc2->setCaption(c, col.caption);
        if (col.width > 0)
            DataGrid2->setColumnWidth(c, twipsToPx(col.width, DataGrid2));
        DataGrid2->setColumnHidden(c, col.hidden || !Adodc2->columnPresent(c));
    }
    // Comes after the loop because the widths set there would undo the widening.
    kiv::grid::widenColumnsToContents(DataGrid2);
}

// Writes a value still being typed into the models, as leaving the cell would. Otherwise the check
// would read the tables without it.
void frmDB_Edit::commitEditors()
{
    for (QTableView* v : {DataGrid1, DataGrid2, DataGrid3}) {
        const QModelIndex cur = v->currentIndex();
        QAbstractItemDelegate* d = v->itemDelegateForIndex(cur);
        // Open cell editors are direct children of the viewport; hidden ones are skipped as no
        // longer in use.
        for (QWidget* editor : v->viewport()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            if (!editor->isVisible())
                continue;
            // The data is committed before the editor is closed, since closing alone would drop
            // the typed text.
            emit d->commitData(editor);
            emit d->closeEditor(editor, QAbstractItemDelegate::NoHint);
        }
    }
}

// The part of the close that still edits the grids. It returns true when no write was refused
// during it, and lets window events run several times on the way.
bool frmDB_Edit::Close_Delay()
{
    cbClose->setText(LNG_Get_Text(4524));
    // Taken before the editors are committed, so that a refused last input counts too.
    const int before = m_refusals;
    // Has to come before the widening, which reads the identifiers from the model and would miss
    // one still in an editor.
    commitEditors();
    // Pending window events run after each note.
    kiv::candb::widenBlockIdentifiers(*Adodc1, [] { QApplication::processEvents(); });
    for (int i = 0; i < 8; ++i) {
        pause(gCheckingPauseMs);
        cbClose->setText(cbClose->text() + u'.');
    }
    return m_refusals == before;
}

// Ends in one of two ways: the window stays open with its button restored, after a refusal, a
// failed reload or findings, or it closes. The generated sources are written before the window
// closes.
void frmDB_Edit::cbClose_Click()
{
    // A refused value is not in the database, so nothing is checked; the user can correct it and
    // press the button again.
    if (!Close_Delay()) {
        cbClose->setEnabled(true);
        cbClose->setText(LNG_Get_Text(853));
        return;
    }
    kiv::candb::WriteOutcome written;
    const kiv::candb::CheckResult r = kiv::candb::reloadCheckAndWrite(gProjectFolder, &written);
    // A writer that failed has reported it; the editor closes as after a good write.
    if (r != kiv::candb::CheckResult::Written && r != kiv::candb::CheckResult::WriteFailed) {
        // a reload that failed checked nothing
        (r == kiv::candb::CheckResult::Findings ? m_findingsOpen : m_changedUnchecked) = true;
        // The mark is set at once and not only on closing, because the window may stay open for a
        // long time with the findings unsolved.
        if (gProjectOpen)
            kiv::graphwin::graphWindow().setCheckOpen(kiv::graphwin::ProjectDb::Can, true);
        cbClose->setEnabled(true);
        cbClose->setText(LNG_Get_Text(853));
        return;
    }
    // The files are written in any case; only the graph window's mark and status line depend on an
    // open project.
    if (gProjectOpen) {
        kiv::graphwin::GraphWindowController& g = kiv::graphwin::graphWindow();
        g.setCheckOpen(kiv::graphwin::ProjectDb::Can, false);
        g.appendStatus(kiv::candb::checkPassedLine(written));
    }
    // Must be set before close(), which runs closeEvent straight away; reportClose would otherwise
    // set the open-check mark again.
    m_closingChecked = true;
    close();
}

void frmDB_Edit::reload()
{
    // The order matters: Form_Load makes a new connection and tooltip, and the old ones must be
    // gone by then.
    Form_Unload();
    Form_Load();
}

namespace kiv::candb {

namespace {
using TheWindow = kiv::windows::SingleWindow<frmDB_Edit>;
DbEditDialogs defaultDialogs()
{
    // The order decides the use: the first entry saves, the second opens.
    return {[](const SymFileChoice& c) { return realDialog(c, true); },
            [](const SymFileChoice& c) { return realDialog(c, false); }};
}
using DialogSlot = kiv::state::PortSlot<DbEditDialogs, defaultDialogs>;
} // namespace

// Returns a reference, so a caller can replace the dialogs; the reset below puts the default ones
// back.
DbEditDialogs& dbEditDialogs() { return DialogSlot::get(); }

void resetDbEditDialogs() { DialogSlot::reset(); }

KIV_REGISTER_RESET(Stores, resetDbEditDialogs)

void setCheckingPauseMs(int ms) { gCheckingPauseMs = ms; }

namespace {
// The same 100 as the initial value of gCheckingPauseMs; the two must be changed together.
void resetCheckingPause() { setCheckingPauseMs(100); }
} // namespace
KIV_REGISTER_RESET(Stores, resetCheckingPause)

void showDbEditWindow()
{
    // Loading is passed in as a separate step because the constructor opens no database. The
    // position is 500 by 200 twips, converted for the window shown.
    TheWindow::show(&TheWindow::newDeletedOnClose, &TheWindow::formLoad,
                    [](frmDB_Edit* w) { return QPoint(twipsToPx(500, w), twipsToPx(200, w)); });
}

void unloadDbEditWindow() { TheWindow::close(); }

KIV_REGISTER_RESET(Windows, unloadDbEditWindow)

frmDB_Edit* dbEditWindow() { return TheWindow::instance(); }

} // namespace kiv::candb

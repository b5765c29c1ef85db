// The bit-timing calculator window: controls only; the rules are in baud_calculator_rules.
#include "can/calculator/frm_baud_calculator.h"

#include "can/calculator/baud_calculator_port.h"
#include "can/calculator/baud_calculator_rules.h"
#include "shell/dialogs/twips.h"
#include "shell/prompt/prompt.h"
#include "shell/texts/lng.h"
#include "shell/windows/single_window.h"

#include <QCheckBox>
#include <QEvent>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTableWidget>

namespace {

namespace calc = kiv::can::calc;
namespace P = kiv::prompt;
using kiv::dialogs::twipsToPx;

// Runs the calculator window from input to project: the box texts are checked and converted by the
// rules, CAN_Bittiming_Search fills m_results, and the grid shows one row for each entry. Grid row
// and vector index must stay in step, since applying a choice looks the result up by the current
// row. The project is asked through the port at the moment of use, so the state of the apply
// button is worked out again on load, on activation, after a search and before applying. The
// constructor only builds and connects the controls; Form_Load gives them texts, columns and
// geometry. Column widths are in twips.
constexpr int kNarrowColumn = 700;
constexpr int kWideColumn = 900;

using TheWindow = kiv::windows::SingleWindow<frmBaudCalculator>;

} // namespace

frmBaudCalculator::frmBaudCalculator(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("frmBaudCalculator"));
    setupUi(this);

    for (QLineEdit* box : {tbBaudWish, tbSpWish, tbAllowed, tbOsc})
        connect(box, &QLineEdit::returnPressed, this, &frmBaudCalculator::cdCalcAllRates_Click);
    connect(cdCalcAllRates, &QPushButton::clicked, this, &frmBaudCalculator::cdCalcAllRates_Click);
    connect(cdTakeChoice, &QPushButton::clicked, this, &frmBaudCalculator::cdTakeChoice_Click);
    connect(chUseBusClock, &QCheckBox::clicked, this, &frmBaudCalculator::chUseBusClock_Click);
    // A double click bypasses the button, so its enabled state has to be tested here.
    connect(MSHFlexGrid1, &QTableWidget::cellDoubleClicked, this, [this] {
        if (cdTakeChoice->isEnabled())
            cdTakeChoice_Click();
    });
}

void frmBaudCalculator::Form_Load()
{
    BaudCalculatorPort& port = baudCalculatorPort();
    setWindowTitle(LNG_Get_Text(741));
    Label1->setText(LNG_Get_Text(746));
    Label3->setText(LNG_Get_Text(745));
    Label5->setText(LNG_Get_Text(744));
    Label8->setText(LNG_Get_Text(747));
    Label7->setText(LNG_Get_Text(748));
    chUseBusClock->setText(LNG_Get_Text(749));
    // setChecked does not emit clicked, so chUseBusClock_Click does not run and the saved
    // oscillator text stays untouched.
    chUseBusClock->setChecked(false);
    cdCalcAllRates->setText(LNG_Get_Text(743));
    cdTakeChoice->setText(LNG_Get_Text(742));
    tbBaudWish->setText(QStringLiteral("125"));
    tbSpWish->setText(QStringLiteral("80"));
    tbAllowed->setText(QStringLiteral("2"));
    tbOsc->setText(calc::oscillatorTextFor(port.oscillatorConstant()));

    // The grid: seven centred columns, eleven rows high.
    QTableWidget* g = MSHFlexGrid1;
    g->setColumnCount(7);
    g->setHorizontalHeaderLabels(calc::gridHeader());
    g->verticalHeader()->hide();
    g->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    // Summed in twips: 80 + 5 * 700 + 2 * 900 gives 5380, and the window adds 500 for 5880.
    int gridWidth = 80;
    for (int c = 0; c < 7; ++c) {
        const int w = c < 5 ? kNarrowColumn : kWideColumn;
        g->setColumnWidth(c, twipsToPx(w, this));
        gridWidth += w;
    }
    resetGrid();
    // Taken after the header labels are set, because the size hint depends on them.
    const int rowHeight = g->horizontalHeader()->sizeHint().height();
    const int gridHeightPx = 11 * rowHeight + twipsToPx(100, this);

    // The buttons are as high as the style wants them; the grid lies below inputs and buttons.
    const int line = twipsToPx(360, this);
    const int buttonHeight = std::max(line, cdCalcAllRates->sizeHint().height());
    cdCalcAllRates->resize(cdCalcAllRates->width(), buttonHeight);
    cdTakeChoice->setGeometry(cdTakeChoice->x(), cdCalcAllRates->y() + buttonHeight + 8, cdTakeChoice->width(),
                              buttonHeight);
    // Starts below whichever reaches further down, the oscillator box or the second button, as the
    // button height varies with the style.
    const int y = std::max(tbOsc->y() + line, cdTakeChoice->y() + buttonHeight);
    const int gridLeft = twipsToPx(250, this) - twipsToPx(40, this);
    g->setGeometry(gridLeft, y + twipsToPx(120, this), twipsToPx(gridWidth, this), gridHeightPx);
    setFixedSize(twipsToPx(gridWidth + 500, this),
                 std::max(twipsToPx(4755, this), g->geometry().bottom() + twipsToPx(200, this)));

    // Beside the graphical-programming window when there is room.
    calc::Placement where;
    where.mainMaximized = port.mainMaximized();
    where.mainWidth = port.mainWidthTwips();
    // With no value the three optionals stay empty and placeWindow uses its fixed position.
    if (const auto graph = port.graphWindowTwips()) {
        where.graphLeft = (*graph)[0];
        where.graphTop = (*graph)[1];
        where.graphWidth = (*graph)[2];
    }
    // The width is only final after setFixedSize above, and it goes in as twips like the other
    // placement values.
    const auto [l, t] = calc::placeWindow(where, kiv::dialogs::pxToTwips(width(), this));
    move(twipsToPx(l, this), twipsToPx(t, this));
    refreshApplyEnabled();
}

void frmBaudCalculator::fitToGrid()
{
    QTableWidget* g = MSHFlexGrid1;
    int columns = 0;
    for (int c = 0; c < g->columnCount(); ++c)
        columns += g->columnWidth(c);
    // Room for the vertical scroll bar is reserved so that it does not take space from the
    // columns. The grid and the window only ever grow here; a later search with narrower texts
    // keeps the size.
    const int gridWidth = std::max(g->width(), columns + 2 * g->frameWidth() + g->verticalScrollBar()->sizeHint().width());
    g->resize(gridWidth, g->height());
    setFixedSize(std::max(width(), g->x() + gridWidth + twipsToPx(250, this)), height());
}

void frmBaudCalculator::resetGrid()
{
    MSHFlexGrid1->clearSelection();
    // Going through zero rows discards the old cells. The one row added back has no items, which
    // cdTakeChoice_Click reads as an empty first cell and answers with 729.
    MSHFlexGrid1->setRowCount(0);
    MSHFlexGrid1->setRowCount(1);
    // NoUpdate makes the cell current without selecting it.
    MSHFlexGrid1->setCurrentCell(0, 0, QItemSelectionModel::NoUpdate);
}

void frmBaudCalculator::refreshApplyEnabled()
{
    BaudCalculatorPort& port = baudCalculatorPort();
    const int bus = port.selectedBus();
    // The -1 for no chosen bus fails the lower bound; the upper bound keeps a bus without a row
    // from being written.
    cdTakeChoice->setEnabled(port.projectOpen() && bus >= 0 && bus < port.busRowCount());
}

bool frmBaudCalculator::event(QEvent* e)
{
    // The project or the chosen bus may have changed while another window was in front. The event
    // still goes on to QWidget.
    if (e->type() == QEvent::WindowActivate)
        refreshApplyEnabled();
    return QWidget::event(e);
}

void frmBaudCalculator::chUseBusClock_Click()
{
    if (chUseBusClock->isChecked()) {
        // Kept so that clearing the box brings the user's text back; meanwhile the field is locked
        // to the bus clock.
        m_savedOsc = tbOsc->text();
        tbOsc->setText(QString::number(baudCalculatorPort().busClockMHz()));
        tbOsc->setEnabled(false);
    } else {
        tbOsc->setText(m_savedOsc);
        tbOsc->setEnabled(true);
    }
}

void frmBaudCalculator::cdCalcAllRates_Click()
{
    BaudCalculatorPort& port = baudCalculatorPort();
    const calc::Inputs in{tbBaudWish->text(), tbSpWish->text(), tbAllowed->text(), tbOsc->text()};
    // checkInputs gives 0 on success, so the branch runs only for a failing check, whose id is
    // also the message text.
    if (const int16_t failed = calc::checkInputs(in)) {
        P::msgBox(LNG_Get_Text(failed), P::OkOnly | P::Critical, QStringLiteral("CheckValues"));
        return;
    }
    if (const auto question = calc::clockQuestion(chUseBusClock->isChecked(), port.oscillatorConstant(),
                                                  port.busClockMHz(), tbOsc->text())) {
        // No and Cancel both leave before the search, so earlier results and their grid rows stay
        // as they were.
        if (P::msgBox(*question, P::YesNoCancel | P::Question, QStringLiteral("cdCalcAllRates")) != P::Yes)
            return;
    }
    const calc::SearchValues v = calc::readValues(in);
    // Deviation, rate and sample point are all int16_t, so swapping them would compile without
    // complaint.
    CAN_Bittiming_Search(m_results, v.oscMHz, v.deviation, v.kbaud, v.samplePoint);
    refreshApplyEnabled();
    if (m_results.empty()) {
        // m_results is empty now, so rows of an earlier search must not remain on show.
        resetGrid();
        P::msgBox(LNG_Get_Text(740), P::OkOnly | P::Critical, QStringLiteral("cdCalcAllRates"));
        return;
    }
    QTableWidget* g = MSHFlexGrid1;
    g->clearSelection();
    g->setRowCount(int(m_results.size()));
    for (int r = 0; r < int(m_results.size()); ++r) {
        const QStringList cells = calc::gridRow(m_results[size_t(r)]);
        for (int c = 0; c < cells.size(); ++c) {
            auto* item = new QTableWidgetItem(cells[c]);
            item->setTextAlignment(Qt::AlignCenter);
            // The table takes ownership of the item and deletes the one it replaces.
            g->setItem(r, c, item);
        }
    }
    // The columns keep their widths unless a text needs more.
    for (int c = 0; c < 7; ++c) {
        const int planned = twipsToPx(c < 5 ? kNarrowColumn : kWideColumn, this);
        g->resizeColumnToContents(c);
        // resizeColumnToContents may also shrink a column, hence the planned width as the lower
        // limit.
        g->setColumnWidth(c, std::max(planned, g->columnWidth(c)));
    }
    fitToGrid();
    // Selects the first result, so it can be applied without a click in the grid.
    g->setCurrentCell(0, 0, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void frmBaudCalculator::cdTakeChoice_Click()
{
    BaudCalculatorPort& port = baudCalculatorPort();
    // The click may come after the project or bus changed, so the state is worked out afresh
    // instead of relying on the last refresh.
    refreshApplyEnabled();
    if (!cdTakeChoice->isEnabled())
        return;
    QTableWidget* g = MSHFlexGrid1;
    // Null when the grid holds only the blank row of resetGrid.
    const QTableWidgetItem* first = g->item(0, 0);
    const int row = g->currentRow();
    int16_t failed = calc::applyCheck(first ? first->text() : QString(),
                                      int(g->selectionModel()->selectedRows().size()));
    // Guards the index into m_results: the current row can be -1 and need not agree with the
    // selection that applyCheck counted.
    if (failed == 0 && (row < 0 || row >= int(m_results.size())))
        failed = 729;
    if (failed) {
        P::msgBox(LNG_Get_Text(failed), P::OkOnly | P::Critical, QStringLiteral("cdTakeChoice_Click"));
        return;
    }
    const int bus = port.selectedBus();
    // The last argument is 1 for the bus clock and 0 for the oscillator. When the project has no
    // such row, neither saving nor refreshing follows.
    if (!port.writeBusRow(bus, m_results[size_t(row)], chUseBusClock->isChecked() ? 1 : 0))
        return;
    port.saveBaudTable();
    port.refreshBus(bus);
}

void frmBaudCalculator_Show() { TheWindow::show(); }

frmBaudCalculator* baudCalculatorWindow() { return TheWindow::instance(); }

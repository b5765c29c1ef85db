/*
 * Connects the setup-databases window to its form object m. A user action goes through forward,
 * which copies the three path boxes into m, runs the handler and has showState rebuild the
 * controls from m. While showState runs, m_showing keeps the signals it causes from being taken
 * for user input. Closing is decided by the form object too, and resizing is handled here alone.
 */
#include "windows/projects/folders/frm_setup_db.h"

#include "shell/dialogs/twips.h"
#include "shell/settings/settings_general.h"
#include "shell/texts/lng.h"
#include "shell/windows/single_window.h"

#include <QCloseEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>

namespace {
using TheWindow = kiv::windows::SingleWindow<frmSetupDB>;
} // namespace

frmSetupDB::frmSetupDB(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("frmSetupDB"));
    setupUi(this);
    opMode[0] = opMode_0;
    opMode[1] = opMode_1;
    cdUpdate->setToolTip(LNG_Get_Text(1777));

    connect(List1, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
        if (m_showing)
            return;
        // Row and tick are taken as values before the handler runs, because the redraw after it
        // clears the list and deletes this item.
        const int row = List1->row(item);
        const bool on = item->checkState() == Qt::Checked;
        forward([this, row, on] { m.List1_ItemCheck(row, on); });
    });
    for (int i = 0; i < 2; ++i)
        connect(opMode[i], &QRadioButton::toggled, this, [this, i](bool on) {
            // A switch of the pair raises toggled twice, once for the button going off and once
            // for the one going on; the second alone is the choice.
            if (on && !m_showing)
                forward([this, i] { m.opMode_Click(i); });
        });
    connect(cdSave, &QPushButton::clicked, this, [this] { forward([this] { m.cdSave_Click(); }); });
    connect(cdUpdate, &QPushButton::clicked, this, [this] { forward([this] { m.cdUpdate_Click(); }); });
    connect(cdSyncSetup, &QPushButton::clicked, this, [this] { forward([this] { m.cdSyncSetup_Click(); }); });
    connect(cdPath, &QPushButton::clicked, this, [this] { forward([this] { m.folderButton_Click(0); }); });
    connect(cdPathSetupKIV, &QPushButton::clicked, this, [this] { forward([this] { m.folderButton_Click(1); }); });
    connect(cdPathSetupJQ, &QPushButton::clicked, this, [this] { forward([this] { m.folderButton_Click(2); }); });
}

template <typename F> void frmSetupDB::forward(F&& handler)
{
    // The typed paths must reach the form object first: the handler works with them, and showState
    // writes these same fields back, which would undo an edit not yet copied.
    m.tbPath = tbPath->text();
    m.tbPathSetupKIV = tbPathSetupKIV->text();
    m.tbPathSetupJQ = tbPathSetupJQ->text();
    // the buttons are off while their handler runs
    cdSave->setEnabled(false);
    handler();
    // This also gives the save button its state back, from saveEnabled.
    showState();
}

void frmSetupDB::Form_Load()
{
    m.Form_Load(gProductShareRoot);
    showState();
    tbPath->setCursorPosition(tbPath->text().size());
}

void frmSetupDB::showState()
{
    m_showing = true;
    tbPath->setText(m.tbPath);
    tbPathSetupKIV->setText(m.tbPathSetupKIV);
    tbPathSetupJQ->setText(m.tbPathSetupJQ);
    // Every mode other than 1 selects the first option.
    opMode[m.mode == 1 ? 1 : 0]->setChecked(true);
    List1->clear();
    // The items are already in the list when their tick is set, so itemChanged fires for them and
    // is held back by m_showing.
    for (const auto& e : m.list) {
        auto* item = new QListWidgetItem(e.name, List1);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(e.ticked ? Qt::Checked : Qt::Unchecked);
    }
    cdSave->setEnabled(m.saveEnabled);
    cdUpdate->setEnabled(m.updateEnabled);
    cdSyncSetup->setEnabled(m.syncEnabled);
    m_showing = false;
}

void frmSetupDB::closeEvent(QCloseEvent* event)
{
    // A false answer from the form object keeps the window open.
    if (!m.Form_QueryUnload())
        event->ignore();
    else
        event->accept();
}

void frmSetupDB::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    const int margin = kiv::dialogs::twipsToPx(565, this);
    // At or below the margin the controls keep their last widths, so w is at least 1. The margin
    // is given in twips and converted for this widget, while the 12 below is in pixels.
    if (width() > margin) {
        const int w = width() - margin;
        frList->setFixedWidth(w);
        List1->setFixedWidth(w - 12);
        cdSave->setFixedWidth(w);
    }
}

namespace kiv::setupdb {

void showSetupDbWindow() { TheWindow::show(); }

void unloadSetupDbWindow() { TheWindow::close(); }

frmSetupDB* setupDbWindow() { return TheWindow::instance(); }

} // namespace kiv::setupdb

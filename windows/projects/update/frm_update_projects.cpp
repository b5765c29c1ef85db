/*
 * Mirrors the project update list m in a window. Clicks and ticks go to the list's handlers, then
 * showState writes the whole state back to the controls, with m_showing keeping those writes from
 * counting as user input. During a run the list can call its repaint callback to bring the window
 * up to date. One window exists at a time, held by SingleWindow.
 */
#include "windows/projects/update/frm_update_projects.h"

#include "shell/dialogs/twips.h"
#include "shell/texts/lng.h"
#include "shell/windows/single_window.h"

#include <QCloseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>

namespace {
using TheWindow = kiv::windows::SingleWindow<frmUpdateProjects>;
} // namespace

frmUpdateProjects::frmUpdateProjects(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("frmUpdateProjects"));
    setupUi(this);

    Label1->setText(LNG_Get_Text(1933));
    cdUpdateAll->setText(LNG_Get_Text(1932));
    setWindowTitle(LNG_Get_Text(1931));
    cdClose->setText(LNG_Get_Text(1930));

    connect(listProjects, &QListWidget::itemChanged, this, &frmUpdateProjects::itemChanged);
    connect(cdUpdateAll, &QPushButton::clicked, this, [this] {
        m.cdUpdateAll_Click();
        // The window may be closed while the handler runs, so the pointer is compared with the
        // live instance before any member is touched.
        if (TheWindow::instance() == this)
            showState();
    });
    connect(cdPfad, &QPushButton::clicked, this, [this] {
        m.cdPfad_Click();
        showState();
    });
    connect(cdClose, &QPushButton::clicked, this, [this] { close(); });
    // repaint() paints at once, so a step shows even while the handler has not yet returned to the
    // event loop.
    m.repaint = [this] {
        showState();
        repaint();
    };
}

void frmUpdateProjects::Form_Load(int16_t firstStart)
{
    // Set before the load so that m.Form_Load() already sees the flag.
    m.FirstStart = firstStart;
    m.Form_Load();
    showState();
}

void frmUpdateProjects::showState()
{
    m_showing = true;
    lbHeader->setText(m.header());
    tbPfad->setText(m.root);
    tbPfad->setToolTip(m.root);
    // Items are rebuilt only when the count differs; otherwise they are updated in place, which
    // keeps the selection and scroll position. Row i always stands for m.entries[i].
    if (listProjects->count() != int(m.entries.size())) {
        listProjects->clear();
        for (const auto& e : m.entries) {
            auto* item = new QListWidgetItem(e.text, listProjects);
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        }
    }
    for (int i = 0; i < listProjects->count(); ++i) {
        QListWidgetItem* item = listProjects->item(i);
        item->setText(m.entries[size_t(i)].text);
        item->setCheckState(m.entries[size_t(i)].ticked ? Qt::Checked : Qt::Unchecked);
    }
    listProjects->setEnabled(m.listEnabled);
    cdUpdateAll->setEnabled(m.updateEnabled);
    cdClose->setEnabled(m.closeEnabled);
    cdPfad->setEnabled(!m.running);
    ProgressBar1->setValue(m.progress);
    QString shown = m.log;
    // toPlainText() gives line ends as \n. Compared with \r\n the texts would differ on each call,
    // and the log would be reset and scrolled to its end each time.
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    if (tbLog->toPlainText() != shown) {
        tbLog->setPlainText(shown);
        tbLog->verticalScrollBar()->setValue(tbLog->verticalScrollBar()->maximum());
    }
    m_showing = false;
}

void frmUpdateProjects::itemChanged(QListWidgetItem* item)
{
    // setText and setCheckState in showState raise this signal too; without the flag they would be
    // taken for clicks and call showState again.
    if (m_showing)
        return;
    m.listProjects_ItemCheck(listProjects->row(item), item->checkState() == Qt::Checked);
    showState();
}

void frmUpdateProjects::closeEvent(QCloseEvent* event)
{
    if (!m.Form_QueryUnload()) {
        event->ignore();
        return;
    }
    event->accept();
}

namespace kiv::projectupdate {

void showUpdateProjectsWindow(int16_t firstStart)
{
    // An open window only gets the new flag and a refresh; its list is not loaded again.
    if (frmUpdateProjects* w = TheWindow::instance()) {
        w->list().FirstStart = firstStart;
        w->showState();
    }
    TheWindow::show(
        &TheWindow::newDeletedOnClose, [firstStart](frmUpdateProjects* w) { w->Form_Load(firstStart); },
        [](frmUpdateProjects* w) {
            const int at = kiv::dialogs::twipsToPx(100, w);
            return QPoint(at, at);
        });
}

void unloadUpdateProjectsWindow() { TheWindow::close(); }

frmUpdateProjects* updateProjectsWindow() { return TheWindow::instance(); }

} // namespace kiv::projectupdate

/*
 * Passes the user's actions to the NetzFormState and redraws the controls from it, so the state
 * decides and the widgets mirror it. The shared path is forward: it runs a handler, then closes
 * the window if the handler set closed, else calls showState. Form_Load fills the state and must
 * come before the first action.
 */
#include "windows/projects/folders/frm_netz_form.h"

#include "shell/texts/lng.h"
#include "shell/windows/single_window.h"

#include <QComboBox>
#include <QFileSystemModel>
#include <QGroupBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeView>

namespace {
using TheWindow = kiv::windows::SingleWindow<Netz_Form>;
} // namespace

Netz_Form::Netz_Form(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("Netz_Form"));
    setupUi(this);
    m_model = new QFileSystemModel(this);
    m_model->setFilter(QDir::Dirs | QDir::NoDotAndDotDot);
    dirList->setModel(m_model);
    // Column 0 holds the folder name; the file model's size, type and date columns are not wanted
    // here.
    for (int c = 1; c < m_model->columnCount(); ++c)
        dirList->hideColumn(c);

    connect(drvList, &QComboBox::currentIndexChanged, this, [this](int i) {
        if (!m_showing)
            forward([this, i] { m.drvList_Change(i); });
    });
    connect(dirList, &QTreeView::clicked, this, [this](const QModelIndex& index) {
        if (!m_showing)
            forward([this, index] { m.dirList_Change(m_model->filePath(index)); });
    });
    connect(tb_Path, &QLineEdit::returnPressed, this, [this] { forward([this] { m.tbPath_Enter(tb_Path->text()); }); });
    connect(b_ok, &QPushButton::clicked, this, [this] { forward([this] { m.b_ok_Click(); }); });
    connect(b_Exit, &QPushButton::clicked, this, [this] { forward([this] { m.b_Exit_Click(); }); });
}

template <typename F> void Netz_Form::forward(F&& handler)
{
    handler();
    if (m.closed) {
        close();
        return;
    }
    showState();
}

void Netz_Form::Form_Load()
{
    setWindowTitle(LNG_Get_Text(2805));
    b_Exit->setText(LNG_Get_Text(2810));
    m.Form_Load();
    showState();
}

void Netz_Form::showState()
{
    // Filling the drive box raises currentIndexChanged; without the flag that would come back as a
    // drive choice by the user.
    m_showing = true;
    if (drvList->count() != m.drives.size()) {
        drvList->clear();
        drvList->addItems(m.drives);
    }
    drvList->setCurrentIndex(m.driveIndex);
    // An index outside the list falls back to the root folder.
    const QString drive = m.drives.value(m.driveIndex, QStringLiteral("/"));
    m_model->setRootPath(drive);
    // The view's root index confines the tree to the chosen drive.
    dirList->setRootIndex(m_model->index(drive));
    const QModelIndex at = m_model->index(m.dirPath);
    // A folder the model cannot find gives an invalid index; the tree then keeps its current row.
    if (at.isValid()) {
        dirList->setCurrentIndex(at);
        dirList->scrollTo(at);
    }
    tb_Path->setText(m.tbPath);
    m_showing = false;
}

namespace kiv::netzform {

void showNetzForm() { TheWindow::show(); }

void unloadNetzForm() { TheWindow::close(); }

Netz_Form* netzForm() { return TheWindow::instance(); }

} // namespace kiv::netzform

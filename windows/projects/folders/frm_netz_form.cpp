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
    resize(420, 400);
    Fr_Netz = new QGroupBox(this);
    Fr_Netz->setObjectName(QStringLiteral("Fr_Netz"));
    Fr_Netz->setGeometry(8, 8, 404, 340);
    drvList = new QComboBox(Fr_Netz);
    drvList->setObjectName(QStringLiteral("drvList"));
    drvList->setGeometry(8, 16, 388, 24);
    dirList = new QTreeView(Fr_Netz);
    dirList->setObjectName(QStringLiteral("dirList"));
    dirList->setGeometry(8, 46, 388, 250);
    m_model = new QFileSystemModel(this);
    m_model->setFilter(QDir::Dirs | QDir::NoDotAndDotDot);
    dirList->setModel(m_model);
    for (int c = 1; c < m_model->columnCount(); ++c)
        dirList->hideColumn(c);
    dirList->header()->hide();
    tb_Path = new QLineEdit(Fr_Netz);
    tb_Path->setObjectName(QStringLiteral("tb_Path"));
    tb_Path->setGeometry(8, 304, 388, 24);
    b_ok = new QPushButton(QStringLiteral("OK"), this);
    b_ok->setObjectName(QStringLiteral("b_ok"));
    b_ok->setGeometry(222, 360, 90, 28);
    b_Exit = new QPushButton(this);
    b_Exit->setObjectName(QStringLiteral("b_Exit"));
    b_Exit->setGeometry(322, 360, 90, 28);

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
    m_showing = true;
    if (drvList->count() != m.drives.size()) {
        drvList->clear();
        drvList->addItems(m.drives);
    }
    drvList->setCurrentIndex(m.driveIndex);
    const QString drive = m.drives.value(m.driveIndex, QStringLiteral("/"));
    m_model->setRootPath(drive);
    dirList->setRootIndex(m_model->index(drive));
    const QModelIndex at = m_model->index(m.dirPath);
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

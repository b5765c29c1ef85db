#include "windows/graph/libbuilder/frm_generate_lib.h"

#include "shell/dialogs/twips.h"
#include "shell/texts/lng.h"
#include "shell/windows/single_window.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace {

using TheWindow = kiv::windows::SingleWindow<frmGenerateLib>;

template <class T>
T* named(T* w, const char* name)
{
    w->setObjectName(QString::fromLatin1(name));
    return w;
}

QFrame* marker(const char* name)
{
    auto* f = named(new QFrame, name);
    f->setFixedSize(14, 14);
    f->setFrameShape(QFrame::Box);
    f->setAutoFillBackground(true);
    return f;
}

void setMarker(QFrame* f, bool found)
{
    QPalette p = f->palette();
    p.setColor(QPalette::Window, found ? QColor(0, 255, 0) : QColor(255, 0, 0));
    f->setPalette(p);
    f->setProperty("found", found);
}

void setBox(QLineEdit* box, const QString& text, const QString& tip)
{
    if (box->text() != text)
        box->setText(text);
    box->setToolTip(tip);
}

void fillList(QListWidget* list, const QStringList& names)
{
    list->clear();
    list->addItems(names);
}

QStringList selectedNames(QListWidget* list)
{
    QStringList names;
    for (QListWidgetItem* item : list->selectedItems())
        names << item->text();
    return names;
}

} // namespace

frmGenerateLib::frmGenerateLib(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("frmGenerateLib"));
    setWindowTitle(LNG_Get_Text(1033));
    cbMCUType = named(new QComboBox, "cbMCUType");
    tbProject = named(new QLineEdit, "tbProject");
    tbobjFolder = named(new QLineEdit, "tbobjFolder");
    tbsrcFolder = named(new QLineEdit, "tbsrcFolder");
    tbLibmaker = named(new QLineEdit, "tbLibmaker");
    tbDestinationPath = named(new QLineEdit, "tbDestinationPath");
    cdChooseProject = named(new QPushButton(LNG_Get_Text(1036)), "cdChooseProject");
    cdChooseObj = named(new QPushButton(LNG_Get_Text(1035)), "cdChooseObj");
    cdChooseSrc = named(new QPushButton(LNG_Get_Text(1034)), "cdChooseSrc");
    cdlibmaker = named(new QPushButton(LNG_Get_Text(1038)), "cdlibmaker");
    cdDestinationPath = named(new QPushButton(QStringLiteral("...")), "cdDestinationPath");
    cdToLeft = named(new QPushButton(QStringLiteral("<<")), "cdToLeft");
    cdToRight = named(new QPushButton(QStringLiteral(">>")), "cdToRight");
    cdDoIt = named(new QPushButton(LNG_Get_Text(1037)), "cdDoIt");
    shProject = marker("shProject");
    shObj = marker("shObj");
    shSrc = marker("shSrc");
    shLib = marker("shLib");
    shDestinationPath = marker("shDestinationPath");
    chSrcActive = named(new QCheckBox(QStringLiteral("src-Ordner erzeugen")), "chSrcActive");
    opChoice[0] = named(new QRadioButton(LNG_Get_Text(1040)), "opChoice_0");
    opChoice[1] = named(new QRadioButton(LNG_Get_Text(1039)), "opChoice_1");
    auto* group = new QButtonGroup(this);
    group->addButton(opChoice[0], 0);
    group->addButton(opChoice[1], 1);
    listLeft = named(new QListWidget, "listLeft");
    listRight = named(new QListWidget, "listRight");
    for (QListWidget* l : {listLeft, listRight})
        l->setSelectionMode(QAbstractItemView::ExtendedSelection);
    auto* label1 = named(new QLabel(LNG_Get_Text(1041)), "Label1");
    Label2 = named(new QLabel(LNG_Get_Text(1042)), "Label2");
    auto* label3 = named(new QLabel(LNG_Get_Text(1043)), "Label3");
    auto* label4 = named(new QLabel(QStringLiteral("Whitelist (werden verwendet):")), "Label4");
    auto* label5 = named(new QLabel(QStringLiteral("Blacklist (werden ignoriert):")), "Label5");
    auto* label6 = named(new QLabel(QStringLiteral("Zielpfad:")), "Label6");
    auto* label7 = named(new QLabel(QStringLiteral("Anzeige Whitelist / Blacklist:")), "Label7");

    auto* grid = new QGridLayout;
    int row = 0;
    grid->addWidget(cbMCUType, row++, 1);
    auto addPath = [&](QLabel* label, QFrame* mark, QLineEdit* box, QPushButton* button) {
        if (label)
            grid->addWidget(label, row, 0);
        grid->addWidget(box, row, 1);
        grid->addWidget(mark, row, 2);
        grid->addWidget(button, row, 3);
        ++row;
    };
    addPath(label3, shProject, tbProject, cdChooseProject);
    addPath(label1, shObj, tbobjFolder, cdChooseObj);
    addPath(Label2, shSrc, tbsrcFolder, cdChooseSrc);
    addPath(nullptr, shLib, tbLibmaker, cdlibmaker);
    addPath(label6, shDestinationPath, tbDestinationPath, cdDestinationPath);
    grid->addWidget(chSrcActive, row++, 1);
    grid->addWidget(label7, row, 0);
    grid->addWidget(opChoice[0], row++, 1);
    grid->addWidget(opChoice[1], row++, 1);
    auto* lists = new QGridLayout;
    lists->addWidget(label4, 0, 0);
    lists->addWidget(label5, 0, 2);
    lists->addWidget(listLeft, 1, 0);
    auto* moves = new QVBoxLayout;
    moves->addStretch();
    moves->addWidget(cdToLeft);
    moves->addWidget(cdToRight);
    moves->addStretch();
    lists->addLayout(moves, 1, 1);
    lists->addWidget(listRight, 1, 2);
    auto* all = new QVBoxLayout(this);
    all->addLayout(grid);
    all->addLayout(lists, 1);
    all->addWidget(cdDoIt);
    resize(760, 620);

    m.changed = [this] { refresh(); };
    connect(cbMCUType, &QComboBox::currentIndexChanged, this, [this](int i) {
        if (!m_refreshing) {
            takeFields();
            m.cbMCUType_Click(i);
        }
    });
    connect(chSrcActive, &QCheckBox::clicked, this, [this](bool on) { m.chSrcActive_Click(on); });
    connect(cdChooseProject, &QPushButton::clicked, this, [this] { takeFields(); m.cdChooseProject_Click(); });
    connect(cdChooseObj, &QPushButton::clicked, this, [this] { takeFields(); m.cdChooseFolder_Click(0); });
    connect(cdChooseSrc, &QPushButton::clicked, this, [this] { takeFields(); m.cdChooseFolder_Click(1); });
    connect(cdDestinationPath, &QPushButton::clicked, this, [this] { takeFields(); m.cdDestinationPath_Click(); });
    connect(cdlibmaker, &QPushButton::clicked, this, [this] { takeFields(); m.cdlibmaker_Click(); });
    connect(group, &QButtonGroup::idClicked, this, [this](int id) { m.opChoice_Click(id); });
    connect(cdToLeft, &QPushButton::clicked, this, [this] { m.cdToLeft_Click(selectedNames(listRight)); });
    connect(cdToRight, &QPushButton::clicked, this, [this] { m.cdToRight_Click(selectedNames(listLeft)); });
    connect(listLeft, &QListWidget::itemDoubleClicked, this, [this] { deselect_listbox(1); });
    connect(listRight, &QListWidget::itemDoubleClicked, this, [this] { deselect_listbox(0); });
    connect(tbDestinationPath, &QLineEdit::textChanged, this, [this] { Move_Caret_To_End(tbDestinationPath); });
    connect(cdDoIt, &QPushButton::clicked, this, [this] { takeFields(); m.cdDoIt_Click(); });
}

void frmGenerateLib::Form_Load()
{
    move(kiv::dialogs::twipsToPx(200, this), kiv::dialogs::twipsToPx(100, this));
    {
        const QSignalBlocker block(cbMCUType);
        for (const kiv::graph::LibMcuType& t : kiv::graph::libMcuTypes())
            cbMCUType->addItem(QString::fromLatin1(t.name));
    }
    m.Form_Load();
    refresh();
}

void frmGenerateLib::takeFields()
{
    m.project = tbProject->text();
    m.objFolder = tbobjFolder->text();
    m.srcFolder = tbsrcFolder->text();
    m.libmaker = tbLibmaker->text();
    m.destination = tbDestinationPath->text();
}

void frmGenerateLib::refresh()
{
    m_refreshing = true;
    {
        const QSignalBlocker block(cbMCUType);
        cbMCUType->setCurrentIndex(m.mcuIndex);
    }
    setBox(tbProject, m.project, m.projectTip);
    setBox(tbobjFolder, m.objFolder, m.objTip);
    setBox(tbsrcFolder, m.srcFolder, m.srcTip);
    setBox(tbLibmaker, m.libmaker, m.libTip);
    setBox(tbDestinationPath, m.destination, m.destinationTip);
    setMarker(shProject, m.shProject);
    setMarker(shObj, m.shObj);
    setMarker(shSrc, m.shSrc);
    setMarker(shLib, m.shLib);
    setMarker(shDestinationPath, m.shDestinationPath);
    chSrcActive->setChecked(m.srcActive);
    for (QWidget* w : std::initializer_list<QWidget*>{cdChooseSrc, tbsrcFolder, shSrc, Label2, opChoice[1]})
        w->setEnabled(m.srcActive);
    opChoice[m.list_shown == 1 ? 1 : 0]->setChecked(true);
    fillList(listLeft, m.listLeft);
    fillList(listRight, m.listRight);
    cdDoIt->setEnabled(!m.running);
    m_refreshing = false;
}

void frmGenerateLib::deselect_listbox(int16_t which)
{
    if (which == 0)
        listRight->clearSelection();
    else if (which == 1)
        listLeft->clearSelection();
}

void frmGenerateLib::Move_Caret_To_End(QLineEdit* box)
{
    box->deselect();
    box->setCursorPosition(int(box->text().size()));
}

void frmGenerateLib::mousePressEvent(QMouseEvent* event)
{
    deselect_listbox(0);
    deselect_listbox(1);
    QWidget::mousePressEvent(event);
}

namespace kiv::graph {

void showGenerateLibWindow() { TheWindow::show(); }

void unloadGenerateLibWindow() { TheWindow::close(); }

frmGenerateLib* generateLibWindow() { return TheWindow::instance(); }

} // namespace kiv::graph

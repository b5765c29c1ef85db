/*
 * Lets the user put together a library build: project, folders, library tool, destination and the
 * names in two lists. The object m holds the values and does the work; its changed callback leads
 * to refresh, which repaints everything from m. Since refresh overwrites the text boxes, handlers
 * that depend on typed paths call takeFields before calling m.
 */
#include "windows/graph/libbuilder/frm_generate_lib.h"

#include "shell/dialogs/twips.h"
#include "shell/texts/lng.h"
#include "shell/windows/single_window.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>

namespace {

using TheWindow = kiv::windows::SingleWindow<frmGenerateLib>;

// Green for found, red for not found. The result is also kept as the property "found", so it can
// be read without comparing colours.
void setMarker(QFrame* f, bool found)
{
    QPalette p = f->palette();
    p.setColor(QPalette::Window, found ? QColor(0, 255, 0) : QColor(255, 0, 0));
    f->setPalette(p);
    f->setProperty("found", found);
}

// An unchanged text is not written again; the tool tip is set either way, as it can change while
// the text stays the same.
void setBox(QLineEdit* box, const QString& text, const QString& tip)
{
    if (box->text() != text)
        box->setText(text);
    box->setToolTip(tip);
}

// Clearing the list also drops its selection, so nothing remains selected after a refresh.
void fillList(QListWidget* list, const QStringList& names)
{
    list->clear();
    list->addItems(names);
}

// Returns the names as copies, not the items, because a refresh set off by the move deletes the
// items.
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
    setupUi(this);
    setWindowTitle(LNG_Get_Text(1033));
    opChoice[0] = opChoice_0;
    opChoice[1] = opChoice_1;
    // captions from the text table
    const std::pair<QAbstractButton*, int16_t> buttons[] = {{cdChooseProject, 1036}, {cdChooseObj, 1035}, {cdChooseSrc, 1034},
                                                             {cdlibmaker, 1038},      {cdDoIt, 1037},      {opChoice_0, 1040},
                                                             {opChoice_1, 1039}};
    for (const auto& [b, id] : buttons)
        b->setText(LNG_Get_Text(id));
    Label1->setText(LNG_Get_Text(1041));
    Label2->setText(LNG_Get_Text(1042));
    Label3->setText(LNG_Get_Text(1043));
    // The group makes the two buttons exclusive, and their ids 0 and 1 are what opChoice_Click
    // receives.
    auto* group = new QButtonGroup(this);
    group->addButton(opChoice[0], 0);
    group->addButton(opChoice[1], 1);

    m.changed = [this] { refresh(); };
    // currentIndexChanged also reports changes made by the code, so the flag filters out those of
    // a refresh. takeFields has to come first, or a refresh caused by the new type would replace
    // typed paths with the old ones in m.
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
    // A double click clears the selection of the list it happened in: 1 stands for the left list
    // and 0 for the right.
    connect(listLeft, &QListWidget::itemDoubleClicked, this, [this] { deselect_listbox(1); });
    connect(listRight, &QListWidget::itemDoubleClicked, this, [this] { deselect_listbox(0); });
    // A path longer than the box then shows its end, where the folder or file name stands.
    connect(tbDestinationPath, &QLineEdit::textChanged, this, [this] { Move_Caret_To_End(tbDestinationPath); });
    connect(cdDoIt, &QPushButton::clicked, this, [this] { takeFields(); m.cdDoIt_Click(); });
}

void frmGenerateLib::Form_Load()
{
    move(kiv::dialogs::twipsToPx(200, this), kiv::dialogs::twipsToPx(100, this));
    {
        // The first addItem moves the index from -1 to 0. Without the blocker that would call
        // cbMCUType_Click with a single entry in the box and before m.Form_Load has run.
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
    // The source folder controls, and the second list choice with them, are usable only while the
    // source option is on.
    for (QWidget* w : std::initializer_list<QWidget*>{cdChooseSrc, tbsrcFolder, shSrc, Label2, opChoice[1]})
        w->setEnabled(m.srcActive);
    // Any list_shown other than 1 selects the first button. setChecked emits no click, so
    // opChoice_Click is not called from here.
    opChoice[m.list_shown == 1 ? 1 : 0]->setChecked(true);
    fillList(listLeft, m.listLeft);
    fillList(listRight, m.listRight);
    // Blocks a second start while a build is running; the refresh after running is cleared enables
    // the button again.
    cdDoIt->setEnabled(!m.running);
    m_refreshing = false;
}

// 0 clears the right list and 1 the left; other values do nothing.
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

// A press arrives here only where no child control takes it, so clicking the free area of the
// window clears both selections.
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

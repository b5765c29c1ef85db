/*
 * Runs the project-name window as a mirror of its form object m. An event goes through forward,
 * which copies the text boxes into m.c, runs the handler and lets showState write m.c back to the
 * controls. While showState fills them, m_showing stops the resulting signals from starting
 * handlers again. A handler may close the window through m.unload, so code that continues after
 * one first checks that the window is still there. Form_Unload is reached from closeEvent, or from
 * the destructor when no close event came first.
 */
#include "windows/projects/newproject/frm_project_name.h"

#include "graph/graph_globals.h"
#include "projects/project_windows.h"
#include "shell/dialogs/twips.h"
#include "shell/texts/lng.h"
#include "shell/windows/child_windows.h"
#include "shell/windows/single_window.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QKeyEvent>
#include <QLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalBlocker>

using kiv::newproject::Focus;

namespace {

// The key codes the drawing-number boxes count.
int keyCode(const QKeyEvent* e)
{
    const int k = e->key();
    // Qt reports the same key for both rows of digits, so the keypad must be told apart first:
    // keypad 5 gives 101, the 5 of the main row gives 53.
    if (e->modifiers() & Qt::KeypadModifier && k >= Qt::Key_0 && k <= Qt::Key_9)
        return 96 + (k - Qt::Key_0);
    switch (k) {
    case Qt::Key_Delete: return 46;
    case Qt::Key_Backspace: return 8;
    case Qt::Key_Return:
    case Qt::Key_Enter: return 13;
    default: break;
    }
    // Qt's values for these keys equal their ASCII codes, Key_A being 65, and need no conversion.
    // Keys not handled here give 0.
    if ((k >= Qt::Key_A && k <= Qt::Key_Z) || (k >= Qt::Key_0 && k <= Qt::Key_9))
        return k;
    return 0;
}

using TheWindow = kiv::windows::SingleWindow<frmProjectName>;

} // namespace

frmProjectName::frmProjectName(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("frmProjectName"));
    setupUi(this);
    tbZNR[0] = tbZNR_0;
    tbZNR[1] = tbZNR_1;
    tbZNR[2] = tbZNR_2;
    // The filter sees focus and key events of the boxes, for which QLineEdit offers no matching
    // signals.
    for (QLineEdit* box : tbZNR)
        box->installEventFilter(this);
    tbProjectName->installEventFilter(this);

    lbProduct->setText(LNG_Get_Text(1697));
    lbOrderNr->setText(LNG_Get_Text(1696));
    lbRevision->setText(LNG_Get_Text(1695));
    lbRevision->setToolTip(LNG_Get_Text(1694));
    cbRevision->setToolTip(LNG_Get_Text(1693));
    lbEagle->setText(LNG_Get_Text(1692));
    Label3->setText(LNG_Get_Text(1691));
    tbFolder->setToolTip(LNG_Get_Text(1690));
    Label1->setText(LNG_Get_Text(1689));
    CancelButton->setText(LNG_Get_Text(1688));

    // Leaving a box just stores the texts; no handler runs and nothing is redrawn.
    for (int i = 0; i < 3; ++i)
        connect(tbZNR[i], &QLineEdit::editingFinished, this, [this] { takeTexts(); });
    connect(listProducts, &QListWidget::currentRowChanged, this, [this](int row) {
        // Clearing the list or dropping its selection reports row -1, which is not a choice.
        if (m_showing || row < 0)
            return;
        forward([this, row] {
            m.c.listIndex = row;
            m.listProducts_Click();
        });
    });
    connect(cbProdukte, &QComboBox::currentIndexChanged, this, [this](int i) {
        if (m_showing)
            return;
        forward([this, i] {
            // The new index must be in m.c before the handler, which takes no argument and is
            // followed by a redraw from that same index.
            m.c.productIndex = i;
            m.cbProdukte_Click();
        });
    });
    connect(cbRevision, &QComboBox::currentIndexChanged, this, [this](int i) {
        if (m_showing)
            return;
        forward([this, i] {
            m.c.revisionIndex = i;
            m.cbRevision_Click();
        });
    });
    connect(cbeagle, &QComboBox::currentIndexChanged, this, [this](int i) {
        if (m_showing)
            return;
        forward([this, i] {
            m.c.eagleIndex = i;
            m.cbeagle_Click();
        });
    });
    connect(cdFolder, &QPushButton::clicked, this, [this] { forward([this] { m.cdFolder_Click(); }); });
    connect(OKButton, &QPushButton::clicked, this, [this] { forward([this] { m.OKButton_Click(); }); });
    connect(CancelButton, &QPushButton::clicked, this, [this] { forward([this] { m.CancelButton_Click(); }); });

    // Lets the form object bring its changes to the screen while one of its handlers is still
    // running.
    m.repaint = [this] { showState(); };
    m.unload = [this] {
        m_showing = true; // no more events into the form
        close();
    };
}

frmProjectName::~frmProjectName()
{
    // Covers a window destroyed without a close event. The instance test keeps a second object of
    // this class from unloading the form of the registered window.
    if (gProjectNameOpen != 0 && TheWindow::instance() == this)
        m.Form_Unload();
}

void frmProjectName::takeTexts()
{
    for (int i = 0; i < 3; ++i)
        m.c.tbZNR[size_t(i)] = tbZNR[i]->text();
    m.c.tbProjectName = tbProjectName->text();
    m.c.tbFolder = tbFolder->text();
}

template <typename F> void frmProjectName::forward(F&& handler)
{
    if (m_showing)
        return;
    takeTexts();
    // The handler may close the window and with it delete this object. The guarded pointer then
    // turns null, and no member may be used after that; a window merely hidden is not redrawn
    // either.
    QPointer<frmProjectName> self(this);
    handler();
    if (self && isVisible())
        showState();
}

void frmProjectName::setLoadProgress(int value)
{
    // The value is stored as well as shown, so that a later showState does not set the bar back.
    m.c.pbValue = value;
    pbLoad->setValue(value);
    // Paints at once, as a long load may not return to the event loop between two steps.
    pbLoad->repaint();
}

void frmProjectName::showState()
{
    const kiv::newproject::ProjectNameControls& c = m.c;
    m_showing = true;
    setWindowTitle(c.caption);
    for (int i = 0; i < 3; ++i) {
        // An unchanged text is not set again, because setText would move the cursor and drop the
        // selection while the user is typing.
        if (tbZNR[i]->text() != c.tbZNR[size_t(i)])
            tbZNR[i]->setText(c.tbZNR[size_t(i)]);
        tbZNR[i]->setEnabled(c.controlsEnabled);
    }
    listProducts->clear();
    for (const auto& e : c.listProducts)
        listProducts->addItem(e.text);
    // Index -1 leaves no row selected.
    listProducts->setCurrentRow(c.listIndex);
    listProducts->setVisible(c.listVisible);
    listProducts->setEnabled(c.controlsEnabled);
    pbLoad->setVisible(c.pbVisible);
    pbLoad->setValue(c.pbValue);
    cbProdukte->clear();
    cbProdukte->addItems(c.cbProdukte);
    // With no product selected the box becomes editable, since only an editable box can show the
    // free text set below. The mode must therefore be set before the text.
    cbProdukte->setEditable(c.productIndex < 0);
    cbProdukte->setCurrentIndex(c.productIndex);
    if (c.productIndex < 0)
        cbProdukte->setEditText(c.productText);
    cbProdukte->setEnabled(c.controlsEnabled);
    cbRevision->clear();
    cbRevision->addItems(c.cbRevision);
    cbRevision->setCurrentIndex(c.revisionIndex);
    cbeagle->clear();
    cbeagle->addItems(c.cbeagle);
    cbeagle->setCurrentIndex(c.eagleIndex);
    cbeagle->setVisible(c.eagleVisible);
    lbEagle->setVisible(c.eagleVisible);
    cbeagle->setEnabled(c.controlsEnabled);
    // the name's fixed front part and the free part share one line (the layout places them)
    lbIODEF->setText(c.lbIODEF);
    // The label is made as wide as its text plus 200 twips, so the free part begins right behind
    // the fixed part.
    lbIODEF->setFixedWidth(kiv::dialogs::twipsToPx(kiv::dialogs::textWidthTwips(c.lbIODEF, lbIODEF) + 200, this));
    // Applies the new width now instead of on a later pass of the event loop.
    layout()->activate();
    if (tbProjectName->text() != c.tbProjectName)
        tbProjectName->setText(c.tbProjectName);
    tbProjectName->setEnabled(c.controlsEnabled);
    if (tbFolder->text() != c.tbFolder)
        tbFolder->setText(c.tbFolder);
    tbFolder->setEnabled(c.controlsEnabled);
    cdFolder->setEnabled(c.controlsEnabled);
    OKButton->setEnabled(c.okEnabled);
    CancelButton->setEnabled(c.cancelEnabled);
    switch (c.focus) {
    case Focus::tbZNR0:
        if (tbZNR[0]->isVisible())
            tbZNR[0]->setFocus();
        break;
    case Focus::tbProjectName: tbProjectName->setFocus(); break;
    case Focus::cdFolder: cdFolder->setFocus(); break;
    case Focus::tbFolder: tbFolder->setFocus(); break;
    case Focus::None: break;
    }
    // Like the focus request, this is carried out once and then cleared; otherwise each later
    // redraw would select the name again and the next key would overwrite it.
    if (m.c.selectAllName) {
        tbProjectName->selectAll();
        m.c.selectAllName = false;
    }
    m.c.focus = Focus::None;
    m_showing = false;
}

bool frmProjectName::eventFilter(QObject* watched, QEvent* event)
{
    // Focus moved by showState arrives here while the flag is set, so it does not select the box's
    // text.
    if (m_showing)
        return QWidget::eventFilter(watched, event);
    for (int i = 0; i < 3; ++i) {
        if (watched != tbZNR[i])
            continue;
        if (event->type() == QEvent::FocusIn)
            tbZNR[i]->selectAll();
        else if (event->type() == QEvent::KeyRelease) {
            // On release the typed character is already in the box, so forward hands the handler
            // the new text along with the key code.
            const int code = keyCode(static_cast<QKeyEvent*>(event));
            forward([this, i, code] { m.tbZNR_KeyUp(i, code); });
        }
    }
    if (watched == tbProjectName && event->type() == QEvent::KeyPress) {
        const auto* k = static_cast<QKeyEvent*>(event);
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
            forward([this] { m.tbProjectName_KeyPress(13); });
            // The key is consumed: the line edit never sees it and does not raise returnPressed or
            // editingFinished as well.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void frmProjectName::closeEvent(QCloseEvent* event)
{
    // The same test as in the destructor, so the form is unloaded only while it counts as open.
    if (gProjectNameOpen != 0)
        m.Form_Unload();
    event->accept();
}

namespace kiv::newproject {

void showProjectNameWindow()
{
    bool created = false;
    frmProjectName* w = TheWindow::create(
        &TheWindow::newDeletedOnClose,
        [](frmProjectName* w) {
            w->form().Form_Load();
            w->showState();
        },
        &created);
    kiv::windows::showChildWindow(w);
    // Activation belongs to a newly created window and comes after it is shown; calling this for
    // an open window just shows it again. The instance is fetched anew because activation may have
    // closed the window, leaving w unusable.
    if (created) {
        w->form().Form_Activate();
        if (frmProjectName* shown = TheWindow::instance())
            shown->showState();
    }
}

void unloadProjectNameWindow() { TheWindow::close(); }

frmProjectName* projectNameWindow() { return TheWindow::instance(); }

void showProjectNameSaveAs(const QString& caption, const QString& freePart)
{
    // The window must be loaded and activated before the preset, so that those steps cannot
    // overwrite the caption and name. If it closed during activation, there is no instance and the
    // preset is dropped.
    showProjectNameWindow();
    if (frmProjectName* w = TheWindow::instance()) {
        w->form().presetSaveAs(caption, freePart);
        w->showState();
    }
}

} // namespace kiv::newproject

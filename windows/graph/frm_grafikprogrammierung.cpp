/*
 * Shows the state of the shared GraphWindowController and passes user input to it. Clicks, edits
 * and timer ticks go straight to the controller's methods; the controller answers through the view
 * callbacks set in Form_Load, of which refresh repaints the whole window from state().
 * m_refreshing keeps refresh from nesting and stops text written by it from being reported as
 * typed. On closing, the controller is asked first and may refuse; otherwise the timer stops and
 * the controller is unloaded once, either here or in the destructor.
 */
#include "windows/graph/frm_grafikprogrammierung.h"

#include "shell/dialogs/twips.h"
#include "shell/texts/lng.h"
#include "shell/windows/child_frame.h"
#include "shell/windows/single_window.h"
#include "shell/windows/window_fit.h"
#include "shell/windows/window_list.h"
#include "shell/windows/window_registry.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QTimer>
#include <cmath>

using kiv::graphwin::GraphWindowController;
using kiv::graphwin::StatusColour;

namespace {

GraphWindowController& ctl() { return kiv::graphwin::graphWindow(); }

// Refills the box only if its entries differ from items, so a repaint does not disturb it
// needlessly. An index past the end selects nothing: index 5 with three items becomes -1. The
// selection is set after the refill because clear() loses it.
void setItems(QComboBox* box, const QStringList& items, int index)
{
    QStringList now;
    for (int i = 0; i < box->count(); ++i)
        now << box->itemText(i);
    if (now != items) {
        box->clear();
        box->addItems(items);
    }
    if (box->currentIndex() != index)
        box->setCurrentIndex(index < items.size() ? index : -1);
}

void colour(QLabel* l, StatusColour c)
{
    kiv::graphwin::Rgb back, text;
    // Starts from the parent's palette and not the label's own, so the colour of the previous
    // status does not linger when the state returns to Normal.
    QPalette p = l->parentWidget() ? l->parentWidget()->palette() : l->palette();
    p.setColor(QPalette::Window, p.color(QPalette::Button));
    p.setColor(QPalette::WindowText, p.color(QPalette::ButtonText));
    // Fills back and text, and tells by its result whether the status brings its own text colour.
    // Without one the button text colour set above remains.
    const bool ownText = kiv::graphwin::statusColours(c, back, text);
    if (c != StatusColour::Normal)
        p.setColor(QPalette::Window, QColor(back.r, back.g, back.b));
    if (ownText)
        p.setColor(QPalette::WindowText, QColor(text.r, text.g, text.b));
    l->setPalette(p);
}

using TheWindow = kiv::windows::SingleWindow<frmGrafikprogrammierung>;

} // namespace

frmGrafikprogrammierung::frmGrafikprogrammierung(QWidget* parent) : QWidget(parent)
{
    setupUi(this);
    tbBaudrate = {tbBaudrate_0, tbBaudrate_1, tbBaudrate_2, tbBaudrate_3, tbBaudrate_4, tbBaudrate_5};
    lb_Baudrate = {lb_Baudrate_0, lb_Baudrate_1, lb_Baudrate_2, lb_Baudrate_3, lb_Baudrate_4, lb_Baudrate_5};
    opTextChoice = {opTextChoice_0, opTextChoice_1};
    tWatchStates_500ms = new QTimer(this);
    tWatchStates_500ms->setObjectName(QStringLiteral("tWatchStates_500ms"));
    tWatchStates_500ms->setInterval(500);
    tiInfoText = new QTimer(this);
    tiInfoText->setObjectName(QStringLiteral("tiInfoText"));
    tiInfoText->setInterval(2000);
    // Single shot: each start gives one tick after two seconds, and a start while it is running
    // begins the two seconds anew.
    tiInfoText->setSingleShot(true);

    connect(cbOpenProject, &QPushButton::clicked, this, [] { ctl().cbOpenProject_Click(); });
    connect(cbNewProject, &QPushButton::clicked, this, [] { ctl().cbNewProject_Click(); });
    connect(cb_update_project, &QPushButton::clicked, this, [] { ctl().cb_update_project_Click(); });
    connect(cb_Save_Project, &QPushButton::clicked, this, [] { ctl().cb_Save_Project_Click(); });
    connect(cbClose, &QPushButton::clicked, this, [] { ctl().cbClose_Click(); });
    connect(cbEagle_Start, &QPushButton::clicked, this, [] { ctl().cbEagle_Start_Click(); });
    connect(cb_close_eagle, &QPushButton::clicked, this, [] { ctl().cb_close_eagle_Click(); });
    connect(cbShowLog, &QPushButton::clicked, this, [] { ctl().cbShowLog_Click(); });
    connect(cdDB_Edit, &QPushButton::clicked, this, [] { ctl().cdDB_Edit_Click(); });
    connect(cdIO_Edit, &QPushButton::clicked, this, [] { ctl().cdIO_Edit_Click(); });
    connect(cbListeIO, &QPushButton::clicked, this, [] { ctl().cbListeIO_Click(); });
    connect(cdCompile, &QPushButton::clicked, this, [] { ctl().cdCompile_Click(); });
    connect(cdCalcBaudrate, &QPushButton::clicked, this, [] { ctl().cdCalcBaudrate_Click(); });
    // The combo boxes use activated, which only the user triggers. The index changes made by
    // setItems during a refresh therefore do not come back to the controller as choices.
    connect(cbeagle, &QComboBox::activated, this, [](int i) { ctl().cbeagle_Click(i); });
    connect(cbCanBus, &QComboBox::activated, this, [](int i) { ctl().cbCanBus_Click(i); });
    connect(cbbCanbaudrate, &QComboBox::activated, this, [](int i) { ctl().cbbCanbaudrate_Click(i); });
    for (int i = 0; i < 6; ++i) {
        // textEdited leaves out setText, so the values refresh writes into these boxes are not
        // reported as edits.
        connect(tbBaudrate[size_t(i)], &QLineEdit::textEdited, this, [i](const QString& t) { ctl().tbBaudrate_Change(i, t); });
        // Enter is handed on as character code 13, the carriage return, together with the index of
        // the box.
        connect(tbBaudrate[size_t(i)], &QLineEdit::returnPressed, this, [i] { ctl().tbBaudrate_KeyPress(i, 13); });
    }
    connect(cdInfo, &QPushButton::clicked, this, [] { ctl().cdInfo_Click(); });
    connect(cdSaveInfo, &QPushButton::clicked, this, [] { ctl().cdSaveInfo_Click(); });
    connect(opTextChoice[0], &QRadioButton::clicked, this, [] { ctl().opTextChoice_Click(0); });
    connect(opTextChoice[1], &QRadioButton::clicked, this, [] { ctl().opTextChoice_Click(1); });
    connect(chScriptActive, &QCheckBox::clicked, this, [](bool on) { ctl().chScriptActive_Click(on); });
    // QPlainTextEdit has no signal for user edits alone; textChanged also fires for setPlainText.
    // Without the flag, refresh would send the controller its own text back as a change.
    connect(tbInfo, &QPlainTextEdit::textChanged, this, [this] {
        if (!m_refreshing)
            ctl().tbInfo_Change(tbInfo->toPlainText());
    });
    connect(tWatchStates_500ms, &QTimer::timeout, this, [] { ctl().tWatchStates_500ms_Timer(); });
    connect(tiInfoText, &QTimer::timeout, this, [] { ctl().tiInfoText_Timer(); });
}

// Covers a window destroyed without an accepted close. m_unloaded and loaded() together keep
// Form_Unload from running a second time.
frmGrafikprogrammierung::~frmGrafikprogrammierung()
{
    if (!m_unloaded && ctl().loaded())
        ctl().Form_Unload();
}

// Takes the position and size in twips, 1440 to the inch, so 120 twips correspond to 8 pixels at
// 96 dpi. All four values are converted separately for this window.
void frmGrafikprogrammierung::place(QWidget* w, int left, int top, int width, int height)
{
    using kiv::dialogs::twipsToPx;
    w->setGeometry(twipsToPx(left, this), twipsToPx(top, this), twipsToPx(width, this), twipsToPx(height, this));
}

void frmGrafikprogrammierung::Form_Load()
{
    setWindowTitle(LNG_Get_Text(1147));
    cbOpenProject->setText(LNG_Get_Text(1153));
    cbNewProject->setText(LNG_Get_Text(1152));
    cb_update_project->setText(LNG_Get_Text(1163));
    cb_update_project->setToolTip(LNG_Get_Text(1161));
    cb_Save_Project->setText(LNG_Get_Text(1160));
    cb_Save_Project->setToolTip(LNG_Get_Text(1159));
    cbClose->setText(LNG_Get_Text(1154));
    cbEagle_Start->setText(LNG_Get_Text(1149));
    cb_close_eagle->setText(LNG_Get_Text(1157));
    cbShowLog->setText(LNG_Get_Text(1151));
    cdDB_Edit->setText(LNG_Get_Text(1148));
    cdIO_Edit->setText(LNG_Get_Text(1158));
    cbListeIO->setText(LNG_Get_Text(1162));
    frListeIOs->setTitle(LNG_Get_Text(1169));
    cdCompile->setText(LNG_Get_Text(1164));
    frCompile->setTitle(LNG_Get_Text(1168));
    frEagle->setTitle(LNG_Get_Text(1167));
    frBaudrate->setTitle(LNG_Get_Text(1150));
    cdCalcBaudrate->setText(LNG_Get_Text(1165));
    Label1->setText(LNG_Get_Text(1156));
    Frame2->setTitle(LNG_Get_Text(1155));
    opTextChoice[0]->setText(LNG_Get_Text(1171));
    opTextChoice[1]->setText(QStringLiteral("Script"));
    chScriptActive->setText(LNG_Get_Text(1170));
    cdSaveInfo->setText(LNG_Get_Text(1166));
    cdInfo->setToolTip(LNG_Get_Text(1172));

    // The callbacks capture this and stay with the controller, so they are usable only while the
    // window exists.
    kiv::graphwin::GraphWindowView v;
    v.refresh = [this] { refresh(); };
    v.startInfoTimer = [this] { tiInfoText->start(); };
    v.focusEagleStart = [this] { cbEagle_Start->setFocus(); };
    v.widget = [this] { return static_cast<QWidget*>(this); };
    // The view is set before the controller loads, so that loading can already call back into the
    // window. The watch timer starts after that, and its first tick finds a loaded controller.
    ctl().setView(std::move(v));
    ctl().Form_Load();
    tWatchStates_500ms->start();
    refresh();
}

void frmGrafikprogrammierung::layoutFrames()
{
    // Without the EAGLE list its frame's room goes to the names and compile frames.
    const bool eagle = ctl().state().eagleFrameVisible;
    frEagle->setVisible(eagle);
    // Both layouts end at the same lower edge: 2840 + 720 and 2040 + 1520 are both 3560 twips.
    // Changing one top value means changing its height too. The frames stand side by side, the
    // first ending at 120 + 3200 = 3320, which leaves a gap of 100 before the second.
    const int top = eagle ? 2840 : 2040;
    const int height = eagle ? 720 : 1520;
    place(frListeIOs, 120, top, 3200, height);
    place(frCompile, 3420, top, 3200, height);
}

void frmGrafikprogrammierung::refresh()
{
    // A call that arrives while a refresh is under way is dropped, not queued. The flag must be
    // cleared on the way out, so an early return added further down would block all later
    // refreshes.
    if (m_refreshing)
        return;
    m_refreshing = true;
    const kiv::graphwin::GraphWindowState& s = ctl().state();
    const bool open = s.projectOpen;
    lProject->setText(s.projectLabel);
    lStatusDisplay->setText(s.status);
    colour(lStatusDisplay, s.statusColour);
    lStatusDisplay2->setText(s.memory);
    lStatusDisplay2->setVisible(s.memoryVisible);
    colour(lStatusDisplay2, s.memoryColour);

    for (QWidget* w : {static_cast<QWidget*>(cbListeIO), static_cast<QWidget*>(cbShowLog),
                       static_cast<QWidget*>(cbEagle_Start), static_cast<QWidget*>(cdDB_Edit),
                       static_cast<QWidget*>(cdIO_Edit), static_cast<QWidget*>(cdCalcBaudrate),
                       static_cast<QWidget*>(cbbCanbaudrate), static_cast<QWidget*>(cbeagle)})
        w->setEnabled(open);
    // These two need an open project and the controller's own permission as well; the buttons in
    // the list above depend on the project alone.
    cdCompile->setEnabled(open && s.compileEnabled);
    cbClose->setEnabled(open && s.closeEnabled);
    cb_close_eagle->setEnabled(s.closeEagleEnabled);
    cdInfo->setEnabled(s.infoEnabled);
    // The update button lies exactly over the open button and the two swap visibility with
    // projectOpen. Copying the geometry on each refresh keeps them aligned after the layout has
    // moved.
    cb_update_project->setGeometry(cbOpenProject->geometry());
    cb_Save_Project->setGeometry(cbNewProject->geometry());
    cb_update_project->setVisible(open);
    cb_Save_Project->setVisible(open);
    cb_update_project->raise();
    cb_Save_Project->raise();
    cbOpenProject->setVisible(!open);
    cbOpenProject->setEnabled(!open);
    // the save button takes the new-project button's place: it is hidden, not drawn over
    cbNewProject->setVisible(!open);
    // New project and save as open the project name window only once it is built.
    const bool nameWindow = kiv::windows::windowBuilt(kiv::windows::Window::frmProjectName);
    cbNewProject->setEnabled(!open && nameWindow);
    cb_Save_Project->setEnabled(nameWindow);

    setItems(cbeagle, s.eagleItems, s.eagleIndex);
    layoutFrames();

    setItems(cbCanBus, s.busItems, s.busIndex);
    cbCanBus->setEnabled(s.busListEnabled);
    setItems(cbbCanbaudrate, s.baudItems, s.baudIndex);
    for (int i = 0; i < 6; ++i) {
        QLineEdit* box = tbBaudrate[size_t(i)];
        // While the user types, the box already holds the controller's text; skipping the write
        // leaves the cursor where it is.
        if (box->text() != s.baudBoxes[size_t(i)])
            box->setText(s.baudBoxes[size_t(i)]);
        // Box 0 stays read-only in every state; boxes 1 to 5 follow baudBoxesEditable.
        box->setReadOnly(i == 0 || !s.baudBoxesEditable);
    }
    tbBaudrate[0]->setToolTip(s.baudTooltip);
    cdCalcBaudrate->setVisible(s.calcBaudVisible);

    cdInfo->setText(s.infoButtonCaption);
    // The comparison spares the cursor and undo history, which setPlainText resets, when a refresh
    // follows the user's own typing.
    if (tbInfo->toPlainText() != s.infoText)
        tbInfo->setPlainText(s.infoText);
    tbInfo->setToolTip(s.infoTooltip);
    // textChoice indexes the array directly and so has to be 0 or 1. setChecked does not emit
    // clicked, so the controller is not called again.
    opTextChoice[size_t(s.textChoice)]->setChecked(true);
    opTextChoice[0]->setEnabled(s.textChoiceEnabled);
    opTextChoice[1]->setEnabled(s.textChoiceEnabled);
    chScriptActive->setChecked(s.scriptActive);
    chScriptActive->setEnabled(s.scriptActiveEnabled);
    lbInfoStat->setText(s.infoStat);
    for (QWidget* w : {static_cast<QWidget*>(tbInfo), static_cast<QWidget*>(opTextChoice[0]),
                       static_cast<QWidget*>(opTextChoice[1]), static_cast<QWidget*>(chScriptActive),
                       static_cast<QWidget*>(cdSaveInfo), static_cast<QWidget*>(lbInfoStat)})
        w->setVisible(s.infoPanelOpen);
    // the state's width where it changes; the window then grows to what its controls need
    const int width = kiv::dialogs::twipsToPx(s.width, this);
    // m_placedWidth starts at -1, so the first refresh sets the width. Later ones with the same
    // value leave the window alone, and a width the user has dragged is not reset by this step.
    if (width != m_placedWidth) {
        m_placedWidth = width;
        kiv::windows::resizeChildWindow(this, QSize(width, height()));
    }
    kiv::windows::fitToContents(this);
    m_refreshing = false;
    update();
}

void frmGrafikprogrammierung::closeEvent(QCloseEvent* event)
{
    // True means the controller refuses the close. The event is then ignored with the timer still
    // running, so the window carries on as before.
    if (ctl().Form_QueryUnload()) {
        event->ignore();
        return;
    }
    // Stopped before Form_Unload, so no tick reaches a controller that has been unloaded.
    // m_unloaded is set first as well, which tells the destructor that the unloading is done.
    tWatchStates_500ms->stop();
    m_unloaded = true;
    ctl().Form_Unload();
    event->accept();
}

namespace kiv::graphwin {

void showGraphWindow() { TheWindow::show(QPoint(0, 0)); }

void unloadGraphWindow() { TheWindow::close(); }

frmGrafikprogrammierung* graphWindowWidget() { return TheWindow::instance(); }

} // namespace kiv::graphwin

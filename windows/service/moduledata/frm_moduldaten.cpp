/*
 * Connects the controls of the module data form to ModuleDataService. Construction wires each
 * button to a service call, and Form_Load then fills the lists and installs the callbacks through
 * which the service draws its record, its status line and fields of unknown value. The first
 * activation of the window starts the service's own first step. Handlers run inside a counter,
 * m_running, because the user can ask to close while one is still working: closeEvent then only
 * hides the window, and the handler that brings the counter back to zero closes it.
 */
#include "windows/service/moduledata/frm_moduldaten.h"

#include "can/can_baud_combo.h"
#include "flasher/protocol/protocol_globals.h"
#include "flasher/selection/module_selection.h"
#include "windows/system/frm_system.h"
#include "windows/system/frm_system_show.h"
#include "service/moduledata/moduledata_rules.h"
#include "service/moduledata/moduledata_service.h"
#include "service/service_window_port.h"
#include "service/service_windows.h"
#include "shell/helpers/control_helpers.h"
#include "shell/helpers/path_helpers.h"
#include "shell/prompt/prompt.h"
#include "shell/settings/settings_file.h"
#include "shell/shell_globals.h"
#include "shell/texts/lng.h"
#include "shell/windows/single_window.h"
#include "shell/windows/window_fit.h"
#include "shell/windows/window_list.h"
#include "shell/windows/window_registry.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

using namespace kiv::moduledata;

namespace {

QString tx(int16_t id) { return LNG_Get_Text(id); }

using TheWindow = kiv::windows::SingleWindow<frmModuldaten>;

} // namespace

frmModuldaten::frmModuldaten(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("frmModuldaten"));
    build();
}

frmModuldaten::~frmModuldaten() { unload(); }

void frmModuldaten::build()
{
    setupUi(this);
    // The arrays can be filled only after setupUi has created the widgets. Their index is the
    // digit position or the slot that the loops and handlers below work with.
    tbCanID = {tbCanID_0, tbCanID_1, tbCanID_2, tbCanID_3, tbCanID_4, tbCanID_5, tbCanID_6, tbCanID_7};
    obCanEXT = {obCanEXT_0, obCanEXT_1};
    Label9 = {Label9_0, Label9_1, Label9_2};
    tbResetReason = {tbResetReason_0, tbResetReason_1, tbResetReason_2, tbResetReason_3, tbResetReason_4};
    for (QLineEdit* box : tbCanID)
        box->installEventFilter(this);
    tbPort_Nr->installEventFilter(this);
    tbBit_Nr->installEventFilter(this);

    tiStat = new QTimer(this);
    tiStat->setSingleShot(false);
    connect(tiStat, &QTimer::timeout, this, &frmModuldaten::tiStat_Timer);

    // svc is itself a reference, so the lambdas that capture it stay bound to the service object
    // after build() has returned.
    auto& svc = moduleDataService();
    connect(cdReadData, &QPushButton::clicked, this, [this, &svc] { run(cdReadData, [&] { svc.readData(); }); });
    connect(cdEEPROMData, &QPushButton::clicked, this, [] { frmEEPROMValues_Show(); });
    cdEEPROMData->setEnabled(kiv::windows::windowBuilt(kiv::windows::Window::frmEEPROMValues));
    connect(cdCOP_Timeout, &QPushButton::clicked, this,
            [this, &svc] { run(cdCOP_Timeout, [&] { svc.writeCopTimeout(cbCOP_Timeout->currentIndex()); }); });
    connect(cdBL_CAN_Bus, &QPushButton::clicked, this,
            [this, &svc] { run(cdBL_CAN_Bus, [&] { svc.writeBlCanBus(cbBL_CAN_Bus->currentIndex()); }); });
    connect(cdBaudrate, &QPushButton::clicked, this, [this, &svc] {
        // The rate comes from the entry's data, not from its position. With no entry selected, as
        // after Moduldaten_Show_Unknown, currentData() is invalid and the service gets 0, while
        // the two lists that pass currentIndex() give -1.
        run(cdBaudrate, [&] { svc.writeBaudrate(int16_t(cbBaudrate->currentData().toInt())); });
    });
    connect(cdCANID, &QPushButton::clicked, this, [this, &svc] {
        run(cdCANID, [&] {
            // The boxes are read at the moment of the click, hidden ones included; the format
            // flags go along so that the service can tell which digits count.
            BlIdControls c;
            for (int i = 0; i < 8; ++i)
                c.digits[i] = tbCanID[size_t(i)]->text();
            c.format = {obCanEXT[0]->isChecked(), obCanEXT[1]->isChecked()};
            svc.writeCanId(c);
        });
    });
    connect(cdHWBLWrite, &QPushButton::clicked, this, [this, &svc] {
        run(cdHWBLWrite, [&] { svc.writeHwBootloader(tbPort_Nr->text(), tbBit_Nr->text()); });
    });
    connect(cdModulname, &QPushButton::clicked, this,
            [this, &svc] { run(cdModulname, [&] { svc.writeModuleName(tbModulename->text()); }); });
    connect(cdResets, &QPushButton::clicked, this, [this, &svc] {
        run(cdResets, [&] {
            // Slot 0 takes the reset counter and slots 1 to 5 the reasons, so tbResetReason[0]
            // lands in boxes[1].
            std::array<QString, 6> boxes{tbResetCounter->text()};
            for (int i = 0; i < 5; ++i)
                boxes[size_t(i + 1)] = tbResetReason[size_t(i)]->text();
            svc.writeResets(boxes);
        });
    });
    // Only puts zeros into the boxes. The module is not touched until cdResets passes these texts
    // to the service.
    connect(cdResetCounters, &QPushButton::clicked, this, [this] {
        tbResetCounter->setText(QStringLiteral("0"));
        for (QLineEdit* b : tbResetReason)
            b->setText(QStringLiteral("0"));
    });
    connect(cdStartUserProgramm, &QPushButton::clicked, this,
            [this, &svc] { run(cdStartUserProgramm, [&] { svc.startUserProgram(); }); });
    connect(cdStopUserProgramm, &QPushButton::clicked, this,
            [this, &svc] { run(cdStopUserProgramm, [&] { svc.stopUserProgram(); }); });
    connect(cdRestartModule, &QPushButton::clicked, this,
            [this, &svc] { run(cdRestartModule, [&] { svc.restartModule(); }); });
    connect(cdProgSperre, &QPushButton::clicked, this, [this, &svc] { run(cdProgSperre, [&] { svc.releaseLock(); }); });
    connect(obCanEXT[0], &QRadioButton::clicked, this, [this] { obCanEXT_Click(0); });
    connect(obCanEXT[1], &QRadioButton::clicked, this, [this] { obCanEXT_Click(1); });
    // editingFinished also fires on Return, which the FocusOut branch of eventFilter alone would
    // miss.
    for (int i = 0; i < 8; ++i)
        connect(tbCanID[size_t(i)], &QLineEdit::editingFinished, this, [this, i] { tbCanID_LostFocus(i); });
    // Selecting the whole text after each edit lets the next key replace it: typing A and then 7
    // leaves 7, not A7. textEdited comes only from user input, so texts set by the program select
    // nothing.
    for (QLineEdit* b : {tbCanID[0], tbCanID[1], tbCanID[2], tbCanID[3], tbCanID[4], tbCanID[5], tbCanID[6],
                         tbCanID[7], tbPort_Nr, tbBit_Nr})
        connect(b, &QLineEdit::textEdited, b, [b] { b->selectAll(); });
}

void frmModuldaten::setCaptions()
{
    setWindowTitle(tx(1392));
    Frame4->setTitle(tx(1389));
    Label9_10->setText(tx(1391));
    cdModulname->setText(tx(1419));
    Label11->setText(tx(1422));
    cdBaudrate->setText(tx(1420));
    Frame8->setTitle(tx(1390));
    cdCANID->setText(tx(1421));
    Frame5->setTitle(QStringLiteral("Info"));
    for (QLabel* l : Frame5->findChildren<QLabel*>()) {
        // The form marks each label with a textId property: above zero it is a text number, zero
        // and below zero stand for the two fixed captions. A label without the property keeps the
        // text from the form.
        const QVariant id = l->property("textId");
        if (!id.isValid())
            continue;
        const int v = id.toInt();
        l->setText(v > 0 ? tx(int16_t(v)) : v == 0 ? QStringLiteral("BL-Version:") : QStringLiteral("CAN verfügbar:"));
    }
    lbInfoExtended->setText(tx(1424));
    Frame1->setTitle(tx(1411));
    cdReadData->setText(tx(1416));
    cdStartUserProgramm->setText(tx(1413));
    cdStopUserProgramm->setText(tx(1412));
    cdRestartModule->setText(tx(1386));
    cdRestartModule->setToolTip(tx(1385));
    cdProgSperre->setText(tx(1415));
    cdProgSperre->setToolTip(tx(1414));
    lbStat->setText(tx(1423));
    Frame2->setTitle(tx(1394));
    Label13->setText(tx(1397));
    Label19->setText(tx(1398));
    cdResets->setText(tx(1395));
    cdResetCounters->setText(tx(1396));
    Frame3->setTitle(tx(1399));
    Label10->setText(tx(1403));
    tbPort_Nr->setToolTip(tx(1402));
    tbBit_Nr->setToolTip(tx(1401));
    cdHWBLWrite->setText(tx(1400));
    Label12->setText(tx(1409));
    cdCOP_Timeout->setText(tx(1406));
    Label4->setText(tx(1410));
    cdBL_CAN_Bus->setText(tx(1408));
    cdBL_CAN_Bus->setToolTip(tx(1407));
    cdEEPROMData->setText(tx(1393));
}

void frmModuldaten::LngPtrn_NewConst_frmModuldaten() { m_blocking = {tx(1361), tx(1362), tx(1363)}; }

void frmModuldaten::Form_Load()
{
    auto& svc = moduleDataService();
    setCaptions();
    LngPtrn_NewConst_frmModuldaten();
    // Only switches expert mode on. The flag lives in the service, so a window opened later starts
    // in the mode the last one left.
    if (gKivMode == 1)
        svc.expert = 1;
    // Has to come before the placement, because it fixes the width that the fit test below reads
    // through width().
    Moduldaten_Set_Expert_Mode();
    // beside the system window
    if (gFlasherVisible == 1) {
        frmSystem* s = kiv::flasher::systemWindow();
        if (s && kiv::service::besideSystemWindowFits(s->x(), s->frameGeometry().width(), width()))
            move(s->frameGeometry().right() + 1, s->frameGeometry().top());
    }
    setFixedHeight(frmSystemTwips(kHeightTwips));
    obCanEXT[1]->setChecked(true);
    // setChecked() does not emit clicked, so the handler that lays out the digit boxes is called
    // by hand.
    obCanEXT_Click(1);
    Combobox_CAN_Fill(cbBaudrate, 0);
    int16_t nr = 5;
    int16_t mode = 0;
    int32_t reg = 0;
    Combobox_CAN_Select(cbBaudrate, nr, mode, reg);
    cbBL_CAN_Bus->clear();
    cbBL_CAN_Bus->addItems(blCanBusEntries());
    cbBL_CAN_Bus->setCurrentIndex(0);
    cbCOP_Timeout->clear();
    cbCOP_Timeout->addItems(copEntries());
    cbCOP_Timeout->setCurrentIndex(0);
    lbStat->hide();
    svc.showData = [this] { Moduldaten_Show_Data(); };
    // The service names the kind first and the error as a bool, the status method takes the error
    // flag first; the lambda swaps them.
    svc.setStatus = [this](int kind, bool error, const QString& detail) {
        Moduldaten_Set_Status(error ? 1 : 0, int16_t(kind), detail);
    };
    svc.showUnknown = [this](ModuleDataService::Field field) { Moduldaten_Show_Unknown(field); };
    gModuldatenOpen = 1;
}

// Reached from showEvent and from every later activation, so the service's activated flag decides
// whether anything is left to do. The call counts as a running handler: a close asked for during
// firstActivation() waits until it has returned and is carried out here.
void frmModuldaten::Form_Activate()
{
    auto& svc = moduleDataService();
    if (svc.activated != 0)
        return;
    ++m_running;
    svc.firstActivation();
    --m_running;
    if (m_running == 0 && m_closePending)
        close();
}

void frmModuldaten::Moduldaten_Show_Data()
{
    WERKSDATEN_STR& r = moduleDataService().record;
    BlIdControls ids;
    int32_t ext = r.Bootloader_ID_ext;
    int32_t nibble = r.Bootloader_ID_NIBBLE;
    // The id is handed over as upper case hex without a prefix, so 0x1abc arrives as 1ABC. The
    // cast keeps the conversion unsigned.
    BL_ID_To_Controls(ids, QString::number(uint32_t(r.Bootloader_ID), 16).toUpper(), ext, nibble);
    r.Bootloader_ID_ext = ext;
    r.Bootloader_ID_NIBBLE = nibble;
    const int e = ids.format[1] ? 1 : 0;
    {
        const QSignalBlocker b0(obCanEXT[0]);
        const QSignalBlocker b1(obCanEXT[1]);
        obCanEXT[size_t(e)]->setChecked(true);
    }
    // A standard CAN id has 11 bits and fits three hex digits (at most 7FF), an extended one has
    // 29 bits and needs eight. Boxes 3 to 7 and the Label9 labels are therefore shown for the
    // extended format only.
    for (int i = 3; i < 8; ++i)
        tbCanID[size_t(i)]->setVisible(e == 1);
    for (QLabel* l : Label9)
        l->setVisible(e == 1);
    for (int i = 0; i < 8; ++i)
        tbCanID[size_t(i)]->setText(ids.digits[i]);

    tbModulename->setText(r.Modulname);
    int16_t baud = r.Baudrate;
    int16_t mode = 0;
    int32_t reg = 0;
    // Only a result of 0 or more clears the tooltip; after a negative one it stays as it is.
    if (Combobox_CAN_Select(cbBaudrate, baud, mode, reg) >= 0)
        cbBaudrate->setToolTip(QString());
    // Just the low byte is looked up: 0x0103 is shown as state 3.
    tbProg_State->setText(Stop_Status_Text(uint8_t(r.Prog_State & 0xFF)));
    tbSW_Version->setText(r.SW_Version);
    tbBL_Version->setText(QString::number(r.BL_Version));
    // an erased word is no version
    tbLibrary_Version->setText(r.Library_Version == 0xFFFF ? tx(4572) : QString::number(r.Library_Version));
    tbuC_Type->setText(ucTypeText(r.uC_Type));
    tbHW_CAN_Active->setText(canActiveText(r.uC_Type, r.HW_CAN_Active));
    tbPort_Nr->setText(QString::number(r.Port_nr));
    tbBit_Nr->setText(QString::number(r.Bit_nr));
    cbBL_CAN_Bus->setCurrentIndex(blCanBusEntry(r.Bootloader_CAN_Bus));
    cbCOP_Timeout->setCurrentIndex(copEntry(r.COP_Timeout));
    tbResetCounter->setText(QString::number(r.ResetCounter));
    for (int i = 0; i < 5; ++i)
        tbResetReason[size_t(i)]->setText(QString::number(r.ResetReason[size_t(i)]));
    tbInfoExtended->setPlainText(infoExtendedText(r));
    tbInfoExtended->moveCursor(QTextCursor::Start);
}

// Builds the line from the text for this kind and, if there is one, the trimmed detail: text X
// with detail " timeout " gives "X: timeout". Without a detail the line hides after two seconds,
// and start() begins that time anew for a status that follows quickly. With a detail the timer is
// stopped, so that a tick left from an earlier status cannot hide it. The variable failure holds
// the success text too.
void frmModuldaten::Moduldaten_Set_Status(int16_t isError, int16_t kind, const QString& detail)
{
    const QString failure = tx(statusTextId(kind, isError != 0));
    const QString line = detail.trimmed().isEmpty() ? failure : failure + QStringLiteral(": ") + detail.trimmed();
    lbStat->setText(line);
    lbStat->setToolTip(line == failure ? QString() : line);
    QPalette p = lbStat->palette();
    p.setColor(QPalette::Window, isError != 0 ? QColor(255, 128, 128) : QColor(0, 255, 0));
    lbStat->setPalette(p);
    lbStat->show();
    if (line == failure)
        tiStat->start(2000);
    else
        tiStat->stop();
}

// Index -1 empties a list's display, and text boxes get a question mark, so that no value looks as
// if it had been read from the module.
void frmModuldaten::Moduldaten_Show_Unknown(ModuleDataService::Field field)
{
    using F = ModuleDataService::Field;
    const QString unknown = QStringLiteral("?");
    switch (field) {
    case F::CopTimeout: cbCOP_Timeout->setCurrentIndex(-1); break;
    case F::BlCanBus: cbBL_CAN_Bus->setCurrentIndex(-1); break;
    case F::Baudrate: cbBaudrate->setCurrentIndex(-1); break;
    case F::CanId:
        for (QLineEdit* b : tbCanID)
            b->setText(unknown);
        break;
    case F::HwBootloader:
        tbPort_Nr->setText(unknown);
        tbBit_Nr->setText(unknown);
        break;
    case F::ModuleName: tbModulename->setText(unknown); break;
    case F::Resets:
        tbResetCounter->setText(unknown);
        for (QLineEdit* b : tbResetReason)
            b->setText(unknown);
        break;
    }
}

void frmModuldaten::tiStat_Timer()
{
    // The timer repeats, so the tick itself has to stop it.
    tiStat->stop();
    lbStat->hide();
}

void frmModuldaten::Moduldaten_Set_Expert_Mode()
{
    const bool expert = moduleDataService().expert == 1;
    m_widthTwips = expert ? kExpertWidthTwips : kNormalWidthTwips;
    // the expert part is hidden outside expert mode, not cut off or drawn over
    expertPart->setVisible(expert);
    setFixedWidth(frmSystemTwips(m_widthTwips));
    // Before the first show, as in Form_Load, only the fixed width is set; fitting is done for a
    // window already on screen.
    if (isVisible())
        kiv::windows::fitToContents(this);
}

// Leaving expert mode needs no code, entering it does unless none is stored. A cancelled code
// prompt gives no value and changes nothing, without a message; a wrong code is reported. The
// layout is applied again at the end in each case, which is harmless when the mode stayed the
// same.
void frmModuldaten::Form_KeyDown_F6()
{
    auto& svc = moduleDataService();
    if (svc.expert == 1) {
        svc.expert = 0;
    } else {
        const QString stored = INI_Read_Key(QStringLiteral("Flasher"), QStringLiteral("ModuldatenExpertCode"), QString());
        if (stored.trimmed().isEmpty()) {
            // no code set up: only the maker may widen the window; anyone else is told what to set
            if (gKivMode == 1)
                svc.expert = 1;
            else
                kiv::service::sinkBox(tx(3960).arg(INI_File_Path()), kiv::prompt::Information, tx(1392));
        } else if (auto typed = kiv::service::messageSink().secret(tx(1381), tx(1382))) {
            if (expertCodeMatches(*typed, stored))
                svc.expert = 1;
            else
                kiv::service::sinkBox(tx(4570), kiv::prompt::Exclamation, tx(1392));
        }
    }
    Moduldaten_Set_Expert_Mode();
}

void frmModuldaten::obCanEXT_Click(int index)
{
    int32_t ext = index;
    QList<QLineEdit*> boxes;
    for (QLineEdit* b : tbCanID)
        boxes << b;
    QList<QLabel*> labels;
    for (QLabel* l : Label9)
        labels << l;
    Set_BL_ID_Text_Format(ext, boxes, labels);
}

void frmModuldaten::tbCanID_LostFocus(int index)
{
    QLineEdit* b = tbCanID[size_t(index)];
    b->setText(canIdBoxText(b->text(), index, obCanEXT[1]->isChecked()));
}

void frmModuldaten::run(QPushButton* button, const std::function<void()>& handler)
{
    button->setEnabled(false);
    // A counter and not a flag, because a handler that lets events through can be interrupted by
    // another button's handler. The inner one then ends with the count at 1 and leaves the pending
    // close to the outer one. The handler must return normally, or the count is not taken back.
    ++m_running;
    handler();
    --m_running;
    button->setEnabled(true);
    if (m_running == 0 && m_closePending)
        close();
}

void frmModuldaten::closeEvent(QCloseEvent* event)
{
    if (moduleDataService().busy == 1 || m_running > 0) {
        // The question is asked once. After a Yes the window is hidden and further close requests
        // are ignored silently; after a No it stays open and the next request asks again. Either
        // way this event is refused, since the running handler still uses the controls.
        if (!m_closePending
            && kiv::service::sinkBox(tx(1383), kiv::prompt::YesNo | kiv::prompt::Question, QStringLiteral("QueryUnload"))
                   == kiv::prompt::Yes) {
            m_closePending = true;
            hide();
        }
        event->ignore();
        return;
    }
    unload();
    event->accept();
}

void frmModuldaten::unload()
{
    // Both closeEvent and the destructor come here. The second call must do nothing, as a newer
    // window may have set the shared state by then.
    if (m_unloaded)
        return;
    m_unloaded = true;
    tiStat->stop();
    auto& svc = moduleDataService();
    svc.activated = 0;
    svc.showData = nullptr;
    svc.setStatus = nullptr;
    gModuldatenOpen = 0;
}

void frmModuldaten::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Posted to the event loop so that showing is finished before the service starts. The timer is
    // bound to this window and is dropped with it; a window hidden in the meantime is skipped.
    QTimer::singleShot(0, this, [this] {
        if (isVisible())
            Form_Activate();
    });
}

void frmModuldaten::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // ActivationChange arrives on gaining and on losing activation; only gaining counts.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        Form_Activate();
}

void frmModuldaten::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_F6) {
        Form_KeyDown_F6();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

bool frmModuldaten::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusOut) {
        for (int i = 0; i < 8; ++i)
            if (watched == tbCanID[size_t(i)])
                tbCanID_LostFocus(i);
    }
    // The event is passed on, because the box itself still has to handle its loss of focus.
    return QWidget::eventFilter(watched, event);
}

namespace kiv::moduledata {

void showModuleDataWindow()
{
    // beside the system window when the client area has room for it there
    TheWindow::show(&TheWindow::newDeletedOnClose, &TheWindow::formLoad, [](frmModuldaten* w) -> std::optional<QPoint> {
        // Without the system window no position is proposed.
        if (gFlasherVisible != 1)
            return std::nullopt;
        return kiv::windows::besideWindow(kiv::flasher::systemWindow(), w);
    });
}

frmModuldaten* moduleDataWindow() { return TheWindow::instance(); }

} // namespace kiv::moduledata

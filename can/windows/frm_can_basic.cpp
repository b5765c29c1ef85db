/*
 * Lets the user pick, open and release the PCAN-Basic channel of client 0, and shows the bus
 * choosers of channels 0 and 1. Refresh_Channel_List() is the centre: loading, opening, releasing
 * and the refresh button all go through it, and it rebuilds the list, settles BasicChannel and
 * sets the buttons. The state shared with the rest of the program is gCanApiClients[0],
 * gCanChannelOpen[0] and gPeakBaudRate.
 */
#include "can/windows/frm_can_basic.h"

#include "can/adapters/pcan_basic/pcan_basic_backend.h"
#include "can/can_access.h"
#include "can/can_baud_table.h"
#include "can/can_globals.h"
#include "can/windows/can_transport_chooser.h"
#include "can/windows/can_window_rules.h"
#include "can/windows/can_windows_port.h"
#include "shell/dialogs/twips.h"
#include "shell/prompt/prompt.h"
#include "shell/settings/settings_file.h"
#include "shell/settings/settings_flasher.h"
#include "shell/shell_globals.h"
#include "shell/texts/lng.h"
#include "shell/windows/single_window.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {
using TheWindow = kiv::windows::SingleWindow<frmCanBasic>;
bool mainOpen() { return gCanChannelOpen[0] != 0; }
}

frmCanBasic::frmCanBasic(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("frmCanBasic"));
    setupUi(this);
    cbbChannel->lineEdit()->setReadOnly(true);   // the list shows a message in place of a channel
    // as wide as its longest entry ("USB1 (51h) [belegt]") or message
    cbbChannel->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    transportChooser = new CanTransportChooser(0, this);
    layMain->addWidget(transportChooser, 2, 0, 1, 3);
    progBoxChooser = new CanTransportChooser(1, this, 3900);
    layMain->addWidget(progBoxChooser, 3, 0, 1, 3);
    // activated reports the user's choice only, so filling the list in Refresh_Channel_List() does
    // not overwrite BasicChannel through the handler.
    connect(cbbChannel, qOverload<int>(&QComboBox::activated), this, [this] { cbbChannel_Click(); });
    connect(cdInitialize, &QPushButton::clicked, this, [this] { cdInitialize_Click(); });
    connect(cdRelease, &QPushButton::clicked, this, [this] { cdRelease_Click(); });
    connect(cdRefresh, &QPushButton::clicked, this, [this] { cdRefresh_Click(); });
}

void frmCanBasic::Form_Load()
{
    using kiv::dialogs::twipsToPx;
    setWindowTitle(LNG_Get_Text(755));
    Label1->setText(LNG_Get_Text(758));
    tbBaud->setToolTip(LNG_Get_Text(757));
    cdInitialize->setText(LNG_Get_Text(4526));
    cdRelease->setText(LNG_Get_Text(4527));
    cdRefresh->setText(LNG_Get_Text(4528));
    kiv::can::CanWindowsPort& port = kiv::can::canWindowsPort();
    if (port.flasherVisible()) {
        const QRect f = port.flasherGeometry();
        // Docks to the right of the system window only if 5000 twips more (about 333 pixels at 96
        // dpi) still fit within the main window's width. QRect::right() is the last column inside
        // the frame, hence the + 1: a frame at 0 with width 600 puts this window at 600.
        if (f.width() + twipsToPx(5000, this) < port.mainWindowWidth())
            move(f.right() + 1, f.top());
    }
    Refresh_Channel_List();
}

// The channel cannot be changed while it is open, so the list and the two buttons follow
// gCanChannelOpen[0]. Must run after the list is filled, because an empty list also blocks
// opening.
void frmCanBasic::setEnableStates()
{
    const bool items = cbbChannel->count() > 0;
    cdInitialize->setEnabled(items && !mainOpen());
    cdRelease->setEnabled(mainOpen());
    cbbChannel->setEnabled(!mainOpen());
}

void frmCanBasic::Refresh_Channel_List()
{
    transportChooser->refresh();
    progBoxChooser->refresh();
    cbbChannel->clear();
    int16_t count = 0;
    QVector<CAN_Baud_Entry> list;
    QString errText;
    // When listing fails, the error text takes the place of a channel and the method ends before
    // the save, so the stored handle stays untouched.
    if (PCAN_Basic_List_Channels(count, list, errText) != 0) {
        cbbChannel->setEditText(errText);
        tbBaud->setText(QStringLiteral("n/a"));
        setEnableStates();
        return;
    }
    CAN_Api_Client& main = gCanApiClients[0];
    int remembered = -1;
    for (const CAN_Baud_Entry& e : list) {
        cbbChannel->addItem(kiv::can::basicChannelItem(e.Name, uint8_t(e.Nr), e.Reg == 1), int(e.Nr));
        if (e.Nr == main.BasicChannel)
            remembered = cbbChannel->count() - 1;
    }
    if (cbbChannel->count() > 0) {
        // The remembered channel is not in the list: the first one takes its place in BasicChannel
        // too, so that the shown channel is also the one that is used.
        if (remembered < 0) {
            remembered = 0;
            main.BasicChannel = uint8_t(cbbChannel->itemData(0).toInt());
        }
        cbbChannel->setCurrentIndex(remembered);
        QVariant code = gPeakBaudRate;
        QString none;
        int16_t user = 0;
        tbBaud->setText(Combobox_CAN_Get(CAN_BAUD_REG_TO_TXT, code, none, user).toString());
    } else {
        cbbChannel->setEditText(LNG_Get_Text(754));
        tbBaud->setText(QStringLiteral("n/a"));
    }
    Save_Config_INI(QStringLiteral("PcanBasicHandle"));
    setEnableStates();
}

// Stores the choice in memory only; the setting is written by the next Refresh_Channel_List() that
// can list the channels.
void frmCanBasic::cbbChannel_Click()
{
    if (cbbChannel->count() > 0 && cbbChannel->currentIndex() >= 0)
        gCanApiClients[0].BasicChannel = uint8_t(cbbChannel->currentData().toInt());
}

void frmCanBasic::cdInitialize_Click()
{
    int16_t ch = 0;
    QString errText;
    int32_t actual = 0;
    if (CAN_Interface_Start(gPeakBaudRate, ch, errText, actual) != 0)
        kiv::prompt::msgBox(errText, kiv::prompt::Critical | kiv::prompt::OkOnly, gProgramTitle);
    // Runs after a failed start as well, since the open state and the busy marks in the list may
    // have changed either way.
    Refresh_Channel_List();
    // Pending events are handled before the handler returns, so other slots of this window can run
    // inside this call.
    QCoreApplication::processEvents();
}

void frmCanBasic::cdRelease_Click()
{
    int16_t ch = 0;
    CAN_Interface_Close(ch);
    Refresh_Channel_List();
    setEnableStates();
}

void frmCanBasic_Show() { TheWindow::raise(false); }

void frmCanBasic_Unload() { TheWindow::close(); }

frmCanBasic* canBasicWindow() { return TheWindow::instance(); }

/*
 * Connects CAN client 0 to a net of a PEAK driver and sets that net's bit rate. The three lists
 * depend on each other from left to right: the driver decides which nets the registry offers, and
 * driver and net decide the bit rate, so a change on the left refills what follows. The work is
 * done on gCanApiClients[row], and the results go to the settings and, if it is loaded, to the
 * system window. The lists report changes made by code too; signal blockers and the Tag property
 * keep those from acting like a user's choice.
 */
#include "can/windows/frm_can_client_config.h"

#include "can/adapters/can_api2/can_api2_clients.h"
#include "can/can_access.h"
#include "can/can_baud_combo.h"
#include "can/can_baud_table.h"
#include "can/can_error_text.h"
#include "can/can_globals.h"
#include "can/can_registry.h"
#include "shell/helpers/text_trim.h"
#include "can/windows/can_transport_chooser.h"
#include "can/windows/can_window_rules.h"
#include "can/windows/can_windows_port.h"
#include "shell/dialogs/twips.h"
#include "shell/helpers/file_helpers.h"
#include "shell/prompt/prompt.h"
#include "shell/settings/settings_file.h"
#include "shell/settings/settings_flasher.h"
#include "shell/shell_globals.h"
#include "shell/texts/lng.h"
#include "shell/windows/single_window.h"
#include "shell/texts/module_texts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QSignalBlocker>

namespace P = kiv::prompt;
using kiv::can::canWindowsPort;

namespace {

using TheWindow = kiv::windows::SingleWindow<frmCanClientConfig>;
const QString kCrLf = QStringLiteral("\r\n");

// A tag that is not empty means the code itself is moving the selection. cbCanHW_Click and
// cbNetName_Click then do nothing, and cbBaudrate_Click only stores the code.
QString tag(const QComboBox* box) { return box->property("Tag").toString(); }
void setTag(QComboBox* box, const QString& t) { box->setProperty("Tag", t); }

// A list that shows a text without an entry ("n/a").
void showText(QComboBox* box, const QString& text)
{
    // The index goes first, because setting it to -1 clears the edit line. The click handlers
    // ignore the index -1.
    box->setCurrentIndex(-1);
    box->setEditText(text);
}

void stop(const QString& text, const QString& title) { P::msgBox(text, P::Critical | P::OkOnly, title); }

bool slotOpen(int row) { return gCanChannelOpen[size_t(row)] != 0; }

// True means only that the process was started; it runs on independently of this program.
bool startTool(const QString& path) { return QProcess::startDetached(path, {}); }

} // namespace

frmCanClientConfig::frmCanClientConfig(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("frmCanClientConfig"));
    setupUi(this);
    fraRow = {fraRow_0, fraRow_1, fraRow_2};
    cbConnect = {cbConnect_0, cbConnect_1, cbConnect_2};
    cbCanHW = {cbCanHW_0, cbCanHW_1, cbCanHW_2};
    Label1 = {Label1_0, Label1_1, Label1_2};
    cbNetName = {cbNetName_0, cbNetName_1, cbNetName_2};
    cbBaudrate = {cbBaudrate_0, cbBaudrate_1, cbBaudrate_2};
    cbReConnect = {cbReConnect_0, cbReConnect_1, cbReConnect_2};
    for (int r = 0; r < kRows; ++r) {
        // The lists have an edit line so that they can show a text that is no entry, such as
        // "n/a"; read-only keeps the user from typing a name.
        for (QComboBox* list : {cbCanHW[r], cbNetName[r], cbBaudrate[r]})
            list->lineEdit()->setReadOnly(true);
        connect(cbConnect[r], &QPushButton::clicked, this, [this, r] { cbConnect_Click(r); });
        // currentIndexChanged also fires when code moves the selection, which
        // set_cbBaudrate_content() uses to get the code stored. Any new code that fills these
        // lists needs a blocker or a tag.
        connect(cbBaudrate[r], qOverload<int>(&QComboBox::currentIndexChanged), this, [this, r] { cbBaudrate_Click(r); });
        connect(cbCanHW[r], qOverload<int>(&QComboBox::currentIndexChanged), this, [this, r] { cbCanHW_Click(r); });
        connect(cbNetName[r], qOverload<int>(&QComboBox::currentIndexChanged), this, [this, r] { cbNetName_Click(r); });
        // clicked is not emitted by setChecked(), so showing the saved state in Form_Load() does
        // not write the setting again.
        connect(cbReConnect[r], &QCheckBox::clicked, this, [this, r] { cbReConnect_Click(r); });
    }
    transportChooser = new CanTransportChooser(0, this);
    layMain->insertWidget(1, transportChooser);
    connect(cbConnectAll, &QPushButton::clicked, this, [this] { cbConnectAll_Click(); });
    connect(cbDisconnectAll, &QPushButton::clicked, this, [this] { cbDisconnectAll_Click(); });
    connect(cbNetStat, &QPushButton::clicked, this, [this] { cbNetStat_Click(); });
    connect(cbNetconfig, &QPushButton::clicked, this, [this] { cbNetconfig_Click(); });
}

// Takes back the flag that Form_Load() sets as its last step.
frmCanClientConfig::~frmCanClientConfig() { canWindowsPort().setClientConfigOpen(0); }

// Fills row 0 in the order driver, nets, bit rate, since each step reads what the one before left
// in the client, and then connects again if the client was active.
void frmCanClientConfig::Form_Load()
{
    Label1[0]->setText(LNG_Get_Text(784));
    Label1[1]->setText(LNG_Get_Text(783));
    Label1[2]->setText(LNG_Get_Text(782));
    cbNetconfig->setText(LNG_Get_Text(781));
    transportChooser->refresh();
    const int row = 0;
    CAN_Api_Client& c = gCanApiClients[row];
    {
        QComboBox* hw = cbCanHW[row];
        const QSignalBlocker quiet(hw);
        hw->clear();
        hw->addItems(kiv::can::canApiDriverNames());
        hw->setCurrentIndex(-1);
    }
    // Without the tag, selecting the driver would run cbCanHW_Click(), which disconnects the
    // client and clears Active before it is looked at below.
    setTag(cbCanHW[row], gCanWaitText);
    cbCanHW[row]->setCurrentIndex(0);
    // With no saved driver the first entry, Pcan_usb, is taken over into the client.
    if (c.DeviceName.trimmed().isEmpty()) {
        c.DeviceName = cbCanHW[row]->currentText();
    } else {
        const int i = cbCanHW[row]->findText(c.DeviceName.trimmed());
        if (i >= 0)
            cbCanHW[row]->setCurrentIndex(i);
    }
    setTag(cbCanHW[row], QString());
    {
        const QSignalBlocker quiet(cbBaudrate[row]);
        cbBaudrate[row]->clear();
        Combobox_CAN_Fill(cbBaudrate[row], 1);
        // Back to no selection, so that the position set later counts as a change and reaches
        // cbBaudrate_Click().
        cbBaudrate[row]->setCurrentIndex(-1);
    }
    // Must come before the bit rate: it settles NetName, which set_cbBaudrate_content() looks up
    // in the registry.
    set_cbNetName_content(row);
    Save_Config_INI(QStringLiteral("ApiNetName"));
    QString errText;
    int16_t result = 0;
    set_cbBaudrate_content(row, errText, result);
    if (result != 0)
        stop(errText, QStringLiteral("set_cbBaudrate_content"));
    else if (canWindowsPort().flasherVisible() && cbBaudrate[row]->currentIndex() >= 0)
        gPeakBaudRate = cbBaudrate[row]->currentData().toInt();
    // Active still 1 with a closed channel means the client is to be connected again. A net that
    // is not found in the registry is passed over without a message, and Active stays 1.
    if (!slotOpen(row) && c.Active == 1) {
        uint8_t net = 0, hw = 0;
        if (CanApi2_Find_Registry_Net(c.DeviceName, c.NetName, net, hw) == 0) {
            c.NetHandle = net;
            c.HwHandle = hw;
            QString e;
            if (CanApi2_Init_Client(int16_t(row), c.DeviceName, c.NetName, e, -1) != 0) {
                stop(LNG_Get_Text(776) + c.DeviceName + QLatin1Char(' ') + c.NetName + QLatin1Char('.') + kCrLf + e,
                     QStringLiteral("frmCanClientConfig_Load"));
                // Changed in memory only; ApiActive is not saved at this point.
                c.Active = 0;
            }
        }
    }
    cbReConnect[row]->setChecked(c.Reconnect != 0);
    set_cbCanHW_color(row);
    // Only the first row shows.
    using kiv::dialogs::twipsToPx;
    for (int r = 1; r < kRows; ++r)
        fraRow[r]->hide();
    // The horizontal place is fixed at 9744 twips, about 650 pixels at 96 dpi; only the top
    // follows the system window.
    if (canWindowsPort().flasherVisible() && gKivMode == 1)
        move(twipsToPx(9744, this), canWindowsPort().flasherGeometry().top());
    canWindowsPort().setClientConfigOpen(1);
}

// Light green for an open channel, light red for a closed one. Call it after each step that opens
// or closes the channel, as the colour does not follow by itself.
void frmCanClientConfig::set_cbCanHW_color(int row)
{
    QPalette p = cbCanHW[row]->palette();
    const QColor colour = slotOpen(row) ? QColor(0x80, 0xFF, 0x80) : QColor(0xFF, 0xC0, 0xC0);
    p.setColor(QPalette::Base, colour);
    p.setColor(QPalette::Button, colour);
    cbCanHW[row]->setPalette(p);
    cbCanHW[row]->lineEdit()->setPalette(p);
}

// Lists the nets of the client's driver and makes NetName agree with the selected one. Without a
// net the row is disabled and NetName keeps its value.
void frmCanClientConfig::set_cbNetName_content(int row)
{
    CAN_Api_Client& c = gCanApiClients[size_t(row)];
    QComboBox* box = cbNetName[row];
    QStringList nets;
    // HKEY_LOCAL_MACHINE; the cast is needed because the value does not fit a positive int32_t.
    int32_t root = int32_t(0x80000002u);
    for (int n = 1; n <= 32; ++n) {
        QVariant v;
        // Numbers without a string value are skipped and do not end the search, so gaps between
        // Net1 and Net32 do no harm. The name is the part before the first comma: "NetA,1,2" gives
        // "NetA".
        if (Reg_Read_Value(root, kiv::can::canapi2::serviceKey(c.DeviceName), QStringLiteral("Net") + QString::number(n), v,
                           0) == 0 &&
            v.typeId() == QMetaType::QString)
            nets << Trim_Nul(v.toString()).section(QLatin1Char(','), 0, 0);
    }
    {
        const QSignalBlocker quiet(box);
        box->clear();
        box->addItems(nets);
        box->setCurrentIndex(-1);
    }
    if (nets.isEmpty()) {
        showText(box, QStringLiteral("n/a"));
        box->setEnabled(false);
        cbConnect[row]->setEnabled(false);
        cbReConnect[row]->setEnabled(false);
        return;
    }
    // Keeps cbNetName_Click() from disconnecting the client while the saved net is looked for.
    setTag(box, gCanWaitText);
    box->setCurrentIndex(0);
    for (int i = 0; i < box->count(); ++i)
        if (box->itemText(i).trimmed() == c.NetName.trimmed()) {
            box->setCurrentIndex(i);
            break;
        }
    setTag(box, QString());
    box->setEnabled(true);
    // A saved name that is not in the list is replaced here by the first net, which was selected
    // before the search.
    c.NetName = box->currentText();
    cbConnect[row]->setEnabled(true);
    cbReConnect[row]->setEnabled(true);
}

// Reads the bit rate of the client's net and selects it in the list without changing it on the
// bus. result is 6 with a text in errText when a driver call fails, and 0 otherwise. An unknown
// net also gives 0: the list shows "n/a" and is disabled, and the caller reports nothing.
void frmCanClientConfig::set_cbBaudrate_content(int row, QString& errText, int16_t& result)
{
    result = 6;
    CAN_Api_Client& c = gCanApiClients[size_t(row)];
    QComboBox* box = cbBaudrate[row];
    uint8_t net = 0, hw = 0;
    if (CanApi2_Find_Registry_Net(c.DeviceName, c.NetName, net, hw) != 0) {
        showText(box, QStringLiteral("n/a"));
        box->setEnabled(false);
        result = 0;
        return;
    }
    c.NetHandle = net;
    // getNetBaud() below is given a net handle but no driver name, so the driver has to be set
    // first.
    int32_t r = kiv::can::canapi2::setDeviceName(c.DeviceName);
    if (r != 0) {
        showText(box, QStringLiteral("n/a"));
        errText = LNG_Get_Text(777) + c.DeviceName + LNG_Get_Text(778) + kCrLf + CAN_Error_Text(r, int16_t(row));
        return;
    }
    int32_t code = 0;
    r = kiv::can::canapi2::getNetBaud(c.NetHandle, code);
    if (r != 0) {
        showText(box, QStringLiteral("n/a"));
        errText = LNG_Get_Text(779) + QString::number(c.NetHandle) + LNG_Get_Text(780) + kCrLf +
                  CAN_Error_Text(r, int16_t(row));
        return;
    }
    QVariant value = code;
    QString none;
    int16_t user = 0;
    // Turns the register code into the position in the list filled by Combobox_CAN_Fill().
    const int pos = Combobox_CAN_Get(CAN_BAUD_REG_TO_NR_INTERN, value, none, user).toInt();
    // With the tag set, cbBaudrate_Click() stores the code in BaudCode and returns; without it,
    // showing the rate would send it to the interface as a change.
    setTag(box, gCanWaitText);
    if (box->currentIndex() == pos)
        cbBaudrate_Click(row);   // the same entry: its code is stored all the same
    else
        box->setCurrentIndex(pos);
    setTag(box, QString());
    result = 0;
    // The rate stays locked for a client that was added to an existing one, as in
    // Connect_Client_Row().
    box->setEnabled(c.AddedClient != 1);
}

void frmCanClientConfig::cbConnect_Click(int row)
{
    if (!slotOpen(row))
        Connect_Client_Row(row);
    else
        Disconnect_Client_Row(row);
    set_cbCanHW_color(row);
}

// Connects the row either as a client of its own or by joining one that CanApi2_Find_Client()
// reports (a result of 0 or more). Only a new client sets Active to 1; joining leaves Active as it
// was and locks the bit rate.
void frmCanClientConfig::Connect_Client_Row(int row)
{
    CAN_Api_Client& c = gCanApiClients[size_t(row)];
    c.NetName = cbNetName[row]->currentText();
    c.DeviceName = cbCanHW[row]->currentText();
    QString ignored;
    int16_t result = 0;
    // Brings BaudCode up to date for CanApi2_Init_Client() below. Its error is dropped, since a
    // failed connection is reported further down.
    set_cbBaudrate_content(row, ignored, result);
    const int16_t s = CanApi2_Find_Client(int16_t(row));
    QString errText;
    int16_t r;
    const bool added = s >= 0;
    if (!added)
        r = CanApi2_Init_Client(int16_t(row), c.DeviceName, cbNetName[row]->currentText(), errText, c.BaudCode);
    else
        r = CanApi2_Connect_Client(int16_t(row), s, errText);
    if (r != 0) {
        c.Active = 0;
        stop(errText, QStringLiteral("frmCanClientConfig_Load"));
    } else if (!added) {
        cbBaudrate[row]->setEnabled(true);
        c.Active = 1;
    } else {
        cbBaudrate[row]->setEnabled(false);
    }
    // Saved after a failure too, so that the cleared Active is kept and the next load does not try
    // to connect again.
    Save_Config_INI(QStringLiteral("ApiActive"));
    Save_Config_INI(QStringLiteral("ApiNetName"));
    Save_Config_INI(QStringLiteral("ApiDeviceName"));
    set_cbCanHW_color(row);
}

// Clearing Active and saving it is what stops Form_Load() from connecting the client again.
void frmCanClientConfig::Disconnect_Client_Row(int row)
{
    QString ignored;
    CanApi2_Disconnect_Client(int16_t(row), ignored);
    gCanApiClients[size_t(row)].Active = 0;
    Save_Config_INI(QStringLiteral("ApiActive"));
    set_cbCanHW_color(row);
    cbBaudrate[row]->setEnabled(true);
}

// Passes on the row number, not the code, so the system window's list must have the same order as
// this one. Does nothing while this list shows "n/a", because its index is then -1.
void frmCanClientConfig::mirrorToSystem(int row, bool quietly)
{
    if (canWindowsPort().flasherVisible() && cbBaudrate[row]->currentIndex() >= 0)
        canWindowsPort().selectSystemBaudRow(cbBaudrate[row]->currentIndex(), quietly);
}

// Runs for the user's choice and for selections made by code; the tag tells them apart. Only an
// untagged change goes to the interface, and the global rate and the setting follow only when that
// succeeded.
void frmCanClientConfig::cbBaudrate_Click(int row)
{
    QComboBox* box = cbBaudrate[row];
    if (box->currentIndex() < 0)
        return;
    const int32_t code = box->currentData().toInt();
    if (!tag(box).isEmpty()) {
        gCanApiClients[size_t(row)].BaudCode = code;
        return;
    }
    int16_t flag = 1;
    QString errText;
    const int16_t r = CAN_Interface_Baudrate_Change(code, flag, int16_t(row), errText);
    if (r == 0) {
        // Quietly, because the interface already has the new rate and the system window would
        // otherwise act on it a second time.
        mirrorToSystem(row, true);
        gPeakBaudRate = code;
        Save_Config_INI(QStringLiteral("PeakBaudRate"));
    } else if (r == 7) {
        stop(LNG_Get_Text(773) + kCrLf + CAN_Error_Text(7, int16_t(row)), QStringLiteral("cbBaudrate"));
    } else {
        stop(LNG_Get_Text(772) + kCrLf + CAN_Error_Text(r, int16_t(row)), QStringLiteral("cbBaudrate"));
    }
}

// A new driver makes the old connection, net and rate invalid: the client is disconnected while it
// still holds the old name, then nets and rate are read again in that order.
void frmCanClientConfig::cbCanHW_Click(int row)
{
    if (!tag(cbCanHW[row]).isEmpty() || cbCanHW[row]->currentIndex() < 0)
        return;
    CAN_Api_Client& c = gCanApiClients[size_t(row)];
    QString ignored;
    CanApi2_Disconnect_Client(int16_t(row), ignored);
    c.Active = 0;
    set_cbCanHW_color(row);
    c.DeviceName = cbCanHW[row]->currentText();
    set_cbNetName_content(row);
    int16_t result = 0;
    set_cbBaudrate_content(row, ignored, result);
    // Not quietly, unlike in cbBaudrate_Click(): the refill above only stored the code, so the
    // system window is left to act on the row.
    mirrorToSystem(row, false);
    Save_Config_INI(QStringLiteral("ApiDeviceName"));
    Save_Config_INI(QStringLiteral("ApiActive"));
}

// Same course as cbCanHW_Click(), one step further down: disconnect first, then take the new net
// and read its rate.
void frmCanClientConfig::cbNetName_Click(int row)
{
    if (!tag(cbNetName[row]).isEmpty() || cbNetName[row]->currentIndex() < 0)
        return;
    CAN_Api_Client& c = gCanApiClients[size_t(row)];
    QString ignored;
    CanApi2_Disconnect_Client(int16_t(row), ignored);
    c.Active = 0;
    set_cbCanHW_color(row);
    c.NetName = cbNetName[row]->currentText();
    uint8_t net = 0, hw = 0;
    if (CanApi2_Find_Registry_Net(c.DeviceName, c.NetName, net, hw) == 0) {
        c.NetHandle = net;
        c.HwHandle = hw;
    } else {
        // The method goes on after the message; set_cbBaudrate_content() then finds no net either
        // and shows "n/a".
        stop(LNG_Get_Text(774) + c.NetName + LNG_Get_Text(775), QStringLiteral("cbNetName"));
    }
    int16_t result = 0;
    set_cbBaudrate_content(row, ignored, result);
    mirrorToSystem(row, false);
    Save_Config_INI(QStringLiteral("ApiNetName"));
    Save_Config_INI(QStringLiteral("ApiActive"));
}

void frmCanClientConfig::cbReConnect_Click(int row)
{
    gCanApiClients[size_t(row)].Reconnect = cbReConnect[row]->isChecked() ? 1 : 0;
    Save_Config_INI(QStringLiteral("ApiReconnect"));
}

void frmCanClientConfig::cbNetconfig_Click()
{
    const QString tool = kiv::can::netConfigToolPath();
    if (!File_Exists(tool)) {
        P::msgBox(LNG_Get_Text(769));
        return;
    }
    if (!startTool(tool))
        P::msgBox(LNG_Get_Text(770));
}

void frmCanClientConfig::cbNetStat_Click()
{
    // The first file that exists ends the search; if it cannot be started, the other path is not
    // tried.
    for (const QString& tool : kiv::can::netStatusToolPaths())
        if (File_Exists(tool)) {
            if (startTool(tool))
                return;
            break;
        }
    P::msgBox(QStringLiteral("Peak-NetStatusprogram : PcanStat.exe nicht gefunden"));
}

void frmCanClientConfig_Show() { TheWindow::raise(false); }

void frmCanClientConfig_Unload() { TheWindow::close(); }

frmCanClientConfig* canClientConfigWindow() { return TheWindow::instance(); }

// Lets code outside the window bring the shown rate of row 0 up to date. Without an open window it
// does nothing, and errors are dropped without a message. The tag set inside
// set_cbBaudrate_content() keeps the refresh from sending the rate back to the interface.
void frmCanClientConfig_RefreshBaudrate()
{
    frmCanClientConfig* w = TheWindow::instance();
    if (!w)
        return;
    QString errText;
    int16_t result = 0;
    w->set_cbBaudrate_content(0, errText, result);
}

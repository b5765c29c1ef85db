/*
 * Builds the parameter rows and hands the user's read and write requests to OrnService, which does
 * the module access. The table is filled first, and the widget vectors made from it share its
 * index; showing and collecting values depend on that. While a button handler runs, m_running
 * drops further clicks and turns a close into a hide, and the handler closes the window itself
 * once it has finished. Results come back as text numbers for the status line, which a timer
 * clears again.
 */
#include "windows/service/orn/frm_addon_orn.h"

#include "flasher/protocol/protocol_globals.h"
#include "windows/system/frm_system.h"
#include "windows/system/frm_system_show.h"
#include "records/service_window_flags.h"
#include "service/service_window_port.h"
#include "shell/texts/lng.h"
#include "shell/windows/single_window.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTimer>

using namespace kiv::orn;

namespace {
using TheWindow = kiv::windows::SingleWindow<frmAddOnORN>;
// Row 25 starts the right-hand block at grid row 0, so 49 parameters split into 25 and 24.
constexpr int kLeftRows = 25;
} // namespace

frmAddOnORN::frmAddOnORN(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("frmAddOnORN"));
    setupUi(this);
    statusPanel = new QLabel(StatusBar1);
    StatusBar1->addWidget(statusPanel, 1);
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(3000);
    connect(Timer1, &QTimer::timeout, this, &frmAddOnORN::Timer1_Timer);
    connect(cdRead, &QPushButton::clicked, this, &frmAddOnORN::cdRead_Click);
    connect(cdWrite, &QPushButton::clicked, this, &frmAddOnORN::cdWrite_Click);
}

// Cleared here as well as in closeEvent, because a widget can be destroyed without receiving a
// close event.
frmAddOnORN::~frmAddOnORN() { gOrnWindowOpen = 0; }

void frmAddOnORN::Form_Load()
{
    setWindowTitle(LNG_Get_Text(631));
    cdRead->setText(LNG_Get_Text(633));
    cdWrite->setText(LNG_Get_Text(632));
    // Has to come before the loop, which makes one row for each table entry.
    m_service.ORN_Init_Field();
    for (size_t i = 0; i < m_service.table.size(); ++i) {
        const ORN_Parameter& p = m_service.table[i];
        const int row = int(i) < kLeftRows ? int(i) : int(i) - kLeftRows;
        // The left block uses grid columns 0 to 2 and the right one 4 to 6, with column 3 left
        // free; index 30 lands in row 5, columns 4 to 6.
        const int col = int(i) < kLeftRows ? 0 : 4;
        auto* name = new QLabel(rowCaption(int(i), p), this);
        name->setObjectName(QStringLiteral("lbName_%1").arg(i));
        auto* box = new QLineEdit(this);
        box->setObjectName(QStringLiteral("tbVal_%1").arg(i));
        box->setFixedWidth(60);
        auto* check = new QCheckBox(this);
        check->setObjectName(QStringLiteral("chVal_%1").arg(i));
        auto* unit = new QLabel(p.Unit, this);
        unit->setObjectName(QStringLiteral("lbUnit_%1").arg(i));
        // Each row gets both an edit box and a check box so that the vectors stay aligned with the
        // table. Only the one that suits the row is put into the layout; the other stays hidden.
        box->setVisible(!isSwitch(p));
        check->setVisible(isSwitch(p));
        layRows->addWidget(name, row, col);
        layRows->addWidget(isSwitch(p) ? static_cast<QWidget*>(check) : box, row, col + 1);
        layRows->addWidget(unit, row, col + 2);
        lbName.push_back(name);
        tbVal.push_back(box);
        chVal.push_back(check);
        lbUnit.push_back(unit);
    }
    ORN_Enable_Value_Boxes();
    // This window is placed at the right edge of the system window, so that one is opened first if
    // the flasher is not visible. The main window is widened only in that case.
    if (gFlasherVisible == 0) {
        frmSystem_Show();
        if (frmSystem* s = kiv::flasher::systemWindow())
            kiv::service::widenMainWindowFor(s->frameGeometry().width(), sizeHint().width(), frmSystemTwips(400));
    }
    if (frmSystem* s = kiv::flasher::systemWindow())
        move(s->frameGeometry().right() + 1, s->frameGeometry().top());
    // A new window starts without read values, and OrnService::write refuses to run until a read
    // has succeeded.
    m_service.ValuesRead = 0;
    gOrnWindowOpen = 1;
}

void frmAddOnORN::ORN_Enable_Value_Boxes()
{
    for (QLineEdit* b : tbVal)
        b->setEnabled(true);
    for (QCheckBox* c : chVal)
        c->setEnabled(true);
}

void frmAddOnORN::setButtons(bool enabled)
{
    cdRead->setEnabled(enabled);
    cdWrite->setEnabled(enabled);
}

void frmAddOnORN::setStatus(int16_t textId)
{
    statusPanel->setText(LNG_Get_Text(textId));
    // Starting a running timer again restarts its interval, so a newer text also gets its full
    // three seconds.
    Timer1->start();
}

QString frmAddOnORN::statusText() const { return statusPanel->text(); }

void frmAddOnORN::showValues()
{
    for (size_t i = 0; i < m_service.table.size(); ++i) {
        const ORN_Parameter& p = m_service.table[i];
        if (isSwitch(p))
            chVal[i]->setChecked(p.Value != 0);
        else
            tbVal[i]->setText(QString::number(p.Value));
    }
}

void frmAddOnORN::cdRead_Click()
{
    if (m_running)
        return;
    m_running = true;
    setButtons(false);
    const int16_t status = m_service.read();
    // Status 0 means the service stopped at its opening check, and the rows and status line stay
    // untouched. Any other status, the failure text 615 included, redraws the rows from the table
    // and so replaces typed text that was not written.
    if (status != 0) {
        showValues();
        setStatus(status);
    }
    setButtons(true);
    cdRead->setFocus();
    m_running = false;
    // Must follow the reset of m_running, otherwise closeEvent would only hide the window again.
    if (m_closePending)
        close();
}

void frmAddOnORN::cdWrite_Click()
{
    if (m_running)
        return;
    m_running = true;
    setButtons(false);
    std::vector<QString> texts;
    std::vector<QString> captions;
    for (size_t i = 0; i < m_service.table.size(); ++i) {
        const bool sw = isSwitch(m_service.table[i]);
        // A check box is passed on as "1" or "0", so switches go through the same row check as
        // typed numbers.
        texts.push_back(sw ? QString::number(chVal[i]->isChecked() ? 1 : 0) : tbVal[i]->text());
        captions.push_back(lbName[i]->text());
    }
    const int16_t status = m_service.write(texts, captions);
    if (status != 0)
        setStatus(status);
    setButtons(true);
    m_running = false;
    if (m_closePending)
        close();
}

void frmAddOnORN::Timer1_Timer()
{
    statusPanel->clear();
    // The timer repeats by default; without the stop it would go on firing every three seconds.
    Timer1->stop();
}

void frmAddOnORN::closeEvent(QCloseEvent* event)
{
    // never unloaded under its own handler: hidden now, closed when the handler returns
    if (m_running) {
        m_closePending = true;
        // An ignored close event keeps the window object alive, so the handler still on the stack
        // can go on using its members.
        event->ignore();
        hide();
        return;
    }
    gOrnWindowOpen = 0;
    event->accept();
}

namespace kiv::orn {

void showOrnWindow() { TheWindow::show(); }

frmAddOnORN* ornWindow() { return TheWindow::instance(); }

} // namespace kiv::orn

/*
 * Shows a module's layout version and six parameter boxes, and passes button clicks and the Enter
 * key on to velkService(). A read fills the boxes from a ReadResult; a write hands over the raw
 * box texts, which the service validates. Both go through run(), which locks the buttons and
 * postpones a close until the operation has returned. The sixth box can be edited when the layout
 * word last read permits it.
 */
#include "windows/service/velk/frm_addon_velk.h"

#include "flasher/protocol/protocol_globals.h"
#include "windows/system/frm_system.h"
#include "windows/system/frm_system_show.h"
#include "service/service_window_port.h"
#include "windows/service/velk/velk_rules.h"
#include "windows/service/velk/velk_service.h"
#include "shell/texts/lng.h"
#include "shell/windows/single_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>

using namespace kiv::velk;

namespace {
using TheWindow = kiv::windows::SingleWindow<frmAddOnVelk>;
} // namespace

frmAddOnVelk::frmAddOnVelk(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("frmAddOnVelk"));
    setupUi(this);
    tbParameter = {tbParameter_0, tbParameter_1, tbParameter_2, tbParameter_3, tbParameter_4, tbParameter_5};
    for (QLineEdit* b : tbParameter)
        b->installEventFilter(this);
    // Locked until a read delivers a layout word; cdRead_Click then decides.
    setLastEditable(false);
    connect(cdRead, &QPushButton::clicked, this, &frmAddOnVelk::cdRead_Click);
    connect(cdWrite, &QPushButton::clicked, this, &frmAddOnVelk::cdWrite_Click);
}

void frmAddOnVelk::setLastEditable(bool editable)
{
    QLineEdit* b = tbParameter[5];
    b->setEnabled(editable);
    QPalette p = b->palette();
    p.setColor(QPalette::Base, editable ? QApplication::palette().color(QPalette::Base)
                                        : QApplication::palette().color(QPalette::Button));
    b->setPalette(p);
}

void frmAddOnVelk::Form_Load()
{
    cdRead->setText(LNG_Get_Text(714));
    cdWrite->setText(LNG_Get_Text(713));
    if (gFlasherVisible == 0) {
        frmSystem_Show();
        if (frmSystem* s = kiv::flasher::systemWindow()) {
            move(s->frameGeometry().right() + 1, s->frameGeometry().top());
            kiv::service::widenMainWindowFor(s->frameGeometry().width(), width(), frmSystemTwips(400));
        }
    }
}

void frmAddOnVelk::run(const std::function<void()>& op)
{
    // Drops a second request while one is running. Disabled buttons alone would not do it, because
    // Enter in a box calls cdWrite_Click directly.
    if (m_running)
        return;
    m_running = true;
    cdRead->setEnabled(false);
    cdWrite->setEnabled(false);
    op();
    cdRead->setEnabled(true);
    cdWrite->setEnabled(true);
    // Must be cleared before close(), or closeEvent would postpone the close again.
    m_running = false;
    if (m_closePending)
        close();
}

void frmAddOnVelk::closeEvent(QCloseEvent* event)
{
    // never unloaded under its own handler: hidden now, closed when the handler returns
    if (m_running) {
        m_closePending = true;
        hide();
        event->ignore();
        return;
    }
    event->accept();
}

void frmAddOnVelk::cdRead_Click()
{
    run([this] {
        ReadResult r;
        if (!velkService().read(r))
            return;
        // Without a layout word the version text and the lock of the sixth box stay as they were.
        if (r.layoutRead) {
            tbEEPROMVER->setText(layoutText(r.layout));
            setLastEditable(lastParameterEditable(r.layout));
        }
        // If the read stopped midway, the boxes from the failed parameter on show 0, the start
        // value in ReadResult.
        for (int i = 0; i < 6; ++i)
            tbParameter[size_t(i)]->setText(QString::number(r.values[size_t(i)]));
    });
}

void frmAddOnVelk::cdWrite_Click()
{
    run([this] {
        std::array<QString, 6> texts;
        for (int i = 0; i < 6; ++i)
            texts[size_t(i)] = tbParameter[size_t(i)]->text();
        velkService().write(texts);
    });
}

bool frmAddOnVelk::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            for (QLineEdit* b : tbParameter)
                if (watched == b) {
                    // Enter in a parameter box acts like the write button; returning true keeps
                    // the key from the box.
                    cdWrite_Click();
                    return true;
                }
        }
    }
    return QWidget::eventFilter(watched, event);
}

namespace kiv::velk {

void showVelkWindow() { TheWindow::show(); }

frmAddOnVelk* velkWindow() { return TheWindow::instance(); }

} // namespace kiv::velk

/*
 * Connects the burn-in controls to a BurnInMachine and shows what the machine reports back. A run
 * button goes through startRun, which hands over the file path and the action; the machine answers
 * through the callbacks set in the constructor, for log lines, progress and the busy state.
 * setBusy ties the timer to that busy state, and each timer tick drives the machine one call
 * further. The callbacks have to be in place before Form_Load, which already calls into the
 * machine.
 */
#include "windows/service/burnin/frm_addon_burnin.h"

#include "flasher/protocol/protocol_globals.h"
#include "windows/system/frm_system.h"
#include "windows/system/frm_system_show.h"
#include "windows/service/burnin/frm_addon_burnin_bench.h"
#include "shell/helpers/file_helpers.h"
#include "shell/helpers/path_helpers.h"
#include "shell/settings/settings_file.h"
#include "shell/settings/settings_flasher.h"
#include "shell/shell_globals.h"
#include "shell/texts/lng.h"
#include "shell/windows/single_window.h"

#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTextCursor>
#include <QTextEdit>
#include <QTimer>

using namespace kiv::burnin;

namespace {
using TheWindow = kiv::windows::SingleWindow<frmAddOnBurnIn>;

// The lowest byte is red and the third is blue, the reverse of the usual RGB notation: 0xFF8000
// becomes red 0, green 128, blue 255.
QColor windowsColour(uint32_t c) { return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF)); }
} // namespace

frmAddOnBurnIn::frmAddOnBurnIn(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("frmAddOnBurnIn"));
    setupUi(this);
    tiFlashAll = new QTimer(this);
    tiFlashAll->setObjectName(QStringLiteral("tiFlashAll"));
    tiFlashAll->setInterval(500);

    // Kept as a replaceable function so that the file choice can run without a dialog. Only the
    // part of the filter text before the first '|' reaches Qt, which does not use that separator.
    chooseFile = [this](const QString& folder) {
        QString filter = LNG_Get_Text(668);
        filter = filter.section(QLatin1Char('|'), 0, 0);
        return QFileDialog::getOpenFileName(this, LNG_Get_Text(669), folder, filter);
    };
    // The callbacks capture this; the machine is a member of the window, so they are destroyed
    // together with it.
    machine.logAppended = [this](const LogLine& l) { appendLog(l); };
    machine.logCleared = [this] { tbLog->clear(); };
    machine.progress = [this](int p) { pbFlashAll->setValue(p); };
    machine.uiBusy = [this](bool busy) { setBusy(busy); };

    connect(tiFlashAll, &QTimer::timeout, this, &frmAddOnBurnIn::tiFlashAll_Timer);
    connect(cdSearchFile, &QPushButton::clicked, this, &frmAddOnBurnIn::cdSearchFile_Click);
    connect(cdScanAll, &QPushButton::clicked, this, [this] { startRun(ScanOnly); });
    connect(cdFlashAll, &QPushButton::clicked, this, [this] { startRun(FlashAll); });
    connect(cdStopAll, &QPushButton::clicked, this, [this] { startRun(StopAll); });
    connect(cdStartAll, &QPushButton::clicked, this, [this] { startRun(StartAll); });
    connect(cdResetAll, &QPushButton::clicked, this, [this] { startRun(EraseAll); });
    // The button is disabled around the call so that a click delivered while it runs does not
    // enter it a second time.
    connect(cdReadErrors, &QPushButton::clicked, this, [this] {
        cdReadErrors->setEnabled(false);
        machine.cdReadErrors_Click();
        cdReadErrors->setEnabled(true);
    });
    connect(cdResetModule, &QPushButton::clicked, this, [this] {
        cdResetModule->setEnabled(false);
        machine.cdResetModule_Click();
        cdResetModule->setEnabled(true);
    });
    connect(cdCancel, &QPushButton::clicked, this, &frmAddOnBurnIn::cdCancel_Click);
    connect(opExpert, &QRadioButton::clicked, this, &frmAddOnBurnIn::opExpert_Click);
    connect(opNormal, &QRadioButton::clicked, this, &frmAddOnBurnIn::opNormal_Click);
    connect(tbs19File, &QLineEdit::textChanged, this, &frmAddOnBurnIn::BurnIn_Show_Part_Numbers);
}

frmAddOnBurnIn::~frmAddOnBurnIn()
{
    // The cancel belongs in the destructor body: the machine, its callbacks and the child widgets
    // still exist here, while the children are deleted later by the QWidget destructor.
    if (machine.BurnIn_Phase != 0)
        machine.cancel();
}

void frmAddOnBurnIn::Form_Load()
{
    cdCancel->setText(LNG_Get_Text(703));
    setWindowTitle(LNG_Get_Text(702));
    if (gFlasherVisible == 0) {
        frmSystem_Show();
    } else if (frmSystem* s = kiv::flasher::systemWindow()) {
        // Places the station against the right edge of the system window, frame included: at x 100
        // with a frame 800 wide it moves to x 900.
        move(s->x() + s->frameGeometry().width(), s->y());
    }
    // A remembered file that no longer exists is not put into the box, but the setting itself
    // stays unchanged.
    if (!gBurnInS19File.isEmpty() && File_Exists(gBurnInS19File)) {
        tbs19File->setText(gBurnInS19File);
        tbs19File->setCursorPosition(int(gBurnInS19File.size()));
    }
    BurnIn_Show_Part_Numbers();
    machine.BurnIn_UI_Idle();
    opNormal->setChecked(true);
    // setChecked does not emit clicked, so the handler is called directly to hide the expert
    // buttons.
    opNormal_Click();
    resize(760, 480);
}

void frmAddOnBurnIn::BurnIn_Show_Part_Numbers() { lbTNRs->setText(partNumbersText(tbs19File->text())); }

void frmAddOnBurnIn::cdSearchFile_Click()
{
    const QString folder = Get_Path_Folder(gBurnInS19File);
    // The dialog starts in the folder of the last file, or in the program folder when that one is
    // empty or gone.
    const QString chosen = chooseFile(!folder.isEmpty() && Folder_Exists(folder) ? folder : gAppPath);
    if (chosen.isEmpty())
        return;
    gBurnInS19File = chosen;
    tbs19File->setText(chosen);
    tbs19File->setCursorPosition(int(chosen.size()));
    // setText emits no textChanged when the same path is chosen again, so the part numbers are
    // refreshed explicitly.
    BurnIn_Show_Part_Numbers();
    Save_Config_INI(QStringLiteral("BurnInS19File"), 0);
}

void frmAddOnBurnIn::startRun(Action action)
{
    // The path is copied at the start of each run; setBusy leaves the path box enabled, and later
    // edits there do not alter machine.s19File.
    machine.s19File = tbs19File->text();
    machine.startRun(action);
}

void frmAddOnBurnIn::tiFlashAll_Timer() { machine.tick(); }

void frmAddOnBurnIn::cdCancel_Click() { machine.cancel(); }

void frmAddOnBurnIn::opExpert_Click()
{
    for (QPushButton* b : {cdScanAll, cdStartAll, cdReadErrors, cdResetModule})
        b->show();
}

void frmAddOnBurnIn::opNormal_Click()
{
    for (QPushButton* b : {cdScanAll, cdStartAll, cdReadErrors, cdResetModule})
        b->hide();
}

// Cancel is enabled exactly when the other listed controls are not. The timer runs only while
// busy, so a run advances by ticks and an idle window causes none.
void frmAddOnBurnIn::setBusy(bool busy)
{
    for (QWidget* w : std::initializer_list<QWidget*>{cdScanAll, cdFlashAll, cdStopAll, cdStartAll, cdReadErrors,
                                                      cdResetAll, cdResetModule, cdSearchFile, opNormal, opExpert})
        w->setEnabled(!busy);
    cdCancel->setEnabled(busy);
    if (busy)
        tiFlashAll->start();
    else
        tiFlashAll->stop();
}

void frmAddOnBurnIn::appendLog(const LogLine& line)
{
    // A separate cursor at the end of the document keeps the insertion independent of where the
    // user has clicked or selected text.
    QTextCursor c(tbLog->document());
    c.movePosition(QTextCursor::End);
    QTextCharFormat f;
    f.setForeground(windowsColour(line.colour));
    f.setFontWeight(line.bold ? QFont::Bold : QFont::Normal);
    QString t = line.text;
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    c.insertText(t, f);
    // Handing the cursor to the view scrolls the newest line into sight, and drops a selection the
    // user had made.
    tbLog->setTextCursor(c);
}

namespace kiv::burnin {

void showBurnInWindow()
{
    TheWindow::raise(
        [] {
            // The bench is installed before the window is created, so the machine's first calls
            // already find it.
            installSystemWindowBench();
            return TheWindow::newDeletedOnClose();
        },
        &TheWindow::formLoad);
}

frmAddOnBurnIn* burnInWindow() { return TheWindow::instance(); }

} // namespace kiv::burnin

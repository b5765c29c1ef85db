#include "windows/service/burnin/frm_addon_burnin.h"

#include "flasher/protocol/protocol_globals.h"
#include "windows/system/frm_system.h"
#include "windows/system/frm_system_show.h"
#include "windows/service/burnin/frm_addon_burnin_bench.h"
#include "shell/helpers/file_helpers.h"
#include "shell/helpers/path_helpers.h"
#include "shell/settings/settings.h"
#include "shell/shell_globals.h"
#include "shell/texts/lng.h"
#include "shell/windows/single_window.h"

#include <QFileDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTextCursor>
#include <QTextEdit>
#include <QTimer>
#include <QVBoxLayout>

using namespace kiv::burnin;

namespace {
using TheWindow = kiv::windows::SingleWindow<frmAddOnBurnIn>;

QPushButton* button(QWidget* parent, const char* name, const char* caption)
{
    auto* b = new QPushButton(QString::fromUtf8(caption), parent);
    b->setObjectName(QString::fromLatin1(name));
    return b;
}

QColor windowsColour(uint32_t c) { return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF)); }
} // namespace

frmAddOnBurnIn::frmAddOnBurnIn(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("frmAddOnBurnIn"));
    auto* v = new QVBoxLayout(this);
    auto* top = new QHBoxLayout();

    auto* fr1 = new QGroupBox(QStringLiteral("1. Flashen"), this);
    auto* f1 = new QVBoxLayout(fr1);
    auto* fileRow = new QHBoxLayout();
    tbs19File = new QLineEdit(fr1);
    tbs19File->setObjectName(QStringLiteral("tbs19File"));
    cdSearchFile = button(fr1, "cdSearchFile", "...");
    fileRow->addWidget(tbs19File, 1);
    fileRow->addWidget(cdSearchFile);
    f1->addLayout(fileRow);
    lbTNRs = new QLabel(fr1);
    lbTNRs->setObjectName(QStringLiteral("lbTNRs"));
    f1->addWidget(lbTNRs);
    auto* r1 = new QHBoxLayout();
    cdScanAll = button(fr1, "cdScanAll", "Module suchen");
    cdFlashAll = button(fr1, "cdFlashAll", "Module flashen");
    r1->addWidget(cdScanAll);
    r1->addWidget(cdFlashAll);
    f1->addLayout(r1);
    top->addWidget(fr1, 2);

    auto* fr2 = new QGroupBox(QStringLiteral("2. Nach dem Test stoppen"), this);
    auto* f2 = new QVBoxLayout(fr2);
    cdStopAll = button(fr2, "cdStopAll", "Module stoppen");
    cdStartAll = button(fr2, "cdStartAll", "Module starten");
    f2->addWidget(cdStopAll);
    f2->addWidget(cdStartAll);
    top->addWidget(fr2, 1);

    auto* fr3 = new QGroupBox(QStringLiteral("3. Am Ende Fehler zurücksetzen"), this);
    auto* f3 = new QVBoxLayout(fr3);
    cdResetAll = button(fr3, "cdResetAll", "Fehler Reset");
    cdReadErrors = button(fr3, "cdReadErrors", "M: Fehler lesen");
    cdResetModule = button(fr3, "cdResetModule", "M: Fehler Reset");
    f3->addWidget(cdResetAll);
    f3->addWidget(cdReadErrors);
    f3->addWidget(cdResetModule);
    top->addWidget(fr3, 1);

    auto* frExpert = new QGroupBox(this);
    frExpert->setObjectName(QStringLiteral("frExpert"));
    auto* fe = new QVBoxLayout(frExpert);
    opNormal = new QRadioButton(QStringLiteral("Normal"), frExpert);
    opNormal->setObjectName(QStringLiteral("opNormal"));
    opExpert = new QRadioButton(QStringLiteral("Experte"), frExpert);
    opExpert->setObjectName(QStringLiteral("opExpert"));
    fe->addWidget(opNormal);
    fe->addWidget(opExpert);
    top->addWidget(frExpert);
    v->addLayout(top);

    tbLog = new QTextEdit(this);
    tbLog->setObjectName(QStringLiteral("tbLog"));
    tbLog->setReadOnly(true);
    v->addWidget(tbLog, 1);
    pbFlashAll = new QProgressBar(this);
    pbFlashAll->setObjectName(QStringLiteral("pbFlashAll"));
    pbFlashAll->setRange(0, 100);
    v->addWidget(pbFlashAll);
    cdCancel = button(this, "cdCancel", "");
    v->addWidget(cdCancel, 0, Qt::AlignLeft);
    tiFlashAll = new QTimer(this);
    tiFlashAll->setObjectName(QStringLiteral("tiFlashAll"));
    tiFlashAll->setInterval(500);

    chooseFile = [this](const QString& folder) {
        QString filter = LNG_Get_Text(668);
        filter = filter.section(QLatin1Char('|'), 0, 0);
        return QFileDialog::getOpenFileName(this, LNG_Get_Text(669), folder, filter);
    };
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
        move(s->x() + s->frameGeometry().width(), s->y());
    }
    if (!gBurnInS19File.isEmpty() && File_Exists(gBurnInS19File)) {
        tbs19File->setText(gBurnInS19File);
        tbs19File->setCursorPosition(int(gBurnInS19File.size()));
    }
    BurnIn_Show_Part_Numbers();
    machine.BurnIn_UI_Idle();
    opNormal->setChecked(true);
    opNormal_Click();
    resize(760, 480);
}

void frmAddOnBurnIn::BurnIn_Show_Part_Numbers() { lbTNRs->setText(partNumbersText(tbs19File->text())); }

void frmAddOnBurnIn::cdSearchFile_Click()
{
    const QString folder = Get_Path_Folder(gBurnInS19File);
    const QString chosen = chooseFile(!folder.isEmpty() && Folder_Exists(folder) ? folder : gAppPath);
    if (chosen.isEmpty())
        return;
    gBurnInS19File = chosen;
    tbs19File->setText(chosen);
    tbs19File->setCursorPosition(int(chosen.size()));
    BurnIn_Show_Part_Numbers();
    Save_Config_INI(QStringLiteral("BurnInS19File"), 0);
}

void frmAddOnBurnIn::startRun(Action action)
{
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
    QTextCursor c(tbLog->document());
    c.movePosition(QTextCursor::End);
    QTextCharFormat f;
    f.setForeground(windowsColour(line.colour));
    f.setFontWeight(line.bold ? QFont::Bold : QFont::Normal);
    QString t = line.text;
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    c.insertText(t, f);
    tbLog->setTextCursor(c);
}

namespace kiv::burnin {

void showBurnInWindow()
{
    TheWindow::raise(
        [] {
            installSystemWindowBench();
            return TheWindow::newDeletedOnClose();
        },
        &TheWindow::formLoad);
}

frmAddOnBurnIn* burnInWindow() { return TheWindow::instance(); }

} // namespace kiv::burnin

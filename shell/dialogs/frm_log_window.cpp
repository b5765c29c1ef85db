// frmLogWindow: a fixed-pitch text box filling a sizable window.
#include "shell/dialogs/frm_log_window.h"

#include "platform/codepage/codepage.h"
#include "shell/dialogs/twips.h"
#include "shell/prompt/prompt.h"
#include "shell/dialogs/fixed_font.h"
#include "shell/windows/single_window.h"

#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QPlainTextEdit>
#include <QVBoxLayout>

int16_t gLogWindowOpen = 0;

namespace {
using TheWindow = kiv::windows::SingleWindow<frmLogWindow>;
}

frmLogWindow::frmLogWindow() : QWidget(nullptr, Qt::Window)
{
    setObjectName("frmLogWindow");
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle("Log Window");
    auto px = [this](int twips) { return kiv::dialogs::twipsToPx(twips, this); };

    tbLog = new QPlainTextEdit(this);
    tbLog->setObjectName("tbLog");
    tbLog->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    tbLog->setFont(kiv::dialogs::fixedPitchFont(QStringLiteral("Courier New"), 8.25));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(px(120), px(120), px(105), px(105));
    layout->addWidget(tbLog);
    // The outer least size 7830 x 6825 less a standard window frame.
    setMinimumSize(px(7830 - 120), px(6825 - 450));
    resize(px(10410), px(5145));
    gLogWindowOpen = 1;
}

frmLogWindow::~frmLogWindow()
{
    if (TheWindow::instance() == this)
        gLogWindowOpen = 0;
}

frmLogWindow* frmLogWindow::instance()
{
    frmLogWindow* w = TheWindow::create([] { return new frmLogWindow; });
    gLogWindowOpen = 1;
    return w;
}

frmLogWindow* frmLogWindow::existing() { return TheWindow::instance(); }

void frmLogWindow::unload() { delete TheWindow::instance(); }

void frmLogWindow::showLog(const QString& FilePath) { instance()->load(FilePath); }

void frmLogWindow::load(const QString& path)
{
    if (!QFileInfo(path).isFile())
        return;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        kiv::prompt::msgBox("ERROR: " + f.errorString(), kiv::prompt::Critical, "showLog");
        return;
    }
    QByteArray bytes = f.readAll();
    if (f.error() != QFile::NoError) {
        kiv::prompt::msgBox("ERROR: " + f.errorString(), kiv::prompt::Critical, "showLog");
        return;
    }
    tbLog->setPlainText(kiv::codepage::fromCp1252(bytes));
}

// frmLogWindow: a fixed-pitch text box filling a sizable window.
#include "shell/dialogs/frm_log_window.h"

#include "platform/codepage/codepage.h"
#include "shell/prompt/prompt.h"
#include "shell/dialogs/fixed_font.h"
#include "shell/texts/lng.h"
#include "shell/windows/single_window.h"

#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QPlainTextEdit>

// Holds one text viewer window and loads files into it. showLog() goes through instance(), which
// asks SingleWindow for the window, and load() then replaces its text; showing the window is left
// to the caller. gLogWindowOpen follows the window's life: the constructor and instance() set it,
// the destructor clears it.
int16_t gLogWindowOpen = 0;

namespace {
using TheWindow = kiv::windows::SingleWindow<frmLogWindow>;
}

frmLogWindow::frmLogWindow() : QWidget(nullptr, Qt::Window)
{
    setObjectName("frmLogWindow");
    setAttribute(Qt::WA_DeleteOnClose);
    setupUi(this);
    setWindowTitle(LNG_Get_Text(4525));
    tbLog->setFont(kiv::dialogs::fixedPitchFont(QStringLiteral("Courier New"), 8.25));
    gLogWindowOpen = 1;
}

frmLogWindow::~frmLogWindow()
{
    // Only the window that SingleWindow holds may clear the flag; destroying any other one leaves
    // it as it is.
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
    // The text box is touched only after the whole read has succeeded, so a failed read leaves the
    // earlier text standing.
    QByteArray bytes = f.readAll();
    if (f.error() != QFile::NoError) {
        kiv::prompt::msgBox("ERROR: " + f.errorString(), kiv::prompt::Critical, "showLog");
        return;
    }
    tbLog->setPlainText(kiv::codepage::fromCp1252(bytes));
}

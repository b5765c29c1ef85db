// The script window.
#include "windows/scripts/frm_scripts.h"

#include "can/can_globals.h"
#include "flasher/download/download_globals.h"
#include "flasher/protocol/protocol_globals.h"
#include "windows/system/frm_system.h"
#include "windows/system/frm_system_show.h"
#include "graph/graph_globals.h"
#include "scripts/script_append_s19.h"
#include "scripts/script_automaton.h"
#include "scripts/script_log.h"
#include "scripts/script_parser.h"
#include "scripts/script_run_port.h"
#include "windows/scripts/frm_scripts_rules.h"
#include "shell/command_line/command_line.h"
#include "shell/dialogs/file_dialogs.h"
#include "shell/windows/single_window.h"
#include "shell/helpers/file_helpers.h"
#include "shell/helpers/path_helpers.h"
#include "shell/prompt/prompt.h"
#include "shell/settings/settings_file.h"
#include "shell/settings/settings_flasher.h"
#include "shell/shell_globals.h"
#include "shell/texts/lng.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileDialog>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>

namespace {

const QString kCrLf = QStringLiteral("\r\n");
QString T(int16_t id) { return LNG_Get_Text(id); }

// The lowest byte is red, then green, then blue: 255 gives pure red and 0xFF0000 pure blue.
QColor colourOf(int32_t c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

using TheWindow = kiv::windows::SingleWindow<frmScripts>;

// True only when the program was started in flash mode 1 with a script file named. It decides
// whether the window starts the script by itself and whether closing it ends the process.
bool commandLineRun() { return gFlashCmdMode == 1 && !gCmdScriptFile.isEmpty(); }

} // namespace

frmScripts::frmScripts(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("frmScripts"));
    // Closing deletes the window, so a pointer to it must not be kept beyond that; scriptsWindow
    // gives the current one.
    setAttribute(Qt::WA_DeleteOnClose);
    setupUi(this);
    cdRefresh->setIcon(style()->standardIcon(QStyle::SP_BrowserReload));
    pbYES->setPixmap(style()->standardIcon(QStyle::SP_DialogApplyButton).pixmap(32, 32));
    pbNO->setPixmap(style()->standardIcon(QStyle::SP_DialogCancelButton).pixmap(32, 32));
    // Created idle. Script_Automat_Start_Local starts it, and Script_Automat_Finished_Local,
    // closing and destruction stop it.
    tiScript = new QTimer(this);
    tiScript->setObjectName(QStringLiteral("tiScript"));
    tiScript->setInterval(kiv::scripts::kScriptDriveTickMs);

    // Both actions are replaceable functions. A cancelled dialog is turned into an empty string,
    // which the callers test for.
    chooseFile = [this](const QString& title, const QString& filter, const QString& folder) {
        return kiv::dialogs::chooseOpenFile(this, title, filter, QString(), folder, QString()).value_or(QString());
    };
    openWithProgram = [](const QString& path) { open_file_with_program(path); };

    connect(tbPath, &QLineEdit::returnPressed, this, &frmScripts::cdRefresh_Click);
    connect(cdRefresh, &QToolButton::clicked, this, &frmScripts::cdRefresh_Click);
    connect(cdOpenScript, &QPushButton::clicked, this, &frmScripts::cdOpenScript_Click);
    connect(cdScriptStart, &QPushButton::clicked, this, &frmScripts::cdScriptStart_Click);
    connect(cdEditScript, &QPushButton::clicked, this, &frmScripts::cdEditScript_Click);
    connect(cdScriptTextEditor, &QPushButton::clicked, this, &frmScripts::cdScriptTextEditor_Click);
    connect(cdAppendS19, &QPushButton::clicked, this, &frmScripts::cdAppendS19_Click);
    connect(tiScript, &QTimer::timeout, this, &frmScripts::tiScript_Timer);

    // Registered before loading, so that code reached from Form_Load can already find this window
    // through scriptsWindow.
    TheWindow::adopt(this);
    Form_Load();
}

frmScripts::~frmScripts()
{
    tiScript->stop();
    // Another window may have been registered in the meantime, and its entry must not be wiped.
    if (TheWindow::instance() == this)
        TheWindow::adopt(nullptr);
    gScriptsVisible = 0;
}

void frmScripts::Form_Load()
{
    cdAppendS19->setText(T(1763));
    cdEditScript->setText(T(1762));
    cdScriptTextEditor->setText(T(1761));
    cdOpenScript->setText(T(1760));
    cdScriptStart->setText(T(1759));
    setWindowTitle(T(1758));
    gScriptsVisible = 1;
    // A remembered script is loaded only if its file still exists; otherwise the log shows a hint.
    if (!gScriptPath.isEmpty() && File_Exists(gScriptPath)) {
        cdScriptTextEditor->setEnabled(true);
        cdEditScript->setEnabled(true);
        tbPath->setText(gScriptPath);
        QString file = gScriptPath;
        int16_t silent = 0;
        QString text;
        int16_t fromS19 = 0;
        QString err;
        Read_Script_File(file, silent, text, fromS19, err);
    } else {
        Write_Log(T(1750) + kCrLf, kScriptBlack, false);
    }
    if (gKivMode == 1)
        showMaintenance();
}

void frmScripts::showEvent(QShowEvent* e)
{
    // Showing can happen more than once, so Form_Activate guards itself with m_started.
    QWidget::showEvent(e);
    Form_Activate();
}

// Starts the script of a command-line run once, when the window first appears. In normal use it
// returns at once.
void frmScripts::Form_Activate()
{
    if (!commandLineRun() || m_started != 0)
        return;
    // Set before the start, because cdScriptStart_Click processes pending events and another show
    // event could lead back here.
    m_started = 1;
    tbPath->setText(gCmdScriptFile);
    cdScriptStart_Click();
    // Locked after the start and not before, since Read_In_File_Local enables three of these
    // buttons again when a script is read. The user shall not interfere with an automatic run.
    for (QPushButton* b : {cdOpenScript, cdScriptStart, cdScriptTextEditor, cdEditScript})
        b->setEnabled(false);
}

void frmScripts::closeEvent(QCloseEvent* e)
{
    // a run this window drives would stay on with nothing ticking it
    if (tiScript->isActive() && !commandLineRun())
        Script_Automat_Finished(false);
    tiScript->stop();
    // Cleared here already, because the deletion that follows a close, and with it the destructor,
    // comes later.
    gScriptsVisible = 0;
    QWidget::closeEvent(e);
    // A command-line run is not reported as finished above; closing its window ends the whole
    // process with exit code 2.
    if (commandLineRun())
        scriptRunPort().exitProcess(2, QString());
}

// Only makes the buttons visible. Whether they can be pressed is decided separately by the methods
// that read a script.
void frmScripts::showMaintenance()
{
    for (QPushButton* b : {cdScriptTextEditor, cdEditScript, cdAppendS19})
        b->setVisible(true);
}

// Sets the buttons for a script that has been read. All four are enabled first, then the text
// editor is taken back for an S19 file. Such a script can still be changed with
// cdEditScript_Click, which writes it back in its own way.
void frmScripts::Read_In_File_Local()
{
    for (QPushButton* b : {cdScriptTextEditor, cdEditScript, cdScriptStart, cdAppendS19})
        b->setEnabled(true);
    if (kiv::scripts::isS19Path(tbPath->text()))
        cdScriptTextEditor->setEnabled(false);
    RichTextBox1->moveCursor(QTextCursor::Start);
}

// The window's share of a run's end: ticking stops, opening is possible again, and exactly one of
// the two result pictures is shown.
void frmScripts::Script_Automat_Finished_Local(bool ok)
{
    tiScript->stop();
    cdOpenScript->setEnabled(true);
    cdScriptStart->setText(T(1745));
    pbYES->setVisible(ok);
    pbNO->setVisible(!ok);
}

// Counterpart of Script_Automat_Finished_Local. Opening another script is blocked for the run, and
// the pictures of the previous run disappear.
void frmScripts::Script_Automat_Start_Local()
{
    cdOpenScript->setEnabled(false);
    cdScriptStart->setText(T(1746));
    RichTextBox1->clear();
    tiScript->start();
    pbYES->setVisible(false);
    pbNO->setVisible(false);
}

// Writes at the text box's current cursor with a format of its own, then moves the cursor to the
// end, so that consecutive calls append.
void frmScripts::Write_Log(const QString& text, int32_t colour, bool bold)
{
    QTextCharFormat f;
    f.setForeground(colourOf(colour));
    f.setFontWeight(bold ? QFont::Bold : QFont::Normal);
    // textCursor returns a copy. Inserting through it changes the document, while its format does
    // not alter the box's own settings.
    QTextCursor c = RichTextBox1->textCursor();
    c.setCharFormat(f);
    QString t = text;
    t.replace(kCrLf, QStringLiteral("\n"));
    c.insertText(t);
    RichTextBox1->moveCursor(QTextCursor::End);
}

void frmScripts::cdRefresh_Click()
{
    cdRefresh->setEnabled(false);
    // The path field also takes an access word. It reveals the maintenance buttons, and the field
    // gets the real path back so that the word is not read as a file name.
    if (kiv::scripts::isAccessWord(tbPath->text())) {
        showMaintenance();
        tbPath->setText(gScriptPath);
    } else {
        Refresh_Script_List();
    }
    cdRefresh->setEnabled(true);
}

void frmScripts::setPathTooltip()
{
    const QFontMetrics fm(tbPath->font());
    // The tooltip appears only when the path is wider than the field; an empty one removes an
    // earlier tooltip.
    tbPath->setToolTip(fm.horizontalAdvance(tbPath->text()) > tbPath->width() ? tbPath->text() : QString());
}

// Reads the script named in the path field again and returns the reader's result, 0 for success.
// Whatever the result, the path is remembered in the settings and edit mode ends.
int16_t frmScripts::Refresh_Script_List()
{
    RichTextBox1->clear();
    // Enabled before the read, so that a button the read switches off stays off.
    cdScriptTextEditor->setEnabled(true);
    cdEditScript->setEnabled(true);
    QString file = tbPath->text();
    int16_t silent = 0;
    QString text;
    int16_t fromS19 = 0;
    QString err;
    const int16_t r = Read_Script_File(file, silent, text, fromS19, err);
    // A script that could not be read cannot be started. Read_In_File_Local enables the button
    // again.
    if (r != 0)
        cdScriptStart->setEnabled(false);
    // Moves the cursor to the end without selecting, which brings the file name of a long path
    // into view.
    tbPath->end(false);
    setPathTooltip();
    gScriptPath = tbPath->text();
    Save_Config_INI(QStringLiteral("ScriptPath"));
    pbNO->setVisible(false);
    pbYES->setVisible(false);
    m_edit = 0;
    cdEditScript->setText(T(1757));
    return r;
}

void frmScripts::cdOpenScript_Click()
{
    const QString folder = Get_Path_Folder(tbPath->text());
    // Starts in the folder of the current path if it still exists, else in gProjectPath.
    const QString start = !folder.isEmpty() && QDir(folder).exists() ? folder : gProjectPath;
    const QString chosen =
        chooseFile(T(1747), QStringLiteral("txt- oder s19-Datei (*.txt *.s19)"), start);
    if (chosen.isEmpty())
        return;
    tbPath->setText(chosen);
    tbPath->end(false);
    Refresh_Script_List();
}

// One button for start and stop. A running timer means a script is active, and the click then ends
// it as failed. Otherwise the script is read afresh from its file, so changes made outside since
// the last read take effect.
void frmScripts::cdScriptStart_Click()
{
    if (gFlasherVisible != 1) {
        kiv::prompt::msgBox(T(1748), kiv::prompt::Critical, QStringLiteral("cdScriptStart"));
        return;
    }
    RichTextBox1->clear();
    // Lets the cleared box be drawn. Pending events may also include a timer tick that ends the
    // run, so the timer is tested only afterwards.
    QApplication::processEvents();
    if (tiScript->isActive()) {
        Script_Automat_Finished(false);
        Write_Log(T(1754) + kCrLf, kScriptRed, true);
        return;
    }
    QString file = tbPath->text().trimmed();
    // The other reads pass 0. Here this method writes its own red line when the read fails.
    int16_t silent = 1;
    QString text;
    int16_t fromS19 = 0;
    QString err;
    if (Read_Script_File(file, silent, text, fromS19, err) != 0) {
        Write_Log(T(1752) + kCrLf, kScriptRed, true);
    } else if (gCanChannelOpen[0] == 0) {
        Write_Log(T(1753) + kCrLf, kScriptRed, true);
    } else {
        // The path is stored only when the script is really going to start.
        gScriptPath = tbPath->text();
        Save_Config_INI(QStringLiteral("ScriptPath"));
        Script_Automat_Start();
    }
}

// Supplies the beat only; the state of the run is kept outside the window.
void frmScripts::tiScript_Timer() { kiv::scripts::driveScriptTick(); }

// The first click shows the script for editing, the second checks and stores it. m_edit tells
// which one is due.
void frmScripts::cdEditScript_Click()
{
    if (m_edit != 1) {
        RichTextBox1->clear();
        QTextCharFormat f;
        // Earlier log output may have been red or bold, and typed text should not take that over.
        f.setForeground(Qt::black);
        f.setFontWeight(QFont::Normal);
        RichTextBox1->setCurrentCharFormat(f);
        QStringList lines;
        // The text comes from the loaded commands and not from the file, so a script inside an S19
        // file can be edited in the same way.
        for (const Script_Command& c : gScript_Commands)
            lines << c.Line;
        RichTextBox1->setPlainText(lines.join(QLatin1Char('\n')));
        RichTextBox1->setReadOnly(false);
        m_edit = 1;
        cdEditScript->setText(T(1756));
        return;
    }
    QString text = RichTextBox1->toPlainText();
    // The text box separates lines with a bare line feed, while the script text is handled with CR
    // LF.
    text.replace(QLatin1Char('\n'), kCrLf);
    RichTextBox1->clear();
    QString file = tbPath->text();
    int16_t silent = 0;
    int16_t fromS19 = 0;
    QString err;
    // Here text already holds the edited lines, where the other calls pass it empty. Nothing is
    // stored unless the reader accepts them with 0.
    if (Read_Script_File(file, silent, text, fromS19, err) == 0) {
        int16_t s = 0;
        QString path = tbPath->text();
        // A text script is saved under its path. For an S19 file the script is appended, as its
        // records must be kept.
        if (!kiv::scripts::isS19Path(path)) {
            s = Save_New_Script(path);
        } else {
            int16_t quiet = 1;
            int16_t skip = 0;
            s = Script_Automat_Append_S19(path, quiet, skip);
        }
        // Reading the stored file back brings the window in line with what is now on disk.
        if (s == 0)
            Refresh_Script_List();
    }
    // Edit mode ends after a failure too, so the next click begins again from the loaded commands.
    RichTextBox1->setReadOnly(true);
    m_edit = 0;
    cdEditScript->setText(T(1755));
}

void frmScripts::cdScriptTextEditor_Click()
{
    const QString path = tbPath->text();
    // The path may have been typed or the file deleted, so a missing file is reported in the log
    // instead of being opened.
    if (File_Exists(path)) {
        openWithProgram(path);
        return;
    }
    RichTextBox1->clear();
    Write_Log(T(1749) + path + kCrLf, kScriptRed, true);
}

void frmScripts::cdAppendS19_Click()
{
    QString chosen = chooseFile(T(1751), QStringLiteral("s19-Datei (*.s19)"), gProjectFolder);
    if (chosen.isEmpty())
        return;
    int16_t quiet = 0;
    int16_t skip = 0;
    // Only after a successful append does the chosen S19 file become the current script and get
    // read.
    if (Script_Automat_Append_S19(chosen, quiet, skip) == 0) {
        tbPath->setText(chosen);
        Refresh_Script_List();
    }
}

namespace kiv::scripts {

frmScripts* scriptsWindow() { return TheWindow::instance(); }

frmScripts* showScriptsWindow(QWidget* parent)
{
    // the window names itself the one window and loads itself when it is built; it opens
    // beside the system window when the client area has room for it there
    return TheWindow::show([parent] { return new frmScripts(parent); }, [](frmScripts*) {},
                           [](frmScripts* w) -> std::optional<QPoint> {
                               // Without a visible system window there is nothing to stand beside,
                               // and the position is left open.
                               if (gFlasherVisible != 1)
                                   return std::nullopt;
                               return kiv::windows::besideWindow(kiv::flasher::systemWindow(), w);
                           });
}

void unloadScriptsWindow()
{
    TheWindow::unload();
    // The destructor clears this flag too, but it does not run when no window exists.
    gScriptsVisible = 0;
}

} // namespace kiv::scripts

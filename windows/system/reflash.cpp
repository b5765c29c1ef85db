// The automatic reflash and the command-line start.
#include "windows/system/reflash.h"

#include "flasher/automaton/automaton_port.h"
#include "flasher/automaton/can_automaton.h"
#include "flasher/download/flash_start.h"
#include "flasher/download/flasher_window.h"
#include "flasher/protocol/protocol_globals.h"
#include "flasher/selection/selection_globals.h"
#include "shell/command_line/command_line.h"
#include "shell/helpers/file_helpers.h"
#include "shell/prompt/prompt.h"
#include "shell/settings/settings_flasher.h"
#include "shell/texts/lng.h"
#include "shell/helpers/run_report.h"
#include "platform/state/reset_registry.h"

#include <QCoreApplication>
#include <QTimer>
#include <cstdio>

namespace kiv::flasher {

namespace {

constexpr int kTickMs = 200;
const QString kMachineTitle = QStringLiteral("reflash_automatic_machine");

bool g_scriptRunAvailable = false;

bool cmdMode() { return kiv::automaton::automatonPort().flashCmdMode(); }

// Every member of the port callable: the missing ones do nothing.
ReflashWindowPort completed(ReflashWindowPort p)
{
    if (!p.reFlashText)
        p.reFlashText = [] { return QString(); };
    if (!p.setReFlashText)
        p.setReFlashText = [](const QString&) {};
    // The defaults steer an unconnected run: a scan comes first, scripts are not skipped, and row
    // -1 makes the tick refuse for want of a module.
    if (!p.scanFirst)
        p.scanFirst = [] { return true; };
    if (!p.skipScripts)
        p.skipScripts = [] { return false; };
    if (!p.selectedModuleRow)
        p.selectedModuleRow = [] { return -1; };
    // Pointers to the members, so that the assignment fills p itself and not a copy.
    for (std::function<void()>* f : {&p.clearLog, &p.downloadClick, &p.scanClick, &p.startScriptsClick})
        if (!*f)
            *f = [] {};
    if (!p.setTimerInterval)
        p.setTimerInterval = [](int) {};
    return p;
}

} // namespace

Reflash& reflash()
{
    static Reflash r;
    return r;
}

namespace {
void resetReflash() { reflash().reset(); }
} // namespace
KIV_REGISTER_RESET(Windows, resetReflash)

void setCommandLineScriptRunAvailable(bool available) { g_scriptRunAvailable = available; }
bool commandLineScriptRunAvailable() { return g_scriptRunAvailable; }

// Starting from a completed empty port lets the methods call its members without testing them
// first.
Reflash::Reflash() : m_port(completed({})) {}

void Reflash::setPort(ReflashWindowPort port) { m_port = completed(std::move(port)); }
void Reflash::resetPort() { m_port = completed({}); }

void Reflash::endCommandLineRun(int16_t code, const QString& line, bool alreadyShown)
{
    // The report is logged, flushed and noted before preExitProcess, so it is out by the time the
    // exit begins.
    Flasher_Write_Log(line + QStringLiteral("\r\n"));
    if (!alreadyShown) {
        std::fprintf(stderr, "%s\n", line.toLocal8Bit().constData());
        std::fflush(stderr);
    }
    kiv::batch::noteRunReport(line, true);   // on standard error now
    kiv::automaton::automatonPort().preExitProcess(code, QString());
}

// Does not itself stop the timer or end the calling method; the tick therefore calls stopTimer()
// first and returns afterwards.
void Reflash::refuse(const QString& text, const QString& title, int16_t code)
{
    // unattended, a code with advice of its own says only that (the box's words are for a
    // user at the window)
    if (cmdMode() && code == CMD_EXIT_SCAN_MORE_MODULES)
        endCommandLineRun(code, Cmd_Exit_Report(code, QString(), QString()));
    else if (cmdMode())
        endCommandLineRun(code, title + QStringLiteral(": ") + text);
    else
        kiv::prompt::msgBox(text, kiv::prompt::Critical, title);
}

void Reflash::stopTimer()
{
    // With mode 0 a further tick finds nothing to do; m_file is left as it was.
    m_mode = 0;
    m_port.setTimerInterval(0);
}

void Reflash::cbReFlash_Click() { start(m_port.reFlashText()); }

void Reflash::start(const QString& file)
{
    const QString path = file.trimmed();
    if (path.isEmpty()) {
        // Without a file the download button would ask for one through a dialog.
        if (cmdMode())
            endCommandLineRun(CMD_EXIT_S19_MISSING, QStringLiteral("cbReFlash: ") + LNG_Get_Text(2605));
        else
            m_port.downloadClick();
        return;
    }
    if (!File_Exists(path)) {
        refuse(LNG_Get_Text(1799) + path + LNG_Get_Text(1800), QStringLiteral("cbReFlash"), CMD_EXIT_S19_NOT_FOUND);
        return;
    }
    auto& hooks = kiv::automaton::automatonPort();
    const int16_t channel = kiv::automaton::canAutomaton().channel;
    if (!hooks.channelOpen(channel)) {
        refuse(LNG_Get_Text(1842), QStringLiteral("cdCanReset_Click"), CMD_EXIT_CAN_INIT);
        return;
    }
    hooks.resetComplete(channel);
    // File, mode and timer are touched only after every check has passed, so a refused start
    // leaves them as they were.
    m_file = path;
    // Mode 1 needs at least one tick more than mode 2: its first tick clicks scan and moves to 3,
    // and a later one downloads.
    m_mode = m_port.scanFirst() ? 1 : 2;
    m_port.setTimerInterval(kTickMs);
}

// Works as a poll: a tick requests the scan, returns to wait, or makes the one download attempt
// and stops the timer. With a scan the modes run 1, 3, 0; without one 2, 0.
void Reflash::reflash_automatic_machine()
{
    if (m_inStep)
        return;
    m_inStep = true;
    struct Leave {
        bool& flag;
        // Clears the flag on every way out, so the early returns below cannot leave the machine
        // locked.
        ~Leave() { flag = false; }
    } leave{m_inStep};
    if (m_mode == 1) {
        m_port.scanClick();
        m_mode = 3;
        return;
    }
    if (m_mode != 2 && m_mode != 3)
        return;
    // Anything but 0 means wait: mode and timer stay, and the next tick, 200 ms on, asks again.
    if (gCanState != 0)
        return;
    // The count matters only after the run's own scan: with gModCount 2, mode 3 is refused, while
    // mode 2 goes on with the line already selected.
    if (m_mode == 3 && gModCount >= 2) {
        stopTimer();
        refuse(LNG_Get_Text(1801), kMachineTitle, CMD_EXIT_SCAN_MORE_MODULES);
        return;
    }
    if (gModSelectedLine.isEmpty() || m_port.selectedModuleRow() < 0) {
        // Read before stopTimer(), which sets the mode to 0 and would lose whether a scan had run.
        const bool scanned = m_mode == 3;
        stopTimer();
        // Unattended, a scan that could not read the module says so rather than "no module".
        const QString& scanFailure = kiv::automaton::canAutomaton().scanFailure();
        if (cmdMode() && scanned && !scanFailure.isEmpty())
            refuse(scanFailure, kMachineTitle, CMD_EXIT_FLASH_FAILED);
        else
            refuse(LNG_Get_Text(1802), kMachineTitle, CMD_EXIT_FLASH_FAILED);
        return;
    }
    // 0 when scripts are skipped, else 1. The same variable is tested after the call to tell a
    // plain download from one with a script.
    int16_t scriptFlag = m_port.skipScripts() ? 0 : 1;
    QString file = m_file;
    QString errText;
    QString s0Text;
    const int16_t r = Flash_Start_File(file, scriptFlag, errText, 0, s0Text);
    if (r == 0 && scriptFlag == 0) {
        m_port.clearLog();
        Flasher_Enable_Buttons(0);
    }
    // One attempt per start: the timer ends here whether the file was accepted or not.
    stopTimer();
    if (!cmdMode())
        return;
    // Unattended, a refusal or a script nobody runs would leave the run waiting for ever.
    // The reader's error box has put the refusal on standard error already.
    if (r != 0)
        endCommandLineRun(CMD_EXIT_FLASH_FAILED, QStringLiteral("Open_s19_File: ") + errText.trimmed(), true);
    else if (scriptFlag == 1 && !commandLineScriptRunAvailable())
        endCommandLineRun(CMD_EXIT_FLASH_FAILED, QStringLiteral("ERROR => ") + file
                                                     + QStringLiteral(": no script run available for the script of this file"));
}

void Reflash::Form_Activate()
{
    if (!cmdMode() || m_activatedOnce != 0)
        return;
    // Set before anything starts, so a later activation of the window does not begin a second run.
    // The watchdog is armed ahead of both the script and the reflash and so covers either.
    m_activatedOnce = 1;
    armWatchdog();
    // A script file takes precedence; gCmdS19File is then not looked at.
    if (!gCmdScriptFile.isEmpty()) {
        if (commandLineScriptRunAvailable())
            m_port.startScriptsClick();
        else
            endCommandLineRun(CMD_EXIT_FLASH_FAILED, QStringLiteral("ERROR => /SCRIPT ") + gCmdScriptFile
                                                         + QStringLiteral(": no script run available"));
        return;
    }
    m_port.setReFlashText(gCmdS19File);
    start(gCmdS19File);
}

// The shared integer is both the armed mark and the number of seconds. The timer callback holds
// just a weak reference, so dropping or replacing m_watchdog disarms it without stopping the
// timer: armed for 60 s and reset after 20, it still fires at 60 but finds the token gone.
void Reflash::armWatchdog()
{
    m_watchdog = std::make_shared<int>(gFlashCmdWatchdog);
    // Without an application object no timer is set, yet the watchdog counts as armed and
    // watchdogExpired() can be called directly.
    if (!QCoreApplication::instance())
        return;
    std::weak_ptr<int> token = m_watchdog;
    QTimer::singleShot(std::chrono::seconds(gFlashCmdWatchdog), QCoreApplication::instance(), [this, token] {
        if (token.lock())
            watchdogExpired();
    });
}

void Reflash::watchdogExpired()
{
    if (!m_watchdog)
        return;
    // Copied out first, since the reset below lets go of the integer. After that reset a repeated
    // call returns at the check above.
    const int seconds = *m_watchdog;
    m_watchdog.reset();
    gCanState = 0;
    endCommandLineRun(CMD_EXIT_FLASH_FAILED, QStringLiteral("ERROR => FlashCmdWatchdog %1 s: ").arg(seconds)
                                                 + LNG_Get_Text(2672));
}

void Reflash::reset()
{
    // Leaves the port and the timer interval alone; a tick that still comes finds mode 0 and
    // returns.
    m_mode = 0;
    m_file.clear();
    m_activatedOnce = 0;
    m_watchdog.reset();
}

} // namespace kiv::flasher

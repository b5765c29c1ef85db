// The automatic reflash of the system window and the start of command-line flashing:
// the last S19 file flashed again with one click, with or without a scan before, driven
// by the window's TiReFlash timer. Reaches the window only through its port.
#pragma once

#include <QString>
#include <cstdint>
#include <functional>
#include <memory>

namespace kiv::flasher {

// What the reflash reaches of the system window.
struct ReflashWindowPort {
    std::function<QString()> reFlashText;                  // tbReFlash
    std::function<void(const QString&)> setReFlashText;
    std::function<bool()> scanFirst;                       // ChReflash checked
    std::function<bool()> skipScripts;                     // chSkipScripts checked
    std::function<int()> selectedModuleRow;                // lbTeilnehmer's selected row, -1 none
    std::function<void()> clearLog;                        // tbLog emptied
    std::function<void()> downloadClick;                   // cbDownload_Click
    std::function<void()> scanClick;                       // cbScan_Click
    std::function<void()> startScriptsClick;               // cdStartScripts_Click
    std::function<void(int ms)> setTimerInterval;          // TiReFlash; 0 stops it
};

class Reflash {
public:
    Reflash();

    void setPort(ReflashWindowPort port);
    void resetPort();

    // cbReFlash_Click: start() with the file of tbReFlash.
    void cbReFlash_Click();
    // Checks the file and the adapter and arms the timer; the run downloads this file.
    void start(const QString& file);
    // reflash_automatic_machine: one tick of TiReFlash.
    void reflash_automatic_machine();
    // Form_Activate: in command-line flashing, once, starts the script or the reflash and
    // arms the watchdog of the run.
    void Form_Activate();

    // 0 off, 1 scan requested, 2 without scan, 3 the scan of a reflash runs.
    int16_t mode() const { return m_mode; }
    // Mode, file, the once-flag and the watchdog back to the start state.
    void reset();

    // The watchdog of a command-line flashing run: armed by Form_Activate for
    // gFlashCmdWatchdog seconds; on expiry the run ends with exit code 1 and a log line.
    bool watchdogArmed() const { return m_watchdog != nullptr; }
    void watchdogExpired();

private:
    // In command-line flashing nobody reads a box: the text becomes a log line (also on
    // standard error unless a box already put it there) and the run ends with the exit code.
    void endCommandLineRun(int16_t code, const QString& line, bool alreadyShown = false);
    // A message box outside command-line flashing; there the run ends with code instead.
    void refuse(const QString& text, const QString& title, int16_t code);
    void stopTimer();
    void armWatchdog();

    ReflashWindowPort m_port;
    QString m_file;                    // the file the armed run downloads
    int16_t m_mode = 0;
    int16_t m_activatedOnce = 0;
    bool m_inStep = false;             // a step runs (a box inside it lets the timer tick)
    std::shared_ptr<int> m_watchdog;   // alive while armed; its timer holds a weak reference
};

// The one reflash of the system window.
Reflash& reflash();

// Command-line script runs (/SCRIPT, or a script carried in the S19 file) need the
// script run of the script subsystem; it reports here once it provides one. Until then
// such a run ends with exit code 1 and a log line.
void setCommandLineScriptRunAvailable(bool available);
bool commandLineScriptRunAvailable();

} // namespace kiv::flasher

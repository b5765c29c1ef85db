// The automatic reflash of the system window and the start of command-line flashing:
// the last S19 file flashed again with one click, with or without a scan before, driven
// by the window's TiReFlash timer. Reaches the window only through its port.
#pragma once

#include <QString>
#include <cstdint>
#include <functional>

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
    void setPort(ReflashWindowPort port);
    void resetPort();

    // cbReFlash_Click: checks the file and the adapter and arms the timer.
    void cbReFlash_Click();
    // reflash_automatic_machine: one tick of TiReFlash.
    void reflash_automatic_machine();
    // Form_Activate: in command-line flashing, once, starts the script or the reflash.
    void Form_Activate();

    // 0 off, 1 scan requested, 2 without scan, 3 the scan of a reflash runs.
    int16_t mode() const { return m_mode; }
    void reset();

private:
    ReflashWindowPort m_port;
    int16_t m_mode = 0;
    int16_t m_activatedOnce = 0;
};

// The one reflash of the system window.
Reflash& reflash();

} // namespace kiv::flasher

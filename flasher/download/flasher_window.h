// The routines that carry the automaton's progress, lists, status texts and log lines to
// the system window and the factory data window. Each does nothing while its window is not
// loaded; the windows install their controls as a port when they load.
#pragma once

#include <QString>
#include <cstdint>
#include <functional>

namespace kiv::download {

// The controls of the system window (frmSystem) the routines reach.
struct FlasherWindowPort {
    int progressMin = 0;                                  // ProgressBar1
    int progressMax = 100;
    std::function<void(int)> setProgress;
    std::function<void(int16_t mode)> enableButtons;      // Enable_Buttons
    std::function<void(const QString&)> writeLogLocal;    // Write_Log_Local
    std::function<void()> clearLog;
    std::function<void(const QString&)> setStatusPanel;   // StatusBar1, first panel
    std::function<int()> listCount;                       // List1
    std::function<void(int)> selectListLine;
    std::function<int()> moduleListCount;                 // lbTeilnehmer
    std::function<QString(int)> moduleListLine;
    std::function<void(const QString&)> addModuleLine;
    std::function<void(int, const QString&)> setModuleLine;
    // Open-file dialog: false when cancelled, else the chosen path.
    std::function<bool(const QString& title, const QString& filter, const QString& startDir,
                       QString& path)> openFileDialog;
    std::function<void(const QString&)> setReFlashText;   // tbReFlash, caret at its end
    // Selects a module baud number in the baud box (which switches the adapter).
    std::function<void(int baudNumber)> selectBaudNumber;
};

// The port of the loaded system window; its members default to doing nothing.
FlasherWindowPort& flasherWindowPort();
// Puts the port in use; empty members keep their defaults.
void setFlasherWindowPort(FlasherWindowPort port);
void resetFlasherWindowPort();

// The factory data window's (frmModuldatenDB) progress bar, SetPB, which the download and the
// module transfers move while gModuldatenDBLoaded is 1; the default moves nothing.
struct FactoryDataProgressPort {
    std::function<void(int value)> setProgress;
};
FactoryDataProgressPort& factoryDataProgressPort();
void setFactoryDataProgressPort(FactoryDataProgressPort port);
void resetFactoryDataProgressPort();

// Folder part of a path written with "/" or "\\".
QString folderOf(const QString& path);

} // namespace kiv::download

void Flasher_Set_Progress(int16_t percent);

namespace kiv::download {
// A window's progress bar takes at most one value per kProgressIntervalMs (painting it
// stalls the block loop); 0 and 100 always pass, and so does the first value.
inline constexpr uint32_t kProgressIntervalMs = 50;
struct ProgressThrottle {
    bool shownOnce = false;
    uint32_t lastShownMs = 0;
};
// Whether percent goes to the bar at nowMs; notes it when it does.
bool progressToShow(ProgressThrottle& t, int percent, uint32_t nowMs);
} // namespace kiv::download
void Werksdaten_Set_Progress(int16_t value);
void Flasher_Enable_Buttons(int16_t mode);
void Flasher_Write_Log(const QString& text);
void Flasher_Status_Text(const QString& text);
void Flasher_List_Scroll();
void Scan_List_Update(int16_t n);
QString Scan_Status_Text();
// A chosen file path, or "" when cancelled or the window is not loaded.
QString S19_File_Choose();

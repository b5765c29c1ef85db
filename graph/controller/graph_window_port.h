// What the graphical-programming window's controller needs above its layer: the open dialog,
// the editors and dialogs it opens, the main window's caption and recent menu, the log viewer,
// the drawing-number window's open flag and the production event log.
// The defaults cancel dialogs and do nothing else; the wiring binds the program's windows.
#pragma once

#include <QString>
#include <cstdint>
#include <functional>
#include <optional>

class QWidget;

namespace kiv::graphwin {

// The open dialog cdlOpenProject.
struct SchematicChoice {
    QString title;
    QString filter;     // "Sheet (*.sch) | *.sch"
    QString defaultExt; // "sch"
    QString startFolder;
    QString fileName;   // "*.sch"
};

struct GraphWindowPort {
    std::function<std::optional<QString>(const SchematicChoice&)> chooseSchematic; // nullopt: cancelled
    std::function<void()> showDbEdit;     // frmDB_Edit, modeless
    std::function<void()> showIoEdit;     // frmIO_Edit
    std::function<void()> showListeIO;    // frmListeIO
    std::function<void()> showCalculator; // the bit-timing calculator
    std::function<void()> unloadEditors;  // frmIO_Edit, frmDB_Edit and frmListeIO when loaded
    // frmProjectName: saveAs 0 for a new project; with saveAs 1 the caption and the preset name.
    std::function<void(bool saveAs, const QString& caption, const QString& presetName)> showProjectName;
    std::function<int16_t()> selectEagleExe; // Select_Eagle_Exe: 0 chosen
    std::function<void()> refreshMainCaption;
    std::function<void()> updateLastProjectsMenu;
    std::function<void()> clearReflashFile;            // frmSystem.tbReFlash, when loaded
    std::function<bool()> logWindowOpen;               // gLogWindowOpen
    std::function<void()> unloadLogWindow;
    std::function<void(const QString& path)> showLog; // showLog, then shown modeless
    std::function<bool()> updateZnrWindowOpen;         // gUpdateZNROpen
    // A production event row (state 1, type 80) with the title and text, and a screenshot
    // of the window when one is given.
    std::function<void(const QString& title, const QString& text, QWidget* window)> logEvent;
};
void setGraphWindowPort(GraphWindowPort port);
GraphWindowPort& graphWindowPort();
void resetGraphWindowPort();

} // namespace kiv::graphwin

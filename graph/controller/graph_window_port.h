// What the graphical-programming window's controller needs above its layer: the open dialog,
// the editors and dialogs it opens, the main window's caption and recent menu and the
// drawing-number window's open flag. The open dialog on the main window, the CAN database
// editor and the project name window through the registry and the log viewer are the
// defaults; the other defaults do nothing and the wiring binds the program's windows.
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
    std::function<void()> unloadEditors;  // frmIO_Edit, frmDB_Edit and frmListeIO when loaded
    // frmProjectName: saveAs 0 for a new project; with saveAs 1 the caption and the preset name.
    std::function<void(bool saveAs, const QString& caption, const QString& presetName)> showProjectName;
    std::function<int16_t()> selectEagleExe; // Select_Eagle_Exe: 0 chosen
    std::function<void()> refreshMainCaption;
    std::function<void()> updateLastProjectsMenu;
    std::function<void()> clearReflashFile;            // frmSystem.tbReFlash, when loaded
    std::function<void(const QString& path)> showLog; // showLog, then shown modeless
    std::function<bool()> updateZnrWindowOpen;         // gUpdateZNROpen
};
void setGraphWindowPort(GraphWindowPort port);
GraphWindowPort& graphWindowPort();
void resetGraphWindowPort();

} // namespace kiv::graphwin

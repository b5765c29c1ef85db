// The port of the main menu's handlers: what they read and call outside the shell.
#pragma once

#include "windows/main/menu_vars.h"
#include "shell/windows/window_id.h"

#include <QString>
#include <cstdint>
#include <functional>

class QTimer;
class QWidget;

namespace kiv::menu {

// The menu items whose handlers belong to the projects subsystem (MenuPort::delegate).
enum class DelegatedItem {
    mProjektexportieren,
    mProjekimportieren,
    mEncode,
    mDecode,
    mXorEncode,
    mXorDecode,
    mXorProjektDecode,
};

// What the handlers read and call outside the shell. The wiring fills it with the real
// variables and services; tests with recorders.
struct MenuPort {
    // The main window, whose caption and menu tree the refresh sets.
    std::function<QWidget*()> mainWindow;
    // Shared numeric and Boolean variables (menu_vars.h).
    std::function<int(MenuVar v)> get;
    std::function<void(MenuVar v, int value)> set;
    // Text variables and installation settings (menu_vars.h).
    std::function<QString(MenuText t)> getText;
    std::function<void(MenuText t, const QString& value)> setText;
    // Shows a window modeless, creating it on first use (the window registry's opener).
    std::function<void(kiv::windows::Window w)> show;
    // Unloads a window when it is loaded.
    std::function<void(kiv::windows::Window w)> unload;
    // Runs the handler of a menu item that belongs to another subsystem.
    std::function<void(DelegatedItem item)> delegate;
    std::function<void()> unloadMain;
    std::function<void(const QString& projectName)> openProject;   // frmGrafikprogrammierung.OpenProject
    std::function<void()> closeProject;                            // frmGrafikprogrammierung.cbClose_Click
    std::function<void(int16_t index)> setEagleComboIndex;         // frmGrafikprogrammierung.Set_Eagle_Combo_Index
    std::function<QString()> openProjectDialogMarker;              // "1" while its file dialog shows
    std::function<int16_t()> findEagle;                            // Find_Eagle: 0 registered
    std::function<int16_t(QString& message)> locateDatabases;      // Locate_Databases: 0 found
    std::function<void(const QString& path)> openFileWithProgram;  // open_file_with_program
    std::function<void(const QString& folder)> openFolder;         // the desktop's file manager
    std::function<void(const QString& program)> startProgram;      // started, shown normally
    std::function<bool()> socketAvailable;                         // the download control is usable
    std::function<void(const QString& url, const QString& localFile, int16_t mode)> downloadFile;
    std::function<QTimer*()> downloadCheckTimer;                   // tiDownloadCheckDelay
    std::function<void(const QString& title, const QString& text, bool writeRow, bool suppressError)>
        productionLog;                                             // Production_Log_Fill + _DB_Status
    std::function<void()> productionUpdater;                       // Production_Updater
};

// The port the handlers use; tests replace its members.
MenuPort& menuPort();
// Puts the port in use; empty members keep their defaults.
void setMenuPort(MenuPort port);

} // namespace kiv::menu

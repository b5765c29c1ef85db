// The main menu's click handlers with their guards, the main window's timer steps and
// its side actions (EAGLE program choice, associated program, platform test).
#pragma once

#include "windows/main/menu_actions.h"
#include "windows/main/menu_vars.h"
#include "shell/windows/window_registry.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <vector>

class QAction;
class QTimer;
class QWidget;

namespace kiv::menu {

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
    std::function<void(const char* item)> delegate;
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

// Runs the click handler of a menu item by its name; false when it has none.
// index is the element of the recent-projects array (mLastProjects).
bool runMenuItem(const QString& item, int index = 0);

// Connects every handled item below root (by objectName) to its handler.
void connectMainMenu(QWidget* root);

// Menu items whose commands are not built yet; they stay disabled.
const QStringList& notBuiltCommandItems();
// The windows an item opens (empty for a command).
std::vector<kiv::windows::Window> itemWindows(const QString& item);
// False while the item's window or command is not built yet: the item stays disabled.
bool menuItemBuilt(const QString& item);
// Everything not built yet, by name: each window without an opener, then each command item.
// The README's list of what the program does not do names the same.
QStringList notBuiltList();

// Items handled by the module protocol and the projects subsystems (through MenuPort::delegate).
const QStringList& delegatedItems();

// Public handlers others call.
void mFlasher_Click();
void mModultest_Click();
void mProduktion_Click();
void mAddOnBurnIn_Click();
void mLastProjects_Click(int16_t index);

// Timer steps of the main window.
void tiLogStartup_Timer(QTimer* timer, int16_t startMode);
void tiLogProductionStat_Timer();
void tiDownloadCheckDelay_Timer(QTimer* timer);
void tiProductionUpdater_Timer(QTimer* timer);

// 0 when a new EAGLE program was stored, 4 when cancelled or failed.
int16_t Select_Eagle_Exe();
// The program the desktop opens files of the extension with: 0 found (program set), 4 not.
int16_t Get_Associated_Program(const QString& extension, QString& program);
// The platform is never the old Windows this test is about.
bool IsWinXP();

// The version file download of the menu and of the daily check.
void startVersionDownload();

} // namespace kiv::menu

// The main menu's click handlers with their guards, the main window's timer steps and
// its side actions (EAGLE program choice, associated program, platform test).
#pragma once

#include "windows/main/menu_actions.h"
#include "windows/main/menu_items.h"
#include "windows/main/menu_port.h"
#include "windows/main/menu_vars.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <vector>

class QAction;
class QMenu;
class QTimer;
class QWidget;

namespace kiv::menu {

// Runs the click handler of a menu item by its name; false when it has none.
// index is the element of the recent-projects array (mLastProjects).
bool runMenuItem(const QString& item, int index = 0);

// Connects every handled item below root (by objectName) to its handler.
void connectMainMenu(QWidget* root);

// The menu item's name of an item handled by the projects subsystem (through MenuPort::delegate).
const char* delegatedItemName(DelegatedItem item);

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

// Rebuilds the recent-projects entries after element 0 (the separator) of menu:
// element i + 1 shows the file name of entry i; surplus elements are removed.
void updateLastProjectsMenu(QMenu* menu, QAction* element0, const QStringList& lastProjects);

// The recent-project entries currently in the menu, element 1 first.
QList<QAction*> lastProjectItems(QMenu* menu);

} // namespace kiv::menu

// Rebuilds the recent-projects entries of the main menu from gLastProjects.
void Update_Last_Projects_Menu();

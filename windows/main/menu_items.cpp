/*
 * Ties menu items to the windows they open and answers from that whether an item can be used.
 * itemWindows gathers an item's windows from the opener table and from a second map for the
 * remaining items; menuItemBuilt asks the window registry about each of them. The tables are
 * function-local statics, built on the first call and constant afterwards.
 */
#include "windows/main/menu_items.h"
#include "shell/windows/window_list.h"
#include "shell/windows/window_registry.h"

#include <map>

namespace kiv::menu {

using kiv::windows::Window;

const std::vector<MenuOpener>& menuOpeners()
{
    // Rows that stop after the window keep MenuOpener's defaults and so carry no guard. A guarded
    // row gives its text either as a number (2367) or, with 0 there, as a literal message and
    // title, as mZNR does.
    static const std::vector<MenuOpener> openers = {
        {"mModuldaten", Window::frmModuldaten, MenuVar::gModuldatenDBLoaded, 2367},
        {"mWerksdaten", Window::frmModuldatenDB, MenuVar::gModuldatenOpen, 2368},
        {"mModultest", Window::frmModultestEdit},
        {"mEEPROM_Features", Window::frmEEPROMValues},
        {"mGenerateLib", Window::frmGenerateLib},
        {"mManageS19", Window::frmS19Manage},
        {"mSetupDB", Window::frmSetupDB},
        {"mPfadWerksdaten", Window::Netz_Form},
        {"mZNR", Window::frmUpdateZNR, MenuVar::gProjectNameOpen, 0,
         "Schließen Sie zuerst das Fenster der Modulauswahl des grafischen Projektes!", "mZNR_Click"},
        {"mAddOnKestCanVelk", Window::frmAddOnVelk},
        {"mAddOnBurnIn", Window::frmAddOnBurnIn},
        {"mAddOnORN", Window::frmAddOnORN},
        {"mUeber", Window::frmImpressum},
    };
    return openers;
}

const QStringList& notBuiltCommandItems()
{
    static const QStringList items;
    return items;
}

std::vector<Window> itemWindows(const QString& item)
{
    std::vector<Window> windows;
    for (const MenuOpener& o : menuOpeners())
        if (item == QLatin1String(o.item))
            windows.push_back(o.window);
    // mProjectNew lists two windows, so it counts as built only when both of them are.
    static const std::map<QString, std::vector<Window>> more = {
        {"mFlasher", {Window::frmSystem}},
        {"mFlasher_Old", {Window::frmSystem}},
        {"mProduktion", {Window::frmLogin}},
        {"mStarten", {Window::frmGrafikprogrammierung}},
        {"mLastProjects", {Window::frmGrafikprogrammierung}},
        {"mProjectNew", {Window::frmGrafikprogrammierung, Window::frmProjectName}},
        {"mUpdateAllProjects", {Window::frmUpdateProjects}},
    };
    if (auto it = more.find(item); it != more.end())
        windows.insert(windows.end(), it->second.begin(), it->second.end());
    return windows;
}

// An item with no windows skips the loop and counts as built unless notBuiltCommandItems names it,
// so an unknown name also gives true.
bool menuItemBuilt(const QString& item)
{
    if (notBuiltCommandItems().contains(item))
        return false;
    for (Window w : itemWindows(item))
        if (!kiv::windows::windowBuilt(w))
            return false;
    return true;
}

QStringList notBuiltList()
{
    QStringList names;
    for (int i = 0; i < int(Window::Count); ++i)
        if (!kiv::windows::windowBuilt(Window(i)))
            names << QString::fromLatin1(kiv::windows::windowName(Window(i)));
    names << notBuiltCommandItems();
    return names;
}

} // namespace kiv::menu

// The main menu's items as data: the windows they open and what is not built yet.
#pragma once

#include "windows/main/menu_vars.h"
#include "shell/windows/window_id.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

namespace kiv::menu {

// An item that opens a window: item, window, and the guard (flag that must be 0, message, title).
struct MenuOpener {
    const char* item;
    kiv::windows::Window window;
    MenuVar guardFlag = MenuVar::None;
    int16_t guardText = 0;
    const char* guardMessage = nullptr;
    const char* guardTitle = nullptr;
};
const std::vector<MenuOpener>& menuOpeners();

// Menu items whose commands are not built yet; they stay disabled.
const QStringList& notBuiltCommandItems();
// The windows an item opens (empty for a command).
std::vector<kiv::windows::Window> itemWindows(const QString& item);
// False while the item's window or command is not built yet: the item stays disabled.
bool menuItemBuilt(const QString& item);
// Everything not built yet, by name: each window without an opener, then each command item.
// The README's list of what the program does not do names the same.
QStringList notBuiltList();

} // namespace kiv::menu

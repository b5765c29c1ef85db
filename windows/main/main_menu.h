// The main menu tree: item names, captions, text ids and design states, and the menu bar
// built from it. Every item is a QAction whose objectName is the item name; a submenu is
// a QMenu of that name whose menu action carries the name as well.
#pragma once

#include <QString>
#include <cstdint>
#include <vector>

class QAction;
class QMenuBar;
class QWidget;

namespace kiv::mainmenu {

struct MenuItemDef {
    const char* parent;   // name of the menu holding the item; nullptr for the menu bar
    const char* name;
    int16_t textId;       // 0: the design caption in both languages
    const char* caption;  // design caption
    bool submenu = false;
    bool hidden = false;
    bool checkable = false;
    bool separator = false;
};

// The tree in display order.
const std::vector<MenuItemDef>& menuItems();

// Builds the menu bar with the design captions and states.
void buildMainMenu(QMenuBar* bar);
// Sets the caption of every item with a text id from the text table; returns how many.
int setMenuCaptions(QWidget* root);
// The action of an item by name below root, or nullptr.
QAction* findItem(QWidget* root, const QString& name);

} // namespace kiv::mainmenu

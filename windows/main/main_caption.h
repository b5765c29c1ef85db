// The main window's caption and the state of its menu items, recomputed from the
// program's modes and states.
#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>
#include <optional>
#include <vector>

class QMenu;
class QObject;
class QAction;

namespace kiv::menu {

// What the caption and the menu state depend on.
struct MenuInputs {
    bool projectOpen = false;
    bool projectDataFolderExists = false;   // the open project's "src/data" folder exists
    int flasherVisible = 0;
    int kivMode = 0;
    int startMode = 0;                      // 0 normal, 1 flasher, 2 production
    int flashCmdMode = 0;
    int werksdatenbankOk = 0;
    int logdatenbankOk = 0;
    int logdatenbankOldPathOk = 0;
    int productCount = 0;
    int canInterface = 0;
    int flasherOldOption = 0;
    int lngIdSetting = 1;
    int eagleVersionLocked = 0;
    QString captionPrefix;                  // program title and one blank
    QString version = QStringLiteral("V1.39.1");
    QString noProductsText;                 // text 35
};

struct MenuChange {
    enum Property { Enabled, Visible, Checked, Caption };
    QString item;
    Property property;
    QVariant value;
    bool operator==(const MenuChange&) const = default;
};

// The caption of the main window.
QString mainCaption(const MenuInputs& in);

// The item changes in the order they are made; items not listed keep their state.
// rememberedCaptions: the three database-path captions as they were first seen in
// maker mode (mPfad_Werksdatenbank_NEW, mPfad_Logdatenbank_IDNr, mPfadWerksdaten_Logdaten).
std::vector<MenuChange> menuChanges(const MenuInputs& in, const QStringList& rememberedCaptions);

// The action of a menu item by its name below root: an action of that name, or the
// menu action of a submenu of that name; nullptr when there is none.
QAction* menuItem(QObject* root, const QString& name);

// Applies the caption and the item changes to the window and its menu tree; remembers
// the database-path captions at the first call in maker mode.
void applyMenuState(QWidget* window, const MenuInputs& in);

// Forgets the remembered captions (tests).
void resetMenuState();

// The inputs as the shared variables hold them now.
MenuInputs currentMenuInputs();

} // namespace kiv::menu

// Recomputes the main window's caption and menu state from the shared variables.
void Refresh_Main_Caption();

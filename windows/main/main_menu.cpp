/*
 * Holds the whole main menu as one table and turns it into Qt menus and actions. buildMainMenu
 * walks the rows once, hanging each under the menu already built for its parent and giving it the
 * row's name. That object name is the only link afterwards: findItem searches for it below a root
 * widget, and setMenuCaptions uses it to put text-table captions over the design ones. The menu
 * must therefore be built before captions are set or items are looked up.
 */
#include "windows/main/main_menu.h"

#include "shell/texts/lng.h"

#include <QAction>
#include <QHash>
#include <QMenu>
#include <QMenuBar>

namespace kiv::mainmenu {

// Rules for the rows: a submenu stands before its items, since the builder knows only the menus it
// has already made; a row that is not a submenu needs a parent; names are unique, because a lookup
// returns the first match. The flags after the caption are submenu, hidden, checkable and
// separator, in that order.
const std::vector<MenuItemDef>& menuItems()
{
    // Built at the first call and kept until the program ends, so the reference handed out stays
    // valid.
    static const std::vector<MenuItemDef> items = {
        {nullptr, "mDatei", 2431, "&Datei", true},
        {"mDatei", "mEnde", 2412, "&Beenden"},

        {nullptr, "mGrafischeProgrammierung", 2413, "&Grafische Programmierung", true},
        {"mGrafischeProgrammierung", "mStarten", 2422, "Projekt öffnen"},
        {"mGrafischeProgrammierung", "mProjectNew", 2427, "Neues Projekt anlegen"},
        {"mGrafischeProgrammierung", "mProjektexportieren", 2423, "Projekt exportieren"},
        {"mGrafischeProgrammierung", "mProjekimportieren", 2424, "Projekt importieren"},
        {"mGrafischeProgrammierung", "mUsercodeOpen", 2425, "User_code.c öffnen"},
        {"mGrafischeProgrammierung", "mUsercodehOpen", 2440, "User_code.h öffnen"},
        {"mGrafischeProgrammierung", "mOpenProjectExplorer", 2426, "Projektverzeichnis im Explorer öffnen"},
        {"mGrafischeProgrammierung", "mUpdateAllProjects", 2448, "Alle Projekte aktualisieren"},
        {"mGrafischeProgrammierung", "mSetEagleExe", 2439, "Eagle.exe festlegen"},
        {"mGrafischeProgrammierung", "mExportUserlib", 2454, "Dateien für Userlib exportieren"},
        {"mGrafischeProgrammierung", "mLastProjects", 0, "-", false, true, false, true},

        {nullptr, "mMCUFlasher", 2428, "MCU &Flasher", true},
        {"mMCUFlasher", "mFlasher", 2414, "Flasher "},
        {"mMCUFlasher", "mFlasher_Old", 2415, "Flasher(Alt)"},
        {"mMCUFlasher", "mModuldaten", 2452, "Moduldaten"},
        {"mMCUFlasher", "mWerksdaten", 2453, "Werksdaten"},
        {"mMCUFlasher", "mModultest", 0, "&Modultest"},
        {"mMCUFlasher", "mProduktion", 2420, "&Produktion"},
        {"mMCUFlasher", "mEEPROM_Features", 2430, "&EEPROM_Features"},
        {"mMCUFlasher", "mCANApiEinstellen", 2444, "CAN Api Einstellen"},
        {"mMCUFlasher", "mSetCanBasic", 2450, "CAN Basic einstellen"},
        {"mMCUFlasher", "mSetVectorXL", 2457, "CAN Vector XL Driver einstellen"},
        {"mMCUFlasher", "mCanSchnitstelleSelect", 2446, "CAN-Schnittstelle wählen"},

        {nullptr, "mExtras", 0, "E&xtras", true},
        {"mExtras", "mASCIIEncoding", 0, "Verschlüsseln", true},
        {"mASCIIEncoding", "mEncode", 0, "Encode Caesar"},
        {"mASCIIEncoding", "mDecode", 0, "Decode Caesar"},
        {"mASCIIEncoding", "mXorEncode", 0, "Encode XOR"},
        {"mASCIIEncoding", "mXorDecode", 0, "Decode XOR"},
        {"mASCIIEncoding", "mXorProjektDecode", 0, "Decode XOR Projekt"},
        {"mExtras", "msymdateien", 2416, "sym-Dateien", true},
        {"msymdateien", "mSymbolconvert", 2417, "Symbol-Convert (sym-Datei => c-/h-Datei)"},
        {"msymdateien", "mSymbolconvertPCAN", 2418, "Symbol-Convert (send <-> receive vertauschen)"},
        {"msymdateien", "mEnumConvert", 0, "Enum-Convert (h-Datei => sym-Datei)"},
        {"mExtras", "mPfadWerksdaten", 2419, "Pfad Werksdatenbank Oldstyle", false, true},
        {"mExtras", "mPfad_Werksdatenbank_NEW", 2421, "Pfad Werksdatenbank"},
        {"mExtras", "mPfad_Logdatenbank_IDNr", 0, "Pfad Logdatenbank IDNr"},
        {"mExtras", "mPfadWerksdaten_Logdaten", 0, "Pfad Logdatenbanken Alt"},
        {"mExtras", "mIO_DEF_updaten", 0, "IO_DEF_ updaten"},
        {"mExtras", "mIO_DEF_updaten_ALL", 0, "IO_DEF_ updaten ALL"},
        {"mExtras", "mSpezifischerBaustein", 2429, "Spezifischen Baustein erstellen"},
        {"mExtras", "mGenerateLib", 2432, "obj- und src-Ordner generieren"},
        {"mExtras", "Checksum_s19_file", 2441, "s19 Operationen", true, true},
        {"Checksum_s19_file", "mS19ReadS0", 2442, "S0 Zeile lesen"},
        {"Checksum_s19_file", "mS19WriteS0", 2443, "S0 Zeile schreiben"},
        {"mExtras", "mManageS19", 2445, "S19 Zeilen bearbeiten"},
        {"mExtras", "mKW_Code", 0, "KW-Code"},
        {"mExtras", "mMergeS19", 2449, "s19 BL + App zusammenfügen"},
        {"mExtras", "mSetupDB", 0, "Setup Datenbanken"},
        {"mExtras", "mEEPROM_DB_to_script", 0, "EEPROM_DB to Script"},
        {"mExtras", "mLogDB_MSSQL", 0, "M$SQL für Logdatenbank", false, false, true},
        {"mExtras", "mZNR", 0, "ZNR aktualisieren"},
        {"mExtras", "mDebugKnopf", 0, "Debug Knopf", false, true},

        {nullptr, "mAddOns", 0, "&AddOns", true, true},
        {"mAddOns", "mAddOnBrussoVarskRIru", 0, "Fahrsollwertgeber XVR350"},
        {"mAddOns", "mAddOnKestCanVelk", 0, "KEST-CAN Velk"},
        {"mAddOns", "mAddOnBurnIn", 2455, "Burn-In"},
        {"mAddOns", "mAddOnORN", 2456, "EEPROM Eingabemaske ORN"},

        {nullptr, "mHilfe", 2433, "&Hilfe", true},
        {"mHilfe", "mHandbuch", 2434, "Handbuch"},
        {"mHilfe", "mProduktionsfensterHilfe", 0, "Produktionsfenster Hilfe"},
        {"mHilfe", "mTeamviewer", 2435, "Teamviewer starten"},
        {"mHilfe", "mSprache", 2436, "Sprache ändern", true},
        {"mSprache", "mDeutsch", 2437, "Deutsch", false, false, true},
        {"mSprache", "mEnglish", 2438, "English", false, false, true},
        {"mHilfe", "mCheckUpdate", 2451, "Auf Update prüfen..."},
        {"mHilfe", "mUeber", 2447, "Über ..."},
    };
    return items;
}

// Expects a bar without these menus: a second call on the same bar would add the tree again under
// the same names.
void buildMainMenu(QMenuBar* bar)
{
    // Submenus made so far, by name. Qt owns the menus; the map only finds parents during the
    // build.
    QHash<QString, QMenu*> menus;
    for (const MenuItemDef& d : menuItems()) {
        const QString name = QString::fromLatin1(d.name);
        // Captions hold umlauts and are read as UTF-8, while the names are plain ASCII.
        const QString caption = QString::fromUtf8(d.caption);
        // Null for a top-level row, and also for a parent that has not been built yet.
        QMenu* parent = d.parent ? menus.value(QString::fromLatin1(d.parent)) : nullptr;
        QAction* action = nullptr;
        if (d.submenu) {
            // Without a parent the submenu goes onto the bar. A misspelt or late parent would thus
            // show up as an extra top-level menu.
            QMenu* m = parent ? parent->addMenu(caption) : bar->addMenu(caption);
            m->setObjectName(name);
            menus.insert(name, m);
            // The menu's own action stands for it from here on, so the name and the hidden flag
            // below reach submenus as well. mAddOns, for example, is a submenu that starts hidden.
            action = m->menuAction();
        } else if (d.separator) {
            // The caption of a separator row is not used. mLastProjects, with the flags false,
            // true, false, true, becomes a separator that starts hidden.
            action = parent->addSeparator();
            action->setProperty("Index", 0);
        } else {
            action = parent->addAction(caption);
            action->setCheckable(d.checkable);
        }
        // A submenu and its action now share one name, so a search for either type leads to the
        // same entry.
        action->setObjectName(name);
        action->setVisible(!d.hidden);
    }
}

// Searches at any depth below root. Menus are tried first; whichever kind is found, the result is
// an action that callers can show, hide or rename.
QAction* findItem(QWidget* root, const QString& name)
{
    if (!root)
        return nullptr;
    if (auto* m = root->findChild<QMenu*>(name))
        return m->menuAction();
    return root->findChild<QAction*>(name);
}

// Overwrites the current text, including a status suffix that the menu state pass added:
// mPfad_Werksdatenbank_NEW has text id 2421 and shows no status until the next pass.
int setMenuCaptions(QWidget* root)
{
    int n = 0;
    for (const MenuItemDef& d : menuItems()) {
        // Rows with id 0 keep their design caption: mEncode stays "Encode Caesar" in both
        // languages.
        if (d.textId == 0)
            continue;
        if (QAction* a = findItem(root, QString::fromLatin1(d.name))) {
            a->setText(LNG_Get_Text(d.textId));
            // Only items actually found are counted, so the result falls below the number of rows
            // with an id when part of the menu is missing under root.
            ++n;
        }
    }
    return n;
}

} // namespace kiv::mainmenu

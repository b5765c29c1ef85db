// A menu tree with the main menu's item names, as the tests' stand-in for the main window.
#pragma once

#include <QAction>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <memory>

namespace kivtest {

// Builds a plain QMainWindow whose menus and actions carry the main menu's object names, and finds
// them again by those names. The window owns the whole tree through its menu bar, so pointers
// returned by the lookup are valid just as long as the window lives.
inline std::unique_ptr<QMainWindow> makeMenuWindow()
{
    auto w = std::make_unique<QMainWindow>();
    struct Menu { const char* name; std::vector<const char*> items; };
    const Menu menus[] = {
        {"mDatei", {"mEnde"}},
        {"mGrafischeProgrammierung", {"mStarten", "mProjectNew", "mProjektexportieren", "mProjekimportieren",
            "mUsercodeOpen", "mUsercodehOpen", "mOpenProjectExplorer", "mUpdateAllProjects", "mSetEagleExe",
            "mExportUserlib"}},
        {"mMCUFlasher", {"mFlasher", "mFlasher_Old", "mModuldaten", "mWerksdaten", "mModultest", "mProduktion",
            "mEEPROM_Features", "mCANApiEinstellen", "mSetCanBasic", "mSetVectorXL", "mCanSchnitstelleSelect"}},
        {"mExtras", {"mEncode", "mDecode", "mXorEncode", "mXorDecode", "mXorProjektDecode", "mSymbolconvert",
            "mSymbolconvertPCAN", "mEnumConvert", "mPfadWerksdaten", "mPfad_Werksdatenbank_NEW",
            "mPfad_Logdatenbank_IDNr", "mPfadWerksdaten_Logdaten", "mIO_DEF_updaten", "mIO_DEF_updaten_ALL",
            "mSpezifischerBaustein", "mGenerateLib", "mS19ReadS0", "mS19WriteS0", "mManageS19", "mKW_Code",
            "mMergeS19", "mSetupDB", "mEEPROM_DB_to_script", "mLogDB_MSSQL", "mZNR", "mDebugKnopf"}},
        {"mAddOns", {"mAddOnBrussoVarskRIru", "mAddOnKestCanVelk", "mAddOnBurnIn", "mAddOnORN"}},
        {"mHilfe", {"mHandbuch", "mProduktionsfensterHilfe", "mTeamviewer", "mDeutsch", "mEnglish",
            "mCheckUpdate", "mUeber"}},
    };
    for (const Menu& m : menus) {
        QMenu* menu = w->menuBar()->addMenu(m.name);
        menu->setObjectName(m.name);
        for (const char* item : m.items) {
            // The caption differs from the object name, for example mEnde and "mEnde caption", so
            // a test cannot mistake one for the other.
            QAction* a = menu->addAction(QString(item) + " caption");
            a->setObjectName(item);
        }
        if (QString(m.name) == "mGrafischeProgrammierung") {
            // Marks where the recent projects go. It starts hidden, as it does when the list is
            // empty.
            QAction* sep = menu->addSeparator();
            sep->setObjectName("mLastProjects");
            sep->setProperty("Index", 0);
            sep->setVisible(false);
        }
    }
    return w;
}

// Looks for an action first and falls back to a menu, whose own menuAction carries no object name
// and would not be found directly. An unknown name gives null, which callers have to expect.
inline QAction* item(QWidget* w, const char* name)
{
    if (auto* a = w->findChild<QAction*>(name))
        return a;
    auto* m = w->findChild<QMenu*>(name);
    return m ? m->menuAction() : nullptr;
}

} // namespace kivtest

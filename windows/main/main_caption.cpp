// Caption and menu state of the main window, and the recent-projects entries.
#include "windows/main/main_caption.h"

#include "can/adapters/adapter_families.h"

#include "shell/helpers/path_helpers.h"
#include "windows/main/menu_items.h"
#include "windows/main/menu_port.h"
#include "shell/settings/settings_lngptnr.h"
#include "shell/settings/settings_flasher.h"
#include "shell/texts/lng.h"
#include "platform/state/reset_registry.h"

#include <QFileInfo>

#include <QAction>
#include <QMenu>
#include <QWidget>

namespace kiv::menu {
namespace {

// The order is fixed: the index also selects the remembered caption and the matching entry of the
// ok array in menuChanges.
const char* const kPathItems[3] = {"mPfad_Werksdatenbank_NEW", "mPfad_Logdatenbank_IDNr",
                                   "mPfadWerksdaten_Logdaten"};

// The captions without a status suffix. They must be kept apart from the actions, because the
// applied text already holds a suffix and building on it would append another one at each refresh.
struct Remembered {
    bool done = false;
    QStringList captions;
};

Remembered& remembered()
{
    static Remembered r;
    return r;
}

} // namespace

// The start mode wins over the flash command mode: startMode 2 with flashCmdMode 1 gives
// "Produktion ". With an edition the no-products note never appears.
QString mainCaption(const MenuInputs& in)
{
    QString edition;
    if (in.startMode == 1)
        edition = "Flasher Edition ";
    else if (in.startMode == 2)
        edition = "Produktion ";
    else if (in.flashCmdMode == 1)
        edition = "Command line flasher ";
    if (!edition.isEmpty())
        return in.captionPrefix + edition + in.version;
    QString note = in.productCount == 0 && in.startMode == 0 ? in.noProductsText : QString();
    return in.captionPrefix + in.version + note;
}

// Works from its arguments alone and touches no window. The list is applied from front to back, so
// of two entries for the same property of an item the later one wins.
std::vector<MenuChange> menuChanges(const MenuInputs& in, const QStringList& rememberedCaptions)
{
    using P = MenuChange::Property;
    std::vector<MenuChange> c;
    auto set = [&c](const char* item, P p, QVariant v) { c.push_back({item, p, std::move(v)}); };

    for (const char* item : {"mUsercodeOpen", "mUsercodehOpen", "mOpenProjectExplorer", "mExportUserlib"})
        set(item, P::Enabled, in.projectOpen);
    set("mXorProjektDecode", P::Visible, in.projectOpen && in.projectDataFolderExists);
    set("mModuldaten", P::Enabled, in.flasherVisible == 1);
    set("mWerksdaten", P::Enabled, true);
    set("mModultest", P::Enabled, in.flasherVisible == 1);
    if (in.kivMode == 1) {
        for (const char* item : {"mExtras", "mProduktion", "mWerksdaten"})
            set(item, P::Visible, true);
        const int ok[3] = {in.werksdatenbankOk, in.logdatenbankOk, in.logdatenbankOldPathOk};
        // The tab puts the status into the shortcut column of a Qt menu. "Pfad Werksdatenbank"
        // with an ok value of 1 becomes that text, a tab and " [OK]". A missing remembered caption
        // counts as empty.
        for (int i = 0; i < 3; ++i)
            set(kPathItems[i], P::Caption,
                rememberedCaptions.value(i) + "\t" + (ok[i] != 0 ? " [OK]" : " [n/a]"));
        set("mPfadWerksdaten_Logdaten", P::Visible, false);
        set("mProduktionsfensterHilfe", P::Visible, true);
    } else {
        // mDebugKnopf is named only in this branch: maker mode does not show it, it just leaves
        // its state alone.
        for (const char* item : {"mExtras", "mProduktion", "mWerksdaten", "mDebugKnopf", "mProduktionsfensterHilfe"})
            set(item, P::Visible, false);
    }
    // One-way changes: no branch here shows this menu again or enables mEnde and mMCUFlasher
    // again, so they keep this state when the modes return to 0.
    if (in.startMode > 0 || in.flashCmdMode == 1)
        set("mGrafischeProgrammierung", P::Visible, false);
    if (in.flashCmdMode == 1) {
        set("mEnde", P::Enabled, false);
        set("mMCUFlasher", P::Enabled, false);
    }
    set("mEEPROM_Features", P::Visible, false);
    // Each family's settings item shows while the family is chosen.
    for (const kiv::can::AdapterFamily& f : kiv::can::adapterFamilies())
        if (!f.setupMenuItem.isEmpty())
            set(f.setupMenuItem.toLatin1().constData(), P::Visible, in.canInterface == f.number);
    set("mCanSchnitstelleSelect", P::Visible, true);
    set("mFlasher_Old", P::Visible, in.flasherOldOption == 1);
    set("mEnglish", P::Checked, in.lngIdSetting == 2);
    set("mDeutsch", P::Checked, in.lngIdSetting == 1);
    set("mSetEagleExe", P::Checked, in.eagleVersionLocked == 1);
    return c;
}

QAction* menuItem(QObject* root, const QString& name)
{
    if (!root)
        return nullptr;
    if (auto* a = root->findChild<QAction*>(name))
        return a;
    if (auto* m = root->findChild<QMenu*>(name))
        return m->menuAction();
    return nullptr;
}

// Must run after the menu is built. Captions from the text table have to be set before the first
// call in maker mode, because the texts found then are the ones every later call writes back with
// a fresh suffix.
void applyMenuState(QWidget* window, const MenuInputs& in)
{
    Remembered& r = remembered();
    if (in.kivMode == 1 && !r.done) {
        r.captions.clear();
        for (const char* item : kPathItems) {
            QAction* a = menuItem(window, item);
            // A missing item still adds an empty entry, so the later captions keep their index.
            r.captions << (a ? a->text() : QString());
        }
        // Set even if items were missing; the captions are read again only after resetMenuState.
        r.done = true;
    }
    for (const MenuChange& change : menuChanges(in, r.captions)) {
        QAction* a = menuItem(window, change.item);
        if (!a)
            continue;
        switch (change.property) {
        case MenuChange::Enabled:
            // Both conditions must hold: an item that menuItemBuilt denies stays disabled whatever
            // the inputs say.
            a->setEnabled(change.value.toBool() && kiv::menu::menuItemBuilt(change.item));
            break;
        case MenuChange::Visible: a->setVisible(change.value.toBool()); break;
        case MenuChange::Checked:
            // Qt ignores setChecked on an action that is not checkable, and mSetEagleExe is built
            // without that flag.
            a->setCheckable(true);
            a->setChecked(change.value.toBool());
            break;
        case MenuChange::Caption: a->setText(change.value.toString()); break;
        }
    }
    if (window)
        window->setWindowTitle(mainCaption(in));
}

void resetMenuState() { remembered() = Remembered{}; }

KIV_REGISTER_RESET(Stores, resetMenuState)

MenuInputs currentMenuInputs()
{
    MenuPort& h = menuPort();
    // A port callback that is not set yields 0 or an empty text, so the inputs can be collected
    // before the port is wired.
    auto var = [&h](MenuVar v) -> int { return h.get ? h.get(v) : 0; };
    auto text = [&h](MenuText t) -> QString { return h.getText ? h.getText(t) : QString(); };
    // The version is not filled below and keeps the default of MenuInputs.
    MenuInputs in;
    in.projectOpen = var(MenuVar::gProjectOpen) != 0;
    QString folder = text(MenuText::gProjectFolder);
    // Without the test for an empty folder the path would be "/src/data" at the root of the file
    // system.
    in.projectDataFolderExists = !folder.isEmpty() && QFileInfo(folder + "/src/data").isDir();
    in.flasherVisible = var(MenuVar::gFlasherVisible);
    in.kivMode = var(MenuVar::gKivMode);
    in.startMode = var(MenuVar::gStartMode);
    in.flashCmdMode = var(MenuVar::gFlashCmdMode);
    in.werksdatenbankOk = var(MenuVar::gWerksdatenbank_OK);
    in.logdatenbankOk = var(MenuVar::gLogdatenbank_OK);
    in.logdatenbankOldPathOk = var(MenuVar::gLogdatenbankOldPath_OK);
    in.productCount = var(MenuVar::gProduct_Count);
    in.canInterface = gCanInterface;
    in.flasherOldOption = var(MenuVar::gFlasherOldOption);
    in.lngIdSetting = gLngIdSetting;
    in.eagleVersionLocked = var(MenuVar::gEagleVersionLocked);
    in.captionPrefix = text(MenuText::gMainCaptionPrefix);
    in.noProductsText = LNG_Get_Text(35);
    return in;
}

} // namespace kiv::menu

// Does nothing while the port has no window callback or the callback returns null.
void Refresh_Main_Caption()
{
    kiv::menu::MenuPort& h = kiv::menu::menuPort();
    if (QWidget* w = h.mainWindow ? h.mainWindow() : nullptr)
        kiv::menu::applyMenuState(w, kiv::menu::currentMenuInputs());
}

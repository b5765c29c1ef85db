// Binds the project archive commands to the main window, its dialogs and the menu.
#include "windows/main/wiring.h"

#include "factorydb/znr/io_def_setup.h"
#include "projects/archive/project_archive.h"
#include "projects/folders/setup_db_form.h"
#include "graph/crypt/graph_files_crypt.h"
#include "windows/projects/update/frm_internet_updater.h"
#include "windows/projects/update/frm_update_dummy.h"
#include "windows/projects/update/frm_winsock.h"
#include "windows/main/menu_handlers.h"
#include "shell/prompt/prompt.h"
#include "shell/shell_globals.h"
#include "shell/update/update_port.h"
#include "shell/update/version_check.h"
#include "shell/windows/window_list.h"

#include <QFileInfo>
#include <QPointer>
#include <QWidget>

namespace kiv::wiring {

namespace {

// Looks the hook up at call time and returns null when none is bound. The dialogs below then open
// without a parent.
QWidget* mainWindow()
{
    return kiv::menu::menuPort().mainWindow ? kiv::menu::menuPort().mainWindow() : nullptr;
}

} // namespace

// Lists, counts and mode go straight through to the database functions, and their result goes back
// to the caller unchanged.
void wireSetupDb()
{
    kiv::setupdb::SetupServicePort s;
    s.readSetup = [](IoDefSetupList& rows, int16_t& count) { return DB_ADO_Read_Setup_DB(rows, count); };
    s.saveSetup = [](int16_t mode, IoDefSetupList& rows, int16_t count, IoDefSetupList& second, int16_t secondCount) {
        return DB_ADO_Save_Setup_DB(mode, rows, count, second, secondCount);
    };
    kiv::setupdb::setSetupServicePort(std::move(s));
}

// The menu port is changed twice, and each time it is read, extended and set again. The second
// read has to follow the first set, otherwise downloadFile would be lost when the delegate is
// installed.
void wireProjects()
{
    // the file dialogs, the status bar and the desktop are the archive's defaults
    kiv::archive::ArchivePort p;
    p.showInFileManager = [](const QString& archive) {
        if (kiv::menu::menuPort().openFolder)
            kiv::menu::menuPort().openFolder(QFileInfo(archive).absolutePath());
    };
    // The menu port is read when the command runs, not while wiring. The closeProject and
    // openProject entries that wireGraphWindow binds are therefore found whichever of the two
    // functions ran first.
    p.closeProject = [] {
        if (kiv::menu::menuPort().closeProject)
            kiv::menu::menuPort().closeProject();
    };
    // The graphical-programming window is shown before the project is opened in it. Each hook is
    // tested separately, so a missing one skips only its own step.
    p.openProject = [](const QString& name) {
        if (kiv::menu::menuPort().show)
            kiv::menu::menuPort().show(kiv::windows::Window::frmGrafikprogrammierung);
        if (kiv::menu::menuPort().openProject)
            kiv::menu::menuPort().openProject(name);
    };
    kiv::archive::setArchivePort(p);

    // the version file download of the menu and the daily check
    WinsockPort w = winsockPort();
    w.enableMainWindow = [](bool enabled) {
        if (QWidget* m = mainWindow())
            m->setEnabled(enabled);
    };
    w.checkUpdateVersion = [](const QString& path) {
        // The check works on a local copy, so the caller's path stays as it was.
        QString file = path;
        Check_Update_Version(file);
    };
    setWinsockPort(w);
    kiv::menu::MenuPort m = kiv::menu::menuPort();
    m.downloadFile = [](const QString& url, const QString& localFile, int16_t mode) {
        frmWinsock::instance().DownloadFile(url, localFile, mode);
    };
    kiv::menu::setMenuPort(std::move(m));

    // the self-update's progress window
    static QPointer<frmUpdateDummy> dummy;
    kiv::update::UpdatePort u = kiv::update::updatePort();
    u.showProgress = [](const QString& oldText, const QString& newText) {
        // The window deletes itself on closing and the QPointer then turns null. A closed window
        // is thus built anew on the next call, while an open one is reused and only gets the new
        // version texts.
        if (!dummy) {
            dummy = new frmUpdateDummy(mainWindow());
            dummy->setAttribute(Qt::WA_DeleteOnClose);
        }
        dummy->setVersions(oldText, newText);
        dummy->show();
    };
    // Without a progress window the counter reads 100, so it also jumps there when the window is
    // closed early. Otherwise it is the window's own count.
    u.progressCounter = [] { return dummy ? int(dummy->Progress_Count()) : 100; };
    // a newer version: the update dialog, which downloads, checks and starts the setup
    u.showUpdateDialog = [](const kiv::update::UpdateOffer& offer) {
        // gUpdateCheckAsked is read when the offer arrives, so it reflects the check that is
        // running then, not the state at wiring time.
        kiv::updater::showInternetUpdater(offer, gUpdateCheckAsked != 0, mainWindow(),
                                          kiv::updater::programUpdaterEnv());
    };
    kiv::update::setUpdatePort(u);

    // the menu items reach the commands
    kiv::menu::MenuPort host = kiv::menu::menuPort();
    host.delegate = [](kiv::menu::DelegatedItem item) {
        using kiv::menu::DelegatedItem;
        // There is no default branch: a delegated item without a case here does nothing, so a new
        // menu item needs its own line.
        switch (item) {
        case DelegatedItem::mProjektexportieren: kiv::archive::mProjektexportieren(); break;
        case DelegatedItem::mProjekimportieren: kiv::archive::mProjekimportieren(); break;
        case DelegatedItem::mXorEncode: kiv::crypt::mXorEncode(); break;
        case DelegatedItem::mXorDecode: kiv::crypt::mXorDecode(); break;
        case DelegatedItem::mEncode: kiv::crypt::mEncode(); break;
        case DelegatedItem::mDecode: kiv::crypt::mDecode(); break;
        case DelegatedItem::mXorProjektDecode: kiv::crypt::mXorProjektDecode(); break;
        }
    };
    // This set puts the delegate beside the entries already bound, downloadFile among them.
    kiv::menu::setMenuPort(std::move(host));
}

} // namespace kiv::wiring

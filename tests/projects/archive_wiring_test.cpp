// The menu items of the archive commands reach them through the program's wiring.
#include "windows/projects/update/frm_internet_updater.h"
#include "projects/archive/project_archive.h"
#include "graph/crypt/graph_files_crypt.h"
#include "graph/graph_globals.h"
#include "windows/main/menu_handlers.h"
#include "windows/main/wiring.h"
#include "shell/prompt/prompt.h"
#include "tests/common/recorders.h"
#include "shell/shell_globals.h"
#include "shell/texts/lng.h"
#include "shell/update/update_port.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

TEST(ArchiveWiring, MenuItemsReachTheCommands)
{
    using kiv::menu::DelegatedItem;
    // A copy of the port, put back at the end so that other tests find the wiring as it was.
    const kiv::menu::MenuPort saved = kiv::menu::menuPort();
    kiv::menu::MenuPort empty = saved;
    // With the delegate cleared first, the check after wireProjects proves that the wiring set it
    // and that it is no leftover of an earlier test.
    empty.delegate = nullptr;
    kiv::menu::setMenuPort(empty);
    kiv::wiring::wireProjects();
    auto& host = kiv::menu::menuPort();
    ASSERT_TRUE(bool(host.delegate));
    QStringList asked;
    // The chooser records the title and returns no file, which the commands take as a cancel, so
    // nothing is read or written.
    kiv::archive::archivePort().chooseOpenFile = [&](const kiv::archive::FileChoice& c) {
        asked << c.title;
        return std::optional<QString>();
    };
    kiv::archive::archivePort().chooseSaveFile = kiv::archive::archivePort().chooseOpenFile;
    host.delegate(DelegatedItem::mProjekimportieren);
    EXPECT_EQ(asked.size(), 1);
    // The scrambling items reach their commands (a cancelled file choice each).
    QStringList scrambling;
    // This is a copy, as auto drops the reference; it keeps the chooser that the next statement
    // replaces.
    auto crypt = kiv::crypt::cryptPort();
    kiv::crypt::cryptPort().chooseOpenFile = [&](const QString& title, const QString&, const QString&, const QString&) {
        scrambling << title;
        return std::optional<QString>();
    };
    kiv::prompt::setScriptedHandler([](const kiv::prompt::Request& r) { return kiv::prompt::defaultAnswer(r); });
    host.delegate(DelegatedItem::mEncode);
    host.delegate(DelegatedItem::mDecode);
    host.delegate(DelegatedItem::mXorEncode);
    // mEncode and mDecode ask with the same title, so the order and the count of entries show that
    // both were reached.
    EXPECT_EQ(scrambling, (QStringList{"*.def", "*.def", LNG_Get_Text(2386)}));
    // Without an open project the command stops at a single message, which is enough to show that
    // the menu item arrived there.
    gProjectOpen = false;
    kivtest::clearPromptHistory();
    host.delegate(DelegatedItem::mXorProjektDecode);
    ASSERT_EQ(kivtest::promptHistory().size(), 1u);
    EXPECT_EQ(kivtest::promptHistory()[0].title, "mXorProjektDecode_Click");
    kiv::prompt::clearScriptedHandler();
    kiv::crypt::setCryptPort(crypt);
    EXPECT_TRUE(bool(host.downloadFile));
    kiv::menu::setMenuPort(saved);
    // The choosers hold references to local variables of this test and must not stay in the port
    // after it ends.
    kiv::archive::setArchivePort({});
}

TEST(ArchiveWiring, SelfUpdateProgressWindowCountsOnceShown)
{
    kiv::wiring::wireProjects();
    auto& u = kiv::update::updatePort();
    // With no progress window the counter reads 100; showing the window sets it back to 0.
    EXPECT_EQ(u.progressCounter(), 100);   // no window
    u.showProgress("Alt: V1.39.1", "Neu: V1.40");
    EXPECT_EQ(u.progressCounter(), 0);
    // The port hands out no pointer to the window, so it is found by its object name among the
    // top-level widgets.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == "frmUpdateDummy")
            w->close();
    // Lets events left over from closing run before the test ends.
    QApplication::processEvents();
}

TEST(ArchiveWiring, ANewerVersionOpensTheUpdateDialogOnlyWithAKey)
{
    kiv::wiring::wireProjects();
    kivtest::clearPromptHistory();
    kiv::prompt::setScriptedHandler([](const kiv::prompt::Request&) { return kiv::prompt::Answer{kiv::prompt::Ok}; });
    kiv::update::UpdateOffer offer;
    offer.label = "New version available: v1.40";
    offer.setupAddress = "http://127.0.0.1/setup.exe";
    // With an empty key the offer leads to one message box and no dialog.
    kiv::update::updatePort().publicKey = [] { return QString(); };
    // Starts at 1 so that the 0 checked at the end must come from the code under test.
    gUpdateCheckAsked = 1;
    kiv::update::updatePort().showUpdateDialog(offer);
    ASSERT_EQ(kivtest::promptHistory().size(), 1u);
    EXPECT_TRUE(kivtest::promptHistory()[0].text.startsWith(LNG_Get_Text(1213)));
    EXPECT_EQ(frmInternetUpdater::current(), nullptr);

    // Any text that is not empty would differ from the first case; this one is 64 characters long.
    kiv::update::updatePort().publicKey = [] { return QString(64, 'a'); };
    kiv::update::updatePort().showUpdateDialog(offer);
    // The guarded pointer turns null when the dialog is destroyed, which the wait below relies on.
    QPointer<frmInternetUpdater> d = frmInternetUpdater::current();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->lbNewVersion->text(), offer.label);
    EXPECT_EQ(d->model().Setup_URL, offer.setupAddress);
    d->close();
    // Closing may delete the dialog later from the event loop, so up to two seconds are allowed
    // before the flag is checked.
    QTest::qWaitFor([&] { return d.isNull(); }, 2000);
    EXPECT_EQ(gUpdateCheckAsked, 0);
    kiv::update::updatePort().publicKey = nullptr;
    kiv::update::setUpdatePort(kiv::update::updatePort());
    kiv::prompt::clearScriptedHandler();
}

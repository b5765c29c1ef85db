// The menu items of the archive commands reach them through the program's wiring.
#include "projects/archive/project_archive.h"
#include "shell/main/menu_handlers.h"
#include "shell/main/wiring.h"
#include "shell/prompt/prompt.h"
#include "shell/update/update_port.h"

#include <QApplication>
#include <QWidget>

#include <gtest/gtest.h>

TEST(ArchiveWiring, MenuItemsReachTheCommandsAndOtherItemsGoOn)
{
    auto& host = kiv::menu::menuPort();
    const auto saved = host.delegate;
    QStringList passedOn;
    host.delegate = [&](const char* item) { passedOn << QString::fromLatin1(item); };
    kiv::wiring::wireProjects();
    QStringList asked;
    kiv::archive::archivePort().chooseOpenFile = [&](const kiv::archive::FileChoice& c) {
        asked << c.title;
        return std::optional<QString>();
    };
    kiv::archive::archivePort().chooseSaveFile = kiv::archive::archivePort().chooseOpenFile;
    host.delegate("mProjekimportieren");
    host.delegate("mEncode");
    EXPECT_EQ(asked.size(), 1);
    EXPECT_EQ(passedOn, QStringList{"mEncode"});
    EXPECT_TRUE(bool(host.downloadFile));
    host.delegate = saved;
    kiv::archive::setArchivePort({});
}

TEST(ArchiveWiring, SelfUpdateProgressWindowCountsOnceShown)
{
    kiv::wiring::wireProjects();
    auto& u = kiv::update::updatePort();
    EXPECT_EQ(u.progressCounter(), 100);   // no window
    u.showProgress("Alt: V1.39.1", "Neu: V1.40");
    EXPECT_EQ(u.progressCounter(), 0);
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == "frmUpdateDummy")
            w->close();
    QApplication::processEvents();
}

TEST(ArchiveWiring, ANewerVersionIsToldInABox)
{
    kiv::wiring::wireProjects();
    kiv::prompt::clearHistory();
    kiv::prompt::setScriptedHandler([](const kiv::prompt::Request&) { return kiv::prompt::Answer{kiv::prompt::Ok}; });
    kiv::update::UpdateOffer offer;
    offer.label = "New version available: v1.40";
    offer.setupAddress = "http://127.0.0.1/setup.exe";
    kiv::update::updatePort().showUpdateDialog(offer);
    ASSERT_EQ(kiv::prompt::history().size(), 1u);
    EXPECT_TRUE(kiv::prompt::history()[0].text.startsWith(offer.label));
    EXPECT_TRUE(kiv::prompt::history()[0].text.endsWith(offer.setupAddress));
    kiv::prompt::clearScriptedHandler();
}

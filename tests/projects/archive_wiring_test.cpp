// The menu items of the archive commands reach them through the program's wiring.
#include "projects/archive/project_archive.h"
#include "shell/main/menu_handlers.h"
#include "shell/main/wiring.h"

#include <gtest/gtest.h>

TEST(ArchiveWiring, MenuItemsReachTheCommandsAndOtherItemsGoOn)
{
    auto& host = kiv::menu::menuHost();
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

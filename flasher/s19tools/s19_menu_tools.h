// The S19 tools of the main menu: merging a bootloader and an application file, showing
// the text of a file's first S0 record, and replacing a file's S0 records by one text.
#pragma once

#include <QString>

namespace kiv::s19tools {

// Installation folders and the converter, read from the settings file (section Flasher)
// when a tool runs: MergeBootloaderFolder, MergeSoftwareShare, MergeProductionDocFolder,
// Log2PhyProgram (the converter; its settings file Log2Phy_12.ini lies beside it).
struct MergeFolders {
    QString bootloaderFolder;
    QString softwareShare;
    QString productionDocFolder;
    QString converterProgram;
};
MergeFolders mergeFolders();

// The paths the merge remembers while the program runs.
struct MergeMemory {
    QString bootloaderFile;
    QString applicationFile;
    QString mergedFile;
};
MergeMemory& mergeMemory();

// The physical file of a merged file: its path without the last 4 characters + ".phy.s19".
QString physicalPath(const QString& mergedPath);

} // namespace kiv::s19tools

namespace MDIForm1 {
void mMergeS19_Click();
void mS19ReadS0_Click();
void mS19WriteS0_Click();
}

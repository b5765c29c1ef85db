// The setup-databases window without its window: the rows of IO_DEF_Setup, the check list
// of one data folder's ticks, the rebuild from the source folder and the synchronisation of
// the two data folders, over a file seam and a database seam that tests replace.
#pragma once

#include "records/io_def_setup_record.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <vector>

namespace kiv::setupdb {

struct SetupFilePort {
    std::function<bool(const QString& folder)> folderExists;
    std::function<bool(const QString& path)> fileExists;
    // The plain files of a folder (no hidden files, no sub-folders), sorted without case.
    std::function<QStringList(const QString& folder)> listFiles;
    std::function<QStringList(const QString& folder)> listFolders;
    // Copies a file to a target that does not exist yet.
    std::function<bool(const QString& source, const QString& target)> copyFile;
    std::function<bool(const QString& from, const QString& to)> renameFile;
    std::function<bool(const QString& folder)> makeFolder;
    std::function<bool(const QString& folder)> removeTree;
};
SetupFilePort& setupFilePort();
void setSetupFilePort(SetupFilePort ops);
SetupFilePort fileSystemSetupOps();

struct SetupServicePort {
    std::function<int16_t(IoDefSetupList& rows, int16_t& count)> readSetup;
    std::function<int16_t(int16_t mode, IoDefSetupList& rows, int16_t count, IoDefSetupList& second, int16_t secondCount)>
        saveSetup;
    std::function<QString(const QString& prompt, const QString& start)> browseForFolder;
    std::function<QString()> homeFolder; // where a start on "C:" goes
};
SetupServicePort& setupServicePort();
void setSetupServicePort(SetupServicePort s);
SetupServicePort programSetupServices();
void resetSetupSeams();

struct SetupFolders {
    QString source, kiv, jq; // kiv and jq empty when not found
};
// The default folders below the product share root.
SetupFolders defaultSetupFolders(const QString& shareRoot);

// Copies the ticked files of the source folder into the two data folders in place of their
// plain files. Every source is checked and every copy made beside the data folder first;
// the old files go only after all copies succeeded. "" on success, else why it stopped
// (both folders as they were).
QString syncDataFolders(const IoDefSetupList& rows, int16_t count, const QString& source, const QString& kivFolder,
                        const QString& jqFolder);

struct SetupListEntry {
    QString name;
    bool ticked = false;
    int row = 0;
};

class SetupDbForm {
public:
    IoDefSetupList rows;
    int16_t count = 0;
    bool unsaved = false;
    int mode = 0;                 // opMode: 0 DATA_KIV, 1 DATA_JQ
    std::vector<SetupListEntry> list;
    QString tbPath, tbPathSetupKIV, tbPathSetupJQ;
    bool saveEnabled = true, updateEnabled = true, syncEnabled = true;

    void Form_Load(const QString& shareRoot);
    void fillList(bool readAgain = true);
    void opMode_Click(int index);
    void List1_ItemCheck(int entry, bool ticked);
    void cdSave_Click();
    void cdUpdate_Click();
    void cdSyncSetup_Click();
    // 0 cdPath, 1 cdPathSetupKIV, 2 cdPathSetupJQ
    void folderButton_Click(int which);
    bool Form_QueryUnload();

private:
    bool continueUnsaved(const QString& title);
};

} // namespace kiv::setupdb

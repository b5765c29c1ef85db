// What the new-project dialog and its OK handler use: file work and services, each behind
// one struct so that tests can fail any step. The defaults are the program's procedures;
// the graphical-programming window's calls are bound by the wiring.
#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>

namespace kiv::newproject {

struct NewProjectFilePort {
    std::function<bool(const QString& folder)> folderExists;
    std::function<bool(const QString& path)> fileExists;
    // Copies a folder with everything in it into target (created), overwriting.
    std::function<bool(const QString& source, const QString& target)> copyFolder;
    // Renames a file, replacing the target.
    std::function<bool(const QString& from, const QString& to)> moveFile;
    std::function<bool(const QString& path)> deleteFile;
    // Copies a file, replacing the target.
    std::function<bool(const QString& source, const QString& target)> copyFile;
    // Deletes a folder with everything in it.
    std::function<bool(const QString& folder)> deleteFolder;
    // Names of the files of a folder (not sub-folders), sorted without regard to case.
    std::function<QStringList(const QString& folder)> listFiles;
};

struct NewProjectServicePort {
    // DB_ADO_Get_IO_DEF_ProdInfo
    std::function<int16_t(const QString& path, QString& revisions, int16_t& family, const QString& number,
                          const QString& revision)>
        productInfo;
    // Copy_Project_Files (mode, family-changed flag, use-chosen-number flag)
    std::function<int16_t(const QString& folder, uint8_t mode, bool familyChanged, bool useChosen)> copyProjectFiles;
    // Get_File_MD5: 0, or 6 when the file is missing
    std::function<int16_t(const QString& path, QString& digest)> fileMd5;
    // Backup_Restore_IO_Arrays
    std::function<int16_t(int16_t mode)> backupRestoreIoArrays;
    // DB_ADO_Create_IO_DEF_Variant
    std::function<int16_t(const QString& database, const QString& checksums, const QString& number,
                          const QString& revision)>
        createVariant;
    // The user's pin names, EEPROM and user-variable index names into the new database
    // (open, the three savers, close)
    std::function<int16_t(const QString& database)> takeOverUserData;
    // Read_Product_List with drawing numbers
    std::function<int16_t()> readProductList;
    // Find_Eagle
    std::function<int16_t()> findEagle;
    // Close_Eagle_TaskID (done gets the result of a close that runs in timer steps) and Eagle_Cleanup
    std::function<int16_t(std::function<void(int16_t)> done)> closeEagle;
    std::function<int16_t()> eagleCleanup;
    // Save_Config_INI (key, not silent)
    std::function<int16_t(const QString& key)> saveSetting;
    // Browse_For_Folder owned by the dialog ("" when cancelled)
    std::function<QString(const QString& prompt, const QString& start)> browseForFolder;

    // The graphical-programming window: loaded, cbClose_Click, OpenProject, a line appended
    // to lStatusDisplay, cb_close_eagle enabled or not.
    std::function<bool()> graphWindowLoaded;
    std::function<void()> closeProject;
    std::function<void(const QString& projectName)> openProject;
    std::function<void(const QString& line)> appendStatusLine;
    std::function<void(bool enabled)> setCloseEagleEnabled;
};

// The operations in use; the defaults work on the file system and the program's procedures.
NewProjectFilePort& newProjectFilePort();
void setNewProjectFilePort(NewProjectFilePort files);
NewProjectFilePort fileSystemProjectFiles();
NewProjectServicePort& newProjectServicePort();
void setNewProjectServicePort(NewProjectServicePort services);
NewProjectServicePort programProjectServices();
// Both back to their defaults (tests).
void resetNewProjectPorts();

} // namespace kiv::newproject

// The upgrade of I/O definition databases to the template's layout, and the two menu
// commands that run it. The old file is never lost: the template is copied to a temporary
// file beside the source, every table is written there in one transaction, and only then
// the source goes to its backup and the copy takes its place.
#pragma once

#include <QString>
#include <cstdint>
#include <functional>
#include <optional>

// Upgrades the database at sourcePath to the layout of templatePath. mode "1" asks the
// user, "0" (batch) asks nothing. 0 upgraded, 6 left alone (template not newer), 3 failed
// or refused; on 3 and 6 the source file is as it was.
int16_t update_io_def_database(const QString& templatePath, const QString& sourcePath, const QString& mode);

// Menu "IO_DEF_ updaten": one database, chosen by the user.
void mIO_DEF_updaten();
// Menu "IO_DEF_ updaten ALL": every database of the data folder (or the template's folder).
void mIO_DEF_updaten_ALL();

namespace kiv::iodef {

// An open-file choice of the main window's common dialog.
struct IoDefFileChoice {
    QString title;
    QString filter;      // "Description | pattern"
    QString defaultExt;
    QString startFolder;
};

// What the menu commands need above their layer. Default: no dialog (cancelled).
struct IoDefUpgradePort {
    std::function<std::optional<QString>(const IoDefFileChoice&)> chooseOpenFile;
};
void setIoDefUpgradePort(IoDefUpgradePort port);
IoDefUpgradePort& ioDefUpgradePort();
void resetIoDefUpgradePort();

// The temporary file of an upgrade of that source.
QString upgradeTempPath(const QString& sourcePath);
// The interactive backup name: the source less its last four characters + "_OLD.MDB".
QString upgradeBackupPath(const QString& sourcePath);
// Whether an old-databases folder name stays one folder below the databases' folder.
bool plainFolderName(const QString& name);

} // namespace kiv::iodef

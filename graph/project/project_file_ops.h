// The file work of the project folder services behind one small interface, so that tests
// can make any step fail; the clock their date texts come from; text files in Windows-1252
// with CR LF written through a temporary file and a rename.
#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>

namespace kiv::graph {

struct ProjectFilePort {
    // Copies a file, replacing the target (read-only targets too).
    std::function<bool(const QString& source, const QString& target)> copyFile;
    // Renames a file, replacing the target.
    std::function<bool(const QString& from, const QString& to)> renameFile;
    // Deletes a file, read-only ones too; true when it is gone (also when it was missing).
    std::function<bool(const QString& path)> removeFile;
    // Deletes a folder with everything in it, read-only files too; true when it is gone.
    std::function<bool(const QString& folder)> removeTree;
    // Creates a folder and its parents; true when it exists afterwards.
    std::function<bool(const QString& folder)> makeFolder;
    // Names of the files (not folders) of a folder matching the patterns (all when empty),
    // dot files included as hidden files, sorted by name.
    std::function<QStringList(const QString& folder, const QStringList& patterns)> listFiles;
    // Replaces the whole file by the bytes (temporary file in the same folder, rename).
    std::function<bool(const QString& path, const QByteArray& bytes)> writeFile;
    // Whether nobody holds the file open (a database another program uses).
    std::function<bool(const QString& path)> fileUnlocked;
    // The current local date and time.
    std::function<QDateTime()> now;
};

// The operations in use; the defaults work on the file system and the system clock.
ProjectFilePort& projectFilePort();
void setProjectFilePort(ProjectFilePort ops);
void resetProjectFilePort();
// The file system operations (tests wrap them).
ProjectFilePort fileSystemOps();

// The current date and time in the system's short regional format.
QString projectNowText();

// Lines joined with CR LF after each, in Windows-1252, written through writeFile.
bool writeProjectTextFile(const QString& path, const QStringList& lines);
// Appends the lines to the file (created when missing), through writeFile.
bool appendProjectTextFile(const QString& path, const QStringList& lines);
// The lines of a Windows-1252 text file (CR LF, LF or CR ends); false when it cannot be read.
bool readProjectTextFile(const QString& path, QStringList& lines);

// Copies every file of a folder (not its sub-folders) into target (created); false at the
// first failure.
bool copyFolderFiles(const QString& source, const QString& target);
// Copies a folder with its sub-folders into target.
bool copyFolderTree(const QString& source, const QString& target);
// Deletes every file of a folder (read-only ones too) or creates the folder.
bool emptyOrCreateFolder(const QString& folder);

// A stored name as the file system has it (components matched without regard to case).
QString resolvedPath(const QString& path);

} // namespace kiv::graph

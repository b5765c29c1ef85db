// File and folder tests, folder tree counts, the folder choice, opening files and
// addresses with their associated program, file lists on the clipboard and starting a
// program and finding its window.
#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>

class QWidget;

// Whether a file (not a folder) of that path exists; false for an empty path.
bool File_Exists(const QString& path);
// Whether a folder of that path exists; false for an empty path.
bool Folder_Exists(const QString& path);
// Adds the numbers of sub-folders and files of the whole tree below the folder; a
// missing folder leaves both counts unchanged.
void Get_Folder_Files(const QString& folder, int32_t& folderCount, int32_t& fileCount);

// Lets the user choose a folder; "" when cancelled or in a batch run. A title "$" with
// showStatus set becomes empty, also in the caller's variable.
QString Browse_For_Folder(QString& title, const QString& startFolder, QWidget* owner = nullptr,
                          bool showStatus = false, const QString& rootFolder = {},
                          bool newStyle = true, bool includeFiles = false);

// Opens a file or an address (a text with a scheme such as "http://", or with "www.")
// with its associated program; a missing file or a failed open is reported in a box.
void open_file_with_program(const QString& target);

// Places the file list on the clipboard; false when it could not be set.
bool Copy_To_Clipboard(const QStringList& paths);

// Starts program with its arguments and looks for its main window by title; the result
// is the window handle or 0 (the process id is returned through taskId, 0 when the
// program did not start). errText explains a missing window.
int64_t Wait_For_Window(const QString& program, const QStringList& arguments, int64_t& taskId,
                        const QString& title, int32_t timeLimitMs, QString& errText);
// One look at the task's top-level windows: the first whose title contains title; 0 and
// errText (the windows seen, or a task without windows) when none.
int64_t Find_Window_By_Title(int64_t taskId, const QString& title, int32_t timeLimitMs, QString& errText);

namespace kiv::helpers {
struct FolderRequest {
    QString title;
    QString startFolder;
    QString rootFolder;
    bool showStatus = false;
    bool includeFiles = false;
    QWidget* owner = nullptr;
};
// Tests: answers the folder choice instead of a dialog (nullptr restores the dialog).
void setFolderChooser(std::function<QString(const FolderRequest&)> chooser);
// Whether a target counts as an address rather than a file path.
bool isAddress(const QString& target);
}

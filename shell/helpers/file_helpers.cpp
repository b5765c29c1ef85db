/*
 * Wraps file, folder, clipboard and program-start services of the platform for the shell. Folder
 * selection goes through a replaceable chooser before any dialog is shown, and batch runs without
 * a chooser get an empty answer. Opening a target first sorts web addresses from files, because
 * only files can be checked for existence. Starting a program and finding its window are separate
 * steps joined by the task id, so a caller can repeat the search without starting the program
 * again.
 */
#include "shell/helpers/file_helpers.h"

#include "platform/eagle_host/process_alive.h"
#include "platform/eagle_host/process_windows.h"

#include "shell/prompt/prompt.h"
#include "shell/texts/lng.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QDirIterator>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMimeData>
#include <QProcess>
#include <QRegularExpression>
#include <QUrl>

#include <cerrno>
#include <csignal>

namespace kiv::helpers {
namespace {
// An empty function means no chooser is set, and Browse_For_Folder goes on to its own dialog.
std::function<QString(const FolderRequest&)>& folderChooser()
{
    static std::function<QString(const FolderRequest&)> chooser;
    return chooser;
}
} // namespace

void setFolderChooser(std::function<QString(const FolderRequest&)> chooser)
{
    folderChooser() = std::move(chooser);
}

bool isAddress(const QString& target)
{
    // The two slashes are required, so a drive path such as C:/a.txt is not taken for an address.
    static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]*://"));
    return target.contains(QLatin1String("www."), Qt::CaseInsensitive) ||
           scheme.match(target.trimmed()).hasMatch();
}

} // namespace kiv::helpers

bool File_Exists(const QString& path)
{
    if (path.isEmpty())
        return false;
    // Only a regular file (or a link to one): a pipe or a device would block its reader.
    return QFileInfo(path).isFile();
}

bool Folder_Exists(const QString& path)
{
    if (path.isEmpty())
        return false;
    return QFileInfo(path).isDir();
}

// Adds to the caller's counters without clearing them, so they must start at 0 for a plain count.
// A missing folder leaves both unchanged.
void Get_Folder_Files(const QString& folder, int32_t& folderCount, int32_t& fileCount)
{
    if (!Folder_Exists(folder))
        return;
    QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        const QFileInfo fi = it.fileInfo();
        // A link to a folder counts as a file, and the iterator does not descend into it.
        if (fi.isDir() && !fi.isSymLink())
            ++folderCount;
        else
            ++fileCount;
    }
}

QString Browse_For_Folder(QString& title, const QString& startFolder, QWidget* owner, bool showStatus,
                          const QString& rootFolder, bool newStyle, bool includeFiles)
{
    // The title is the caller's own variable, so the caller sees it emptied as well.
    if (title == QLatin1String("$") && showStatus)
        title.clear();
    kiv::helpers::FolderRequest req{title, startFolder, rootFolder, showStatus, includeFiles, owner};
    // Asked before the batch test, so a set chooser also answers in batch runs.
    if (kiv::helpers::folderChooser())
        return kiv::helpers::folderChooser()(req);
    if (kiv::prompt::isBatch())
        return {};
    // rootFolder is only a fallback starting point; it does not confine the user to that folder.
    QFileDialog dlg(owner, title, startFolder.isEmpty() ? rootFolder : startFolder);
    dlg.setFileMode(includeFiles ? QFileDialog::AnyFile : QFileDialog::Directory);
    if (!includeFiles)
        dlg.setOption(QFileDialog::ShowDirsOnly);
    if (!newStyle)
        dlg.setOption(QFileDialog::DontUseNativeDialog);
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty())
        return {};
    return dlg.selectedFiles().first();
}

void open_file_with_program(const QString& target)
{
    const QString title = QStringLiteral("open_file_with_program");
    const bool address = kiv::helpers::isAddress(target);
    if (!address && !File_Exists(target)) {
        kiv::prompt::msgBox(LNG_Get_Text(19) + target + LNG_Get_Text(20), kiv::prompt::Critical, title);
        return;
    }
    QUrl url;
    if (address)
        url = QUrl::fromUserInput(target.trimmed());
    else
        url = QUrl::fromLocalFile(QFileInfo(target).absoluteFilePath());
    if (!QDesktopServices::openUrl(url))
        kiv::prompt::msgBox(LNG_Get_Text(17) + target + LNG_Get_Text(18), kiv::prompt::Critical, title);
}

bool Copy_To_Clipboard(const QStringList& paths)
{
    QClipboard* cb = QGuiApplication::clipboard();
    if (!cb)
        return false;
    auto* data = new QMimeData;
    QList<QUrl> urls;
    for (const QString& p : paths)
        urls << QUrl::fromLocalFile(QFileInfo(p).absoluteFilePath());
    data->setUrls(urls);
    // The clipboard takes ownership of data, so it must not be deleted here.
    cb->setMimeData(data);
    // Reading the links back shows whether the clipboard really took them.
    const QMimeData* now = cb->mimeData();
    return now && now->urls() == urls;
}

int64_t Wait_For_Window(const QString& program, const QStringList& arguments, int64_t& taskId,
                        const QString& title, int32_t timeLimitMs, QString& errText)
{
    qint64 pid = 0;
    taskId = 0;
    if (!QProcess::startDetached(program, arguments, QString(), &pid) || pid <= 0) {
        errText = LNG_Get_Text(43) + QString::number(pid) + LNG_Get_Text(44);
        return 0;
    }
    // Stays set even when no window is found, so the caller can search again with
    // Find_Window_By_Title.
    taskId = pid;
    return Find_Window_By_Title(taskId, title, timeLimitMs, errText);
}

int64_t Find_Window_By_Title(int64_t taskId, const QString& title, int32_t timeLimitMs, QString& errText)
{
    // One look at the task's windows; callers that wait step through graph's window wait.
    errText.clear();
    // An ended process and a running one without windows give the same message; 0 is returned for
    // both.
    if (!kiv::eaglehost::processAlive(taskId)) {
        errText = LNG_Get_Text(43) + QString::number(taskId) + LNG_Get_Text(44);
        return 0;
    }
    const auto windows = kiv::eaglehost::windowSystem().windowsOf(taskId);
    // A case-sensitive part of the title is enough, and the first match wins; an empty title
    // matches the first window.
    for (const auto& w : windows)
        if (w.title.contains(title))
            return w.id;
    if (windows.empty()) {
        errText = LNG_Get_Text(43) + QString::number(taskId) + LNG_Get_Text(44);
        return 0;
    }
    // Windows exist but none fits: the message lists each title found beside the one searched. The
    // time limit is only printed, not waited for.
    errText = LNG_Get_Text(42) + QStringLiteral("\r\n");
    for (const auto& w : windows)
        errText += QStringLiteral("TDiff=0ms, Ref=") + QString::number(timeLimitMs) + QStringLiteral("ms, Txt_Search=")
                   + title + QStringLiteral(", Txt_Found=") + w.title + QStringLiteral("\r\n");
    return 0;
}

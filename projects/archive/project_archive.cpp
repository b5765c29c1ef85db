/*
 * Packs a project folder into a zip archive and unpacks such an archive as a project folder. The
 * import reads the listing first and refuses an archive by its content, entry names and declared
 * size before extracting; then it unpacks into a temporary folder and moves the finished tree into
 * place. File dialogs, status bar, date and the opening and closing of projects go through
 * archivePort(), whose functions are tested before use. The zip, unzip and progress objects live
 * as long as the process, so each run has to set them up anew.
 */
#include "projects/archive/project_archive.h"

#include "platform/state/port.h"

#include "graph/graph_globals.h"
#include "shell/dialogs/file_dialogs.h"
#include "shell/helpers/main_services.h"
#include "shell/helpers/file_helpers.h"
#include "shell/helpers/path_helpers.h"
#include "shell/prompt/msg_box.h"
#include "shell/prompt/prompt.h"
#include "shell/settings/settings_file.h"
#include "shell/texts/lng.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QStorageInfo>
#include <QTemporaryDir>

#include <algorithm>

namespace kiv::archive {

namespace {

const QString kExportTitle = QStringLiteral("mProjektexportieren");
const QString kImportTitle = QStringLiteral("mProjektimportieren");

QString T(int16_t id) { return LNG_Get_Text(id); }

constexpr int64_t kMiB = 1024 * 1024;
constexpr int64_t kDefaultImportLimitMiB = 512;

// Rounded up to whole MiB for the messages.
QString mib(int64_t bytes) { return QString::number((bytes + kMiB - 1) / kMiB); }

// The sum of the sizes the listing declares for its files.
int64_t declaredBytes(cUnzip& u)
{
    // The listing counts from 1. A negative size counts as 0, so that it cannot offset the sizes
    // of other files.
    int64_t sum = 0;
    for (int32_t i = 1; i <= u.FileCount(); ++i)
        sum += std::max<int64_t>(0, u.FileSize(i));
    return sum;
}

void error(const QString& text, const QString& title)
{
    kiv::prompt::msgBox(text, kiv::prompt::OkOnly | kiv::prompt::Critical, title);
}

QString desktop()
{
    // The home folder stands in when the port has no desktop function or names a folder that does
    // not exist.
    const QString d = archivePort().desktopFolder ? archivePort().desktopFolder() : QString();
    return Folder_Exists(d) ? d : QDir::homePath();
}

void status(const QString& text)
{
    if (archivePort().setStatusText)
        archivePort().setStatusText(text);
}

// Copies the files of oldTree that newTree lacks into newTree (links are left out).
bool keepMissingFiles(const QString& oldTree, const QString& newTree, QString& why)
{
    // Keeps what only the old project has: with a.sch and notes.txt in the old tree and a.sch in
    // the new one, notes.txt is copied and the new a.sch stays. On false, newTree may already have
    // received some of the files.
    const QDir oldDir(oldTree);
    QDirIterator it(oldTree, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo fi(path);
        const QString target = newTree + "/" + oldDir.relativeFilePath(path);
        // Tested before isDir(), because QFileInfo follows links and a link to a folder would
        // answer as a folder.
        if (fi.isSymLink())
            continue;
        const QFileInfo ti(target);
        if (fi.isDir()) {
            // Folders are created in their own right, so empty ones are kept too.
            if (!ti.exists() && !QDir().mkpath(target)) {
                why = target + ": cannot be created";
                return false;
            }
            continue;
        }
        // exists() is false for a link whose target is gone, so isSymLink() is asked as well; the
        // name is taken in either case.
        if (ti.exists() || ti.isSymLink())
            continue;
        if (!QFile::copy(path, target)) {
            why = path + ": cannot be copied";
            return false;
        }
    }
    return true;
}

// Puts the extracted tree in place: a plain rename, or over an existing project a swap.
bool putInPlace(const QString& fresh, const QString& target, QString& why)
{
    const QString root = QFileInfo(target).absolutePath();
    if (!QFileInfo::exists(target)) {
        if (QDir().rename(fresh, target))
            return true;
        why = target + ": cannot be created";
        return false;
    }
    // The old files are merged into fresh while target is still in its place, so a failed copy
    // leaves the existing project as it was.
    if (!keepMissingFiles(target, fresh, why))
        return false;
    // Lies in the same folder as the project, so that moving the old tree is a rename and not a
    // copy to another volume. It deletes itself and its content when the function ends.
    QTemporaryDir parking(root + "/." + QFileInfo(target).fileName() + ".old-XXXXXX");
    if (!parking.isValid()) {
        why = root + ": no room for the old project";
        return false;
    }
    // A name inside the parking folder, because that folder already exists and the rename needs a
    // free name.
    const QString old = parking.path() + "/old";
    if (!QDir().rename(target, old)) {
        why = target + ": cannot be moved";
        return false;
    }
    if (!QDir().rename(fresh, target)) {
        // The move back has to come before the return, since parking removes what it holds when it
        // is destroyed.
        QDir().rename(old, target);
        why = target + ": cannot be replaced";
        return false;
    }
    return true;   // the old tree goes with the parking folder
}

// The zip library writes a new archive into "<archive>.XXXXXX" beside it and renames it at the
// end; an export that was killed leaves that file behind. Such files of this archive go.
void removeLeftoverTemporaries(const QString& archive)
{
    const QFileInfo target(archive);
    const QString prefix = target.fileName() + ".";
    static const QRegularExpression tail(QStringLiteral("\\A[A-Za-z0-9]{6}\\z"));
    const QDir folder = target.absoluteDir();
    // The name filter is only a rough choice: characters such as [ in the archive's name act as
    // wildcards there. Prefix and tail are therefore tested again; for Pump.zip, Pump.zip.aB3xY9
    // goes and Pump.zip.part-1 stays.
    for (const QFileInfo& fi : folder.entryInfoList({prefix + "??????"}, QDir::Files | QDir::Hidden | QDir::System)) {
        if (fi.isSymLink() || !fi.fileName().startsWith(prefix) || !tail.match(fi.fileName().mid(prefix.size())).hasMatch())
            continue;
        QFile::remove(fi.absoluteFilePath());
    }
}

} // namespace

namespace {
// The main window's file dialogs and status bar and the desktop; the project and the file
// manager are the wiring's.
ArchivePort archiveDefaults()
{
    // today, showInFileManager, closeProject and openProject are not set here, so code that uses
    // them must test them first.
    ArchivePort p;
    p.chooseSaveFile = [](const FileChoice& c) -> std::optional<QString> {
        QString file = QFileDialog::getSaveFileName(kiv::shell::mainWindow(), c.title, c.startFolder + "/" + c.fileName,
                                                    kiv::dialogs::qtNameFilter(c.filter));
        if (file.isEmpty())
            return std::nullopt;
        // Only a name without a suffix gets the default one: Pump becomes Pump.zip, while Pump.v2
        // stays. The export looks for an existing file afterwards, with the completed name.
        if (QFileInfo(file).suffix().isEmpty())
            file += "." + c.defaultExt;
        return file;
    };
    p.chooseOpenFile = [](const FileChoice& c) {
        return kiv::dialogs::chooseOpenFile(kiv::shell::mainWindow(), c.title, c.filter, c.defaultExt, c.startFolder,
                                            c.fileName);
    };
    p.setStatusText = [](const QString& text) { kiv::shell::mainServices().setStatusText(text); };
    p.desktopFolder = [] { return QStandardPaths::writableLocation(QStandardPaths::DesktopLocation); };
    return p;
}
using ArchiveSlot = kiv::state::PortSlot<ArchivePort, archiveDefaults>;
} // namespace

void setArchivePort(ArchivePort port) { ArchiveSlot::set(std::move(port)); }

ArchivePort& archivePort() { return ArchiveSlot::get(); }

cZip& m_cZip()
{
    // Settings and the progress callback stay in this object from one export to the next.
    static cZip z;
    return z;
}

cUnzip& m_cUnzip()
{
    static cUnzip u;
    return u;
}

ZipProgressState& zipProgressState()
{
    // Kept outside the export function because the progress callback captures nothing and reaches
    // the state through this call.
    static ZipProgressState s;
    return s;
}

QString defaultArchiveName(const QString& projectName, const QDate& date)
{
    return projectName + "_" + date.toString("yyyyMMdd") + ".zip";
}

ListingCheck checkListing(cUnzip& u)
{
    ListingCheck c;
    // refusal is the number of the text to show, and the import goes on only if it is 0. The empty
    // listing has to be ruled out first, because entry 1 is read below.
    if (u.FileCount() == 0) {
        c.refusal = 2261;
        return c;
    }
    bool schematic = false;
    for (int32_t i = 1; i <= u.FileCount() && !schematic; ++i)
        schematic = u.Filename(i).contains(".sch");
    if (!schematic) {
        c.refusal = 2260;
        return c;
    }
    const QString folder = kiv::helpers::trimBlanks(u.FileDirectory(1));
    // The first entry speaks for the whole archive here. If it lies in no folder, or directly in
    // src, obj or prm, the project's own folder is missing and there is no name to import under.
    if (folder.isEmpty() || folder == "src" || folder == "obj" || folder == "prm") {
        c.refusal = 2255;
        return c;
    }
    // Only the top folder counts: Pump/src gives Pump.
    c.projectName = folder.contains('/') ? u.FileDirectory(1).section('/', 0, 0) : folder;
    return c;
}

QString foreignEntry(const QStringList& names, const QString& projectName)
{
    // The slash belongs to the prefix, so that for project Pump an entry Pump2/a.sch does not
    // pass. Backslashes become slashes for this comparison only; unsafeEntryName gets the name as
    // stored.
    const QString prefix = projectName + "/";
    for (const QString& raw : names) {
        QString name = raw;
        name.replace('\\', '/');
        const QString why = kiv::zip::unsafeEntryName(raw);
        if (!why.isEmpty())
            return "\"" + raw + "\" " + why;
        if (name != prefix && !name.startsWith(prefix))
            return "\"" + raw + "\" lies outside the folder " + projectName;
    }
    return {};
}

void mProjektexportieren()
{
    QString base;
    QString name;
    if (gProjectOpen) {
        base = gProjectPath;
        name = gProjectName;
    } else {
        QString prompt = T(2262);
        const QString folder = Browse_For_Folder(prompt, gProjectPath);
        if (folder.isEmpty())
            return;
        QString f = QDir::cleanPath(QDir::fromNativeSeparators(folder));
        base = Get_Path_Folder(f);
        name = Get_Path_Name(f);
    }
    const QDate today = archivePort().today ? archivePort().today() : QDate::currentDate();
    FileChoice choice{T(2264), T(2263), "zip", desktop(), defaultArchiveName(name, today)};
    const std::optional<QString> chosen = archivePort().chooseSaveFile ? archivePort().chooseSaveFile(choice) : std::nullopt;
    if (!chosen || chosen->isEmpty())
        return;
    const QString archive = *chosen;

    cZip& z = m_cZip();
    z.setBasePath(base);
    z.ClearFileSpecs();
    // The specs begin with the project's folder, relative to base, so that the entries carry it as
    // their first part, which foreignEntry demands at import.
    for (const char* level : {"/*", "/*/*", "/*/*/*", "/*/*/*/*"})
        z.AddFileSpec(name + level);
    z.setStoreFolderNames(true);
    z.setRecurseSubDirs(true);
    z.setStoreDirectories(true);
    z.setZipFile(archive);

    if (File_Exists(archive)) {
        if (kiv::prompt::msgBox(T(2265) + archive + T(2266), kiv::prompt::YesNoCancel | kiv::prompt::Question,
                                kExportTitle) != kiv::prompt::Yes)
            return;
    }
    ZipProgressState& progress = zipProgressState();
    // Reset before Get_Folder_Files receives expectedTotal, so the callback starts without the
    // message or total of an earlier export.
    progress = ZipProgressState{};
    int32_t folders = 0;
    Get_Folder_Files(base + "/" + name, folders, progress.expectedTotal);
    z.events.Progress = [](int32_t count, const QString& message) {
        if (auto shown = m_cZip_Progress(zipProgressState(), count, message))
            status(*shown);
    };
    z.setIncludeSystemAndHiddenFiles(true);
    // Has to run before z.Zip(), whose own temporary file would match the same pattern.
    removeLeftoverTemporaries(archive);
    z.Zip();

    if (!z.Success()) {
        error(T(2267) + "\n" + progress.lastMessage, kExportTitle);
    } else {
        const QString remark = Copy_To_Clipboard({archive}) ? T(2407) : T(2406);
        // what the archive does not carry is named, so that nobody takes it for the whole project
        QString leftOut;
        if (!z.SkippedEntries().isEmpty())
            leftOut = "\n\n" + T(kExportLeftOutText) + "\n" + z.SkippedEntries().join('\n');
        // The two lists differ in weight: unreadable names replace the success text by the
        // incomplete one, while skipped entries alone are only added below it.
        if (!z.UnreadableNames().isEmpty())
            leftOut += "\n\n" + T(kExportUnreadableText) + "\n" + z.UnreadableNames().join('\n');
        int32_t defaultButton = 2;
        // files left out for their names: the export is not called a success
        const QString lead = z.UnreadableNames().isEmpty() ? T(2341) + archive + T(2342) : T(kExportIncompleteText).arg(archive);
        frmMsgBox::MsgCstm(lead + remark + leftOut + "\n\n" + T(2408), kExportTitle,
                           leftOut.isEmpty() ? 2 : 1, defaultButton,
                           false, false, {}, false, {T(2409), T(2410)});
        if (frmMsgBox::MsgResult == 1 && archivePort().showInFileManager)
            archivePort().showInFileManager(archive);
    }
    // Reached after success and failure alike, so no progress text stays in the status bar.
    status({});
}

int64_t importLimitBytes()
{
    bool ok = false;
    const int64_t v = INI_Read_Key(QStringLiteral("General"), QStringLiteral("ProjectImportMaxMB"), QString())
                          .trimmed()
                          .toLongLong(&ok);
    // A missing, non-numeric, zero, negative or huge setting falls back to 512. A value below 2^40
    // times 2^20 stays under 2^60, so the product fits in int64_t. A setting of 100 gives
    // 104857600 bytes.
    return (ok && v > 0 && v < (int64_t(1) << 40) ? v : kDefaultImportLimitMiB) * kMiB;
}

void mProjekimportieren()
{
    FileChoice choice{T(2254), T(2253), "zip", desktop(), {}};
    const std::optional<QString> chosen = archivePort().chooseOpenFile ? archivePort().chooseOpenFile(choice) : std::nullopt;
    if (!chosen || chosen->isEmpty())
        return;
    const QString root = gProjectPath;

    cUnzip& u = m_cUnzip();
    u.setZipFile(*chosen);
    u.setUseFolderNames(true);
    u.setUnzipFolder(root);
    // Reads the listing on which result(), checkListing, foreignEntry and declaredBytes below
    // depend; the files are extracted later by Unzip().
    u.Directory();
    u.setOverwriteExisting(true);
    if (u.result() != 0) {
        error(T(2259) + "\n" + u.lastError(), kImportTitle);
        return;
    }
    const ListingCheck check = checkListing(u);
    if (check.refusal) {
        error(T(check.refusal), kImportTitle);
        return;
    }
    const QString name = check.projectName;
    const QString foreign = foreignEntry(u.allNames(), name);
    if (!foreign.isEmpty()) {
        error(T(2259) + "\n" + foreign, kImportTitle);
        return;
    }
    // a small archive may unpack to far more: its declared sizes against the limit and the
    // free space first, the written bytes during the extraction
    const int64_t limit = importLimitBytes();
    const int64_t declared = declaredBytes(u);
    if (declared > limit) {
        error(T(2259) + "\n" + T(kImportTooLargeText).arg(mib(declared), mib(limit)), kImportTitle);
        return;
    }
    const QStorageInfo disk(root);
    // Where the free space is unknown, the storage info is invalid or the number negative, and
    // this test is left out.
    if (disk.isValid() && disk.bytesAvailable() >= 0 && declared > disk.bytesAvailable()) {
        error(T(2259) + "\n" + T(kImportNoSpaceText).arg(root, mib(declared), mib(disk.bytesAvailable())),
              kImportTitle);
        return;
    }
    const QString target = root + "/" + name;
    // Asked before the extraction, so that any answer other than Yes ends the import with the
    // existing project unchanged.
    if (Folder_Exists(target)) {
        if (kiv::prompt::msgBox(T(2256) + target + T(2257), kiv::prompt::YesNoCancel | kiv::prompt::Question,
                                kImportTitle) != kiv::prompt::Yes)
            return;
    }

    // extraction into a fresh folder beside the projects; put in place by one rename
    QTemporaryDir fresh(root + "/." + name + ".import-XXXXXX");
    if (!fresh.isValid()) {
        error(T(2259) + "\n" + root + ": " + fresh.errorString(), kImportTitle);
        return;
    }
    u.setUnzipFolder(fresh.path());
    // Declared sizes can be lower than the real ones, so the extraction gets the limit too.
    u.setMaxTotalBytes(limit);
    const bool failed = u.Unzip();
    // Limit and folder are put back before the result is looked at, so that a failed run does not
    // leave them in the shared object either. Unzip() returns true on failure.
    u.setMaxTotalBytes(0);
    u.setUnzipFolder(root);
    if (failed) {
        // the fresh folder goes with everything written into it
        const QString why = u.result() == UNZIP_RESULT_LIMIT
                                ? T(kImportTooLargeText).arg(QStringLiteral(">") + mib(limit), mib(limit))
                                : u.lastError();
        error(T(2259) + "\n" + why, kImportTitle);
        return;
    }
    QString why;
    // foreignEntry has made sure that the entries lie under name, so that one folder is the whole
    // project. It is moved out of fresh before fresh deletes itself.
    if (!putInPlace(fresh.path() + "/" + name, target, why)) {
        error(T(2259) + "\n" + why, kImportTitle);
        return;
    }
    // The extraction stays from here on, whatever stops the opening.
    kiv::prompt::msgBox(T(2258) + target + T(2290), kiv::prompt::OkOnly | kiv::prompt::Information, kImportTitle);
    // checkListing accepted any .sch file, but opening needs the one that bears the project's
    // name. Without it the files stay in place and only the opening is left out.
    if (!File_Exists(target + "/" + name + ".sch")) {
        kiv::prompt::msgBox(T(2291) + name + T(2292), kiv::prompt::OkOnly | kiv::prompt::Information, kImportTitle);
        return;
    }
    if (gProjectOpen) {
        if (archivePort().closeProject)
            archivePort().closeProject();
        // Read again because the project may still be open after the close call; the new one then
        // stays unpacked but is not opened.
        if (gProjectOpen) {
            error(T(2365), kImportTitle);
            return;
        }
    }
    if (archivePort().openProject)
        archivePort().openProject(name);
}

} // namespace kiv::archive

// Export of a project folder into one zip archive and its import into the projects root.
#pragma once

#include "projects/zip/zip_progress.h"
#include "projects/zip/zip_unzip.h"

#include <QDate>
#include <QString>
#include <functional>
#include <optional>

namespace kiv::archive {

// A save or open choice of the main window's common dialog.
struct FileChoice {
    QString title;
    QString filter;        // "Description | pattern"
    QString defaultExt;
    QString startFolder;
    QString fileName;      // proposed name ("" none)
};

// What export and import need above their layer. Defaults: no dialog answers (cancelled),
// no project window.
struct ArchivePort {
    std::function<std::optional<QString>(const FileChoice&)> chooseSaveFile;
    std::function<std::optional<QString>(const FileChoice&)> chooseOpenFile;
    // The first panel of the main window's status bar.
    std::function<void(const QString& text)> setStatusText;
    // The file manager showing the archive's folder with the archive selected.
    std::function<void(const QString& archive)> showInFileManager;
    // frmGrafikprogrammierung: cbClose_Click, then shown with OpenProject.
    std::function<void()> closeProject;
    std::function<void(const QString& projectName)> openProject;
    std::function<QDate()> today;
    std::function<QString()> desktopFolder;
};
void setArchivePort(ArchivePort port);
ArchivePort& archivePort();

// The main window's zip objects and its progress state for the export.
cZip& m_cZip();
cUnzip& m_cUnzip();
ZipProgressState& zipProgressState();

// Proposed archive name: "<project>_yyyymmdd.zip".
QString defaultArchiveName(const QString& projectName, const QDate& date);

// The project name an archive listing gives, or the text id of the refusal (2261, 2260, 2255).
struct ListingCheck {
    int16_t refusal = 0;
    QString projectName;
};
ListingCheck checkListing(cUnzip& unzip);

// Why the archive's entries do not all lie safely under "<projectName>/" ("" when they do).
QString foreignEntry(const QStringList& entryNames, const QString& projectName);

// The most an imported archive may unpack to, in bytes: the setting ProjectImportMaxMB
// (section General, MiB, default 512).
int64_t importLimitBytes();
// "Unpacked, the archive takes %1 MB, more than the limit of %2 MB (...)"; "Too little free
// space in %1: ...%2 MB needed, %3 MB free".
constexpr int16_t kImportTooLargeText = 3860;
constexpr int16_t kImportNoSpaceText = 3861;
// "Not in the archive (symbolic links and special files are not packed):", then one per line.
constexpr int16_t kExportLeftOutText = 4230;
// "Not in the archive: names whose bytes are no characters of this system (not UTF-8) ...",
// then one per line.
constexpr int16_t kExportUnreadableText = 5402;
// "The project was exported to %1, but not whole." (instead of the success text).
constexpr int16_t kExportIncompleteText = 5403;

// The menu commands.
void mProjektexportieren();
void mProjekimportieren();

} // namespace kiv::archive

/*
 * Holds the dialog's choices and changes them without touching a control. Form_Load must run
 * first: it fills the drive list and the two replaceable functions that later handlers call. After
 * that dirPath is the folder that counts, driveIndex is kept in step with it by the drive and path
 * handlers, and tbPath is the text to display. OK stores the database path in gWerksdatenbank_Path
 * and sets closed; Exit just sets closed.
 */
#include "windows/projects/folders/netz_form_state.h"

#include "shell/helpers/file_helpers.h"
#include "shell/prompt/prompt.h"
#include "shell/settings/settings_production.h"
#include "shell/texts/lng.h"

#include <QDir>
#include <QFileInfo>
#include <QStorageInfo>

namespace P = kiv::prompt;

namespace kiv::netzform {

QString firstFactoryDatabase(const QStringList& fileNames)
{
    QStringList sorted = fileNames;
    // The result does not depend on the order given: KIV_B.mdb and kiv_a.MDB yield kiv_a.MDB.
    sorted.sort(Qt::CaseInsensitive);
    for (const QString& n : sorted)
        if (n.startsWith(QLatin1String("KIV"), Qt::CaseInsensitive) && n.endsWith(QLatin1String(".MDB"), Qt::CaseInsensitive))
            return n;
    return {};
}

QStringList folderFiles(const QString& folder)
{
    // The empty name is caught because QDir would take it as the current folder.
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        return {};
    return QDir(folder).entryList(QDir::Files, QDir::Name | QDir::IgnoreCase);
}

QStringList driveRoots()
{
    QStringList roots{QStringLiteral("/")};
    // The root volume is usually reported as well; the contains test keeps it from appearing
    // twice.
    for (const QStorageInfo& v : QStorageInfo::mountedVolumes())
        if (v.isValid() && v.isReady() && !roots.contains(v.rootPath()))
            roots << v.rootPath();
    return roots;
}

QString driveOf(const QString& folder, const QStringList& drives)
{
    QString best = QStringLiteral("/");
    const QString f = QDir::cleanPath(folder);
    for (const QString& d : drives) {
        const QString root = QDir::cleanPath(d);
        // The slash added to the root makes whole folder names match: /mnt/data holds /mnt/data/x
        // but not /mnt/data2. With / also matching, the longer root wins.
        if ((f == root || f.startsWith(root.endsWith(u'/') ? root : root + u'/')) && root.size() > best.size())
            best = d;
    }
    return best;
}

void NetzFormState::Form_Load()
{
    // Functions set before the load are kept.
    if (!homeFolder)
        homeFolder = [] { return QDir::homePath(); };
    if (!driveReadable)
        driveReadable = [](const QString& d) { return QDir(d).isReadable(); };
    drives = driveRoots();
    if (Folder_Exists(gWerksdatenbank_Path))
        dirPath = QDir::cleanPath(gWerksdatenbank_Path);
    else
        dirPath = homeFolder();
    const QString drive = driveOf(dirPath, drives);
    // A drive missing from the list gives -1, which becomes entry 0, the root.
    driveIndex = std::max<int>(0, int(drives.indexOf(drive)));
    tbPath = dirPath;
}

void NetzFormState::drvList_Change(int index)
{
    if (index < 0 || index >= drives.size())
        return;
    const QString drive = drives[index];
    if (!driveReadable(drive)) {
        P::msgBox(QStringLiteral("ERROR : \"") + LNG_Get_Text(2807) + drive + LNG_Get_Text(2808) + u'"', P::Critical,
                  QStringLiteral("DrvList_Change"));
        // The index goes back to the drive of the unchanged folder, so the redraw undoes the
        // choice in the box.
        driveIndex = std::max<int>(0, int(drives.indexOf(driveOf(dirPath, drives))));
        return;
    }
    driveIndex = index;
    // A folder already on the chosen drive is kept. From /mnt/data/x with /mnt/data mounted,
    // choosing / moves to /, as the folder belongs to the longer root.
    if (driveOf(dirPath, drives) != drive)
        dirPath = drive;
    tbPath = dirPath;
}

void NetzFormState::dirList_Change(const QString& folder)
{
    dirPath = folder;
    tbPath = dirPath;
}

void NetzFormState::tbPath_Enter(const QString& typed)
{
    const QString t = typed.trimmed();
    // A folder without plain files is refused just like a missing one, and the state stays as it
    // was.
    if (folderFiles(t).isEmpty()) {
        P::msgBox(LNG_Get_Text(2807) + t + LNG_Get_Text(2808), P::Critical, QStringLiteral("PATH DEFINITION"));
        return;
    }
    dirPath = QDir::cleanPath(t);
    driveIndex = std::max<int>(0, int(drives.indexOf(driveOf(dirPath, drives))));
    tbPath = t;
}

void NetzFormState::b_ok_Click()
{
    // Text typed but not confirmed with Enter is replaced here; the folder in dirPath is the one
    // searched.
    tbPath = dirPath;
    const QString file = firstFactoryDatabase(folderFiles(dirPath));
    if (file.isEmpty()) {
        P::msgBox(LNG_Get_Text(2801) + dirPath + LNG_Get_Text(2802), P::Critical, LNG_Get_Text(2803));
        return;
    }
    // A root such as / already ends in a slash and must not get a second one.
    gWerksdatenbank_Path = (dirPath.endsWith(u'/') ? dirPath : dirPath + u'/') + file;
    closed = true;
}

void NetzFormState::b_Exit_Click() { closed = true; }

} // namespace kiv::netzform

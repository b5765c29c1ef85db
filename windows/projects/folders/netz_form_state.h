// The factory-database folder dialog without its window: the drive list ("/" and the
// mounted volumes), the folder the folder list shows, the typed folder, and the choice of
// the first KIV*.MDB of a folder as the factory database.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>

namespace kiv::netzform {

// The first name matching KIV*.MDB (any case) in listing order (names sorted without
// case); "" when none.
QString firstFactoryDatabase(const QStringList& fileNames);
// The plain files of a folder, sorted without case (empty for a missing folder).
QStringList folderFiles(const QString& folder);
// The drive roots: "/" first, then the mounted volumes, each once.
QStringList driveRoots();
// The drive root a folder lies on (the longest root that holds it).
QString driveOf(const QString& folder, const QStringList& drives);

class NetzFormState {
public:
    QStringList drives;
    int driveIndex = 0;
    QString dirPath;   // the folder list's folder
    QString tbPath;
    bool closed = false;

    // Where a start on drive C: goes, and whether a drive can be read (tests replace them).
    std::function<QString()> homeFolder;
    std::function<bool(const QString& drive)> driveReadable;

    void Form_Load();
    void drvList_Change(int index);
    void dirList_Change(const QString& folder);
    void tbPath_Enter(const QString& typed);
    void b_ok_Click();
    void b_Exit_Click();
};

} // namespace kiv::netzform

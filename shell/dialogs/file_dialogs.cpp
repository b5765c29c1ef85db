// File and folder choices on Qt's dialogs.
#include "shell/dialogs/file_dialogs.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QStringList>

#include <memory>

namespace kiv::dialogs {

// Takes the parts two by two: "Text|*.txt|All|*.*" becomes "Text (*.txt);;All (*.*)". A
// description that already has a parenthesis is kept as it is and its pattern dropped; a last part
// without a partner is left out.
QString qtNameFilter(const QString& filter)
{
    if (!filter.contains('|'))
        return filter.trimmed();   // already a Qt filter ("Text (*.txt *.s19)")
    QStringList parts = filter.split('|');
    QStringList filters;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString desc = parts[i].trimmed();
        QString pattern = parts[i + 1].trimmed();
        filters << (desc.contains('(') ? desc : desc + " (" + pattern + ")");
    }
    return filters.join(";;");
}

QString existingStartFolder(const QString& folder)
{
    const QString f = QDir::fromNativeSeparators(folder.trimmed());
    if (!f.isEmpty()) {
        QString path = QDir::cleanPath(QDir(f).absolutePath());
        // Climbs towards the root: when only /data exists, /data/a/b gives /data, and the path of
        // a file gives its folder. The root is its own parent, which ends the loop.
        while (!path.isEmpty()) {
            if (QFileInfo(path).isDir())
                return path;
            const QString parent = QFileInfo(path).path();
            if (parent == path)
                break;
            path = parent;
        }
    }
    return QDir::homePath();
}

// The caller may delete the dialog; otherwise it lives as long as its parent, and without a parent
// the caller must delete it.
QFileDialog* makeOpenFileDialog(QWidget* parent, const QString& title, const QString& filter,
                                const QString& defaultExt, const QString& startFolder, const QString& fileName)
{
    auto* dlg = new QFileDialog(parent, title, existingStartFolder(startFolder));
    dlg->setObjectName("cdlFileChoice");
    // Set before the other properties, since the option decides which kind of dialog they go to.
    dlg->setOption(QFileDialog::DontUseNativeDialog);
    dlg->setFileMode(QFileDialog::ExistingFile);
    dlg->setAcceptMode(QFileDialog::AcceptOpen);
    const QString filters = qtNameFilter(filter);
    if (!filters.isEmpty())
        dlg->setNameFilter(filters);
    dlg->setDefaultSuffix(defaultExt);
    if (!fileName.isEmpty())
        dlg->selectFile(fileName);
    return dlg;
}

std::optional<QString> chooseOpenFile(QWidget* parent, const QString& title, const QString& filter,
                                      const QString& defaultExt, const QString& startFolder,
                                      const QString& fileName)
{
    // Deleted on return; otherwise each choice would leave a hidden dialog behind for as long as
    // the parent lives.
    std::unique_ptr<QFileDialog> dlg(makeOpenFileDialog(parent, title, filter, defaultExt, startFolder, fileName));
    if (dlg->exec() != QDialog::Accepted || dlg->selectedFiles().isEmpty())
        return std::nullopt;
    return dlg->selectedFiles().first();
}

QString browseForFolder(QWidget* parent, const QString& title, const QString& startFolder)
{
    return QFileDialog::getExistingDirectory(parent, title, existingStartFolder(startFolder),
                                             QFileDialog::ShowDirsOnly | QFileDialog::DontUseNativeDialog);
}

} // namespace kiv::dialogs

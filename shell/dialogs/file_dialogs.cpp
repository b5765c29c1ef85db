// File and folder choices on Qt's dialogs.
#include "shell/dialogs/file_dialogs.h"

#include <QDir>
#include <QFileDialog>
#include <QStringList>

namespace kiv::dialogs {

QString qtNameFilter(const QString& filter)
{
    QStringList parts = filter.split('|');
    QStringList filters;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString desc = parts[i].trimmed();
        QString pattern = parts[i + 1].trimmed();
        filters << (desc.contains('(') ? desc : desc + " (" + pattern + ")");
    }
    return filters.join(";;");
}

std::optional<QString> chooseOpenFile(QWidget* parent, const QString& title, const QString& filter,
                                      const QString& defaultExt, const QString& startFolder,
                                      const QString& fileName)
{
    QFileDialog dlg(parent, title, startFolder);
    dlg.setObjectName("cdlFileChoice");
    dlg.setFileMode(QFileDialog::ExistingFile);
    dlg.setAcceptMode(QFileDialog::AcceptOpen);
    dlg.setNameFilter(qtNameFilter(filter));
    dlg.setDefaultSuffix(defaultExt);
    if (!fileName.isEmpty())
        dlg.selectFile(fileName);
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty())
        return std::nullopt;
    return dlg.selectedFiles().first();
}

QString browseForFolder(QWidget* parent, const QString& title, const QString& startFolder)
{
    return QFileDialog::getExistingDirectory(parent, title, startFolder);
}

} // namespace kiv::dialogs

// The platform's file and folder choices, as the main window's common dialogs use them.
#pragma once

#include <QString>
#include <optional>

class QFileDialog;
class QWidget;

namespace kiv::dialogs {

// "Description | pattern" pairs (several joined by "|") as a Qt name filter list.
QString qtNameFilter(const QString& filter);

// The folder itself when it exists, else its nearest existing parent, else the home folder.
QString existingStartFolder(const QString& folder);

// The program's open-file dialog, set up but not shown: Qt's own dialog (so its texts follow
// the program's language), the filter converted, the start folder an existing one.
QFileDialog* makeOpenFileDialog(QWidget* parent, const QString& title, const QString& filter,
                                const QString& defaultExt, const QString& startFolder, const QString& fileName);

// An existing file; nullopt when cancelled.
std::optional<QString> chooseOpenFile(QWidget* parent, const QString& title, const QString& filter,
                                      const QString& defaultExt, const QString& startFolder,
                                      const QString& fileName);

// A folder; "" when none was chosen.
QString browseForFolder(QWidget* parent, const QString& title, const QString& startFolder);

} // namespace kiv::dialogs

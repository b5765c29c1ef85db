// The platform's file and folder choices, as the main window's common dialogs use them.
#pragma once

#include <QString>
#include <optional>

class QWidget;

namespace kiv::dialogs {

// "Description | pattern" pairs (several joined by "|") as a Qt name filter list.
QString qtNameFilter(const QString& filter);

// An existing file; nullopt when cancelled.
std::optional<QString> chooseOpenFile(QWidget* parent, const QString& title, const QString& filter,
                                      const QString& defaultExt, const QString& startFolder,
                                      const QString& fileName);

// A folder; "" when none was chosen.
QString browseForFolder(QWidget* parent, const QString& title, const QString& startFolder);

} // namespace kiv::dialogs

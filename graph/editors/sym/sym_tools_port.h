// What the symbol-file menu tools need above their layer: the main window's open dialog.
#pragma once

#include <QString>
#include <functional>
#include <optional>

namespace kiv::sym {

// One choice of the main window's open-file dialog.
struct SymFileChoice {
    QString title;
    QString filter;      // "Description | pattern"
    QString defaultExt;
    QString startFolder;
};

// Default: no dialog (every choice cancelled).
struct SymToolsPort {
    // An existing file, or nullopt when the user cancelled.
    std::function<std::optional<QString>(const SymFileChoice&)> chooseOpenFile;
};
void setSymToolsPort(SymToolsPort port);
SymToolsPort& symToolsPort();
void resetSymToolsPort();

// The chosen file through the port; nullopt when cancelled or nothing is bound.
std::optional<QString> chooseSymToolFile(const SymFileChoice& choice);

} // namespace kiv::sym

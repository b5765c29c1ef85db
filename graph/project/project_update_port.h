// What the project update needs of the windows: the status display of the graphical-
// programming window, the log viewer, opening a file with its program, and whether the
// system's message box is on screen.
#pragma once

#include <QString>
#include <functional>

namespace kiv::graph {

struct ProjectUpdatePort {
    std::function<void(const QString& text)> appendStatusLine; // lStatusDisplay + text + CR LF
    std::function<bool()> graphWindowOpen;                     // the graphical-programming window is loaded
    std::function<void(const QString& path)> showLogFile;      // the log viewer, closed first when open
    std::function<void(const QString& path)> openFileWithProgram;
    std::function<bool()> systemBoxOnScreen;                   // frmMsgBox is visible
};
void setProjectUpdatePort(ProjectUpdatePort port);
ProjectUpdatePort& projectUpdatePort();
void resetProjectUpdatePort();

} // namespace kiv::graph

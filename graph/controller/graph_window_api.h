// The public operations of the graphical-programming window that other windows and
// commands call: open a project, close it, and whether one is open.
#pragma once

#include <QString>
#include <cstdint>

namespace kiv::graphwin {

// Results of OpenProject.
enum OpenResult : int16_t {
    kOpened = 0,   // the project is open (also when its symbol file could not be read)
    kStopped = 1,  // nothing opened: dialog cancelled, rename or overwrite refused, module type not created
    kFailed = 4,   // nothing opened: the databases could not be read (a message said so)
};

// OpenProject of frmGrafikprogrammierung: shows the window (created on first use), then opens
// the project. projectName "" asks for the schematic with the open dialog; a name opens the
// folder gProjectPath/<name>; a full path of a schematic (…/N.sch) or of a project folder
// opens that. A project open before is closed in the window first.
int16_t OpenProject(const QString& projectName);

// cbClose_Click of frmGrafikprogrammierung, the close-project command: closes EAGLE first
// when it runs (waiting for its end while window events run). True when no project is open
// afterwards; false when EAGLE refused to close and the project stays open.
bool cbClose_Click();

// A project is open in the window (gProjectOpen).
bool projectOpen();

} // namespace kiv::graphwin

// Starting EAGLE on the open project with the system's settings, script, project line and
// ULP files; finding its window; closing it and cleaning up after it.
#pragma once

#include <QString>
#include <cstdint>
#include <functional>

// 0 EAGLE was started (its window is looked for in timer steps afterwards); 4 refused or failed.
int16_t StartEagle();
// 0 cleaned up; 6 EAGLE still runs (nothing done).
int16_t Eagle_Cleanup();
// 0 EAGLE is not running; 6 it could not be closed; 3 the close runs in timer steps and
// done receives 0 or 6 at its end.
int16_t Close_Eagle_TaskID(std::function<void(int16_t)> done = {});
// True while a process with this id exists (a zombie counts as ended).
bool Is_Process_Running(int64_t pid);
// -1 above all other windows, 0 back among them, other values raised; true when placed.
bool Set_Window_TopMost(int64_t window, int16_t topmost);
// Offers to keep edits of the decoded ULP files in the folder and deletes them: 0 done or
// skipped while it already runs, 6 an unexpected failure was reported or a kept edit could
// not be coded into its .def file (the decoded file then stays).
int16_t Check_inc_ulp_Change(const QString& folder);

namespace kiv::graph {
// The programs folder of the system's ULP files, script and settings template.
QString eagleProgramsFolder();
// The title text of EAGLE's control panel window.
QString eagleWindowTitle();
// Whether the window search after a start or a close sequence is still running.
bool eagleWindowSearchRunning();
bool eagleCloseRunning();
// The end of the session state (timers stopped).
void resetEagleSession();
}

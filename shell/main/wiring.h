// The program's wiring place: every port a lower layer offers to a higher one is bound here,
// once, before the main window loads. Tests bind what they need through the same ports.
#pragma once

namespace kiv::wiring {

// Binds every port of the program.
void wireProgram();
// The self-update, the version check and the bit-timing calculator.
void wireShellWindows();
// Script runs: the system window, the download hand-over and command-line runs.
void wireScripts();
// The project archive commands (export, import).
void wireProjects();
// The module data, Velk and parameter-mask windows behind their show functions, and what
// they use of the main window.
void wireServiceWindows();

} // namespace kiv::wiring

// The prompt requests and the shows of unbuilt windows, which only tests look at; the
// program keeps none of them. The test mains install the recorders.
#pragma once

#include "shell/prompt/prompt.h"
#include "shell/windows/window_id.h"

#include <vector>

namespace kivtest {

// Every message box, custom box and input request, oldest first; the list lives until a
// test clears it.
void installPromptRecorder();
const std::vector<kiv::prompt::Request>& promptHistory();
void clearPromptHistory();

// How often a window not built yet, or held by a placeholder, was asked to show; the counts
// go back to 0 with the window registry's reset.
void installWindowShowRecorder();
int notBuiltShowCount(kiv::windows::Window w);
// Binds a placeholder: the window counts as built, a show is only counted.
void setWindowPlaceholder(kiv::windows::Window w);

} // namespace kivtest

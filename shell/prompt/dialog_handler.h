// The interactive handler of the prompt service: a new dialog object for every request.
#pragma once

#include "shell/prompt/prompt.h"

namespace kiv::prompt {

// Shows the dialog of the request (plain box, the system's own box, hidden-text prompt
// or input box) modally over the active window and returns what was answered.
Answer showDialog(const Request& request);

// Makes the prompt service show real dialogs outside batch runs.
void installDialogs();

} // namespace kiv::prompt

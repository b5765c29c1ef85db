// The platform's plain message box and one-line input box.
#pragma once

#include "shell/prompt/prompt.h"

#include <optional>

class QWidget;

namespace kiv::dialogs {

// Shows a plain box with the buttons, icon and default button of request.style;
// returns a kiv::prompt::Result.
int showPlainBox(const kiv::prompt::Request& request, QWidget* parent);

// Shows a one-line input box; nullopt when cancelled, the text (maybe empty) when confirmed.
std::optional<QString> showInputBox(const kiv::prompt::Request& request, QWidget* parent);

} // namespace kiv::dialogs

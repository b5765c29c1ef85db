// Message boxes of the module requests, shown only outside silent and command-line modes.
#pragma once

#include <QString>

namespace kiv::protocol {

// True when no module request may show a box (gSilentMode, gFlashCmdMode or quiet).
bool boxesSuppressed(bool quiet);
// Error box (critical icon, OK) with the title, unless suppressed.
void showModuleError(const QString& text, const QString& title, bool quiet);

} // namespace kiv::protocol

// Plain rules of the script window's controls.
#pragma once

#include <QString>
#include <cstdint>

namespace kiv::scripts {

// True when the last four characters of the path, upper-cased, are ".S19".
bool isS19Path(const QString& path);
// The access word that shows the maintenance buttons: the installation setting
// Scripts/AccessWord, "macro-keeper" when it is not set.
QString scriptsAccessWord();
// The whole path box equals the access word (case counts).
bool isAccessWord(const QString& pathBox);

} // namespace kiv::scripts

// Writes the Line of every entry of gScript_Commands, one per line with CR LF, into the
// file (replaced atomically). 0, or 4 with the failure shown in an error box.
int16_t Save_New_Script(const QString& path);

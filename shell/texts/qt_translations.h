// Qt's own texts (file dialog, standard buttons) in the language of the run.
#pragma once

#include <QString>
#include <cstdint>

namespace kiv::texts {

// Installs the qtbase translation of the language (1 German; 2 English needs none) and
// removes the one installed before. False when the translation file is not there.
bool installQtTranslations(int16_t lngId);
// The folder the qtbase translations are read from.
QString qtTranslationsFolder();

} // namespace kiv::texts

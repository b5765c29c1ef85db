// The forbidden characters and reserved words of the name checks.
#pragma once

#include <QStringList>

// Fills the tables once at start-up.
void Init_Name_Check_Tables();

namespace kiv::codegen {
QStringList& forbiddenNameCharacters();
QStringList& reservedWords();
}

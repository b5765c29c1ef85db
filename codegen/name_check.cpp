#include "codegen/name_check.h"

namespace kiv::codegen {
QStringList& forbiddenNameCharacters()
{
    static QStringList list;
    return list;
}
QStringList& reservedWords()
{
    static QStringList list;
    return list;
}
} // namespace kiv::codegen

void Init_Name_Check_Tables()
{
    // The tables are filled with the name checks themselves.
    kiv::codegen::forbiddenNameCharacters().clear();
    kiv::codegen::reservedWords().clear();
}

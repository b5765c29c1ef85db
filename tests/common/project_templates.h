// The template tree of a controller family below a graph folder's _code (sources, library,
// linker file, the empty schematics), as the project folder services read it.
#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>

namespace kivtest {

// The template user_code.c / user_code.h lines (anchor late enough).
QStringList templateUserCodeC(const QString& mark = QString());
QStringList templateUserCodeH(const QString& mark = QString());

// Lines in Windows-1252, each ended by CR LF; the folder is made. False when not written.
bool writeCp1252Lines(const QString& path, const QStringList& lines);

// The templates of a family with that library version below code (= <graph folder>/_code).
// False for an unknown family or a file that could not be written.
bool writeFamilyTemplates(const QString& code, int16_t family, int version);

} // namespace kivtest

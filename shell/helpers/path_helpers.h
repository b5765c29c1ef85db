// Path splitting for paths with "\" or "/" separators, and two small text helpers.
#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>

// Splits at the last "\" (only "\" counts): folder gets the part before it and is left
// unchanged when there is none; name gets the part after it, or the whole trimmed path.
void Split_Path(const QString& path, QString& folder, QString& name);
// The folder part: the separator is "/" when the path holds one, else "\"; one trailing
// separator is dropped first; "" when no separator is left.
QString Get_Path_Folder(const QString& path);
// The last component ("" for a path ending in its separator).
QString Get_Path_Name(const QString& path);

// The elements joined by the separator followed by one blank.
QString Join_Array_Text(const QStringList& items, const QString& separator);
// Name of a module stop status; other values give their decimal number.
QString Stop_Status_Text(uint8_t status);

namespace kiv::helpers {
// The text without leading and trailing blanks (only the blank character counts).
QString trimBlanks(const QString& text);
// A stored path as this file system has it: exact first, then with "\\" read as "/" and
// each component matched without regard to case. The path itself when no file matches.
QString resolveStoredPath(const QString& path);
}

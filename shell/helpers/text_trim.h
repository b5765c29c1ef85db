// Small text functions used across the program.
#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>

// The last width characters of "00000000" followed by text.
QString Hex8(const QString& text, int16_t width);
// The text without characters of code 32 or less at its start and end.
QString Trim_Ctrl(const QString& text);
// The text before its first NUL character.
QString Trim_Nul(const QString& text);
// The pattern with %1 … %9 replaced by the arguments, at most max characters long: when it
// is longer, the arguments are shortened, the last one first, each ending in "..." (the
// pattern's own words are kept whole; a pattern longer than max alone comes back unfitted).
QString Fit_Args(const QString& pattern, const QStringList& args, qsizetype max);

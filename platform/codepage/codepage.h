// Windows-1252 ("ANSI") and CP850 (OEM) text to and from QString.
#pragma once

#include <QByteArray>
#include <QString>

namespace kiv::codepage {

// Bytes in Windows-1252 to text. The five bytes without a character (0x81, 0x8D, 0x8F,
// 0x90, 0x9D) become the control characters of the same value, so every byte survives.
QString fromCp1252(const QByteArray& bytes);
// Text to Windows-1252; a character the code page lacks becomes '?'.
QByteArray toCp1252(const QString& text);

// Bytes in CP850 to text; 0x00..0x7F are ASCII.
QString fromCp850(const QByteArray& bytes);
// Text to CP850; a character the code page lacks becomes '?'.
QByteArray toCp850(const QString& text);

// True when every character of text has a byte in the code page.
bool fitsCp1252(const QString& text);
bool fitsCp850(const QString& text);

} // namespace kiv::codepage

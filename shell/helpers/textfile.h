// Whole text files as line lists: "ANSI" (Windows-1252) text with CR LF line ends.
#pragma once

#include <QString>
#include <QStringList>

// Reads the file's lines (line ends CR LF, LF or a lone CR removed). 0, or 4 when the file
// does not exist or holds no line; the list then holds one empty line.
int Read_Textfile(const QString& path, QStringList& lines);

// Replaces the file by the lines, each followed by CR LF, in Windows-1252. 0, or 4 when the
// list is unallocated (null) or the path fails the path test. textFileFlag 0: any extension
// of at least three letters, digits or blanks; non-zero: "txt" or "log" only.
int Save_Textfile(const QString& path, const QStringList* lines, int textFileFlag);

// Whether the text is a full file path: a drive ("X:") or "\" start and "\" elements, or
// "/" elements; elements of letters, digits, "_", "-", blanks, "." and umlauts ("." and ".."
// alone refused); the extension "txt"/"log" with textFileOnly, else three or more letters,
// digits or blanks. Case is ignored.
bool Check_Path_Name(const QString& path, bool textFileOnly);

namespace kiv::textfile {
// The path test of Save_Textfile (Check_Path_Name).
bool pathAccepted(const QString& path, int textFileFlag);
// Splits decoded text into lines at CR LF, LF and lone CR; a last line end adds no line.
QStringList splitLines(const QString& text);
}

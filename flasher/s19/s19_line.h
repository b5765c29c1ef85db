// One S-record line: its checksum and its check, which also decodes the record's bytes.
#pragma once

#include <QString>

// Checksum of the hex text of count, address and data (no type, no checksum): the ones'
// complement of the low byte of the byte sum, as two upper-case hex digits. An odd last
// character is ignored.
QString s19_Checksum(const QString& hex);

// Checks a record line against the record type ("S0", "S1", ... or "" for any).
// Not repairing (repair 0): 0 with outText = the characters of the non-zero address and data
// bytes, or 6 with outText = the message; the checksum digits count by their value, in either
// case. Repairing (repair 1): a missing or wrong checksum
// is put right in line; outText = the line; 7 when repaired, 0 when already valid, 6 invalid.
int s19_Check_Line(QString& line, QString& outText, const QString& recordType, int repair);

namespace kiv::s19 {
// Value of two hex digits (either case) at pos, or -1.
int hexByteAt(const QString& text, int pos);
// Whether a record line of ASCII characters passes the line check of any record type
// without repair, hex digits of either case counted by value (as the check of the line in
// upper case): the common valid line costs no text. false for any other line, which the
// line check itself then judges.
bool recordLineValid(const char* line, qsizetype n);
bool recordLineValid(QStringView line);

// The one rule for a line of an S19 file, which every reader and the merge follow: white
// space (blank, tab, CR, LF, VT, FF) at either end does not count; a line left empty is
// passed over, one that starts with "S" (either case) and a digit is a record of that type,
// and any other line refuses the file, named with its number (never dropped in silence).
enum class LineKind { Empty, Record, Other };
bool isLineBlank(unsigned c);
QStringView trimmedLine(QStringView line);
LineKind lineKind(QStringView trimmed);
LineKind lineKind(const char* trimmed, qsizetype n);
// The refusal's words for a line that is no record: "no S-record: " + the line (cut short).
QString noRecordText(QStringView line);
}

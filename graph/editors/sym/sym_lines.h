// The line functions of the symbol-file reader: one line (or value) in, one piece out.
#pragma once

#include "projectdb/FKT_DB/fkt_db.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

// The section name of a "{...}" line: from its second character up to the first "}".
QString getSymSection(const QString& line);
// The block name of a "[...]" line; one warning box per character other than a digit,
// a letter A-Z/a-z or "_" (the character stays in the name).
QString getSymBlockName(const QString& line);
// "enum" for a line starting "enum ", else the text before the first "=" ("" without one).
QString getSymKey(const QString& line);
// Everything after the first "=", or "".
QString getSymValue(const QString& line);
// The text after the first "//", blanks removed at both ends; "" without one.
QString getSymComment(const QString& line);
// The bus named by the ";" entries of an identifier comment: "CAN_BUS_0".."CAN_BUS_4".
QString getSymCanBus(const QStringList& entries);
// Token 0..3 of a data point value: name, type, start, length ("" past the end).
QString getSymVarToken(const QString& value, int token);
// Token 1..4 of a multiplexer value: name, start, length, value ("" when missing).
QString getSymMuxToken(const QString& value, int token);
// 1 when "-" + letter is a word of its own (between blanks or tabs) in the line's flag
// part, else 0.
int16_t getSymFlag(const QString& line, QChar letter);
// "HEX" when "-h" is a word of its own in the line's flag part, else "DEC".
QString getSymOutputFormat(const QString& line);
// The value of option "/<letter>:"; when absent "1" for "f", the factor's decimal places
// for "p", else "".
QString getSymOption(const QString& line, QChar letter);
// A picture value as a string indexed by bit number ("-" where nothing stands).
QString getSymPictureBits(const QString& picture);
// One record per run of equal characters other than "-", in bit order: the character as
// name, bit_start, bit_length.
std::vector<CAN_DP_STR> getSymPictureSignals(const QString& bits, int16_t& count);
// Builds one enumeration from its joined text; false after a fault (reported in a box, the
// members read before it kept). prefix > 0 puts the enumeration name's last part in front.
bool getSymEnum(const QString& text, ENUM_STR& record, int16_t prefix);

namespace kiv::sym {
// The flag part of a data point line, up to its first "/": for a "Var" line what follows the
// name, for a letter line what follows the TAB after the name.
QString symFlagPart(const QString& line);
// The text with blanks (not tabs) removed at both ends.
QString trimBlanks(const QString& text);
// A member name turned into a unique identifier (gSymEnumNames gets it).
QString symEnumMemberName(const QString& raw, const QString& enumName, int16_t prefix);
// Bit number of picture position p (left to right: bit 7 of byte 0 first).
inline int pictureBit(int position) { return 8 * (position / 8) + 7 - position % 8; }
} // namespace kiv::sym

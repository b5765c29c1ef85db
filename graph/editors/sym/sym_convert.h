// The two symbol-file conversions: the direction swap and enumerations from a C header.
#pragma once

#include <QString>
#include <cstdint>
#include <optional>

// Copies source to target with "{SEND}" and "{RECEIVE}" exchanged, plus one empty line at
// the end. 0 written, 4 otherwise (reported; an old target stays as it was).
int16_t CreateSymDirChange(const QString& source, const QString& target);

// Name and value of a "#define " or "#ifndef " line: 6 neither, 7 a name without value,
// 0 name and value, 8 a value outside 32 bits. Values are C literals (0x.., octal, U/L
// suffixes), else read as the symbol files read numbers.
int16_t getSymDefine(const QString& line, QString& name, int32_t& value);

// Writes header + ".sym" with the header's constants and enumerations. 0 written or nothing
// to convert (message 3116); 4 when the header does not exist or a line is faulty.
int16_t CreateEnumSymFile(const QString& header);

namespace kiv::sym {
// A C integer literal (sign, 0x.., octal, decimal, U/L suffixes); nullopt when the text is
// none or beyond 32 bits (hexadecimal and octal up to 0xFFFFFFFF wrap to negative values).
std::optional<int32_t> cLiteral(const QString& text);
} // namespace kiv::sym

// The main menu's symbol-file tools: the direction swap, the enumeration converter and the
// C tables from a symbol file alone.
#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

// The menu commands (no arguments; file choices start in gProjectFolder).
void mSymbolconvertPCAN();
void mEnumConvert();
void mSymbolconvert();

namespace kiv::sym {

// The module's CAN buses asked for: empty with one baud-rate definition or none; bus 0
// for a mask of 1 or less; else each set bit 0..4 in ascending order.
std::vector<int16_t> symConvertBusList(const QString& hwCanMask, int definitionCount);
// Per project bus row the index of the last module definition with the same trimmed
// baud-rate name, 6 when none matches.
std::vector<int16_t> symConvertProposals();
// The questions an answer raises (none: accepted), in the order shown.
QStringList symConvertAnswerQuestions(const QString& answer, int busCount);

} // namespace kiv::sym

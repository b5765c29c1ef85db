// Merging a bootloader and an application S19 file into one file for one controller type.
#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>

// Merge types.
enum MergeType : int16_t { MERGE_HCS08 = 0, MERGE_HCS12X = 1, MERGE_AW8A = 2 };

// The filler record inserted once in HCS12X merges (32 bytes at 0x4000).
inline constexpr const char* kMergeFillerRecord =
    "S1234000697267656E6477617320736368F66E65732073746568742068696572000000002E";

// 1 when a line starts "S2" or "S3"; else 2 for at most 200 lines; else 0.
int16_t Merge_S19_Guess_Type(const QStringList& appLines);
// The merged lines of the type; nothing when either list is empty. The result is a file
// that strict S-record readers take: the header records first (each file's once, the
// application's before the bootloader's; an empty one when neither has any), the data records by address with no byte given twice,
// no count record, and one termination record last (the bootloader's, else the
// application's). Records are taken and written without white space at either end. 0; 1
// with errText (and nothing merged) when two records give one address different data, a data
// record is not valid, or a line of either file is neither empty nor a record.
int16_t Merge_S19_Lines(int16_t mergeType, const QStringList& blLines, const QStringList& appLines,
                        QStringList& merged, QString* errText = nullptr);
// Appends the bootloader lines the type takes; count follows the list.
void Merge_S19_Add_Bootloader(int16_t mergeType, const QStringList& blLines, QStringList& merged, int32_t& count);

namespace kiv::s19tools {
// Address of an application line: S1 4, S2 6, S3 8 hex digits; 0 for other types.
uint32_t mergeLineAddress(const QString& line);
// Address of a bootloader line: always the 4 hex digits from the fifth character.
uint32_t mergeBootloaderAddress(const QString& line);
}

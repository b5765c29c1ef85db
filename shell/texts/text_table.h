// The compiled text table: one entry per text id, sorted by id.
#pragma once

#include <cstdint>

namespace kiv::texts {

struct TextEntry {
    int id;
    const char* de; // UTF-8
    const char* en; // UTF-8
};

extern const TextEntry kTextTable[];
extern const int kTextCount;
// kTextIndex[id] is the entry's position in kTextTable, -1 without a text; ids 0..kTextMaxId.
extern const int kTextMaxId;
extern const int16_t kTextIndex[];

} // namespace kiv::texts

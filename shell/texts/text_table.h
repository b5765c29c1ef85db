// The compiled text table: one entry per text id, sorted by id.
#pragma once

namespace kiv::texts {

struct TextEntry {
    int id;
    const char* de; // UTF-8
    const char* en; // UTF-8
};

extern const TextEntry kTextTable[];
extern const int kTextCount;

} // namespace kiv::texts

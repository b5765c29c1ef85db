// Settings files in the private-profile format: [Section] and Key=Value lines, Windows-1252.
#pragma once

#include <QString>
#include <optional>

namespace kiv::ini {

// Longest value a read returns; longer values are cut.
constexpr int kMaxValueLength = 1023;

struct WriteResult {
    bool ok = false;
    QString error; // why the write failed; empty on success
};

// The value of the key, trimmed, one pair of surrounding quotes removed and cut to
// kMaxValueLength characters; nullopt when the file, the section or the key is absent.
// Sections and keys are found regardless of letter case.
std::optional<QString> readKey(const QString& path, const QString& section, const QString& key);

// Reads like readKey and gives fallback when the key is absent.
QString readKey(const QString& path, const QString& section, const QString& key,
                const QString& fallback);

// Sets one key: an existing key keeps its place and spelling; a new key is appended to its
// section, a new section to the end of the file; a missing file is created. nullopt deletes
// the key. The file is re-read and replaced atomically under a lock, so keys written meanwhile
// by another process survive.
WriteResult writeKey(const QString& path, const QString& section, const QString& key,
                     const std::optional<QString>& value);

} // namespace kiv::ini

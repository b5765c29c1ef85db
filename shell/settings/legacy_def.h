// The binary settings file of older versions (program name + ".def"): its 1387-byte
// record read into the settings variables, and its one-time migration to the INI file.
#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>

// Size of the legacy record in bytes.
inline constexpr int kLegacyDefRecordSize = 1387;

// Reads the legacy file into the settings variables: 0 read; 4 missing, empty, too short
// or unreadable (a missing file sets the values it stands for).
int16_t Read_Config_DEF(const QString& path);

namespace kiv::settings {
// Migrates the legacy file when it exists: reads it, writes every key, keeps the file as
// path + ".bak" (an older backup replaced) and removes it. True when a file was migrated.
bool migrateLegacyDef(const QString& path);
// The legacy file of this run (program folder + gDefFileName).
QString legacyDefPath();
} // namespace kiv::settings

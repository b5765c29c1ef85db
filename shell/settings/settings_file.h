// The settings file: the writer Save_Config_INI and the key access (the reader Read_Config:
// settings_read.h; the variables: one header per section, settings_flasher.h …).
#pragma once

#include <QString>
#include <cstdint>
#include <optional>

// Writes one key by name, or every key for "SetItAll": 0 written, 4 failed or nothing written.
// Unless silent is non-zero a failure is shown as text 2581 followed by the key name.
int16_t Save_Config_INI(const QString& key, int16_t silent = 0);

// One value of the settings file: 0 written, 4 failed. std::nullopt deletes the key (any
// QString, also a null one, is written as text).
int16_t INI_Write_Key(const QString& section, const QString& key, const std::optional<QString>& value);
// The value of the key, or defaultValue when the key or the file is absent.
QString INI_Read_Key(const QString& section, const QString& key, const QString& defaultValue);

// The settings file of this run (program folder + the settings file name).
QString INI_File_Path();

// The list text of a client-slot field: "ApiNetName", "ApiDeviceName", "ApiActive", "ApiReconnect".
QString Api_Array_To_INI_Text(const QString& key);

namespace kiv::settings {
// The box of a failed write: text 2581 followed by the key name.
void showWriteFailure(const QString& key);
// The settings file name the program uses: the update copy (program name ending in ".upd")
// shares the main program's file.
QString mainIniFileName(const QString& iniFileName, const QString& exeBaseName);
// Every settings variable back to its program default (tests).
void resetSettings();
}

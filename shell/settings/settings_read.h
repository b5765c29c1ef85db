// The start-up read of the settings file into the settings variables, with the instance
// slot taken, an older binary file migrated and the production's databases located.
#pragma once

#include <QString>
#include <cstdint>

// Reads every setting at start-up (takes the program instance slot as well); a missing
// settings file is created with every key.
void Read_Config();

// The value of FlashCmdWatchdog in the settings file; the default when absent or invalid.
int32_t Read_Flash_Cmd_Watchdog();

// Reads every key from the file at path: 0 all read; 4 the file was missing (then created)
// or a read failed.
int16_t Read_Config_INI(const QString& path);

// Stores the first list entry into that field of client slot 0; 6 when text is empty, else 0.
int16_t INI_Text_To_Api_Array(const QString& key, const QString& text);

// One registry value read or written (the CAN-API 2 net definitions and other callers).
#pragma once

#include <QString>
#include <QVariant>
#include <cstdint>

// 0 when the value was read, else the registry's error code. A text comes back with its
// NUL and one blank after it; a 32-bit number as int; other types leave value unchanged.
int32_t Reg_Read_Value(int32_t& rootKey, const QString& subKey, const QString& valueName, QVariant& value,
                       int16_t accessFlags);
// Writes an integer as a 32-bit number and a text as a text into an existing key; other
// variants write nothing. 0, else the registry's error code of the open or of the write.
int32_t Reg_Write_Value(int32_t rootKey, const QString& subKey, const QString& valueName, const QVariant& value,
                        int16_t accessFlags);

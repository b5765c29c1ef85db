// Writing the shared CAN tables as a CAN symbol file.
#pragma once

#include <QString>
#include <cstdint>

// Writes gCAN_Block and gCAN_DP (visible rows) as a symbol file: format 0 version 3.1,
// format 1 version 5.0. 0 when the file was written; 4 after a refusal or a failure
// (reported in a box; an old file at path stays as it was). gMcuFamilyIndex 4 and 5 add the
// bus comment to the identifier lines. No table is changed.
int16_t ExportSymFile(const QString& path, int16_t format);

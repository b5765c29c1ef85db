// The migration of a project's user_code.c / user_code.h into a newer library version.
#pragma once

#include <QString>
#include <cstdint>

// Kind 1 user_code.c, 2 user_code.h. Not built yet: leaves the file as it is and gives 6.
int16_t Update_Usercode_File(const QString& path, int16_t oldLibVersion, int16_t kind);

// The library check of an opened project: whether its sources and databases are behind the
// program's, the update offer (refused by lock.txt), the migration hint and bak/ pruning.
#pragma once

#include <QString>
#include <cstdint>

// 0 the project was updated, 7 the user declined, 6 otherwise (nothing due, locked, failed,
// or the system's box already on screen). forced is 1 for the update button.
int16_t Check_Library_Version(const QString& projectFolder, int16_t& forced);

// The hint that user_code.c / user_code.h were migrated; "" when neither was.
QString Show_Usercode_Update_Info(int16_t leadingBreak);

// Counts the openings since the last update in bak/counter.txt and removes bak/ at the
// opening that finds 5 or more. Always 6.
int16_t Check_Update_bak_Folder(const QString& projectFolder);

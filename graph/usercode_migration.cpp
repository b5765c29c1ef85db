/*
 * Placeholder that ignores all three arguments, does nothing and returns 6.
 */
#include "graph/usercode_migration.h"

int16_t Update_Usercode_File(const QString&, int16_t, int16_t) { return 6; }

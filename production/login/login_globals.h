// The operator list of the login and the badge change in production.
#pragma once

#include "shell/records/user_str.h"

#include <vector>

// The operators with a production level, ascending by UserID (Read_Users mode 1).
extern std::vector<USER_STR> gUserList;
// True once the list was read (a failed read leaves it false).
extern bool gUserListLoaded;

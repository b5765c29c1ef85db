#include "production/login/login_globals.h"

std::vector<USER_STR> gUserList;
bool gUserListLoaded = false;

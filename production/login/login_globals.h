// The operator list of the login and the badge change in production.
#pragma once

#include "records/user_str.h"
#include "platform/state/global_list.h"

#include <vector>

// gUserList: the operators with a production level, ascending by UserID (Read_Users mode 1).
// gUserListLoaded: true once the list was read (a failed read leaves it false).
using UserStrList = std::vector<USER_STR>;
#define KIV_LOGIN_GLOBALS(X) \
    X(UserStrList, gUserList)   \
    X(bool, gUserListLoaded, false)
KIV_DECLARE_GLOBALS(KIV_LOGIN_GLOBALS)

namespace kiv::production {
void resetLoginGlobals();
}

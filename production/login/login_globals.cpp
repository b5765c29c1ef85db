/*
 * Defines the operator list with its loaded flag and their reset.
 */
#include "production/login/login_globals.h"

KIV_DEFINE_GLOBALS(KIV_LOGIN_GLOBALS)

namespace kiv::production {
KIV_GLOBALS_RESET(KIV_LOGIN_GLOBALS, resetLoginGlobals)
}

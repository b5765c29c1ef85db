// Definitions of the shared variables of the script language.
#include "scripts/script_command.h"

KIV_DEFINE_GLOBALS(KIV_SCRIPTS_GLOBALS)

KIV_GLOBALS_RESET(KIV_SCRIPTS_GLOBALS, resetScriptsGlobals)

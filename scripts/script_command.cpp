// Definitions of the shared variables of the script language.
#include "scripts/script_command.h"

KIV_DEFINE_GLOBALS(KIV_SCRIPTS_GLOBALS)

void resetScriptsGlobals() { KIV_RESET_GLOBALS(KIV_SCRIPTS_GLOBALS) }

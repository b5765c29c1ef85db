/*
 * Expands one variable list into definitions, reset and default check, so a new list entry joins
 * all three together.
 */
#include "flasher/download/download_globals.h"

KIV_DEFINE_GLOBALS(KIV_DOWNLOAD_GLOBALS)

namespace kiv::download {

void resetDownloadGlobals()
{
    KIV_RESET_GLOBALS(KIV_DOWNLOAD_GLOBALS)
}

namespace {
bool downloadGlobalsAtDefaults() { return KIV_GLOBALS_AT_DEFAULTS(KIV_DOWNLOAD_GLOBALS); }
} // namespace
KIV_REGISTER_RESET(Stores, resetDownloadGlobals, &downloadGlobalsAtDefaults)

} // namespace kiv::download

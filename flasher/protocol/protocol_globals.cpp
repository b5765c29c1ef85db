/*
 * Creates the shared protocol variables and their reset from one list.
 */
#include "flasher/protocol/protocol_globals.h"

KIV_DEFINE_GLOBALS(KIV_PROTOCOL_GLOBALS)

namespace kiv::protocol {

KIV_GLOBALS_RESET(KIV_PROTOCOL_GLOBALS, resetProtocolGlobals)

} // namespace kiv::protocol

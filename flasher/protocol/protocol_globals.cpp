#include "flasher/protocol/protocol_globals.h"

KIV_DEFINE_GLOBALS(KIV_PROTOCOL_GLOBALS)

namespace kiv::protocol {

void resetProtocolGlobals() { KIV_RESET_GLOBALS(KIV_PROTOCOL_GLOBALS) }

} // namespace kiv::protocol

/*
 * Defines the CAN slot array and its reset from one list.
 */
#include "records/can_api_client.h"

KIV_DEFINE_GLOBALS(KIV_CAN_SLOT_GLOBALS)

namespace kiv::can {
KIV_GLOBALS_RESET(KIV_CAN_SLOT_GLOBALS, resetCanSlotGlobals)
}

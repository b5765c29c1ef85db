/*
 * Defines the service window flags and their reset from one shared list.
 */
#include "records/service_window_flags.h"

KIV_DEFINE_GLOBALS(KIV_SERVICE_FLAG_GLOBALS)

namespace kiv::service {

KIV_GLOBALS_RESET(KIV_SERVICE_FLAG_GLOBALS, resetServiceWindowFlags)

}

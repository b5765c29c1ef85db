/*
 * Holds the one definition of the automatic-mode flag, which starts at 0.
 */
#include "records/production_log_record.h"

int16_t gSilentMode = 0;

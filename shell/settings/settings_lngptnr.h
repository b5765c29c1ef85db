// The settings of section LngPtnr of the settings file.
#pragma once

#include "platform/state/global_list.h"

#include <cstdint>

#define KIV_SETTINGS_LNGPTNR_GLOBALS(X) \
    X(int16_t, gLngIdSetting, 0) /* LngId: 1 German, 2 English */

KIV_DECLARE_GLOBALS(KIV_SETTINGS_LNGPTNR_GLOBALS)

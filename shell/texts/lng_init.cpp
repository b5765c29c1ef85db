#include "shell/texts/lng.h"

// Placeholder until the command line and the settings are read.
void LNG_Init()
{
    if (gLngId == 0)
        gLngId = 1;
}

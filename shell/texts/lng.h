// Texts by id in the language of the run.
#pragma once

#include <QString>
#include <cstdint>

// Language of this run: 0 not yet determined, 1 German, 2 English.
extern int16_t gLngId;

// The text of the id in the current language; "" for an id without a text.
QString LNG_Get_Text(int16_t id);
// Determines gLngId (command line, then settings).
void LNG_Init();

namespace kiv::texts {
// The text of the id in the given language (1 German, 2 English), for tests and tools.
QString textFor(int16_t id, int lngId);
}

// Texts by id in the language of the run.
#pragma once

#include <QString>
#include <cstdint>
#include <functional>

// Language of this run: 0 not yet determined, 1 German, 2 English.
extern int16_t gLngId;

// The text of the id in the current language; "" for an id without a text. An invalid
// language stops the program with "Wrong LngId !?!".
QString LNG_Get_Text(int16_t id);
// Determines gLngId: "/LNGID <n>" of the command line, else LngId of the settings file.
void LNG_Init();

namespace kiv::texts {
// The text of the id in the given language (1 German, 2 English), for tests and tools.
QString textFor(int16_t id, int lngId);

// The program's command line without the program name; by default the process arguments
// joined by blanks.
void setCommandLine(const QString& commandLine);
QString commandLine();

// The language id a command line selects (0 none), and the one a stored LngId text gives.
int16_t languageFromCommandLine(const QString& commandLine);
int16_t languageFromSetting(const QString& storedText);

// What ends the program after "Wrong LngId !?!" (tests replace it); then gLngId is left as is.
void setFatalExit(std::function<void()> exitFn);
// Back to "not yet determined" with the process command line (tests).
void resetLanguage();
} // namespace kiv::texts

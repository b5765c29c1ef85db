// Module texts filled once the language of the run is known.
#pragma once

#include <QString>

// Status-line prefix of the folder choice dialog: text 34.
extern QString gSelectionPrefix;
// Marker text of lists the client configuration window changes itself: text 62 (never shown).
extern QString gCanWaitText;

// Fills every module text; the main window's load calls it first of all.
void LNG_Init_Module_Texts();
void Init_Lng_AllgFkt();
void Init_Lng_CAN_Interface();

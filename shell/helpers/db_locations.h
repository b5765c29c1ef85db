// Where the production finds the factory database, the log database and the folder of the
// older per-part log files.
#pragma once

#include <QString>
#include <cstdint>

// True when the location was found by the last Locate_Databases.
extern bool gWerksdatenbank_OK;
extern bool gLogdatenbank_OK;
extern bool gLogdatenbankOldPath_OK;

// 0 when all three locations were found, else 3; report holds the message of the last
// location not found ("" when all were found). Locations found below the production base
// folder are written to the settings.
int16_t Locate_Databases(QString& report);

namespace kiv::helpers {
// The test-field share folder (setting TestFieldSharePath) when it exists, else the
// profile's Desktop/Serienverwaltung.
QString productionBaseFolder();
// Tests: a folder used in place of the setting TestFieldSharePath ("" = the setting).
void setProductionShareFolder(const QString& folder);
void resetDbLocations();
}

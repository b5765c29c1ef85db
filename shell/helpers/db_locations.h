// Where the production finds the factory database, the log database and the folder of the
// older per-part log files.
#pragma once

#include "platform/state/global_list.h"

#include <QString>
#include <cstdint>

#define KIV_DB_LOCATION_GLOBALS(X)                                       \
    /* True when the location was found by the last Locate_Databases. */ \
    X(bool, gWerksdatenbank_OK, false)                                   \
    X(bool, gLogdatenbank_OK, false)                                     \
    X(bool, gLogdatenbankOldPath_OK, false)                              \

KIV_DECLARE_GLOBALS(KIV_DB_LOCATION_GLOBALS)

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

// A setting of the form "odbc:<connection string>".
bool isServerStore(const QString& setting);
// The store a setting names is there: a file (bare path or "sqlite:<path>") that exists, or a
// server connection ("odbc:...") that is set.
bool storeSettingExists(const QString& setting);

// The parts of a message about a missing store, folder or file.
// The path in quotes, secrets masked, or text 3772 ("(not set)") when the setting is empty.
QString shownPath(const QString& path);
// ". Setting [section] key in the file <settings file>; looked for at '<searched>'." (the
// searched part only when searched is not empty).
QString settingHint(const QString& section, const QString& key, const QString& searched = {});
// " See docs/settings.md." (text 3776): the pointer when no menu item of this mode sets it.
QString settingsDocHint();
// True when the main menu of this run shows the database-path items of 'Extras' (maker mode).
bool extrasPathItemsShown();
}

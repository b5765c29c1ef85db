// The boxes the store procedures show: the missing store, a store that does not open and a
// caught error. Every text passes maskSecrets first.
#pragma once

#include <QString>

namespace kiv::factorydb::store {

// "Werksdatenbank nicht gefunden: " + setting + CR LF + "Gehen Sie auf 'Extras' -> 'Pfad
// Werksdaten'" (information icon) titled with the procedure's name.
void showFactoryStoreMissing(const QString& setting, const QString& title);
// The opener's box: "ERROR: " + the reason in double quotes, critical icon.
void showOpenFailure(const QString& reason);
// The caught-error report: while gErrorHandlersOn, "ERROR: " + the description in double
// quotes (critical icon) titled with the procedure's name; the description goes into
// errText in either case.
void reportCaught(const QString& title, const QString& description, QString* errText = nullptr);

} // namespace kiv::factorydb::store

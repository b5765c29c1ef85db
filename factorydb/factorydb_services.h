// What the shell uses of the factory database: two database checks, the window flags,
// the log-database switch and the self-update record.
#pragma once

#include "factorydb/factorydb_globals.h"
#include "records/production_log_record.h"

#include <QString>
#include <QVariant>
#include <cstdint>

// 0 when the file is a factory database with the expected tables.
QVariant DB_ADO_Check_Werksdatenbank(const QString& path);
// 0 when the file is an identity-number log database with the expected tables.
QVariant DB_ADO_Check_IDNrVerwaltung(const QString& path);
// Mode 0 stores the station's update entry; 0 on success.
QVariant DB_ADO_Save_Produktion_Auto_Updater(int16_t mode, PRODUCTION_LOG_STR& rec);

// The factory data window, opened through the window registry (shell/windows/window_registry.h).
void frmModuldatenDB_Show();
void frmModuldatenDB_Unload();
// The window's public FromProduction (1: opened by the production window for its FA article).
int16_t frmModuldatenDB_FromProduction();
void frmModuldatenDB_SetFromProduction(int16_t value);
// The drawing-number update window (windows/factorydb/frm_update_znr.cpp).
void frmUpdateZNR_Show();
void frmUpdateZNR_Unload();

namespace kiv::factorydb {
void resetFactorydbServices();
}

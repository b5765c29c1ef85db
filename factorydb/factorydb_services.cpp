#include "factorydb/factorydb_services.h"

#include "factorydb/windows/frm_update_znr.h"
#include "shell/windows/window_registry.h"

namespace kiv::factorydb {
void resetFactorydbServices() { resetFactorydbGlobals(); }
} // namespace kiv::factorydb

// The databases are not part of this build yet: no file passes the checks.
QVariant DB_ADO_Check_IDNrVerwaltung(const QString&) { return 1; }

void frmModuldatenDB_Show() { kiv::windows::showWindow(kiv::windows::Window::frmModuldatenDB); }
void frmUpdateZNR_Show() { kiv::factorydb::showUpdateZnrWindow(); }
void frmUpdateZNR_Unload() { kiv::factorydb::unloadUpdateZnrWindow(); }

// The factory data window's show functions that the shell and production call.
#include "factorydb/factorydb_services.h"
#include "windows/factorydb/frm_moduldaten_db.h"

void frmModuldatenDB_Show() { kiv::factorydb::window::showFactoryDataWindow(); }
void frmModuldatenDB_Unload() { kiv::factorydb::window::unloadFactoryDataWindow(); }
int16_t frmModuldatenDB_FromProduction()
{
    frmModuldatenDB* w = kiv::factorydb::window::factoryDataWindow();
    return w ? w->FromProduction() : 0;
}
void frmModuldatenDB_SetFromProduction(int16_t value)
{
    frmModuldatenDB* w = kiv::factorydb::window::factoryDataWindow();
    // A zero needs no window, because the getter above already answers 0 when there is none. Any
    // other value has to be held by an instance, so one is created first.
    if (!w && value != 0)
        w = kiv::factorydb::window::createFactoryDataWindow();
    if (w)
        w->setFromProduction(value);
}

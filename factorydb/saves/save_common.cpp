#include "factorydb/saves/save_common.h"

#include "factorydb/saves/factory_backup.h"

namespace kiv::factorydb::saves {

bool backupBeforeSave(const store::StoreSpec& spec, QString& error)
{
    if (!spec.isFile())
        return true;
    return Backup_Werksdatenbank(spec.target, &error) == 0;
}

} // namespace kiv::factorydb::saves

// Opening a store for one call: the setting resolved, the store checked, the connection
// opened, and a store that is missing or does not open reported the way the caller does.
#pragma once

#include "factorydb/store/scoped_connection.h"

#include <QString>
#include <functional>
#include <memory>

namespace kiv::factorydb::store {

struct OpenReports {
    // Shown when the store does not exist; nothing when empty.
    std::function<void()> missing;
    // Also gets the masked reason when the store does not open.
    QString* errText = nullptr;
};

// The open connection to the store the setting names; null after the reports when the store
// does not exist or does not open (the opener's box, then errText).
std::unique_ptr<ScopedConnection> openStore(const QString& setting, const OpenReports& reports = {});
// The same for a store already checked: null after the opener's box and errText.
std::unique_ptr<ScopedConnection> openCheckedStore(const StoreSpec& spec, QString* errText = nullptr);
// The factory store (setting Werksdatenbank); a missing one gets the factory store box titled
// with the procedure's name.
std::unique_ptr<ScopedConnection> openFactoryStore(const QString& title, QString* errText = nullptr);

} // namespace kiv::factorydb::store

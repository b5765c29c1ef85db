/*
 * Opens a store in two steps, first checking that it exists and then connecting, and returns null
 * after reporting the step that failed. The caller owns the connection it gets.
 */
#include "factorydb/store/open_store.h"

#include "factorydb/store/store_reports.h"
#include "shell/settings/settings_production.h"

namespace kiv::factorydb::store {

std::unique_ptr<ScopedConnection> openCheckedStore(const StoreSpec& spec, QString* errText)
{
    auto c = std::make_unique<ScopedConnection>(spec);
    if (c->isOpen())
        return c;
    showOpenFailure(c->error());
    if (errText)
        *errText = maskSecrets(c->error());
    return nullptr;
}

std::unique_ptr<ScopedConnection> openStore(const QString& setting, const OpenReports& reports)
{
    const StoreSpec spec = StoreSpec::fromSetting(setting);
    if (!storeExists(spec)) {
        // A missing store leaves errText unchanged; only a failed open writes it.
        if (reports.missing)
            reports.missing();
        return nullptr;
    }
    return openCheckedStore(spec, reports.errText);
}

std::unique_ptr<ScopedConnection> openFactoryStore(const QString& title, QString* errText)
{
    const QString setting = gWerksdatenbank_Path;
    // The lambda refers to locals, which is sound because openStore runs it before returning.
    return openStore(setting, {[&] { showFactoryStoreMissing(setting, title); }, errText});
}

} // namespace kiv::factorydb::store

// The order look-up: the order cache while its copy is current, else the ERP with the cache
// refreshed; the ERP directly when the cache cannot be reached.
#pragma once

#include "factorydb/store/scoped_connection.h"
#include "records/verkaufsartikel.h"

#include <QDateTime>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>

namespace kiv::factorydb::orders {

// A store opened for one look-up, or why it did not open.
struct OpenedStore {
    std::unique_ptr<store::ScopedConnection> connection;  // null or not open: failed
    QString error;                                        // masked
    QString shown;                                        // the setting as it may be shown
    bool notSet = false;                                  // the setting is empty
    bool isOpen() const { return connection && connection->isOpen(); }
};
using StoreOpener = std::function<OpenedStore()>;

struct OrderLookupEnv {
    StoreOpener openCache;  // the order cache (SqlServerKiv)
    StoreOpener openErp;    // the ERP, read only (ErpStore with ErpPassword)
    std::function<QDateTime()> now;
    QString version;        // the program's version text, kept with a cache row
};

// Openers from the settings, the stores' clock and the program version.
OrderLookupEnv defaultOrderLookupEnv();
// The ERP setting with the password added for the connection only (never kept or shown).
store::StoreSpec erpSpec(const QString& setting, const QString& password);

// Whole minutes of `to` minus whole minutes of `from` (calendar minutes).
int64_t minuteBoundaries(const QDateTime& from, const QDateTime& to);
// A cached order is current below this many minute boundaries (also when it lies ahead).
inline constexpr int64_t kCacheMinutes = 5;

enum class OrderLookupStatus : int16_t {
    CacheReached = 0,    // the cache answered; Auftrag_OK tells whether the order was found
    NotDone = 3,         // a store failed or a value was wrong
    ErpOracleError = 7,  // the ERP did not open with an "ORA-" error
    ErpNotSet = 8,       // the cache answered, the ERP was needed but its setting is empty
    ErpDirect = 20,      // the cache was not reachable, the ERP was read directly
};

// Fills the order fields of a (ANR is the input); errText gets the reported error.
OrderLookupStatus lookUpOrder(AUFTRAG_STR& a, const OrderLookupEnv& env, QString& errText);

} // namespace kiv::factorydb::orders

// The order mode of the article reader: the factory store is checked and opened first, as in
// every mode, then the order is looked up.
#include "factorydb/orders/order_lookup.h"
#include "factorydb/store/open_store.h"
#include "factorydb/verkaufsartikel_read.h"

namespace kiv::factorydb {

int16_t readArticleOrder(VERKAUFSARTIKEL_STR& rec, QString& errText)
{
    using namespace store;
    const auto factory = openFactoryStore(QStringLiteral("DB_ADO_Produktion_Read_Verkaufsartikel"));
    if (!factory)
        return 3;
    return int16_t(orders::lookUpOrder(rec.Auftrag, orders::defaultOrderLookupEnv(), errText));
}

} // namespace kiv::factorydb

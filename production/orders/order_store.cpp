#include "production/orders/order_store.h"

#include "factorydb/log_queries.h"
#include "factorydb/saves/verkaufsartikel_save.h"
#include "factorydb/verkaufsartikel_read.h"
#include "factorydb/werksdaten_read.h"
#include "production/station/article_data.h"

namespace {
OrderStore defaults()
{
    OrderStore s;
    s.readVaList = [](VERKAUFSARTIKEL_STR& rec, QString& err) {
        return DB_ADO_Produktion_Read_Verkaufsartikel(0, rec, QStringLiteral("0"), err);
    };
    s.readFaList = [](WERKSDATEN_STR& rec, QString& err) {
        return DB_ADO_Read_Werksdaten(0, rec, QStringLiteral("0"), 1, err);
    };
    s.lookUpOrder = [](VERKAUFSARTIKEL_STR& rec, QString& err) {
        return DB_ADO_Produktion_Read_Verkaufsartikel(2, rec, QStringLiteral("0"), err);
    };
    s.readVaLog = [](int16_t mode, VERKAUFSARTIKEL_STR& rec, const QString& key, QString& err) {
        return int16_t(DB_ADO_Read_Logdaten_Produktion(mode, rec, key, err).toInt());
    };
    s.readFaLog = [](int16_t mode, WERKSDATEN_STR& rec, const QString& key, int32_t& value, QString& err) {
        return int16_t(DB_ADO_Read_Logdaten(mode, rec, key, value, err).toInt());
    };
    s.saveKlischee = [](VERKAUFSARTIKEL_STR& rec, QString& changeText) {
        return DB_ADO_Produktion_Save_Verkaufsartikel(5, rec, changeText);
    };
    s.loadArticle = [](const QString& number, int16_t faMode, QString& err) {
        return Load_Article_Data(number, faMode, err);
    };
    return s;
}
} // namespace

OrderStore& orderStore()
{
    static OrderStore s = defaults();
    return s;
}

void setOrderStore(OrderStore store)
{
    const OrderStore d = defaults();
    if (!store.readVaList) store.readVaList = d.readVaList;
    if (!store.readFaList) store.readFaList = d.readFaList;
    if (!store.lookUpOrder) store.lookUpOrder = d.lookUpOrder;
    if (!store.readVaLog) store.readVaLog = d.readVaLog;
    if (!store.readFaLog) store.readFaLog = d.readFaLog;
    if (!store.saveKlischee) store.saveKlischee = d.saveKlischee;
    if (!store.loadArticle) store.loadArticle = d.loadArticle;
    orderStore() = std::move(store);
}

void resetOrderStore() { orderStore() = defaults(); }

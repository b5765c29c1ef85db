/*
 * Binds each store function to its database or article call, with the fixed mode numbers and
 * arguments filled in, and keeps the current set in one port slot. Callers fetch the set through
 * orderStore() when they need it, so a replaced set takes effect from the next fetch.
 */
#include "production/orders/order_store.h"

#include "platform/state/port.h"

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
    // Same read as readVaList but in mode 2, where rec is input too. Both 0 and 20 mean the order
    // was found, so testing for 0 alone would reject an order taken from the ERP.
    s.lookUpOrder = [](VERKAUFSARTIKEL_STR& rec, QString& err) {
        return DB_ADO_Produktion_Read_Verkaufsartikel(2, rec, QStringLiteral("0"), err);
    };
    // The log reads do not return a plain number; toInt makes the status of it, which callers
    // compare with 0 for success.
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
using Slot = kiv::state::PortSlot<OrderStore, defaults>;
} // namespace

OrderStore& orderStore() { return Slot::get(); }

void setOrderStore(OrderStore store) { Slot::set(std::move(store)); }

void resetOrderStore() { Slot::reset(); }

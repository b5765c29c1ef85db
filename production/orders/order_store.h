// The factory and log stores as the article lists and the order intake use them. The
// defaults call the store layer; tests put a fake in place.
#pragma once

#include "records/verkaufsartikel.h"
#include "records/werksdaten.h"

#include <QString>
#include <cstdint>
#include <functional>

struct OrderStore {
    // DB_ADO_Produktion_Read_Verkaufsartikel mode 0: the list into rec.Liste (and gVA_Count)
    std::function<int16_t(VERKAUFSARTIKEL_STR& rec, QString& err)> readVaList;
    // DB_ADO_Read_Werksdaten mode 0: the list into rec.Liste (and gWerksdaten_Count)
    std::function<int16_t(WERKSDATEN_STR& rec, QString& err)> readFaList;
    // DB_ADO_Produktion_Read_Verkaufsartikel mode 2: the order of rec.Auftrag.ANR;
    // 0 cache answered, 20 taken from the ERP, other = failure
    std::function<int16_t(VERKAUFSARTIKEL_STR& rec, QString& err)> lookUpOrder;
    // DB_ADO_Read_Logdaten_Produktion (mode, record, key, error text)
    std::function<int16_t(int16_t mode, VERKAUFSARTIKEL_STR& rec, const QString& key, QString& err)> readVaLog;
    // DB_ADO_Read_Logdaten (mode, record, key, number, error text)
    std::function<int16_t(int16_t mode, WERKSDATEN_STR& rec, const QString& key, int32_t& value, QString& err)>
        readFaLog;
    // DB_ADO_Produktion_Save_Verkaufsartikel mode 5: the label-plate columns
    std::function<int16_t(VERKAUFSARTIKEL_STR& rec, QString& changeText)> saveKlischee;
    // Load_Article_Data (number, mode, error text)
    std::function<int16_t(const QString& number, int16_t faMode, QString& err)> loadArticle;
};

OrderStore& orderStore();
// Members left empty take the default.
void setOrderStore(OrderStore store);
void resetOrderStore();

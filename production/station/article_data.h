// Loading and clearing the article data of the current order, the S19 file-date check and
// the logon name of the station's user.
#pragma once

#include "records/verkaufsartikel.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>

// Loads number into gFA (faMode 1) or into gVA and its part number into gFA: 0 done, 7 not
// in the factory database, another status of the database layer; errText says why.
int16_t Load_Article_Data(const QString& number, int16_t faMode, QString& errText);
// The order-dependent fields of the current mode's record back to their start values.
void Reset_Order_Data();
// 0 when the dates are equal or exactly one hour apart (to the second), else 6.
int16_t Compare_File_Date(const QDateTime& stored, const QDateTime& file);
// The login name of the station's user.
QString Get_Windows_User();

// The log-database reads the article load needs; the defaults report 3 ("not available")
// until those reads exist, and the bootloader-version list is the comma list of the text.
struct ArticleLogPort {
    // DB_ADO_Read_Logdaten_Produktion (mode, record, key, error text) -> status
    std::function<int16_t(int16_t, VERKAUFSARTIKEL_STR&, const QString&, QString&)> readProductionLog;
    // Check_BL_Versions (text, list, message) -> status
    std::function<int16_t(const QString&, QStringList&, QString&)> checkBlVersions;
};
ArticleLogPort& articleLogPort();
void setArticleLogPort(ArticleLogPort port);
void resetArticleLogPort();

// Drawing numbers and bill-of-material look-ups in the ERP (read only), one connection
// per call.
#pragma once

#include <QString>
#include <cstdint>
#include <vector>

// One drawing-number row of the ERP as the drawing-number window works with it.
struct ZNR_INFOR_STR {
    QString ZNR;
    QString VA_Nr;
    QString TNR;
    QString Bezeichnung;
    QString Bezeichnung_TNR;
    QString Bemerkung;
    int16_t Auslaufteil = 0;
    int16_t Aktiv = 0;
    int16_t Vorhanden = 0;
};
using ZnrInforList = std::vector<ZNR_INFOR_STR>;

// The drawing numbers beginning with pattern 1, then (when not empty) with pattern 2, each
// pass ordered by the byte codes of the number: 0 (also when none), or 3. With count 0 the
// list holds one blank entry.
int16_t DB_ADO_ZNR_Search(const QString& pattern1, const QString& pattern2, ZnrInforList& rows, int16_t& count);
// The complete assembly of the row's sales article: TNR and Bezeichnung_TNR filled, 0; or 3
// with the reason in errText (left alone when the ERP access itself failed).
int16_t DB_ADO_ZNR_Load_MNR(ZNR_INFOR_STR& row, QString& errText);

namespace kiv::factorydb::znr {
// A LIKE pattern for "begins with": %, _ and \ escaped (ESCAPE '\'), then %.
QString likePrefix(const QString& prefix);
// The decimal codes of the text's stored (UTF-8) bytes written one after the other.
QString byteCodeKey(const QString& text);
} // namespace kiv::factorydb::znr

// What the script parser needs of the factory and log databases. The defaults report
// "not connected"; the program binds the factory store, tests bind fakes.
#pragma once

#include "records/werksdaten.h"

#include <QString>
#include <cstdint>
#include <functional>

struct ScriptFactoryDataPort {
    // Fills rec.Liste with every part number of the factory database. 0 ok, else errText.
    std::function<int16_t(WERKSDATEN_STR& rec, QString& errText)> readPartList;
    // Reads the factory data of the part number into rec. 0 ok, else errText.
    std::function<int16_t(const QString& partNumber, WERKSDATEN_STR& rec, QString& errText)> readRecord;
    // Reads the log data of the part number for rec.Fertigungsauftrag: the next serial
    // number (Seriennummer), the modules logged for the order (Stueck_Geloggt) and the
    // order quantity known to the log (Stueck). 0 ok, else errText.
    std::function<int16_t(const QString& partNumber, WERKSDATEN_STR& rec, QString& errText)> readLogData;
    // Records the write of rec's factory data into a module in the log database.
    // rewrites: the serial number's earlier log rows beyond its first one;
    // rec.Logdaten_Alt_Benutzt 1 when the row went into the old log database.
    // 0 ok, else errText.
    std::function<int16_t(WERKSDATEN_STR& rec, int16_t& rewrites, QString& errText)> saveLogData;
};

void setScriptFactoryDataPort(ScriptFactoryDataPort port);
// The bound port; members not bound answer "not connected" with result 1.
ScriptFactoryDataPort& scriptFactoryDataPort();

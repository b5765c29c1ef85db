// The factory-data port of the script parser and its unconnected defaults.
#include "scripts/script_factory_data_port.h"

namespace {
QString notConnected() { return QStringLiteral("factory database not connected"); }

ScriptFactoryDataPort defaults()
{
    ScriptFactoryDataPort p;
    p.readPartList = [](WERKSDATEN_STR&, QString& err) -> int16_t { err = notConnected(); return 1; };
    p.readRecord = [](const QString&, WERKSDATEN_STR&, QString& err) -> int16_t { err = notConnected(); return 1; };
    p.readLogData = [](const QString&, WERKSDATEN_STR&, QString& err) -> int16_t { err = notConnected(); return 1; };
    p.saveLogData = [](WERKSDATEN_STR&, int16_t&, QString& err) -> int16_t { err = notConnected(); return 1; };
    return p;
}

ScriptFactoryDataPort& stored()
{
    static ScriptFactoryDataPort port = defaults();
    return port;
}
} // namespace

void setScriptFactoryDataPort(ScriptFactoryDataPort port)
{
    const ScriptFactoryDataPort d = defaults();
    if (!port.readPartList)
        port.readPartList = d.readPartList;
    if (!port.readRecord)
        port.readRecord = d.readRecord;
    if (!port.readLogData)
        port.readLogData = d.readLogData;
    if (!port.saveLogData)
        port.saveLogData = d.saveLogData;
    stored() = std::move(port);
}

ScriptFactoryDataPort& scriptFactoryDataPort() { return stored(); }

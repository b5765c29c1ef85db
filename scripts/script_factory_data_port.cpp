// The factory-data port of the script parser and its unconnected defaults.
#include "scripts/script_factory_data_port.h"

#include "platform/state/port.h"

namespace {
// Fills the port with functions that set an error text and return 1, so that the parser gets an
// ordinary failure from a port nobody has bound. Slot holds the port in use, and the two global
// functions replace it and hand it out.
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

using Slot = kiv::state::PortSlot<ScriptFactoryDataPort, defaults>;
} // namespace

void setScriptFactoryDataPort(ScriptFactoryDataPort port) { Slot::set(std::move(port)); }

ScriptFactoryDataPort& scriptFactoryDataPort() { return Slot::get(); }

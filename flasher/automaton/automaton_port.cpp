#include "flasher/automaton/automaton_port.h"

#include "platform/state/port.h"

namespace kiv::automaton {

namespace {

AutomatonPort defaults()
{
    AutomatonPort p;
    p.silentMode = [] { return false; };
    p.flashCmdMode = [] { return false; };
    p.cmdScriptGiven = [] { return false; };
    p.channelOpen = [](int16_t) { return false; };
    p.statusReset = [](int16_t, QString&) { return int16_t(0); };
    p.resetComplete = [](int16_t) {};
    p.preExitProcess = [](int16_t, const QString&) {};
    p.stopStatusText = [](uint8_t) { return QString(); };
    p.scanListUpdate = [](int16_t) {};
    p.writeLog = [](const QString&) {};
    p.statusText = [](const QString&) {};
    p.scanStatusText = [] { return QString(); };
    p.listScroll = [] {};
    p.selectFirstListLine = [] { return false; };
    p.moduleTestReceive = [](const CAN_Message&) {};
    return p;
}

using Slot = kiv::state::PortSlot<AutomatonPort, defaults>;

} // namespace

AutomatonPort& automatonPort() { return Slot::get(); }

void setAutomatonPort(AutomatonPort port) { Slot::set(std::move(port)); }

void resetAutomatonPort() { Slot::reset(); }

} // namespace kiv::automaton

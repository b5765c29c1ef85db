// Command line of kiv-modsim and the control commands it takes on standard input.
#pragma once

#include "sim/sim_app_traffic.h"
#include "sim/sim_bootloader.h"
#include "sim/sim_config.h"
#include "sim/sim_responder.h"

#include <QString>
#include <QStringList>
#include <vector>

namespace kiv::sim {

struct ModsimOptions {
    std::vector<ModuleConfig> modules;
    QString stateDir;      // --state: flash and EEPROM kept here across runs
    QString bus = "main";  // virtual bus name
    QString hub;           // host:port of the hub; empty: KIV_CANHUB or the default
    QString serveHub;      // --serve-hub HOST:PORT: the hub runs in this process, listening there
    QString socketCan;     // --socketcan IFACE: the modules on that SocketCAN interface, not the virtual bus
    bool pace = false;     // --pace: the served hub gives frames their bit time
    BootloaderOptions bootloader;   // of every module
    bool help = false;     // --help: print modsimUsage() and end
    std::vector<ResponderRule> responderRules;   // --respond: a responder node when not empty
    int responderBaud = 5;                       // --respond-baud: module baud number
    std::vector<AppFrame> appFrames;             // --app-frames FILE: the first module's application frames
};

// Every option with its value, one a line.
QString modsimUsage();

// Parses the arguments (without the program name). False with an error text.
// --count N  --family HCS08|HCS12|HCS12XEQ|HCS12XEG|HCS08DZ128  --type N  --serial N
// --generation new|old  --bl-id TEXT ("1FFFFFFX", "6X0" or hex)  --bl-nibble N  --bl-ext 0|1
// --bl-baud N
// --app-baud N  --stop-status N  --bl-version N  --hw-bl PORT*16+BIT  --canopen-node N
// --no-program  --locked  --silent-start  --answer-id0  --boot-window MS
// --eeprom FILE  --description TEXT  --name TEXT (%n: module number)  --state DIR  --bus NAME  --hub HOST:PORT
// --serve-hub HOST:PORT  --pace  --socketcan IFACE
// --erase-status N  --erase-silent  --silent-after-error  --late-erase-status N  --help
// --respond RULE (repeatable, see sim_responder.h)  --respond-baud N
// --app-frames FILE (see sim_app_traffic.h)
// --part-number TEXT  --drawing TEXT  --order TEXT  --test-date TEXT  --hw-version TEXT
// --bl-can-bus N  --sw-version TEXT  --download-sw-version TEXT
// --heartbeat-period MS  --heartbeat-first MS  --heartbeat-state N  --heartbeat-dlc N
// Serial numbers of further modules count up from --serial.
bool parseModsimOptions(const QStringList& args, ModsimOptions& out, QString& error);

class Simulator;
// Applies one control line to the simulator: "power on|off N", "pin on|off N [PIN]",
// "lock on|off N", "fault N TARGET KIND [INDEX VALUE COUNT]", "clear N", "remote N",
// "status N", "eeprom N ADDR HEX..." (writes), "eeprom N ADDR COUNT" (reads, decimal count),
// "burst ID N" (N application frames of hexadecimal identifier ID at once).
// Returns the reply line; error text starts with "error:".
QString applyControl(Simulator& sim, const QString& line, uint64_t nowMs);

} // namespace kiv::sim

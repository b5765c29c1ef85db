/*
 * Turns the command line into a ModsimOptions and, while the simulator runs, single text lines
 * into actions on its modules. The parser gathers the module settings in one template and copies
 * it once per module at the end, when the count and first serial number are final. The control
 * function looks up a module by its index from 0, acts on it at once and answers with "ok", the
 * data asked for or a text starting with "error: ". Both check numbers through the same range
 * helper and find names in constant tables.
 */
#include "sim/modsim_options.h"
#include "sim/sim_relay_options.h"

#include "can/transport/socketcan_bittiming.h"
#include "shell/helpers/general_helpers.h"
#include "sim/simulator.h"

#include <QFile>
#include <map>

namespace kiv::sim {

namespace {

// Both limits are included. out is written even when the result is false: "300" against 0 to 255
// leaves 300 there, and text that is no number leaves 0, so callers use it only after true.
bool number(const QString& text, qint64 min, qint64 max, qint64& out, int base = 10)
{
    bool ok = false;
    out = text.toLongLong(&ok, base);
    return ok && out >= min && out <= max;
}

// The keys are upper case because the parser converts the text before the search; "hcs12xeq"
// therefore finds HCS12XEQ. A new family needs a line here and one in the usage text.
const std::map<QString, Family>& families()
{
    static const std::map<QString, Family> f = {
        {"HCS08", Family::HCS08}, {"HCS12", Family::HCS12}, {"HCS12XEQ", Family::HCS12XEQ},
        {"HCS12XEG", Family::HCS12XEG}, {"HCS08DZ128", Family::HCS08DZ128}};
    return f;
}

// The keys must be lower case, since applyControl() converts the word to lower case before it
// searches.
const std::map<QString, FaultTarget>& targets()
{
    static const std::map<QString, FaultTarget> t = {
        {"any", FaultTarget::Any}, {"scan", FaultTarget::Scan}, {"address", FaultTarget::Address},
        {"program", FaultTarget::Program}, {"restart", FaultTarget::Restart},
        {"eeprom-open", FaultTarget::EepromOpen}, {"eeprom-data", FaultTarget::EepromData},
        {"eeprom-lock", FaultTarget::EepromLock}, {"eeprom-read", FaultTarget::EepromRead},
        {"release", FaultTarget::Release}, {"erase", FaultTarget::Erase},
        {"flash-data", FaultTarget::FlashData}};
    return t;
}

// Searched with a lower-case word as well, so an upper-case letter in a key would make that kind
// unreachable.
const std::map<QString, FaultKind>& kinds()
{
    static const std::map<QString, FaultKind> k = {
        {"no-answer", FaultKind::NoAnswer}, {"delay", FaultKind::Delay}, {"dlc", FaultKind::Dlc},
        {"byte", FaultKind::CorruptByte}, {"refuse", FaultKind::Refuse},
        {"other-type", FaultKind::OtherFrameType}, {"first-bytes", FaultKind::FirstBytes}};
    return k;
}

} // namespace

// The text contains "%n", so it has to be printed as plain text, as main() does with fputs(), and
// never passed as a printf format. The relay options' help is inserted just before --help.
QString modsimUsage()
{
    return QStringLiteral(
        "kiv-modsim [options]: simulated control modules on the virtual CAN bus or a SocketCAN interface\n"
        "  --count N             modules (1-272), serial numbers counting up\n"
        "  --family NAME         HCS08, HCS12, HCS12XEQ, HCS12XEG or HCS08DZ128\n"
        "  --type N              device type number (0-255)\n"
        "  --serial N            serial number of the first module (24 bits)\n"
        "  --generation new|old  protocol generation\n"
        "  --bl-id TEXT          bootloader identifier: 1FFFFFFX (counting digit X) or hex\n"
        "  --bl-nibble N         position of the counting digit (0-7)\n"
        "  --bl-ext 0|1          extended identifiers\n"
        "  --bl-baud N           module baud number of the bootloader (1-11)\n"
        "  --app-baud N          module baud number of the application (1-11)\n"
        "  --stop-status N       0 OK, 1 NOT_STOP, 2 STOP_PROG, 3 STOP_USER_PROG, 4 NO PROG\n"
        "  --bl-version N        bootloader version (0-65535)\n"
        "  --hw-bl N             hardware-bootloader pin, port * 16 + bit\n"
        "  --canopen-node N      boot-up message on 700h + node (0 none)\n"
        "  --no-program          no application in the flash\n"
        "  --locked              EEPROM locked\n"
        "  --boot-window MS      bootloader wait after power-on (0-60000)\n"
        "  --silent-start        no start-up message after power-on\n"
        "  --answer-id0          a standard frame on identifier 0 is answered\n"
        "  --eeprom FILE         EEPROM image\n"
        "  --description TEXT    designation of every module; %n becomes the module number (1 first)\n"
        "  --name TEXT           module name of every module; %n as above\n"
        "  --erase-status N      status of the final erase answer (0-255; 41 no programming voltage)\n"
        "  --erase-silent        the erase is never answered\n"
        "  --silent-after-error  after an error answer no frame is acknowledged any more\n"
        "  --late-erase-status N the erase fails after the first data block: one more final\n"
        "                        erase answer with status N (1-255) follows that block's answer\n"
        "  --state DIR           flash and EEPROM kept in this folder\n"
        "  --bus NAME            virtual bus name\n"
        "  --hub HOST:PORT       the hub (default: KIV_CANHUB)\n"
        "  --serve-hub HOST:PORT the hub runs in this process and listens there (port 0: any free\n"
        "                        port); prints \"listening on HOST:PORT\" before \"ready\"\n"
        "  --pace                the served hub gives every frame its bit time on the bus\n"
        "  --socketcan IFACE     the modules on that SocketCAN interface (can1 ...) instead of the\n"
        "                        virtual bus, at the rate the interface runs (--serve-hub then serves\n"
        "                        only the relay matrix's virtual bus)\n"
        "  --respond RULE        a responder node answers frames: ID,TYPE[,HEX]=>ID,TYPE,HEX[;...]\n"
        "  --respond-baud N      module baud number the responder listens at (default 5)\n"
        "  --app-frames FILE     cyclic application frames of the first module: ID TYPE DLC PERIOD_MS [BYTE...]\n"
        "  --part-number TEXT    part number at 8 (12 characters)\n"
        "  --drawing TEXT        drawing number at 20 (12 characters)\n"
        "  --order TEXT          production order at 52 (8 characters)\n"
        "  --test-date TEXT      test date at 60 (8 characters)\n"
        "  --hw-version TEXT     hardware version at 68 (2 characters)\n"
        "  --bl-can-bus N        bootloader CAN bus at 157 (0-4)\n"
        "  --sw-version TEXT     software version the application writes at 107 when it starts\n"
        "  --download-sw-version TEXT  the version a completed download reports (default: unchanged)\n"
        "  --heartbeat-period MS CANopen heartbeat period of the application (0 none; default 200)\n"
        "  --heartbeat-first MS  delay of the first heartbeat after the start (default 0)\n"
        "  --heartbeat-state N   state byte of the heartbeat (default 127 = 7Fh, pre-operational)\n"
        "  --heartbeat-dlc N     data length of the heartbeat (default 1)\n"
        )
        + relayUsage()
        + QStringLiteral(
        "  --help                this text\n"
        "Control lines on standard input: power on|off N, pin on|off N [PIN], lock on|off N,\n"
        "  fault N TARGET KIND [INDEX VALUE COUNT], clear N, remote N, status N,\n"
        "  eeprom N ADDR HEX... (writes the bytes), eeprom N ADDR COUNT (a decimal count: reads),\n"
        "  burst ID N (N application frames of identifier ID at once), quit;\n"
        "  with a relay matrix: rm state, rm log, rm knob NAME VALUE\n");
}

// Stops at the first bad option with error filled; out may then be partly set and should not be
// used. A repeated option overwrites the earlier value, except --respond, which adds a rule.
// --help does not end the parsing, so a bad option after it is still an error.
bool parseModsimOptions(const QStringList& args, ModsimOptions& out, QString& error)
{
    ModuleConfig base;
    qint64 count = 1;
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        // Takes the next argument and moves i past it, so the loop does not read it as an option.
        // The text is taken whatever it looks like: "--bus --pace" names the bus "--pace". The
        // name a stays bound to the option itself, so messages written after the step still show
        // the option.
        auto value = [&](QString& v) {
            if (i + 1 >= args.size()) {
                error = a + ": value missing";
                return false;
            }
            v = args[++i];
            return true;
        };
        // Reads the value and checks its range in one step. Either failure has already set error,
        // so callers just return false.
        auto num = [&](qint64 min, qint64 max, qint64& n, int b = 10) {
            QString v;
            if (!value(v))
                return false;
            if (!number(v, min, max, n, b)) {
                error = a + ": " + v + " is not a number from " + QString::number(min) + " to "
                        + QString::number(max);
                return false;
            }
            return true;
        };
        qint64 n = 0;
        QString v;
        if (a == "--count") {
            if (!num(1, 272, count))
                return false;
        } else if (a == "--family") {
            if (!value(v))
                return false;
            // The search ignores case, while the message below shows the text as it was typed.
            auto it = families().find(v.toUpper());
            if (it == families().end()) {
                error = "--family: unknown family " + v;
                return false;
            }
            base.family = it->second;
        } else if (a == "--type") {
            if (!num(0, 255, n))
                return false;
            base.deviceType = uint8_t(n);
        } else if (a == "--serial") {
            if (!num(0, 0xFFFFFF, n))
                return false;
            base.serial = uint32_t(n);
        } else if (a == "--generation") {
            if (!value(v))
                return false;
            if (v.toLower() == "new")
                base.generation = Generation::New;
            else if (v.toLower() == "old")
                base.generation = Generation::Old;
            else {
                error = "--generation: new or old, not " + v;
                return false;
            }
        } else if (a == "--bl-id") {
            // "1FFFFFFX" (the counting digit marked) or the hex identifier.
            if (!value(v))
                return false;
            // An x in either case selects the marked form, so an identifier typed with a 0x prefix
            // comes here too and not to the plain hexadecimal branch.
            if (v.contains('X', Qt::CaseInsensitive)) {
                QString text = v, hex;
                int32_t ext = 0, nibble = 0;
                // Zero from the text parser means success. Its hex digits are then checked against
                // 1FFFFFFF, the largest 29-bit identifier.
                if (Parse_BL_ID_Text(text, hex, ext, nibble) != 0 || !number(hex, 0, 0x1FFFFFFF, n, 16)) {
                    error = "--bl-id: " + v + " is no identifier with one X";
                    return false;
                }
                base.blId = uint32_t(n);
                // The marked form also sets the digit position and the identifier type, while the
                // plain form leaves both alone. Together with --bl-nibble or --bl-ext the order
                // matters: the later option wins.
                base.blNibble = int(nibble);
                base.blExt = ext > 0;
            } else if (!number(v, 0, 0x1FFFFFFF, n, 16)) {
                error = "--bl-id: " + v + " is not a hexadecimal identifier";
                return false;
            } else {
                base.blId = uint32_t(n);
            }
        } else if (a == "--bl-nibble") {
            if (!num(0, 7, n))
                return false;
            base.blNibble = int(n);
        } else if (a == "--bl-ext") {
            if (!num(0, 1, n))
                return false;
            base.blExt = n == 1;
        } else if (a == "--bl-baud" || a == "--app-baud") {
            // Both options share one range, and the conditional expression below yields the field
            // itself, so the number is assigned straight to the right one.
            if (!num(1, 11, n))
                return false;
            (a == "--bl-baud" ? base.blBaud : base.appBaud) = int(n);
        } else if (a == "--stop-status") {
            if (!num(0, 4, n))
                return false;
            base.stopStatus = int(n);
        } else if (a == "--bl-version") {
            if (!num(0, 65535, n))
                return false;
            base.blVersion = uint16_t(n);
        } else if (a == "--hw-bl") {
            if (!num(0, 255, n))
                return false;
            base.hwBootloaderPin = int(n);
        } else if (a == "--canopen-node") {
            if (!num(0, 127, n))
                return false;
            base.canOpenNode = int(n);
        } else if (a == "--no-program") {
            base.programPresent = false;
        } else if (a == "--locked") {
            base.locked = true;
        } else if (a == "--boot-window") {
            if (!num(0, 60000, n))
                return false;
            base.bootWindowMs = int(n);
        } else if (a == "--silent-start") {
            base.startupMessage = false;
        } else if (a == "--answer-id0") {
            base.answersIdZero = true;
        } else if (a == "--eeprom") {
            if (!value(v))
                return false;
            // The image is read completely while parsing, so an unreadable file ends the program
            // before a bus is joined. As part of the template its contents go to each module. The
            // length is not checked here.
            QFile f(v);
            if (!f.open(QIODevice::ReadOnly)) {
                error = "--eeprom: cannot read " + v;
                return false;
            }
            base.eeprom = f.readAll();
        } else if (a == "--description") {
            if (!value(base.description))
                return false;
        } else if (a == "--name") {
            if (!value(base.name))
                return false;
        } else if (a == "--erase-status") {
            if (!num(0, 255, n))
                return false;
            // The erase settings go to out and not to the template: there is one set for the whole
            // run, which main() copies into each module's bootloader.
            out.bootloader.eraseStatus = uint8_t(n);
        } else if (a == "--erase-silent") {
            out.bootloader.eraseSilent = true;
        } else if (a == "--silent-after-error") {
            out.bootloader.silentAfterError = true;
        } else if (a == "--late-erase-status") {
            if (!num(1, 255, n))
                return false;
            out.bootloader.lateEraseStatus = uint8_t(n);
        } else if (a == "--part-number" || a == "--drawing" || a == "--order" || a == "--test-date"
                   || a == "--hw-version" || a == "--sw-version" || a == "--download-sw-version") {
            if (!value(v))
                return false;
            // A reference to the chosen field, so the seven text options share one assignment. The
            // last branch stands for --download-sw-version; a new option in the condition above
            // needs its own branch before it. Text lengths are not checked here.
            QString& target = a == "--part-number" ? base.partNumber
                              : a == "--drawing"   ? base.drawingNumber
                              : a == "--order"     ? base.productionOrder
                              : a == "--test-date" ? base.testDate
                              : a == "--hw-version" ? base.hwVersion
                              : a == "--sw-version" ? base.swVersion
                                                    : base.downloadSwVersion;
            target = v;
        } else if (a == "--bl-can-bus") {
            if (!num(0, 4, n))
                return false;
            base.blCanBus = int(n);
        } else if (a == "--heartbeat-period" || a == "--heartbeat-first") {
            if (!num(0, 60000, n))
                return false;
            (a == "--heartbeat-period" ? base.heartbeatPeriodMs : base.heartbeatFirstMs) = int(n);
        } else if (a == "--heartbeat-state") {
            if (!num(0, 255, n))
                return false;
            base.heartbeatState = int(n);
        } else if (a == "--heartbeat-dlc") {
            if (!num(0, 8, n))
                return false;
            base.heartbeatDlc = int(n);
        } else if (a == "--help") {
            out.help = true;
        } else if (a == "--state") {
            if (!value(out.stateDir))
                return false;
        } else if (a == "--bus") {
            if (!value(out.bus))
                return false;
        } else if (a == "--hub") {
            if (!value(out.hub))
                return false;
        } else if (a == "--serve-hub") {
            if (!value(out.serveHub))
                return false;
        } else if (a == "--socketcan") {
            std::string why;
            if (!value(out.socketCan))
                return false;
            // Checked here so that a bad name is reported as a wrong option, before links are made
            // for it. The message comes from the checker and does not name the option.
            if (!kiv::can::socketCanNameValid(out.socketCan.toStdString(), &why)) {
                error = QString::fromStdString(why);
                return false;
            }
        } else if (a == "--pace") {
            out.pace = true;
        } else if (a == "--respond") {
            ResponderRule rule;
            // When the value is missing, the rule parser is not called and the message from
            // value() stands. Rules are kept in the order of the command line.
            if (!value(v) || !parseResponderRule(v, rule, error))
                return false;
            out.responderRules.push_back(rule);
        } else if (a == "--app-frames") {
            if (!value(v) || !loadAppFrames(v, out.appFrames, error))
                return false;
        } else if (a == "--respond-baud") {
            if (!num(1, 99, n))
                return false;
            out.responderBaud = int(n);
        } else {
            error = "unknown option " + a;
            return false;
        }
    }
    // Checked after the loop because --serial and --count may come in either order. The sum is
    // formed in 64 bits. With serial FFFFFF a count of 1 just fits, while a count of 2 gives
    // FFFFFF + 2 - 1 = 1000000 and is refused.
    if (base.serial + uint64_t(count) - 1 > 0xFFFFFF) {
        error = "--serial: the serial numbers of all modules must fit in 24 bits";
        return false;
    }
    // Emptied first, so modules already in out are replaced and not added to.
    out.modules.clear();
    for (qint64 k = 0; k < count; ++k) {
        // A fresh copy each time, because replacing %n uses up the placeholder; the template has
        // to keep it for the next module.
        ModuleConfig c = base;
        c.serial = base.serial + uint32_t(k);
        // Numbers in the texts start at 1 but control lines count from 0. With --count 3 and "Pump
        // %n" the modules are called Pump 1 to Pump 3, and "power off 0" switches off Pump 1.
        c.description.replace(QStringLiteral("%n"), QString::number(k + 1));
        c.name.replace(QStringLiteral("%n"), QString::number(k + 1));
        out.modules.push_back(c);
    }
    return true;
}

// The first word and the number of words select the command. The caller must hold the simulator,
// as main() does through withSim(). nowMs is the host's time, handed to the actions that take one.
QString applyControl(Simulator& sim, const QString& line, uint64_t nowMs)
{
    const QStringList w = line.simplified().split(' ', Qt::SkipEmptyParts);
    if (w.isEmpty())
        return "error: empty command";
    // pos is the place of the module number, which differs: it follows on or off in "power on 0"
    // but comes directly after the command in "fault 0 ...". Index 0 to count - 1 is accepted;
    // with no modules that range is empty and each number fails. index changes only on success.
    auto moduleAt = [&](int pos, int& index) {
        qint64 n = 0;
        if (pos >= w.size() || !number(w[pos], 0, sim.count() - 1, n))
            return false;
        index = int(n);
        return true;
    };
    int index = 0;
    const QString cmd = w[0].toLower();
    // The form with four words names the pin as port * 16 + bit: "pin on 0 19" holds bit 3 of port
    // 1, as 1 * 16 + 3 = 19. Pin number 0 is refused. With three words the command falls to the
    // next block, which uses the module's own bootloader pin.
    if (cmd == "pin" && w.size() == 4) {
        qint64 pin = 0;
        const QString onOff = w[1].toLower();
        if ((onOff != "on" && onOff != "off") || !moduleAt(2, index) || !number(w[3], 1, 255, pin))
            return "error: pin on|off MODULE [PORT*16+BIT]";
        sim.module(index).holdPin(int(pin), onOff == "on", nowMs);
        return "ok";
    }
    if ((cmd == "power" || cmd == "pin" || cmd == "lock") && w.size() == 3) {
        const QString onOff = w[1].toLower();
        if ((onOff != "on" && onOff != "off") || !moduleAt(2, index))
            return "error: " + cmd + " on|off MODULE";
        SimModule& m = sim.module(index);
        const bool on = onOff == "on";
        if (cmd == "power") {
            if (on)
                m.powerOn(nowMs);
            else
                m.powerOff();
        } else if (cmd == "pin") {
            m.setHwBootloaderPin(on, nowMs);
        } else {
            m.setLocked(on);
        }
        return "ok";
    }
    // With four words the fault keeps the default index, value and count of its type. With seven,
    // "fault 0 program delay 0 500 3" sets index 0, value 500 and remaining 3. Five or six words
    // match nothing here and end as an unknown command.
    if (cmd == "fault" && (w.size() == 4 || w.size() == 7)) {
        if (!moduleAt(1, index))
            return "error: fault MODULE TARGET KIND [INDEX VALUE COUNT]";
        auto t = targets().find(w[2].toLower());
        auto k = kinds().find(w[3].toLower());
        if (t == targets().end() || k == kinds().end())
            return "error: unknown fault target or kind";
        Fault f;
        f.target = t->second;
        f.kind = k->second;
        if (w.size() == 7) {
            qint64 a = 0, b = 0, c = 0;
            // Only the count may be negative, and only as -1.
            if (!number(w[4], 0, 255, a) || !number(w[5], 0, 100000, b) || !number(w[6], -1, 1000000, c))
                return "error: fault INDEX VALUE COUNT must be numbers";
            f.index = int(a);
            f.value = int(b);
            f.remaining = int(c);
        }
        // Added to the faults the module already has; "clear" removes them.
        sim.module(index).addFault(f);
        return "ok";
    }
    if (cmd == "burst") {
        qint64 id = 0, n = 0;
        // The identifier is hexadecimal but the count decimal: "burst 100 50" asks for 50 frames
        // of identifier 100h, which is 256. A wrong number of words is answered here with the
        // command's own form.
        if (w.size() != 3 || !number(w[1], 0, 0x1FFFFFFF, id, 16) || !number(w[2], 1, 1000000, n))
            return "error: burst ID N";
        QString err;
        if (!sim.burst(int32_t(id), int(n), nowMs, err))
            return "error: " + err;
        return "ok";
    }
    // The module number is part of the condition, so a bad one is not reported as such but falls
    // through to the unknown command reply. "clear" and "status" work the same way.
    if (cmd == "remote" && w.size() == 2 && moduleAt(1, index)) {
        sim.module(index).sendRemoteOnBase(nowMs);
        return "ok";
    }
    if (cmd == "clear" && w.size() == 2 && moduleAt(1, index)) {
        sim.module(index).clearFaults();
        return "ok";
    }
    if (cmd == "eeprom" && w.size() >= 4) {
        if (!moduleAt(1, index))
            return "error: eeprom MODULE ADDR HEX... | eeprom MODULE ADDR COUNT";
        // A reference to the module's own memory, so the write below takes effect in it directly.
        QByteArray& e = sim.module(index).eeprom();
        bool ok = false;
        // Base 0 lets the prefix decide: 157 and 0x9D are the same address, and a leading zero
        // means octal, so 010 is address 8.
        const qint64 at = w[2].toLongLong(&ok, 0);
        if (!ok || at < 0 || at >= e.size())
            return "error: eeprom address outside 0.." + QString::number(e.size() - 1);
        bool decimal = false;
        const qint64 count = w[3].toLongLong(&decimal, 10);
        // One decimal word after the address is a count and reads; anything else writes. "eeprom 0
        // 8 12" reads 12 bytes, "eeprom 0 8 0C" writes the byte 0C. To write the single byte 12h
        // it must be typed as 0x12, which is no decimal number.
        if (w.size() == 4 && decimal) {
            // The range may end exactly at the end of the memory: with 256 bytes, address 250
            // allows a count of 6 but not 7.
            if (count < 1 || at + count > e.size())
                return "error: eeprom count outside the EEPROM";
            return e.mid(int(at), int(count)).toHex(' ').toUpper();
        }
        QByteArray bytes;
        // All bytes are converted and the range is checked before the first one is stored, so a
        // line with an error changes nothing.
        for (int k = 3; k < w.size(); ++k) {
            QString h = w[k];
            if (h.startsWith("0x", Qt::CaseInsensitive))
                h = h.mid(2);
            bool hexOk = false;
            const uint v = h.toUInt(&hexOk, 16);
            // One digit is accepted too: "A" becomes 0A. Three digits are refused even when the
            // value is small, as in "00A".
            if (!hexOk || h.isEmpty() || h.size() > 2 || v > 255)
                return "error: eeprom byte " + w[k] + " is not two hex digits";
            bytes.append(char(v));
        }
        if (at + bytes.size() > e.size())
            return "error: eeprom bytes beyond the EEPROM";
        // As many bytes are taken out as are put in, so the EEPROM keeps its size, which the
        // address checks above rely on.
        e.replace(int(at), int(bytes.size()), bytes);
        return "ok";
    }
    if (cmd == "status" && w.size() == 2 && moduleAt(1, index)) {
        const SimModule& m = sim.module(index);
        // One line with fixed words in a fixed order, each followed by its value, so a script can
        // pick values by position. The last two flags are given as 1 or 0.
        return QString("module %1 power %2 %3 baud %4 stop %5 addressed %6 locked %7")
            .arg(index)
            .arg(m.powered() ? "on" : "off")
            .arg(m.inBootloader() ? "bootloader" : "application")
            .arg(m.currentBaud())
            .arg(m.stopStatus())
            .arg(m.addressed() ? 1 : 0)
            .arg(m.locked() ? 1 : 0);
    }
    // Also reached by a known command with a wrong number of words. The line is repeated with its
    // spaces reduced, so the sender can see what was received.
    return "error: unknown command " + line.simplified();
}

} // namespace kiv::sim

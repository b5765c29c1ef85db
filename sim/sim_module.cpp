/*
 * Simulates one module on the bus: its EEPROM image, its bootloader and application modes, its
 * protocol answers and the faults injected into them. receive() first lets advance() run the
 * timers, then hands the frame to the handler of the module's protocol generation. Answers are not
 * sent directly: they gather in m_out with a due time and the bit rate in force, and takeDue()
 * passes them on. Identifiers in use are copies latched from the EEPROM on entry to the
 * bootloader, so a rewritten identifier block takes effect only then. Time comes in through the
 * nowMs arguments.
 */
#include "sim/sim_module.h"

#include "flasher/protocol/module_wire.h"
#include "platform/codepage/codepage.h"
#include "shell/helpers/general_helpers.h"

#include <algorithm>
#include <array>

using namespace kiv::wire;

namespace kiv::sim {

// The constructor cuts or fills the image to this size, and the address checks then go by
// m_eeprom.size().
int eepromSize(Family family)
{
    switch (family) {
    case Family::HCS12:
    case Family::HCS12XEQ:
    case Family::HCS12XEG:
        return 3072;
    default:
        return 2048;
    }
}

uint8_t controllerTypeByte(Family family)
{
    switch (family) {
    case Family::HCS12:
    case Family::HCS12XEQ:
    case Family::HCS12XEG:
        return 2;
    case Family::HCS08DZ128:
        return 3;
    default:
        return 1;
    }
}

// Guards numbers read from the EEPROM: for 0 or 12, blBaudFromEeprom() falls back to the
// configured rate.
bool validBaudNumber(int number)
{
    return number >= 1 && number <= 11;
}

namespace {

// Writes a fixed-width field: the text is cut to width and padded with spaces, so no older bytes
// of the field stay behind. With width 12, "AB" becomes two letters and ten spaces. Bytes beyond
// the end of the image are dropped.
void putText(QByteArray& e, int at, int width, const QString& text)
{
    QByteArray b = kiv::codepage::toCp1252(text.left(width));
    b = b.leftJustified(width, ' ');
    for (int i = 0; i < width && at + i < e.size(); ++i)
        e[at + i] = b[i];
}

// High byte first. Both addresses must lie inside the image; the caller sees to that.
void putWord(QByteArray& e, int at, uint16_t v)
{
    e[at] = char(v >> 8);
    e[at + 1] = char(v & 0xFF);
}

// A read past the end gives 0xFF, the same value the constructor puts into unwritten bytes.
uint8_t byteAt(const QByteArray& e, int at)
{
    return at < e.size() ? uint8_t(e[at]) : 0xFF;
}

} // namespace

// Starts in the application or in the bootloader, depending on the configured program and stop
// status, and queues no frame. The EEPROM has to be filled before latchIdentifiers() and
// blBaudFromEeprom() read it.
SimModule::SimModule(const ModuleConfig& config) : m_config(config)
{
    const int size = eepromSize(config.family);
    if (config.eeprom.isEmpty()) {
        m_eeprom = QByteArray(size, char(0xFF));
        writeIdentityDefaults();
    } else {
        // A supplied image keeps its own contents: an excess is cut, a shortfall is filled with
        // 0xFF, and no identity defaults are written over it.
        m_eeprom = config.eeprom.left(size);
        if (m_eeprom.size() < size)
            m_eeprom.append(QByteArray(size - m_eeprom.size(), char(0xFF)));
    }
    m_locked = config.locked;
    m_stopStatus = config.stopStatus;
    latchIdentifiers();
    // Stop status 4 is what stopStatus() reports for a missing program, so it keeps the module in
    // the bootloader even when a program is configured.
    if (config.programPresent && config.stopStatus != 4) {
        m_bootloader = false;
        m_baudNow = config.appBaud;
        // running from the simulator's start: heartbeats from then on
        if (config.canOpenNode > 0 && config.heartbeatPeriodMs > 0)
            m_nextHeartbeat = uint64_t(std::max(1, config.heartbeatFirstMs));
    } else {
        m_bootloader = true;
        m_baudNow = blBaudFromEeprom();
    }
}

// Fills the identity fields of a fresh image; addresses not written here stay 0xFF. The highest
// one used is 157, well inside either EEPROM size.
void SimModule::writeIdentityDefaults()
{
    QByteArray& e = m_eeprom;
    e[4] = char(m_config.deviceType);
    // Three bytes, high byte first, so only the low 24 bits of the serial number are kept;
    // serial() joins them again.
    e[5] = char((m_config.serial >> 16) & 0xFF);
    e[6] = char((m_config.serial >> 8) & 0xFF);
    e[7] = char(m_config.serial & 0xFF);
    putText(e, 8, 12, m_config.partNumber);
    putText(e, 32, 20, m_config.description);
    e[70] = 0;
    for (int i = 73; i <= 77; ++i)
        e[i] = 0;
    e[78] = char(controllerTypeByte(m_config.family));
    e[79] = 1;
    putWord(e, 83, m_config.blVersion);
    // the program state word holds the stop status the scan answers with
    putWord(e, 85, m_config.programPresent ? m_config.stopStatus : 4);
    e[87] = char(255 - (m_config.hwBootloaderPin & 0xFF));
    e[88] = char(m_config.hwBootloaderPin & 0xFF);
    // The complement sits just below its value, so that a real setting can be told from erased
    // bytes: rate number 5 is stored as 250, 5.
    e[91] = char(255 - m_config.blBaud);
    e[92] = char(m_config.blBaud);
    std::array<uint8_t, 6> block{};
    Build_Module_Address_Bytes(int32_t(m_config.blId), m_config.blExt ? 1 : 0, m_config.blNibble, block);
    for (int i = 0; i < 6; ++i)
        e[95 + i] = char(block[size_t(i)]);
    putText(e, 107, 20, m_config.swVersion);
    putText(e, 127, 30, m_config.name);
    putText(e, 20, 12, m_config.drawingNumber);
    putText(e, 52, 8, m_config.productionOrder);
    putText(e, 60, 8, m_config.testDate);
    putText(e, 68, 2, m_config.hwVersion);
    e[157] = char(m_config.blCanBus);
}

uint8_t SimModule::deviceType() const { return byteAt(m_eeprom, 4); }

uint32_t SimModule::serial() const
{
    return (uint32_t(byteAt(m_eeprom, 5)) << 16) | (uint32_t(byteAt(m_eeprom, 6)) << 8) | byteAt(m_eeprom, 7);
}

// Byte 100 must be 255 minus the low byte of the sum of bytes 95 to 99. A sum of 500 has the low
// byte 244 and needs 11. An erased block fails: five times 255 is 1275 with the low byte 251,
// which needs 4 but finds 255.
bool SimModule::blIdBlockValid() const
{
    int sum = 0;
    for (int i = 95; i <= 99; ++i)
        sum += byteAt(m_eeprom, i);
    return byteAt(m_eeprom, 100) == uint8_t(255 - (sum & 0xFF));
}

// A block whose checksum does not hold is not used: the bootloader keeps its own setting.
uint32_t SimModule::blIdFromEeprom() const
{
    if (!blIdBlockValid())
        return m_config.blId;
    return (uint32_t(byteAt(m_eeprom, 96)) << 24) | (uint32_t(byteAt(m_eeprom, 97)) << 16)
           | (uint32_t(byteAt(m_eeprom, 98)) << 8) | byteAt(m_eeprom, 99);
}

bool SimModule::blExtFromEeprom() const
{
    return blIdBlockValid() ? (byteAt(m_eeprom, 95) & 0x0F) > 0 : m_config.blExt;
}

// Byte 95 carries two settings: its low half is the extended flag, its high half the nibble. 0x31
// means extended identifiers and nibble 3. A high half above 7 counts as 0.
int SimModule::blNibbleFromEeprom() const
{
    if (!blIdBlockValid())
        return m_config.blNibble;
    const int n = byteAt(m_eeprom, 95) >> 4;
    return n > 7 ? 0 : n;
}

// Uses the stored number only if its complement matches and it is in range. Two erased bytes fail,
// since 255 would need a 0 beside it.
int SimModule::blBaudFromEeprom() const
{
    const int n = byteAt(m_eeprom, 92);
    const bool paired = byteAt(m_eeprom, 91) == uint8_t(255 - n);
    return paired && validBaudNumber(n) ? n : m_config.blBaud;
}

int SimModule::pinFromEeprom() const
{
    const int n = byteAt(m_eeprom, 88);
    return byteAt(m_eeprom, 87) == uint8_t(255 - n) ? n : m_config.hwBootloaderPin;
}

int SimModule::currentBaud() const { return m_baudNow; }

// The order matters: a missing program hides the lock, and the lock hides the stored status, which
// shows again once the module is unlocked.
int SimModule::stopStatus() const
{
    if (!m_config.programPresent)
        return 4;
    if (m_locked)
        return 1;
    return m_stopStatus;
}

// Works from the latched values, so while the identifier block is being rewritten the module still
// answers on the identifiers its sender is using.
int32_t SimModule::idFor(int role) const
{
    return newId(int32_t(m_idNow), m_nibbleNow, IdRole(role));
}

// Takes identifier, frame type, nibble and pin in one go, so that idFor() and frameType() do not
// mix old and new settings.
void SimModule::latchIdentifiers()
{
    m_idNow = blIdFromEeprom();
    m_extNow = blExtFromEeprom();
    m_nibbleNow = blNibbleFromEeprom();
    m_pinNow = pinFromEeprom();
}

uint8_t SimModule::frameType() const
{
    return m_extNow ? MSGTYPE_EXTENDED : MSGTYPE_STANDARD;
}

// ---- control ----------------------------------------------------------------

void SimModule::powerOff()
{
    // Queued frames are lost with the power, and a timer set to 0 counts as not running. Nothing
    // here changes the EEPROM image, the lock or the held pin.
    m_powered = false;
    m_out.clear();
    m_addressed = false;
    m_openArea = -1;
    m_windowEnd = 0;
    m_waitRelease = false;
    m_nextHeartbeat = 0;
    m_bl.powerLost();
}

// Comes up in the bootloader even with a program present; advance() starts the program when the
// boot window has run out. Without a program m_windowEnd is 0 and the module stays in the
// bootloader.
void SimModule::powerOn(uint64_t nowMs)
{
    m_powered = true;
    m_addressed = false;
    m_openArea = -1;
    enterBootloader(nowMs, m_config.startupMessage);
    m_windowEnd = m_config.programPresent ? nowMs + uint64_t(std::max(0, m_config.bootWindowMs)) : 0;
}

void SimModule::setHwBootloaderPin(bool held, uint64_t nowMs) { holdPin(-1, held, nowMs); }

// m_heldPin is 0 for none, -1 for the bootloader pin whatever its number, or a pin number that
// counts only when it equals m_pinNow.
bool SimModule::pinHeld() const { return m_heldPin == -1 || (m_heldPin > 0 && m_heldPin == m_pinNow); }

// Acts only on the change from held to released, and only in the bootloader of a powered module.
// Releasing a pin other than the held one changes nothing, while -1 releases whichever is held.
void SimModule::holdPin(int pin, bool held, uint64_t nowMs)
{
    const bool wasHeld = pinHeld();
    if (held)
        m_heldPin = pin;
    else if (pin == m_heldPin || pin == -1)
        m_heldPin = 0;
    if (!wasHeld || pinHeld() || !m_bootloader || !m_powered)
        return;
    if (m_waitRelease) {
        m_waitRelease = false;
        startApplication(nowMs);
    } else if (m_windowEnd != 0) {
        // The boot window begins anew at the release: with a window of 500 ms and a release at
        // 2000, the application may start from 2500 on.
        m_windowEnd = nowMs + uint64_t(std::max(0, m_config.bootWindowMs));
    }
}

void SimModule::setLocked(bool locked) { m_locked = locked; }

// Queued directly, so the faults in answerBytes() do not touch this frame.
void SimModule::sendRemoteOnBase(uint64_t nowMs)
{
    if (!m_powered)
        return;
    Outgoing o;
    o.frame.ID = idFor(int(IdRole::Base));
    o.frame.MSGTYPE = uint8_t(frameType() | MSGTYPE_RTR);
    o.frame.LEN = 0;
    o.baud = m_baudNow;
    o.due = nowMs;
    m_out.push_back(o);
}

// A held pin keeps an expired window from starting the application; holdPin() restarts the window
// on release.
void SimModule::advance(uint64_t nowMs)
{
    heartbeat(nowMs);
    if (!m_powered || m_windowEnd == 0 || pinHeld())
        return;
    if (nowMs >= m_windowEnd) {
        // Cleared so that the window starts the application once and not on each later call.
        m_windowEnd = 0;
        startApplication(nowMs);
    }
}

// Hands over due frames in the order they were queued, not by due time. A delayed answer stays in
// the queue without holding up those behind it.
std::vector<Outgoing> SimModule::takeDue(uint64_t nowMs)
{
    std::vector<Outgoing> due;
    for (auto it = m_out.begin(); it != m_out.end();) {
        if (it->due <= nowMs) {
            due.push_back(*it);
            it = m_out.erase(it);
        } else {
            ++it;
        }
    }
    return due;
}

// Switches rate and identifiers before anything is announced, so the startup message already uses
// the new settings. The boot window is left to the callers, which set m_windowEnd themselves.
void SimModule::enterBootloader(uint64_t now, bool announce)
{
    m_bootloader = true;
    m_openArea = -1;
    m_baudNow = blBaudFromEeprom();
    latchIdentifiers();
    if (!announce)
        return;
    if (m_config.generation == Generation::Old)
        answer(FaultTarget::Restart, kOldReleaseRx, {0x00}, now);
    else
        scanAnswer(now, kStartupMessage);
    if (m_config.startupRemote && m_config.generation == Generation::New)
        sendRemoteOnBase(now);
}

// Does nothing without a program, so the module stays in the bootloader. For a CANopen node the
// boot-up message is queued after the rate change and leaves at the application's rate; node 5
// sends it on 0x705.
void SimModule::startApplication(uint64_t now)
{
    if (!m_config.programPresent)
        return;
    m_bootloader = false;
    m_baudNow = m_config.appBaud;
    // The application writes its software version when it starts.
    if ((m_config.eeprom.isEmpty() || m_downloaded) && !m_config.swVersion.isEmpty())
        putText(m_eeprom, 107, 20, m_config.swVersion);
    m_nextHeartbeat = m_config.canOpenNode > 0 && m_config.heartbeatPeriodMs > 0
                          ? now + uint64_t(std::max(0, m_config.heartbeatFirstMs)) : 0;
    // A start at time 0 without a first delay gives 0, which would mean that no heartbeat is
    // planned; 1 keeps it alive.
    if (m_nextHeartbeat == 0 && m_config.canOpenNode > 0 && m_config.heartbeatPeriodMs > 0)
        m_nextHeartbeat = 1;
    if (m_config.canOpenNode > 0) {
        Outgoing o;
        o.frame.ID = 0x700 + m_config.canOpenNode;
        o.frame.MSGTYPE = MSGTYPE_STANDARD;
        o.frame.LEN = 1;
        o.frame.DATA[0] = 0;
        o.baud = m_baudNow;
        o.due = now;
        m_out.push_back(o);
    }
}

// The next heartbeat is counted from now and not from the planned time, so a late call sends one
// frame instead of catching up. With a period of 100, due at 300 and called at 650, one frame goes
// out and the next is due at 750.
void SimModule::heartbeat(uint64_t now)
{
    if (m_nextHeartbeat == 0 || now < m_nextHeartbeat)
        return;
    if (!m_powered || m_bootloader || m_config.canOpenNode <= 0 || m_config.heartbeatPeriodMs <= 0) {
        m_nextHeartbeat = 0;
        return;
    }
    Outgoing o;
    o.frame.ID = 0x700 + m_config.canOpenNode;
    o.frame.MSGTYPE = MSGTYPE_STANDARD;
    o.frame.LEN = uint8_t(std::clamp(m_config.heartbeatDlc, 0, 8));
    o.frame.DATA[0] = uint8_t(m_config.heartbeatState);
    o.baud = m_baudNow;
    o.due = now;
    m_out.push_back(o);
    m_nextHeartbeat = now + uint64_t(m_config.heartbeatPeriodMs);
}

// ---- answers ----------------------------------------------------------------

void SimModule::answer(FaultTarget target, int32_t id, std::initializer_list<uint8_t> bytes, uint64_t now)
{
    // The old generation answers in standard frames whatever frame type the identifier block sets.
    const uint8_t type = m_config.generation == Generation::Old ? uint8_t(MSGTYPE_STANDARD) : frameType();
    answerBytes(target, id, type, bytes.begin(), int(bytes.size()), now);
}

// Queues an answer after running it through the fault list. Faults act on the same frame in list
// order, so several can combine and a later one works on what an earlier one left. Heartbeats and
// the boot-up message bypass this.
void SimModule::answerBytes(FaultTarget target, int32_t id, uint8_t type, const uint8_t* bytes, int len,
                            uint64_t now)
{
    Outgoing o;
    o.frame.ID = id;
    o.frame.MSGTYPE = type;
    o.frame.LEN = uint8_t(std::min(len, 8));
    for (int i = 0; i < o.frame.LEN; ++i)
        o.frame.DATA[i] = bytes[i];
    // The rate is fixed here, so an answer made before a mode change still leaves at the old rate,
    // however late it is sent.
    o.baud = m_baudNow;
    o.due = now;
    for (Fault& f : m_faults) {
        // Refuse faults act where a frame is accepted (takeRefusal), not on the answer.
        if (f.kind == FaultKind::Refuse || f.remaining == 0 || (f.target != FaultTarget::Any && f.target != target))
            continue;
        // skip lets that many matching answers pass first, and a negative remaining does not run
        // out. With skip 2 and remaining 1, the third matching answer is hit and the fourth
        // passes.
        if (f.skip > 0) {
            --f.skip;
            continue;
        }
        if (f.remaining > 0)
            --f.remaining;
        switch (f.kind) {
        case FaultKind::NoAnswer:
            // Drops the answer at once; faults further down the list are not counted down for it.
            return;
        case FaultKind::Delay:
            o.due = now + uint64_t(std::max(0, f.value));
            break;
        case FaultKind::Dlc:
            o.frame.LEN = uint8_t(std::clamp(f.value, 0, 8));
            break;
        case FaultKind::CorruptByte:
            if (f.index >= 0 && f.index < 8)
                o.frame.DATA[f.index] = uint8_t(f.value);
            break;
        case FaultKind::OtherFrameType:
            o.frame.MSGTYPE = o.frame.MSGTYPE == MSGTYPE_EXTENDED ? MSGTYPE_STANDARD : MSGTYPE_EXTENDED;
            // a standard frame carries 11 identifier bits
            if (o.frame.MSGTYPE == MSGTYPE_STANDARD)
                o.frame.ID &= 0x7FF;
            break;
        case FaultKind::FirstBytes:
            // For this kind index is no position: it is the value for byte 0, and value is the one
            // for byte 1.
            o.frame.DATA[0] = uint8_t(f.index);
            o.frame.DATA[1] = uint8_t(f.value);
            break;
        case FaultKind::Refuse:
            break;
        }
    }
    m_out.push_back(o);
}

// The kind byte tells a scan answer from a startup message. Byte 6 joins nibble and frame type:
// nibble 3 with extended identifiers gives 13. The version word is capped to fit one byte, so 300
// is reported as 255.
void SimModule::scanAnswer(uint64_t now, uint8_t kind)
{
    const uint32_t s = serial();
    answer(FaultTarget::Scan, idFor(int(IdRole::Base)),
           {kind, deviceType(), uint8_t(s >> 16), uint8_t(s >> 8), uint8_t(s), uint8_t(stopStatus()),
            uint8_t((m_nibbleNow << 2) | (m_extNow ? 1 : 0)),
            uint8_t(std::min<int>(byteAt(m_eeprom, 84) | (byteAt(m_eeprom, 83) << 8), 255))},
           now);
}

// A code the caller has already found stands and uses up no Refuse fault. This also lets a caller
// that took a refusal itself pass its code on without counting it twice.
void SimModule::ack(FaultTarget target, uint8_t sub, uint8_t code, uint64_t now)
{
    // A Refuse fault turns an accepted frame into a refusal with its code.
    if (code == 0)
        code = takeRefusal(target);
    const int32_t id = m_config.generation == Generation::Old ? kOldAnswerRx : idFor(int(IdRole::Answer));
    answer(target, id, {kAnswerOk, sub, uint8_t(code ? kAckRefused : 0), 0, code, 0, 0, 0}, now);
}

// Looks without counting down, so eepromDataNew() can decide about the write and leave the
// counting to ack().
Fault* SimModule::refuseFault(FaultTarget target)
{
    for (Fault& f : m_faults)
        if (f.kind == FaultKind::Refuse && f.remaining != 0
            && (f.target == target || f.target == FaultTarget::Any))
            return &f;
    return nullptr;
}

uint8_t SimModule::takeRefusal(FaultTarget target)
{
    Fault* f = refuseFault(target);
    if (!f)
        return 0;
    if (f->remaining > 0)
        --f->remaining;
    return uint8_t(f->value);
}

// Does not look at LEN: the caller must have checked that the frame holds first + n bytes.
bool SimModule::guardsMatch(const CAN_Message& f, int first, const uint8_t* guard, int n) const
{
    for (int i = 0; i < n; ++i)
        if (f.DATA[first + i] != guard[i])
            return false;
    return true;
}

// A closed area (m_openArea below 0) or a locked module is refused before the address is looked
// at. In an EEPROM of 2048 bytes, address 2046 takes two bytes, while three give kErrRange.
uint8_t SimModule::eepromWriteCheck(int address, int len) const
{
    if (m_openArea < 0 || m_locked)
        return kErrProtect;
    if (address + len > m_eeprom.size())
        return kErrRange;
    // Area 100 (and the one area of the OLD generation) reaches everything; the other
    // areas start at 200h.
    if (m_openArea != 100 && m_config.generation == Generation::New && address < 0x200)
        return kErrProtect;
    return kErrOk;
}

// Judges the image as it would be after the write: after() takes new bytes from the frame and the
// others from m_eeprom. A complement must therefore arrive before its value or together with it.
// For rate 5, 250 goes to 91 and then 5 to 92; the 5 alone is refused unless 250 is already there.
uint8_t SimModule::eepromContentCheck(int address, const uint8_t* bytes, int len) const
{
    auto after = [&](int at) {
        return at >= address && at < address + len ? bytes[at - address] : byteAt(m_eeprom, at);
    };
    auto writes = [&](int at) { return at >= address && at < address + len; };
    // A complement pair is checked when its value byte (the higher address) is written.
    for (int value : {88, 92})
        if (writes(value) && after(value - 1) != uint8_t(255 - after(value)))
            return kErrValue;
    // The bootloader-identifier block is checked when its checksum byte is written.
    if (writes(100)) {
        int sum = 0;
        for (int i = 95; i <= 99; ++i)
            sum += after(i);
        if (after(100) != uint8_t(255 - (sum & 0xFF)))
            return kErrCrc;
    }
    return kErrOk;
}

void SimModule::refuseProgramCommand(uint8_t sub, uint64_t now)
{
    // A locked module answers a program command as it refuses an EEPROM request.
    answer(FaultTarget::Program, idFor(int(IdRole::Answer)),
           {kAnswerOk, sub, kAckRefused, 0, kErrProtect, 0, 0, 0}, now);
}

// ---- receive ------------------------------------------------------------------

void SimModule::receive(const CAN_Message& frame, uint64_t nowMs)
{
    if (!m_powered)
        return;
    // Comes before the frame is handled, so that a boot window that has already run out starts the
    // application first.
    advance(nowMs);
    ++m_framesSeen;
    if (m_config.generation == Generation::Old)
        receiveOld(frame, nowMs);
    else
        receiveNew(frame, nowMs);
}

void SimModule::receiveNew(const CAN_Message& f, uint64_t now)
{
    // Tested ahead of the frame type, because this request is a standard frame even when the
    // module uses extended ones.
    if (m_config.answersIdZero && f.ID == 0 && f.MSGTYPE == MSGTYPE_STANDARD) {
        scanAnswer(now, kStartupMessage);
        return;
    }
    // The type must match exactly, so remote frames are ignored as well as those of the other
    // identifier length.
    if (f.MSGTYPE != frameType() || f.LEN > 8)
        return;
    if (f.ID == idFor(int(IdRole::Cmd)))
        commandNew(f, now);
    else if (f.ID == idFor(int(IdRole::EepromData)))
        eepromDataNew(f, now);
    else if (f.ID == idFor(int(IdRole::FlashData)))
        bootloaderData(f, now, idFor(int(IdRole::Answer)), frameType());
}

// Scan, unlock and addressing work on any module that hears them; the other commands need a prior
// addressing. m_bootloader is not tested, so commands are also taken while the application runs,
// and are answered at its rate.
void SimModule::commandNew(const CAN_Message& f, uint64_t now)
{
    const int32_t answerId = idFor(int(IdRole::Answer));
    if (f.LEN == 2 && f.DATA[0] == 0x00 && f.DATA[1] == 0x00) {
        scanAnswer(now, kScanAnswer);
        return;
    }
    const uint8_t cmd = f.DATA[0];
    const uint8_t sub = f.DATA[1];
    // Unlocking gets no answer; it shows in the stop status of the next scan answer.
    if (f.LEN == 8 && cmd == kCmdUnlock && sub == kSubUnlock && guardsMatch(f, 2, kGuardUnlock, 6)) {
        m_locked = false;
        return;
    }
    if (cmd == kCmdBoot && sub == kSubAddress && f.LEN == 6) {
        const uint32_t s = serial();
        const uint8_t a[4] = {deviceType(), uint8_t(s >> 16), uint8_t(s >> 8), uint8_t(s)};
        // An address frame for another module clears the flag, so selecting that one deselects
        // this one.
        m_addressed = guardsMatch(f, 2, a, 4);
        if (m_addressed) {
            // Holds the module in the bootloader if it is there: with 0, advance() no longer
            // starts the application.
            m_windowEnd = 0;
            answer(FaultTarget::Address, answerId, {kAnswerOk, kSubAddress, a[0], a[1], a[2], a[3], 0, 0}, now);
        }
        return;
    }
    if (!m_addressed)
        return;
    if (cmd == kCmdErase && (sub == kSubEraseProgram || sub == kSubEraseLibrary) && f.LEN == 2) {
        bootloaderErase(now, answerId, frameType(), sub == kSubEraseLibrary);
        return;
    }
    if (cmd == kCmdBoot) {
        switch (sub) {
        case kSubRestart:
            if (f.LEN != 2)
                return;
            {
                // Compared before enterBootloader() changes m_baudNow. The answer is queued first
                // too, so it leaves at the rate the sender still uses, while the startup message
                // follows at the new one.
                const bool change = blBaudFromEeprom() != m_baudNow;
                if (change)
                    answer(FaultTarget::Restart, answerId, {kAnswerBaudChange0, kAnswerBaudChange1, 0, 0, 0, 0, 0, 0}, now);
                else
                    answer(FaultTarget::Restart, answerId, {kAnswerOk, kSubRestart, 0, 0, 0, 0, 0, 0}, now);
                m_windowEnd = 0;
                enterBootloader(now, true);
            }
            return;
        case kSubOpenDefault:
        case kSubOpen100:
        case kSubOpen2:
        case kSubOpen3: {
            if (f.LEN != 5)
                return;
            const uint8_t* g = sub == kSubOpen100 ? kGuardOpen100
                               : sub == kSubOpen2 ? kGuardOpen2
                               : sub == kSubOpen3 ? kGuardOpen3 : kGuardOpenDefault;
            if (!guardsMatch(f, 2, g, 3))
                return;
            // The area matters for writes only: 0, 2 and 3 reach addresses from 0x200 up, 100
            // reaches all of them. The read command does not ask for an open area.
            m_openArea = sub == kSubOpen100 ? 100 : sub == kSubOpen2 ? 2 : sub == kSubOpen3 ? 3 : 0;
            ack(FaultTarget::EepromOpen, sub, 0, now);
            return;
        }
        case kSubLock:
            if (f.LEN != 2)
                return;
            m_openArea = -1;
            ack(FaultTarget::EepromLock, kSubLock, 0, now);
            return;
        case kSubRead: {
            if (f.LEN != 5)
                return;
            const int address = (f.DATA[2] << 8) | f.DATA[3];
            const int n = f.DATA[4];
            uint8_t code = 0;
            // The range is checked first, so a bad request uses up no Refuse fault. With 2048
            // bytes, address 2040 can read 8 bytes, but 2041 only 7.
            if (n < 1 || n > 8 || address + n > m_eeprom.size())
                code = kErrRange;
            if (code == 0)
                code = takeRefusal(FaultTarget::EepromRead);
            if (code) {
                ack(FaultTarget::EepromRead, kSubRead, code, now);
                return;
            }
            uint8_t bytes[8];
            for (int i = 0; i < n; ++i)
                bytes[i] = uint8_t(m_eeprom[address + i]);
            answerBytes(FaultTarget::EepromRead, idFor(int(IdRole::EepromRead)), frameType(), bytes, n, now);
            return;
        }
        default:
            return;
        }
    }
    if (sub != kSubProgram || f.LEN != 8)
        return;
    // An unknown command or a wrong guard gets no answer, whereas a locked module given the right
    // guard does answer, with a refusal.
    const uint8_t* guard = cmd == kCmdUserStop ? kGuardUserStop
                           : cmd == kCmdUserStart ? kGuardUserStart
                           : cmd == kCmdKivStop ? kGuardKivStop
                           : cmd == kCmdKivStart ? kGuardKivStart : nullptr;
    if (!guard || !guardsMatch(f, 2, guard, 6))
        return;
    if (m_locked) {
        refuseProgramCommand(kSubProgram, now);
        return;
    }
    // Queued before the mode changes, so the reply keeps the current rate. Its first byte is the
    // command plus one.
    const uint8_t reply[8] = {uint8_t(cmd + 1), kSubProgram, 0, 0, 0, 0, 0, 0};
    answerBytes(FaultTarget::Program, answerId, frameType(), reply, 8, now);
    const bool stop = cmd == kCmdUserStop || cmd == kCmdKivStop;
    if (m_config.programPresent) {
        m_stopStatus = stop ? 3 : 0;
        // the program state word's low byte follows the stop status
        m_eeprom[86] = char(m_stopStatus);
    }
    // The two user commands change only the stop status and leave the module in its present mode;
    // these two also switch the mode.
    if (cmd == kCmdKivStop) {
        m_windowEnd = 0;
        enterBootloader(now, true);
    } else if (cmd == kCmdKivStart && m_config.programPresent) {
        startApplication(now);
    }
}

void SimModule::eepromDataNew(const CAN_Message& f, uint64_t now)
{
    if (!m_addressed || f.LEN < 2)
        return;
    // Two address bytes, high byte first, then up to six data bytes. A frame with an address but
    // no data is refused with kErrValue.
    const int address = (f.DATA[0] << 8) | f.DATA[1];
    const int n = f.LEN - 2;
    uint8_t code = n < 1 ? kErrValue : eepromWriteCheck(address, n);
    if (code == 0)
        code = eepromContentCheck(address, f.DATA + 2, n);
    if (code == 0) {
        // A Refuse fault keeps the bytes out, as the module would.
        if (!refuseFault(FaultTarget::EepromData)) {
            for (int i = 0; i < n; ++i)
                m_eeprom[address + i] = char(f.DATA[2 + i]);
            ++m_eepromWrites;
        }
    }
    ack(FaultTarget::EepromData, kAckSubData, code, now);
}

// Uses fixed identifiers instead of ones derived from the EEPROM. Scan, release and restart are
// taken without addressing; EEPROM data and the commands after the switch need it.
void SimModule::receiveOld(const CAN_Message& f, uint64_t now)
{
    if (f.MSGTYPE != MSGTYPE_STANDARD || f.LEN > 8)
        return;
    const uint32_t s = serial();
    const uint8_t a[4] = {deviceType(), uint8_t(s >> 16), uint8_t(s >> 8), uint8_t(s)};
    switch (f.ID) {
    case kOldScanTx:
        if (f.LEN == 0)
            answer(FaultTarget::Scan, kOldScanRx,
                   {a[0], a[1], a[2], a[3], uint8_t(stopStatus()), a[1], a[2], a[3]}, now);
        return;
    case kOldAddressTx:
        if (f.LEN < 5)
            return;
        // Only type and serial number are compared; the fifth byte is sent back unchanged in the
        // answer.
        m_addressed = guardsMatch(f, 0, a, 4);
        if (m_addressed) {
            m_windowEnd = 0;
            answer(FaultTarget::Address, kOldAddressRx, {a[0], a[1], a[2], a[3], f.DATA[4]}, now);
        }
        return;
    case kReleaseTx:
        if (f.LEN >= 1 && f.DATA[0] == 0)
            answer(FaultTarget::Release, kOldReleaseRx, {0x00}, now);
        return;
    case kOldRestartTx:
        if (f.LEN == 2 && f.DATA[0] == 0x01 && f.DATA[1] == 0x00) {
            m_windowEnd = 0;
            enterBootloader(now, true);
        }
        return;
    case kOldEepromDataTx: {
        if (!m_addressed || f.LEN < 2)
            return;
        const int address = (f.DATA[0] << 8) | f.DATA[1];
        const int n = f.LEN - 2;
        // The checks are shared with the new generation, but the limit at 0x200 does not apply
        // here.
        uint8_t code = n < 1 ? kErrValue : eepromWriteCheck(address, n);
        if (code == 0)
            code = eepromContentCheck(address, f.DATA + 2, n);
        if (code == 0) {
            for (int i = 0; i < n; ++i)
                m_eeprom[address + i] = char(f.DATA[2 + i]);
            ++m_eepromWrites;
        }
        ack(FaultTarget::EepromData, kAckSubData, code, now);
        return;
    }
    case kOldFlashDataTx:
        bootloaderData(f, now, kOldFlashAnswerRx, MSGTYPE_STANDARD);
        return;
    // Leaves the switch to be decoded below, where addressing is required.
    case kOldCmdTx:
        break;
    default:
        return;
    }
    if (!m_addressed || f.LEN < 1)
        return;
    if (f.LEN == 1 && f.DATA[0] == kCmdIdentifyOld) {
        // Four frames carry four characters each, with the frame number in byte 1: frame 2 holds
        // characters 8 to 11. Padding to 16 keeps the index valid for short names. An empty name
        // is marked by 0xFF in place of its first character.
        QByteArray name = kiv::codepage::toCp1252(m_config.oldName.left(16)).leftJustified(16, ' ');
        for (int frame = 0; frame < 4; ++frame) {
            uint8_t b[6] = {kCmdIdentifyOld, uint8_t(frame), 0, 0, 0, 0};
            for (int i = 0; i < 4; ++i)
                b[2 + i] = uint8_t(name[frame * 4 + i]);
            if (frame == 0 && m_config.oldName.isEmpty())
                b[2] = 0xFF;
            answerBytes(FaultTarget::Scan, kOldAnswerRx, MSGTYPE_STANDARD, b, 6, now);
        }
        return;
    }
    if (f.LEN == 2 && f.DATA[0] == kCmdErase && (f.DATA[1] == kSubEraseProgram || f.DATA[1] == kSubEraseLibrary)) {
        bootloaderErase(now, kOldAnswerRx, MSGTYPE_STANDARD, f.DATA[1] == kSubEraseLibrary);
        return;
    }
    if (f.DATA[0] != kCmdBoot || f.LEN < 2)
        return;
    switch (f.DATA[1]) {
    case kSubOpenDefault:
        if (f.LEN == 5 && guardsMatch(f, 2, kGuardOpenDefault, 3)) {
            m_openArea = 0;
            ack(FaultTarget::EepromOpen, kSubOpenDefault, 0, now);
        }
        return;
    case kSubLock:
        m_openArea = -1;
        ack(FaultTarget::EepromLock, kSubLock, 0, now);
        return;
    case kSubRead: {
        if (f.LEN != 5)
            return;
        const int address = (f.DATA[2] << 8) | f.DATA[3];
        const int n = f.DATA[4];
        // The limit of 8 also keeps the copy inside bytes[] and the answer inside one frame.
        if (n < 1 || n > 8 || address + n > m_eeprom.size()) {
            ack(FaultTarget::EepromRead, kSubRead, kErrRange, now);
            return;
        }
        uint8_t bytes[8];
        for (int i = 0; i < n; ++i)
            bytes[i] = uint8_t(m_eeprom[address + i]);
        answerBytes(FaultTarget::EepromRead, kOldEepromReadRx, MSGTYPE_STANDARD, bytes, n, now);
        return;
    }
    default:
        return;
    }
}

} // namespace kiv::sim

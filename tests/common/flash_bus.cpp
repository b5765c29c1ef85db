/*
 * Turns S-records made in code into download blocks, S19 files and expected flash images, and
 * drives a download of them against simulated modules. The same records go through blockOf and
 * blocksFor to the download and through imageOf to the map that a test compares with flash(). The
 * FlashBus constructor resets the program state, wires the ports and scans; start then puts the
 * blocks in place of a real file, and runToEnd ticks the automaton. All this works on program-wide
 * globals and ports, so two FlashBus objects must not live at the same time.
 */
#include "flasher/s19/s0_header.h"
#include "flasher/s19/s19_readers.h"
#include "tests/common/flash_bus.h"

#include "can/can_access.h"
#include "flasher/automaton/automaton_globals.h"
#include "flasher/automaton/automaton_port.h"
#include "flasher/automaton/can_automaton.h"
#include "flasher/download/download_globals.h"
#include "flasher/download/download_port.h"
#include "flasher/download/flash_start.h"
#include "flasher/download/flasher_window.h"
#include "flasher/protocol/protocol_globals.h"
#include "flasher/selection/module_selection.h"
#include "records/service_window_flags.h"
#include "shell/prompt/prompt.h"
#include "shell/settings/settings_flasher.h"
#include "shell/texts/lng.h"
#include "sim/sim_bootloader.h"
#include "sim/sim_host.h"
#include "tests/common/flasher_state.h"
#include "tests/common/state_reset.h"
#include "tests/common/station_profiles_low.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>

using namespace kiv::sim;

namespace flashtest {

QByteArray blockOf(const Record& r, bool breakChecksum)
{
    QByteArray body;
    const bool end = r.type >= 7;
    // Types 1, 2, 3 have 2, 3, 4 address bytes; the end types 7, 8, 9 mirror them with 4, 3, 2.
    const int addrBytes = end ? 11 - r.type : r.type + 1;
    // The count covers address, data and checksum: an S1 record with 16 data bytes gets 2 + 16 + 1
    // = 19.
    body.append(char(addrBytes + r.data.size() + 1));
    for (int i = addrBytes - 1; i >= 0; --i)
        body.append(char((r.address >> (8 * i)) & 0xFF));
    body.append(r.data);
    int sum = 0;
    for (char c : body)
        sum += uint8_t(c);
    // One's complement of the sum's low byte: an S9 record with address 0 sums to 3 and gets 0xFC,
    // or 0xFD when broken. The outer mask wraps 0xFF + 1 to 0.
    body.append(char((0xFF - (sum & 0xFF) + (breakChecksum ? 1 : 0)) & 0xFF));
    return QByteArray("S") + char('0' + r.type) + body;
}

std::vector<QByteArray> blocksFor(Family family, const std::vector<Record>& records)
{
    std::vector<QByteArray> blocks;
    for (const Record& r : records)
        blocks.push_back(blockOf(r));
    if (family == Family::HCS12) {
        // The count includes the two blocks appended here: 10 data records give 12, stored high
        // byte first as 00 0C.
        const int n = int(blocks.size()) + 2;
        QByteArray d;
        d.append(char(n >> 8));
        d.append(char(n & 0xFF));
        d.append(QByteArray(4, 0));
        blocks.push_back(blockOf({1, 0x4000, d}));
        blocks.push_back(blockOf({9, 0, {}}));
    } else {
        // Plain text of four characters, not a block built by blockOf, so it has no binary count
        // or checksum.
        blocks.push_back(QByteArray("S900"));
    }
    return blocks;
}

std::map<uint32_t, uint8_t> imageOf(Family family, const std::vector<Record>& records)
{
    std::map<uint32_t, uint8_t> image;
    for (const Record& r : records) {
        // last is the final address inside the record: 16 bytes at 0x8000 end at 0x800F. A record
        // that fails the window test is left out whole, and where records overlap the later one
        // wins.
        const uint32_t last = r.address + uint32_t(r.data.size()) - 1;
        if (!SimBootloader::inWindows(family, r.type, r.address, last))
            continue;
        for (int i = 0; i < r.data.size(); ++i)
            image[r.address + uint32_t(i)] = uint8_t(r.data[i]);
    }
    return image;
}

std::vector<Record> dataRecords(Family family, uint32_t start, int size, uint8_t seed)
{
    std::vector<Record> out;
    // S1 records carry 16-bit addresses, so HCS08 data must end below 0x10000; blockOf drops
    // higher address bits.
    const int type = family == Family::HCS08 ? 1 : 2;
    for (int at = 0; at < size; at += 16) {
        QByteArray d;
        // The last record may be shorter: size 40 gives 16, 16 and 8 bytes. With seed 1 the byte
        // at = 16, i = 2 is 1 + 16 + 14 = 31.
        for (int i = 0; i < 16 && at + i < size; ++i)
            d.append(char(uint8_t(seed + at + i * 7)));
        out.push_back({type, start + uint32_t(at), d});
    }
    return out;
}

bool writeS19(const QString& path, const QStringList& s0Texts, const std::vector<Record>& records)
{
    QByteArray text;
    for (const QString& t : s0Texts) {
        QString rec;
        s19_Generate_S0(t, rec);
        text += rec.toLatin1() + "\r\n";
    }
    for (const Record& r : records) {
        const QByteArray b = blockOf(r);
        // The first two bytes of a block are already text, such as "S1"; the rest is binary and
        // becomes hex digits.
        text += b.left(2) + b.mid(2).toHex().toUpper() + "\r\n";
    }
    text += "S9030000FC\r\n";
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(text) == text.size();
}

FlashBus::FlashBus(const std::vector<ModuleConfig>& modules, int pcBaud, bool pace)
{
    kivtest::resetFlasherState();
    kiv::service::resetServiceWindowFlags();
    kivtest::profiles::language(1);
    gBaudChangeWarningIgnore = 0;
    gFlasherBaudrateFixed = 0;
    gPeakBaudRate = codeOfBaudNumber(pcBaud);

    auto& hooks = kiv::automaton::automatonPort();
    // These functions capture this, so they must not outlive the object; the destructor resets the
    // automaton port and rewires the download.
    hooks.writeLog = [this](const QString& t) { m_log += t; };
    hooks.preExitProcess = [this](int16_t code, const QString&) { m_exitCode = code; };
    auto& services = kiv::download::downloadPort();
    services.playSound = [this](int16_t s) { m_sounds.push_back(s); };
    // Exact match of the value, then every module revision in the file's list.
    services.hwRevisionCheckS0 = [](const QStringList& list, const QString& value, const QString& label,
                                    const QStringList& revs, const QString& moduleRevs, QString& err,
                                    QString& info, QString& missing) {
        // The value is checked before the revision, so 21 wins over 20. An empty revs accepts
        // whatever revision the module has. The module's revision is put in upper case but the
        // list is not, so its entries must be in upper case to match.
        info = list.join(QStringLiteral(", "));
        if (!list.contains(value)) {
            err = QStringLiteral("S19-Datei gilt nur für folgende ") + label;
            return 21;
        }
        if (!revs.isEmpty() && !revs.contains(moduleRevs.toUpper())) {
            missing = moduleRevs;
            err = QStringLiteral("Revision '") + moduleRevs + QStringLiteral("' fehlt");
            return 20;
        }
        return 0;
    };

    m_bus = std::make_unique<kivtest::ModsimBus>(modules, pcBaud, pace);
    if (!m_bus->ok()) {
        m_error = m_bus->error();
        return;
    }
    // The scan takes its generation, identifier and nibble from the first module alone.
    const ModuleConfig& c = modules.front();
    gFlasherOld = c.generation == Generation::Old ? 1 : 0;
    SetBootloaderIDs_Scan(int32_t(c.blId), c.blExt ? 1 : 0, int16_t(c.blNibble));
    // runToEnd also returns true when the automaton is idle from the outset, so the module count
    // has to be checked as well.
    if (!runToEnd(5000) || gModCount < 1) {
        m_error = QStringLiteral("scan found %1 modules: ").arg(gModCount) + m_log;
        return;
    }
    // An OLD scan has no controller type byte; the family comes from the list text.
    if (gFlasherOld == 1)
        gScanMcuType[0] = controllerTypeByte(c.family);
    Modul_Select_Found(0);
    // Drops the text of the scan, so that log() starts with the download.
    m_log.clear();
    m_ok = true;
}

FlashBus::~FlashBus()
{
    m_bus.reset();
    kiv::automaton::resetAutomatonPort();
    kivtest::rewireDownload();
    kiv::download::resetFlasherWindowPort();
    kiv::prompt::clearScriptedHandler();
    gFlasherVisible = 0;
}

void readerLeavesBlocks(const std::vector<QByteArray>& blocks)
{
    // The blocks are captured by value, because the reader runs later, when the caller's vector
    // may be gone.
    kiv::download::downloadPort().openS19File = [blocks](QString& path, int16_t&, QString&, int16_t, QString&) {
        gS19Blocks = QList<QByteArray>(blocks.begin(), blocks.end());
        gS19BlockCount = int(blocks.size()) - 1;
        gS19FileName = path;
        gS0Znr.clear();
        gS0Tnr.clear();
        gS0HwRev.clear();
        gS0ProgBaud = -1;
        return int16_t(0);
    };
}

bool FlashBus::start(const std::vector<QByteArray>& blocks, int lowFlash)
{
    auto& services = kiv::download::downloadPort();
    // The S0 members are read when the reader is called, so a test sets them before start().
    services.openS19File = [this, blocks, lowFlash](QString& path, int16_t&, QString&, int16_t, QString&) {
        // what the reader leaves for the download
        gS19Blocks = QList<QByteArray>(blocks.begin(), blocks.end());
        gS19BlockCount = int(blocks.size()) - 1;
        gS19FileName = path;
        gS19LowFlash = lowFlash;
        gS0Znr = s0Znr;
        gS0Tnr = s0Tnr;
        gS0HwRev = s0HwRev;
        gS0ProgBaud = s0ProgBaud;
        return int16_t(0);
    };
    QString file = QStringLiteral("/tmp/fixture/program_for_the_module.s19");
    int16_t script = 0;
    QString err, s0;
    // A return of 0 is not enough: the automaton must also have reached state 5.
    return Flash_Start_File(file, script, err, 1, s0) == 0 && gCanState == 5;
}

bool FlashBus::runToEnd(int limitMs)
{
    QElapsedTimer t;
    t.start();
    // The limit is checked after the tick, so a busy automaton gets at least one. After a time-out
    // it stays in the state it had.
    while (gCanState != 0) {
        CAN_Empfangsautomat();
        if (t.elapsed() > limitMs)
            return false;
        QThread::msleep(2);
    }
    return true;
}

std::map<uint32_t, uint8_t> FlashBus::flash(int module)
{
    std::map<uint32_t, uint8_t> image;
    // Copies the map inside the callback, so the result does not change with the module
    // afterwards.
    m_bus->withModule(module, [&](SimModule& m) { image = m.flash(); });
    return image;
}

} // namespace flashtest

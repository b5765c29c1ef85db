// What the download tests on the virtual bus share: S19 fixtures made in code (records,
// their download blocks and the flash image they should leave), a fresh program state,
// a scanned and selected module, and a tick loop that runs the automaton to its end.
#pragma once

#include "sim/sim_config.h"
#include "tests/common/modsim_bus.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace flashtest {

// One S-record made in code.
struct Record {
    int type;              // 1, 2, 3 (data) or 7, 8, 9 (end)
    uint32_t address;
    QByteArray data;
};

// An S1/S2/S3/S9 record as the module's bootloader receives it: "S" + type digit + the
// bytes from the count to the checksum.
QByteArray blockOf(const Record& r, bool breakChecksum = false);

// The blocks a family's download carries for these data records: the records in order,
// for HCS12X the count record, and the end block.
std::vector<QByteArray> blocksFor(kiv::sim::Family family, const std::vector<Record>& records);

// The flash image the records leave in a module of the family (all bytes of the records
// that lie in its windows).
std::map<uint32_t, uint8_t> imageOf(kiv::sim::Family family, const std::vector<Record>& records);

// size bytes of data records of 16 bytes from start (record type by the family).
std::vector<Record> dataRecords(kiv::sim::Family family, uint32_t start, int size, uint8_t seed = 1);

// Writes an S19 file: an S0 record of each text, the records as text lines, an S9 end.
bool writeS19(const QString& path, const QStringList& s0Texts, const std::vector<Record>& records);

// Makes the download's reader leave these blocks (no S0 lists, no program baud rate) for
// whatever file it is asked to open.
void readerLeavesBlocks(const std::vector<QByteArray>& blocks);

class FlashBus {
public:
    // Starts the bus with the modules at pcBaud, resets the program state, scans and
    // selects the first module.
    explicit FlashBus(const std::vector<kiv::sim::ModuleConfig>& modules, int pcBaud = 5, bool pace = false);
    ~FlashBus();

    bool ok() const { return m_ok; }
    QString error() const { return m_error; }
    kivtest::ModsimBus& bus() { return *m_bus; }

    // Loads the blocks and S0 lists as the reader would and starts the download through
    // Flash_Start_File; false when it did not start.
    bool start(const std::vector<QByteArray>& blocks, int lowFlash = 0);
    // Ticks the automaton until it is idle or limitMs passed; true when idle.
    bool runToEnd(int limitMs = 8000);

    // What the download left.
    const QString& log() const { return m_log; }
    std::map<uint32_t, uint8_t> flash(int module = 0);
    int exitCode() const { return m_exitCode; }
    std::vector<int16_t>& sounds() { return m_sounds; }

    QStringList s0Znr, s0Tnr, s0HwRev;
    int32_t s0ProgBaud = -1;

private:
    std::unique_ptr<kivtest::ModsimBus> m_bus;
    bool m_ok = false;
    QString m_error;
    QString m_log;
    int m_exitCode = -1;
    std::vector<int16_t> m_sounds;
};

} // namespace flashtest

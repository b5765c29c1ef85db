/*
 * Keeps the memories of simulated modules in files, flash as S-record text and EEPROM as raw
 * bytes. Saving walks the modules, turns the flash map into records and replaces the files one by
 * one; loading reads them back, verifying length and checksum of the records before their bytes
 * count. File names carry the module's index, so modules must be added in the same order in both
 * runs for the contents to reach the right one.
 */
#include "sim/sim_state.h"

#include "sim/simulator.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

namespace kiv::sim {

QString flashFileName(int index) { return QString("module%1.s19").arg(index); }
QString eepromFileName(int index) { return QString("module%1.eeprom").arg(index); }

namespace {

// The count byte covers address, data and checksum, and the checksum is the complement of the low
// byte of the sum over count, address and data. The end record has count 04 and address 000000, so
// the sum is 4, the checksum FB and the line S804000000FB.
QByteArray record(char type, uint32_t address, int addressBytes, const uint8_t* data, int n)
{
    QByteArray bytes;
    bytes.append(char(addressBytes + n + 1));
    for (int i = addressBytes - 1; i >= 0; --i)
        bytes.append(char((address >> (8 * i)) & 0xFF));
    for (int i = 0; i < n; ++i)
        bytes.append(char(data[i]));
    int sum = 0;
    for (char c : bytes)
        sum += uint8_t(c);
    bytes.append(char(0xFF - (sum & 0xFF)));
    return QByteArray("S") + type + bytes.toHex().toUpper() + "\r\n";
}

bool writeFile(const QString& path, const QByteArray& data, QString& error)
{
    // The data goes to a temporary file that replaces the old one only in commit, so a failed
    // write leaves the previous contents in place.
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(data) != data.size() || !f.commit()) {
        error = "cannot write " + path + ": " + f.errorString();
        return false;
    }
    return true;
}

} // namespace

QByteArray flashToS19(const std::map<uint32_t, uint8_t>& flash)
{
    QByteArray out = record('0', 0, 2, reinterpret_cast<const uint8_t*>("kiv-modsim"), 10);
    auto it = flash.begin();
    while (it != flash.end()) {
        const uint32_t start = it->first;
        uint8_t buf[16];
        int n = 0;
        // A record ends at 16 bytes or at the first gap in the addresses, because it can only
        // describe consecutive bytes. Twenty bytes from 0x1000 give one record of 16 at 0x1000 and
        // one of 4 at 0x1010; gaps are never filled.
        while (it != flash.end() && n < 16 && it->first == start + uint32_t(n)) {
            buf[n++] = it->second;
            ++it;
        }
        out += record('2', start, 3, buf, n);
    }
    out += record('8', 0, 3, nullptr, 0);
    return out;
}

bool s19ToFlash(const QByteArray& text, std::map<uint32_t, uint8_t>& flash, QString& error)
{
    int lineNo = 0;
    for (QByteArray line : text.split('\n')) {
        ++lineNo;
        line = line.trimmed();
        if (line.isEmpty())
            continue;
        if (line.size() < 4 || line[0] != 'S') {
            error = QString("line %1: not an S-record").arg(lineNo);
            return false;
        }
        const char type = line[1];
        const QByteArray bytes = QByteArray::fromHex(line.mid(2));
        // fromHex skips characters that are not hex digits, so comparing the sizes is what catches
        // them, along with an odd digit count. The count byte must equal the number of bytes after
        // it.
        if (bytes.size() * 2 != line.size() - 2 || bytes.isEmpty() || uint8_t(bytes[0]) + 1 != bytes.size()) {
            error = QString("line %1: bad length").arg(lineNo);
            return false;
        }
        int sum = 0;
        for (int i = 0; i < bytes.size() - 1; ++i)
            sum += uint8_t(bytes[i]);
        if (uint8_t(0xFF - (sum & 0xFF)) != uint8_t(bytes.back())) {
            error = QString("line %1: bad checksum").arg(lineNo);
            return false;
        }
        // Header and end records have had their length and checksum verified by now, but hold no
        // flash bytes and are passed over.
        const int addressBytes = type == '1' ? 2 : type == '2' ? 3 : type == '3' ? 4 : 0;
        if (addressBytes == 0)
            continue;
        uint32_t address = 0;
        for (int i = 0; i < addressBytes; ++i)
            address = (address << 8) | uint8_t(bytes[1 + i]);
        // The last byte is the checksum and stays out of the flash. An address that occurs twice
        // keeps the later byte.
        for (int i = 1 + addressBytes; i < bytes.size() - 1; ++i)
            flash[address++] = uint8_t(bytes[i]);
    }
    return true;
}

// Modules are loaded in order and nothing is rolled back: after an error the earlier ones keep
// what was loaded, and the failing module may already have its new EEPROM.
bool loadState(Simulator& sim, const QString& dir, QString& error)
{
    for (int i = 0; i < sim.count(); ++i) {
        SimModule& m = sim.module(i);
        QFile e(QDir(dir).filePath(eepromFileName(i)));
        if (e.exists()) {
            if (!e.open(QIODevice::ReadOnly)) {
                error = "cannot read " + e.fileName();
                return false;
            }
            QByteArray bytes = e.readAll();
            const int size = m.eeprom().size();
            // The EEPROM keeps the module's own size whatever the file holds: a longer file is
            // cut, a shorter one filled with FF. For 256 bytes, a file of 100 gets 156 bytes of
            // FF.
            bytes = bytes.left(size);
            if (bytes.size() < size)
                bytes.append(QByteArray(size - bytes.size(), char(0xFF)));
            m.eeprom() = bytes;
            m.settle();
        }
        QFile f(QDir(dir).filePath(flashFileName(i)));
        if (f.exists()) {
            if (!f.open(QIODevice::ReadOnly)) {
                error = "cannot read " + f.fileName();
                return false;
            }
            // Parsing into a separate map leaves the module's flash untouched by a bad file, and a
            // good file replaces the flash instead of merging with it.
            std::map<uint32_t, uint8_t> flash;
            if (!s19ToFlash(f.readAll(), flash, error)) {
                error = f.fileName() + ": " + error;
                return false;
            }
            m.flash() = flash;
        }
    }
    return true;
}

// Stops at the first file that fails; those written before it stay, so a folder can then hold a
// mix of new and old states.
bool saveState(const Simulator& sim, const QString& dir, QString& error)
{
    if (!QDir().mkpath(dir)) {
        error = "cannot create " + dir;
        return false;
    }
    for (int i = 0; i < sim.count(); ++i) {
        const SimModule& m = sim.module(i);
        if (!writeFile(QDir(dir).filePath(flashFileName(i)), flashToS19(m.flash()), error)
            || !writeFile(QDir(dir).filePath(eepromFileName(i)), m.eeprom(), error))
            return false;
    }
    return true;
}

} // namespace kiv::sim

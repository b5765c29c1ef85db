/*
 * Plays the module's protocol routines on a byte array in memory, without a bus. Most routines
 * describe their call as a text and hand it to step(), which records it, runs the test's hook and
 * decides whether the call fails; data moves only after a result of 0. The same text therefore
 * serves as log entry and as key for a scripted failure. The stop check and the scan record
 * themselves and bypass the hook.
 */
#include "tests/service/fake_module_access.h"

#include "flasher/protocol/eeprom_access.h"

namespace servicetest {

// 2048 bytes of 0xFF, so valid addresses are 0 to 2047 unless a test assigns another image. The
// routines do not check the range.
FakeAccess::FakeAccess() : eeprom(2048, char(0xFF)) {}

// The key must equal the whole text, as in "write 157 = 5 area 1". The hook runs before the lookup
// and before data is copied, so it can still make this very call fail or change the image it will
// see. On success err is left alone.
int16_t FakeAccess::step(const QString& call, QString& err)
{
    calls << call;
    if (onStep)
        onStep(call);
    if (failing.count(call)) {
        err = call + QStringLiteral(" failed");
        return 1;
    }
    return 0;
}

int16_t FakeAccess::address(int16_t, QString& err) { return step("address", err); }

int32_t FakeAccess::readDataBlock(WERKSDATEN_STR& rec, int16_t silent, QString& err)
{
    // Silent and normal reads have separate keys, so a test can fail just one of them.
    const int16_t r = step(silent ? "block silent" : "block", err);
    if (r == 0)
        rec = block;
    return r;
}

int16_t FakeAccess::readValue(int32_t at, int32_t& value, const QString& type, int16_t, QString& err)
{
    const int16_t r = step(QStringLiteral("read %1").arg(at), err);
    // Any type other than "integer" counts as one unsigned byte. A failed read gives 0.
    const int size = type.compare("integer", Qt::CaseInsensitive) == 0 ? 2 : 1;
    value = 0;
    if (r == 0)
        value = size == 2 ? word(at) : uint8_t(eeprom[at]);
    return r;
}

int16_t FakeAccess::writeValue(int32_t at, int32_t value, const QString& type, int16_t area, int16_t, QString& err)
{
    const int16_t r = step(QStringLiteral("write %1 = %2 area %3").arg(at).arg(value).arg(area), err);
    // A single byte keeps the low eight bits: 300 is stored as 44.
    if (r == 0) {
        if (type.compare("integer", Qt::CaseInsensitive) == 0)
            setWord(at, value);
        else
            eeprom[at] = char(value & 0xFF);
    }
    return r;
}

int16_t FakeAccess::readBytes(int32_t at, std::vector<uint8_t>& data, int32_t count, int16_t, QString& err)
{
    const int16_t r = step(QStringLiteral("read bytes %1 %2").arg(at).arg(count), err);
    if (r == 0) {
        data.resize(size_t(count));
        for (int i = 0; i < count; ++i)
            data[size_t(i)] = uint8_t(eeprom[at + i]);
    }
    return r;
}

int16_t FakeAccess::writeBytes(int32_t at, const std::vector<uint8_t>& data, int16_t area, int16_t, QString& err)
{
    const int16_t r = step(QStringLiteral("write bytes %1 %2 area %3").arg(at).arg(data.size()).arg(area), err);
    // All or nothing: a failed call leaves the image unchanged.
    if (r == 0)
        for (size_t i = 0; i < data.size(); ++i)
            eeprom[at + int(i)] = char(data[i]);
    return r;
}

int16_t FakeAccess::readBytesTries(int32_t at, std::vector<uint8_t>& data, int32_t count, int16_t tries, int16_t,
                                   QString& err)
{
    // The number of tries is only recorded; a failing call is not repeated.
    const int16_t r = step(QStringLiteral("read bytes %1 %2 tries %3").arg(at).arg(count).arg(tries), err);
    if (r == 0) {
        data.resize(size_t(count));
        for (int i = 0; i < count; ++i)
            data[size_t(i)] = uint8_t(eeprom[at + i]);
    }
    return r;
}

int16_t FakeAccess::readValueOrdered(int32_t at, int32_t& value, const QString& type, int16_t byteOrder, int16_t,
                                     QString& err)
{
    const int16_t r = step(QStringLiteral("read %1 %2 order %3").arg(at).arg(type).arg(byteOrder), err);
    const int size = kiv::protocol::typeSize(type);
    uint32_t v = 0;
    for (int j = 0; r == 0 && j < size; ++j) {
        const uint32_t b = uint8_t(eeprom[at + j]);
        // Order 0 puts the first byte highest: 01 02 becomes 0x0102, otherwise 0x0201. Short types
        // are not sign-extended, so a byte FF reads as 255.
        v |= byteOrder ? b << (8 * j) : b << (8 * (size - 1 - j));
    }
    value = int32_t(v);
    return r;
}

int16_t FakeAccess::writeValueOrdered(int32_t at, int32_t value, const QString& type, int16_t area, int16_t byteOrder,
                                      int16_t, QString& err)
{
    const int16_t r =
        step(QStringLiteral("write %1 = %2 %3 area %4 order %5").arg(at).arg(value).arg(type).arg(area).arg(byteOrder), err);
    const int size = kiv::protocol::typeSize(type);
    for (int j = 0; r == 0 && j < size; ++j) {
        const int shift = byteOrder ? 8 * j : 8 * (size - 1 - j);
        eeprom[at + j] = char((uint32_t(value) >> shift) & 0xFF);
    }
    return r;
}

int16_t FakeAccess::writeText(int32_t at, const QString& text, int32_t count, int16_t area, int16_t, QString& err)
{
    // Only the call is recorded, with the text cut to count; the image stays as it is, so tests
    // have to check calls.
    const int16_t r = step(QStringLiteral("write text %1 '%2' area %3").arg(at).arg(text.left(count)).arg(area), err);
    return r;
}

int16_t FakeAccess::stopCheckBaudrate(int16_t& baud)
{
    // The result comes from stopAnswer, so an entry in failing has no effect here, and baud is set
    // even with an error result.
    calls << "stop check";
    baud = stopBaud;
    return stopAnswer;
}

int16_t FakeAccess::scanAndWait()
{
    calls << "scan";
    return failing.count("scan") ? 1 : 0;
}

} // namespace servicetest

// A scripted module for the service classes: records every call in order, answers from an
// EEPROM image, and fails the calls a test names.
#pragma once

#include "service/moduledata/module_access.h"

#include <QStringList>
#include <functional>
#include <map>
#include <set>

namespace servicetest {

// The public fields are the script: a test sets them before or between calls and reads calls and
// eeprom afterwards. The simple state queries return their field and leave no trace in calls, so
// the log holds only actions.
class FakeAccess : public kiv::service::ModuleAccess {
public:
    FakeAccess();

    // The flags start out true, so a test turns off just the one whose refusal it wants to see.
    bool channel = true;
    bool selected = true;
    bool entryText = true;
    bool systemWindow = true;
    int16_t family = 3;
    int16_t found = 1;
    QByteArray eeprom;
    // Calls named here fail with result 1 ("address", "read 85", "write 157", "start" ...).
    std::set<QString> failing;
    // Only ever appended to here; a test interested in a later part clears it first.
    QStringList calls;
    WERKSDATEN_STR block;          // what readDataBlock gives
    int16_t stopBaud = 0;          // out value of stopCheckBaudrate
    // Returned by stopCheckBaudrate as its result, independent of failing.
    int16_t stopAnswer = 0;

    bool channelOpen() const override { return channel; }
    bool moduleSelected() const override { return selected; }
    int16_t controllerFamily() const override { return family; }
    int16_t modulesFound() const override { return found; }
    bool systemWindowLoaded() const override { return systemWindow; }
    bool selectedEntryHasText() const override { return entryText; }
    int16_t address(int16_t silent, QString& err) override;
    int32_t readDataBlock(WERKSDATEN_STR& rec, int16_t silent, QString& err) override;
    int16_t readValue(int32_t at, int32_t& value, const QString& type, int16_t silent, QString& err) override;
    int16_t writeValue(int32_t at, int32_t value, const QString& type, int16_t area, int16_t silent,
                       QString& err) override;
    int16_t readBytes(int32_t at, std::vector<uint8_t>& data, int32_t count, int16_t silent, QString& err) override;
    int16_t writeBytes(int32_t at, const std::vector<uint8_t>& data, int16_t area, int16_t silent,
                       QString& err) override;
    int16_t writeText(int32_t at, const QString& text, int32_t count, int16_t area, int16_t silent,
                      QString& err) override;
    int16_t readBytesTries(int32_t at, std::vector<uint8_t>& data, int32_t count, int16_t tries, int16_t silent,
                           QString& err) override;
    int16_t readValueOrdered(int32_t at, int32_t& value, const QString& type, int16_t byteOrder, int16_t silent,
                             QString& err) override;
    int16_t writeValueOrdered(int32_t at, int32_t value, const QString& type, int16_t area, int16_t byteOrder,
                              int16_t silent, QString& err) override;
    // These five have no data to move, so the result of step() is all they give. "kiv start" and
    // "start" are different keys, and failing one leaves the other working.
    int16_t kivStop(int16_t, QString& err) override { return step("kiv stop", err); }
    int16_t kivStart(int16_t, QString& err) override { return step("kiv start", err); }
    int16_t userStart(QString& err) override { return step("start", err); }
    int16_t userStop(QString& err) override { return step("stop", err); }
    int16_t restart(QString& err) override { return step("restart", err); }
    int16_t stopCheckBaudrate(int16_t& baud) override;
    // Recorded directly, so onStep does not see it and it cannot be made to fail.
    void followSystemBaud(int16_t baud) override { calls << QStringLiteral("follow %1").arg(baud); }
    // One entry for both actions, distinct from the "scan" of scanAndWait().
    void releaseLockAndScan() override { calls << "unlock+scan"; }
    int16_t scanAndWait() override;
    // Returns without waiting, which keeps tests fast. The hook runs where the time would pass, so
    // a test can change the module's state in between.
    void pause(int ms) override
    {
        calls << QStringLiteral("pause %1").arg(ms);
        if (onPause)
            onPause();
    }
    std::function<void()> onPause;
    // Called with every recorded call of the protocol routines.
    std::function<void(const QString&)> onStep;

    // High byte first: 12 34 gives 0x1234. The casts keep a byte above 0x7F from turning negative,
    // so the result is 0 to 65535. Both at and at + 1 must lie in the image.
    int word(int at) const { return (uint8_t(eeprom[at]) << 8) | uint8_t(eeprom[at + 1]); }
    // The counterpart of word(); only the low 16 bits are kept, so -1 is stored as FF FF and reads
    // back as 65535.
    void setWord(int at, int v)
    {
        eeprom[at] = char((v >> 8) & 0xFF);
        eeprom[at + 1] = char(v & 0xFF);
    }

private:
    int16_t step(const QString& call, QString& err);
};

} // namespace servicetest
